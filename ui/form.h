#pragma once
// A form: a window of the program. A program derives its form classes from ui::Form, with
// the controls as members (see controls.h), places them in the constructor and assigns the
// events there. Loading, showing, hiding and unloading follow Visual Basic:
//
//   Show()          loads the form if needed (Load), shows it, then Resize (first time) and
//                   Activate. Show(vbModal) then runs the events until it is hidden or
//                   unloaded.
//   Hide()          hides it; it stays loaded.
//   ui::Unload(f)   QueryUnload(Cancel, vbFormCode), Unload(Cancel), then hidden and
//                   unloaded; either handler can refuse by setting Cancel.
//
// An unloaded form keeps its control values (Visual Basic would start afresh from the
// design); a form that must start afresh is created anew by its program.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/controls.h"

namespace ui {

class Form : public Container {
public:
    explicit Form(std::string name);
    ~Form() override;

    Form& parentForm() override { return *this; }
    const std::string& Name() const { return name_; }

    const std::string& Caption() const { return caption_; }
    void setCaption(std::string text);
    const Picture& Icon() const { return icon_; }
    void setIcon(const Picture& p);

    // Outer size and place in twips, as in Visual Basic: Width and Height include the
    // border and title bar; ScaleWidth and ScaleHeight are the client area. A size
    // change of a loaded form runs Resize.
    double Left() const { return rect_.Left; }
    double Top() const { return rect_.Top; }
    double Width() const { return rect_.Width; }
    double Height() const { return rect_.Height; }
    bool setLeft(double v) { return Move(v, rect_.Top, rect_.Width, rect_.Height); }
    bool setTop(double v) { return Move(rect_.Left, v, rect_.Width, rect_.Height); }
    bool setWidth(double v) { return Move(rect_.Left, rect_.Top, v, rect_.Height); }
    bool setHeight(double v) { return Move(rect_.Left, rect_.Top, rect_.Width, v); }
    bool Move(double left, double top) { return Move(left, top, rect_.Width, rect_.Height); }
    bool Move(double left, double top, double width, double height);
    double ScaleWidth() const;
    double ScaleHeight() const;
    // Sets the outer size from a client size (a form file's ClientWidth/ClientHeight).
    void setClientSize(double width, double height);
    // The border and title bar, in twips, for the current BorderStyle.
    double frameWidth() const;
    double frameHeight() const;

    int BorderStyle() const { return borderStyle_; }
    void setBorderStyle(int s);
    int StartUpPosition() const { return startUpPosition_; }
    // The program placed it (Left/Top) or its StartUpPosition does; otherwise the
    // desktop places it where it places new windows.
    bool hasPosition() const { return placedByCode_ || startUpPosition_ != vbStartUpWindowsDefault; }
    void setStartUpPosition(int p) { startUpPosition_ = p; }
    int WindowState() const { return windowState_; }
    void setWindowState(int s);
    bool ControlBox() const { return controlBox_; }
    void setControlBox(bool v);
    bool MinButton() const { return minButton_; }
    void setMinButton(bool v);
    bool MaxButton() const { return maxButton_; }
    void setMaxButton(bool v);
    bool ShowInTaskbar() const { return showInTaskbar_; }
    void setShowInTaskbar(bool v);
    Color BackColor() const { return backColor_; }
    void setBackColor(Color c);
    int MousePointer() const { return mousePointer_; }
    void setMousePointer(int p);

    bool Loaded() const { return loaded_; }
    bool Visible() const { return visible_; }
    void setVisible(bool v);
    bool Enabled() const { return enabled_; }
    void setEnabled(bool v);
    bool Modal() const { return modal_; }

    void Show(int modal = vbModeless);
    void Hide();
    void Refresh();
    // Shows the menu as a pop-up at the mouse pointer and waits until it is closed; the
    // entry picked runs its Click before PopupMenu returns.
    void PopupMenu(Menu& menu);
    // 0: brings the window in front of the others.
    void ZOrder(int position = 0);
    // Stays in front of all windows (true) or not (false).
    void setTopMost(bool v);
    bool TopMost() const { return topMost_; }
    // Makes it the active window (SetForegroundWindow).
    void SetForeground();

    // The control that has the keyboard focus (nullptr: none).
    Control* ActiveControl() const { return activeControl_; }
    // A control or menu of this form by name, at any depth (case-insensitive).
    Control* control(const std::string& name) const;
    Menu* menu(const std::string& name) const;
    // All controls in the order they were created; the tab order; the top-level menus.
    const std::vector<Control*>& allControls() const { return all_; }
    const std::vector<Control*>& tabOrder() const { return tabOrder_; }
    const std::vector<Menu*>& menus() const { return menus_; }
    const std::vector<Timer*>& timers() const { return timers_; }

    // Events. QueryUnload and Unload may refuse the close by setting Cancel to non-zero.
    std::function<void()> onLoad;
    std::function<void()> onActivate;
    std::function<void()> onResize;
    std::function<void(int& Cancel, int UnloadMode)> onQueryUnload;
    std::function<void(int& Cancel)> onUnload;

    // What the desktop does: a close request with its reason (the close box is
    // vbFormControlMenu); a person resizing the window to an outer size in twips.
    // userClose returns true when the form was unloaded.
    bool userClose(int reason = vbFormControlMenu);
    void userResize(double width, double height);
    void userMove(double left, double top);
    void userFocus(Control* c);

    // A modal form shown after this one takes the input: this form cannot be used.
    bool blocked() const;
    // Loads without showing (Visual Basic's Load statement).
    void load();
    // Unloads with the given reason; false when QueryUnload or Unload refused.
    // With force, a refusal is ignored (the session is ending).
    bool unload(int reason = vbFormCode, bool force = false);
    // Forgets load state without running events (the runtime's End).
    void discard();

    detail::Peer* peer() const { return peer_.get(); }
    void setPeer(std::unique_ptr<detail::Peer> p) { peer_ = std::move(p); }

private:
    friend class Control;
    friend class Timer;
    friend class Menu;
    void fireResize();
    void applyStartUpPosition();

    std::string name_;
    std::string caption_;
    Picture icon_;
    Rect rect_{0, 0, 4800, 3600};
    int borderStyle_ = vbSizable;
    int startUpPosition_ = vbStartUpWindowsDefault;
    int windowState_ = vbNormal;
    bool controlBox_ = true;
    bool minButton_ = true;
    bool maxButton_ = true;
    bool showInTaskbar_ = true;
    Color backColor_ = vbButtonFace;
    int mousePointer_ = vbDefault;
    bool loaded_ = false;
    bool loading_ = false;
    bool unloading_ = false;
    bool visible_ = false;
    bool enabled_ = true;
    bool modal_ = false;
    bool topMost_ = false;
    bool shownOnce_ = false;
    bool placedByCode_ = false;
    Control* activeControl_ = nullptr;
    std::vector<Control*> all_;
    std::vector<Control*> tabOrder_;
    std::vector<Menu*> menus_;
    std::vector<Timer*> timers_;
    std::unique_ptr<detail::Peer> peer_;
};

// Visual Basic's Load and Unload statements. Unload returns false when the form refused.
void Load(Form& form);
bool Unload(Form& form);

}  // namespace ui
