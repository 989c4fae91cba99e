#pragma once
// The controls of a form. A program declares them as members of its form class, each with
// its container (the form, a Frame or a PictureBox), its name and its place in twips:
//
//     ui::Frame Frame3{this, "Frame3", {120, 1080, 1695, 1215}, "Bitmap-Font dpi"};
//     ui::OptionButton Option4{&Frame3, "Option4", {120, 360, 1455, 255}, "300 dpi"};
//
// Properties are read with the Visual Basic name (Caption(), Value()) and set with set...
// (setCaption(), setValue()). Events are std::function members named on... (onClick,
// onMouseDown, onChange), assigned in the form's constructor. Setting a value from code
// raises the same events Visual Basic raises (see docs/architecture/ui.md).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/picture.h"
#include "ui/types.h"

namespace ui {

class Form;
class Control;

namespace detail {
// What a backend keeps per form or control (its widget). The core only owns it.
struct Peer {
    virtual ~Peer() = default;
};
class Runtime;
}  // namespace detail

enum class ControlKind {
    Label,
    CommandButton,
    CheckBox,
    OptionButton,
    Frame,
    TextBox,
    ListBox,
    PictureBox,
    Image,
    Line,
    Shape,
    DriveListBox,
    DirListBox,
};
const char* kindName(ControlKind kind);

// Which part of a control changed, so a backend updates only that.
enum class Prop {
    Geometry,
    Visible,
    Enabled,
    Caption,
    Text,
    Value,
    Font,
    Colors,
    ToolTip,
    Picture,
    Items,
    ListIndex,
    Style,
    Pointer,
    Selection,
};

// A form, a Frame or a PictureBox: what controls are placed in. Option buttons are grouped
// by their container.
class Container {
public:
    Container(const Container&) = delete;
    Container& operator=(const Container&) = delete;

    virtual Form& parentForm() = 0;
    // The controls placed directly in this container, in the order they were created.
    const std::vector<Control*>& controls() const { return children_; }

protected:
    Container() = default;
    virtual ~Container() = default;

private:
    friend class Control;
    std::vector<Control*> children_;
};

class Control {
public:
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;
    virtual ~Control();

    ControlKind kind() const { return kind_; }
    const std::string& Name() const { return name_; }
    Form& parentForm() const { return *form_; }
    Container& container() const { return *container_; }

    // Geometry in twips. A negative width or height is refused (false), as Visual Basic
    // refuses it with "Invalid property value"; the control stays as it was.
    double Left() const { return rect_.Left; }
    double Top() const { return rect_.Top; }
    double Width() const { return rect_.Width; }
    double Height() const { return rect_.Height; }
    const Rect& geometry() const { return rect_; }
    bool setLeft(double v) { return Move(v, rect_.Top, rect_.Width, rect_.Height); }
    bool setTop(double v) { return Move(rect_.Left, v, rect_.Width, rect_.Height); }
    bool setWidth(double v) { return Move(rect_.Left, rect_.Top, v, rect_.Height); }
    bool setHeight(double v) { return Move(rect_.Left, rect_.Top, rect_.Width, v); }
    bool Move(double left, double top) { return Move(left, top, rect_.Width, rect_.Height); }
    virtual bool Move(double left, double top, double width, double height);

    bool Visible() const { return visible_; }
    void setVisible(bool v);
    bool Enabled() const { return enabled_; }
    void setEnabled(bool v);

    const std::string& ToolTipText() const { return toolTip_; }
    void setToolTipText(std::string text);

    const Font& font() const { return font_; }
    void setFont(const Font& f);
    void setFontName(const std::string& name);
    void setFontSize(double points);
    void setFontBold(bool bold);
    void setFontItalic(bool italic);
    void setFontUnderline(bool underline);

    Color ForeColor() const { return foreColor_; }
    void setForeColor(Color c);
    Color BackColor() const { return backColor_; }
    void setBackColor(Color c);

    int MousePointer() const { return mousePointer_; }
    void setMousePointer(int pointer);

    // Place in the form's tab order (0 = first). Setting it moves the control there and
    // renumbers the others, as Visual Basic does.
    int TabIndex() const;
    void setTabIndex(int index);
    bool TabStop() const { return tabStop_; }
    void setTabStop(bool v) { tabStop_ = v; }
    // Gives the control the keyboard focus; false when it cannot take it (hidden,
    // disabled, or a kind that never takes focus).
    bool SetFocus();
    bool canFocus() const;
    void Refresh() {}

    std::string Tag;

    // Events. Click runs for a user's click and where Visual Basic runs it from code (a
    // check box's or option button's Value, a list's ListIndex). MouseDown and MouseUp come
    // only from the mouse, with the button, the shift state and the position in twips.
    std::function<void()> onClick;
    std::function<void()> onDblClick;
    std::function<void(int button, int shift, double x, double y)> onMouseDown;
    std::function<void(int button, int shift, double x, double y)> onMouseUp;
    // A key pressed while the control has the focus, with its key code (vbKeyDelete ...)
    // and the shift state. The key then does what it does anyway (Tab moves the focus).
    std::function<void(int KeyCode, int Shift)> onKeyDown;
    // Files dropped onto the control from the file manager, while OLEDropMode is
    // vbOLEDropManual: the local paths in the order the drag carried them, the shift state
    // and the drop point in twips.
    std::function<void(const std::vector<std::string>& Files, int Shift, double X, double Y)> onOLEDragDrop;
    int OLEDropMode() const { return oleDropMode_; }
    void setOLEDropMode(int mode);

    // What a person's actions do. Backends and the headless desktop call these; they do
    // not check whether the control can be reached (reachable() does).
    void userMouseDown(int button, int shift, double x, double y);
    void userMouseUp(int button, int shift, double x, double y);
    // A full click with the left button: MouseDown, MouseUp, then the click itself.
    void userMouseClick();
    // The click itself, as from the keyboard (space, an access key, an arrow key in an
    // option group): the value changes and Click runs, without mouse events.
    virtual void userClick();
    virtual void userDblClick();
    void userKeyDown(int keyCode, int shift);
    // Files dropped; ignored unless OLEDropMode is vbOLEDropManual.
    void userDropFiles(const std::vector<std::string>& files, int shift, double x, double y);

    // Whether a person could click it now: its form is shown and not blocked by a modal
    // form, it and its containers are visible and enabled, and some of it lies inside
    // its containers' client areas.
    bool reachable() const;
    // Visible and enabled here and in every container up to the form (the form itself
    // not considered).
    bool effectivelyVisible() const;
    bool effectivelyEnabled() const;

    detail::Peer* peer() const { return peer_.get(); }
    void setPeer(std::unique_ptr<detail::Peer> p) { peer_ = std::move(p); }

protected:
    Control(Container* parent, ControlKind kind, std::string name, Rect r);
    // Tells the backend what changed.
    void changed(Prop p);
    void fire(const std::function<void()>& handler);

    std::string caption_;

private:
    friend class Form;
    ControlKind kind_;
    std::string name_;
    Form* form_;
    Container* container_;
    Rect rect_;
    bool visible_ = true;
    bool enabled_ = true;
    bool tabStop_ = true;
    std::string toolTip_;
    Font font_;
    Color foreColor_ = vbButtonText;
    Color backColor_ = vbButtonFace;
    int mousePointer_ = vbDefault;
    int oleDropMode_ = vbOLEDropNone;
    std::unique_ptr<detail::Peer> peer_;
};

class Label : public Control {
public:
    Label(Container* parent, std::string name, Rect r = {}, std::string caption = "");
    const std::string& Caption() const { return caption_; }
    void setCaption(std::string text);
    int Alignment() const { return alignment_; }
    void setAlignment(int a);
    int BackStyle() const { return backStyle_; }
    void setBackStyle(int s);
    int BorderStyle() const { return borderStyle_; }
    void setBorderStyle(int s);

private:
    int alignment_ = vbLeftJustify;
    int backStyle_ = vbOpaque;
    int borderStyle_ = 0;
};

class CommandButton : public Control {
public:
    CommandButton(Container* parent, std::string name, Rect r = {}, std::string caption = "");
    const std::string& Caption() const { return caption_; }
    void setCaption(std::string text);
    const ui::Picture& Picture() const { return picture_; }
    void setPicture(const ui::Picture& p);
    // vbButtonGraphical shows the picture above the caption (or alone).
    int Style() const { return style_; }
    void setStyle(int s);
    // Default: Enter clicks it; Cancel: Escape clicks it.
    bool Default() const { return default_; }
    void setDefault(bool v) {
        default_ = v;
        changed(Prop::Style);
    }
    bool Cancel() const { return cancel_; }
    void setCancel(bool v) { cancel_ = v; }
    // Setting Value to true clicks the button, as in Visual Basic.
    void setValue(bool v);

private:
    ui::Picture picture_;
    int style_ = vbButtonStandard;
    bool default_ = false;
    bool cancel_ = false;
};

class CheckBox : public Control {
public:
    CheckBox(Container* parent, std::string name, Rect r = {}, std::string caption = "");
    const std::string& Caption() const { return caption_; }
    void setCaption(std::string text);
    // vbUnchecked, vbChecked or vbGrayed. A change from code runs Click; setting the value
    // it already has does nothing.
    int Value() const { return value_; }
    void setValue(int v);
    int Alignment() const { return alignment_; }
    void setAlignment(int a);
    void userClick() override;

private:
    int value_ = vbUnchecked;
    int alignment_ = vbLeftJustify;
};

class OptionButton : public Control {
public:
    OptionButton(Container* parent, std::string name, Rect r = {}, std::string caption = "");
    const std::string& Caption() const { return caption_; }
    void setCaption(std::string text);
    // Setting true clears the other option buttons of the same container (without their
    // Click) and runs this one's Click when it was not selected before.
    bool Value() const { return value_; }
    void setValue(bool v);
    // A person's click selects it and always runs Click, even when it was selected.
    void userClick() override;

private:
    bool value_ = false;
};

class Frame : public Control, public Container {
public:
    Frame(Container* parent, std::string name, Rect r = {}, std::string caption = "");
    Form& parentForm() override { return Control::parentForm(); }
    const std::string& Caption() const { return caption_; }
    void setCaption(std::string text);
    // 0: a plain panel without border or caption; 1: the usual framed group.
    int BorderStyle() const { return borderStyle_; }
    void setBorderStyle(int s);

private:
    int borderStyle_ = 1;
};

class TextBox : public Control {
public:
    TextBox(Container* parent, std::string name, Rect r = {}, std::string text = "");
    const std::string& Text() const { return text_; }
    // A change runs Change (from code too, as in Visual Basic); the caret goes to the end
    // when it was beyond the new text.
    void setText(std::string text);
    bool MultiLine() const { return multiLine_; }
    void setMultiLine(bool v);
    int ScrollBars() const { return scrollBars_; }
    void setScrollBars(int s);
    bool Locked() const { return locked_; }
    void setLocked(bool v);
    int MaxLength() const { return maxLength_; }
    void setMaxLength(int n) { maxLength_ = n; }
    int Alignment() const { return alignment_; }
    void setAlignment(int a);
    bool PasswordChar() const { return password_; }
    void setPasswordChar(bool v);
    // Caret and selection, in characters (UTF-8 code points).
    int SelStart() const { return selStart_; }
    void setSelStart(int pos);
    int SelLength() const { return selLength_; }
    void setSelLength(int n);
    std::string SelText() const;

    std::function<void()> onChange;

    // A person typed: the whole new text (MaxLength applies), caret at its end, then Change.
    void userType(const std::string& text);
    // A person edited in a real text field: the new text and where the caret is now.
    void userEdit(const std::string& text, int caret);

private:
    std::string text_;
    bool multiLine_ = false;
    int scrollBars_ = vbSBNone;
    bool locked_ = false;
    int maxLength_ = 0;
    int alignment_ = vbLeftJustify;
    bool password_ = false;
    int selStart_ = 0;
    int selLength_ = 0;
};

class ListBox : public Control {
public:
    ListBox(Container* parent, std::string name, Rect r = {});
    // Adds an entry at the end, at index, or (Sorted) in order; the selection stays on
    // the entry it was on.
    void AddItem(const std::string& item, int index = -1);
    // Removes the entry; false for an index out of range. Removing the selected entry
    // leaves no selection.
    bool RemoveItem(int index);
    void Clear();
    std::string List(int index) const;  // "" out of range
    bool setList(int index, const std::string& text);
    int ListCount() const { return static_cast<int>(items_.size()); }
    const std::vector<std::string>& items() const { return items_; }
    // -1 for none. A change runs Click, from code too.
    int ListIndex() const { return listIndex_; }
    bool setListIndex(int index);
    bool Selected(int index) const { return index >= 0 && index == listIndex_; }
    bool setSelected(int index, bool selected);
    bool Sorted() const { return sorted_; }
    void setSorted(bool v) { sorted_ = v; }

    // A person clicks an entry: it becomes selected, Click runs.
    void userSelect(int index);
    void userDblClick() override;

private:
    std::vector<std::string> items_;
    int listIndex_ = -1;
    bool sorted_ = false;
};

class PictureBox : public Control, public Container {
public:
    PictureBox(Container* parent, std::string name, Rect r = {});
    Form& parentForm() override { return Control::parentForm(); }
    const ui::Picture& Picture() const { return picture_; }
    void setPicture(const ui::Picture& p);
    // 0 none, 1 fixed single (the default).
    int BorderStyle() const { return borderStyle_; }
    void setBorderStyle(int s);

private:
    ui::Picture picture_;
    int borderStyle_ = 1;
};

class Image : public Control {
public:
    Image(Container* parent, std::string name, Rect r = {});
    const ui::Picture& Picture() const { return picture_; }
    void setPicture(const ui::Picture& p);
    bool Stretch() const { return stretch_; }
    void setStretch(bool v);
    int BorderStyle() const { return borderStyle_; }
    void setBorderStyle(int s);

private:
    ui::Picture picture_;
    bool stretch_ = false;
    int borderStyle_ = 0;
};

// A line from (X1, Y1) to (X2, Y2) in the container's twips. It has no events.
class Line : public Control {
public:
    Line(Container* parent, std::string name, double x1, double y1, double x2, double y2);
    double X1() const { return x1_; }
    double Y1() const { return y1_; }
    double X2() const { return x2_; }
    double Y2() const { return y2_; }
    void setPoints(double x1, double y1, double x2, double y2);
    bool Move(double left, double top, double width, double height) override;
    Color BorderColor() const { return borderColor_; }
    void setBorderColor(Color c);
    // In pixels, as in Visual Basic.
    int BorderWidth() const { return borderWidth_; }
    void setBorderWidth(int w);
    int BorderStyle() const { return borderStyle_; }
    void setBorderStyle(int s);

private:
    void updateBounds();
    double x1_, y1_, x2_, y2_;
    Color borderColor_ = vbWindowText;
    int borderWidth_ = 1;
    int borderStyle_ = vbBSSolid;
};

// A rectangle, oval or rounded box. It has no events.
class Shape : public Control {
public:
    Shape(Container* parent, std::string name, Rect r = {});
    int ShapeKind() const { return shape_; }
    void setShape(int s);
    int FillStyle() const { return fillStyle_; }
    void setFillStyle(int s);
    Color FillColor() const { return fillColor_; }
    void setFillColor(Color c);
    int BackStyle() const { return backStyle_; }
    void setBackStyle(int s);
    Color BorderColor() const { return borderColor_; }
    void setBorderColor(Color c);
    // vbTransparent (no border) or vbBSSolid ...
    int BorderStyle() const { return borderStyle_; }
    void setBorderStyle(int s);
    int BorderWidth() const { return borderWidth_; }
    void setBorderWidth(int w);

private:
    int shape_ = vbShapeRectangle;
    int fillStyle_ = vbFSTransparent;
    Color fillColor_ = vbBlack;
    int backStyle_ = vbTransparent;
    Color borderColor_ = vbWindowText;
    int borderStyle_ = vbBSSolid;
    int borderWidth_ = 1;
};

// The drives of Windows are the file systems here: "/" and what is mounted under /media,
// /mnt and /run/media. Drive is the mount folder.
class DriveListBox : public Control {
public:
    DriveListBox(Container* parent, std::string name, Rect r = {});
    const std::string& Drive() const { return drive_; }
    // A change runs Change. A drive that cannot be read is refused (false).
    bool setDrive(const std::string& drive);
    std::string List(int index) const;
    int ListCount() const { return static_cast<int>(drives_.size()); }
    int ListIndex() const;
    // Reads the mounted file systems again.
    void refreshDrives();

    std::function<void()> onChange;

    void userSelect(int index);

private:
    std::vector<std::string> drives_;
    std::string drive_ = "/";
};

// A folder list as Visual Basic has it: List(-1) is the folder shown (Path), List(-2) its
// parent and so on up to the root; List(0) .. List(ListCount - 1) are its subfolders,
// sorted without regard to letter case (hidden dot-folders left out). Selecting an entry
// (Click) does not change Path; opening it (double click) does (Change).
class DirListBox : public Control {
public:
    DirListBox(Container* parent, std::string name, Rect r = {});
    const std::string& Path() const { return path_; }
    // A change runs Change. A folder that does not exist or cannot be read is refused.
    bool setPath(const std::string& path);
    std::string List(int index) const;
    int ListCount() const { return static_cast<int>(subdirs_.size()); }
    // How many entries lie above List(0): the folder and its ancestors.
    int ancestorCount() const { return static_cast<int>(ancestors_.size()); }
    int ListIndex() const { return listIndex_; }
    bool setListIndex(int index);
    // Reads the folder again.
    void Refresh();

    std::function<void()> onChange;

    void userSelect(int index);
    // Opens the entry (double click): Path becomes it.
    void userOpen(int index);
    void userDblClick() override { userOpen(listIndex_); }

private:
    void load(const std::string& path);
    std::string path_;
    std::vector<std::string> ancestors_;  // root first, the folder itself last
    std::vector<std::string> subdirs_;
    int listIndex_ = -1;
};

// A timer of a form. It fires every Interval milliseconds while it is Enabled and its form
// is loaded; Interval 0 never fires. Setting Enabled or Interval starts the count afresh.
// A timer whose handler is still running is not fired again until it returns.
class Timer {
public:
    Timer(Form* form, std::string name, std::uint32_t intervalMs = 0, bool enabled = true);
    ~Timer();
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

    const std::string& Name() const { return name_; }
    Form& parentForm() const { return *form_; }
    std::uint32_t Interval() const { return interval_; }
    void setInterval(std::uint32_t ms);
    bool Enabled() const { return enabled_; }
    void setEnabled(bool v);
    std::string Tag;

    std::function<void()> onTimer;

    // Enabled, a non-zero interval, and its form loaded.
    bool armed() const;

private:
    friend class detail::Runtime;
    friend class Form;
    void rearm();
    Form* form_;
    std::string name_;
    std::uint32_t interval_;
    bool enabled_;
    std::int64_t due_ = 0;
    bool running_ = false;
    std::uint64_t seq_ = 0;
};

// A menu of a form: a top-level menu (given the form) or an entry of one (given the menu).
// The suite shows its menus only as pop-ups (Form::PopupMenu), so a top-level menu is
// usually made invisible; a caption of "-" makes a separator.
class Menu {
public:
    Menu(Form* form, std::string name, std::string caption = "");
    Menu(Menu* parent, std::string name, std::string caption = "");
    ~Menu();
    Menu(const Menu&) = delete;
    Menu& operator=(const Menu&) = delete;

    const std::string& Name() const { return name_; }
    const std::string& Caption() const { return caption_; }
    void setCaption(std::string text) { caption_ = std::move(text); }
    bool Enabled() const { return enabled_; }
    void setEnabled(bool v) { enabled_ = v; }
    bool Checked() const { return checked_; }
    void setChecked(bool v) { checked_ = v; }
    bool Visible() const { return visible_; }
    void setVisible(bool v) { visible_ = v; }
    bool isSeparator() const { return caption_ == "-"; }
    std::string Tag;

    std::function<void()> onClick;

    Form& parentForm() const { return *form_; }
    Menu* parentMenu() const { return parent_; }
    const std::vector<Menu*>& items() const { return items_; }
    // This menu or an entry at any depth below it with that name (case-insensitive).
    Menu* find(const std::string& name);

    // A person picks the entry: Click runs when it is enabled.
    void userPick();

private:
    Form* form_;
    Menu* parent_ = nullptr;
    std::string name_;
    std::string caption_;
    bool enabled_ = true;
    bool checked_ = false;
    bool visible_ = true;
    std::vector<Menu*> items_;
};

}  // namespace ui
