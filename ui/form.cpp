/*
 * Implements the Form lifecycle on top of the shared Runtime. Each Form adds itself to
 * Runtime::forms when built and, when destroyed, removes itself from that list, from the modal
 * stack and from the active-form role. Property setters store the value and call detail::notify
 * with a FormProp category so the backend can update its window. load, Show, Hide and unload move
 * the form through the loaded_, visible_, shownOnce_ and modal_ flags and raise Load, Resize,
 * Activate, QueryUnload and Unload through the std::function handlers. Show(vbModal) pushes the
 * form on Runtime::modalStack and runs the runtime loop until the form is hidden or unloaded;
 * blocked() reads that stack, and userClose refuses any form but its top.
 */
#include "ui/form.h"

#include <algorithm>

#include "ui/application.h"
#include "ui/runtime.h"

namespace ui {

using detail::FormProp;
using detail::Runtime;

namespace {

// Windows' classic frame metrics at 96 dpi, in pixels: the border on each side and the
// title bar. Visual Basic's Width and Height include them.
struct FrameMetrics {
    int border;
    int caption;
};

// Any style value not listed falls through to the sizable metrics, border 4 and caption 19.
FrameMetrics metricsFor(int borderStyle) {
    switch (borderStyle) {
        case vbBSNone:
            return {0, 0};
        case vbFixedSingle:
        case vbFixedDialog:
            return {3, 19};
        case vbSizable:
            return {4, 19};
        case vbFixedToolWindow:
            return {3, 16};
        case vbSizableToolWindow:
            return {4, 16};
    }
    return {4, 19};
}

}  // namespace

// Being in Runtime::forms is what lets the runtime and the desktop find the form by name or list
// it; the destructor takes it out again.
Form::Form(std::string name) : name_(std::move(name)) {
    Runtime::get().forms.push_back(this);
}

Form::~Form() {
    auto& rt = Runtime::get();
    // The erase-remove calls drop every copy of this pointer from forms and modalStack, so no
    // runtime list keeps a pointer to a destroyed form. The backend hears of the unload only if a
    // peer was created and the runtime still has a backend attached.
    rt.forget(this);
    rt.forms.erase(std::remove(rt.forms.begin(), rt.forms.end(), this), rt.forms.end());
    rt.modalStack.erase(std::remove(rt.modalStack.begin(), rt.modalStack.end(), this), rt.modalStack.end());
    if (rt.activeForm() == this) rt.setActiveForm(nullptr);
    if (peer_ && rt.attached()) rt.backend().formUnloaded(*this);
}

void Form::setCaption(std::string text) {
    caption_ = std::move(text);
    detail::notify(*this, FormProp::Caption);
}

void Form::setIcon(const Picture& p) {
    icon_ = p;
    detail::notify(*this, FormProp::Icon);
}

// Both side borders. With vbSizable at 15 twips per pixel this is 2 * 4 * 15 = 120 twips.
double Form::frameWidth() const {
    return 2.0 * metricsFor(borderStyle_).border * Runtime::get().backend().twipsPerPixel();
}

// Two borders plus the title bar. With vbSizable at 15 twips per pixel this is (2 * 4 + 19) * 15 =
// 405 twips.
double Form::frameHeight() const {
    auto m = metricsFor(borderStyle_);
    return (2.0 * m.border + m.caption) * Runtime::get().backend().twipsPerPixel();
}

// The client area is clamped at zero, so a form smaller than its frame reports an empty client
// area rather than a negative one. The default 4800-twip width with a 120-twip frame gives 4680.
double Form::ScaleWidth() const {
    return std::max(0.0, rect_.Width - frameWidth());
}
double Form::ScaleHeight() const {
    return std::max(0.0, rect_.Height - frameHeight());
}

// The frame comes from the BorderStyle in force at the time of the call, so a later setBorderStyle
// leaves Width and Height as they were computed for the old style.
void Form::setClientSize(double width, double height) {
    Move(rect_.Left, rect_.Top, width + frameWidth(), height + frameHeight());
}

// Negative sizes are refused with false and change nothing. Any change of Left or Top sets
// placedByCode_, which makes hasPosition true and stops applyStartUpPosition; a move to the same
// place does not set it. Resize fires only for a loaded form, and only when the width or height
// actually differs.
bool Form::Move(double left, double top, double width, double height) {
    if (width < 0 || height < 0) return false;
    if (left != rect_.Left || top != rect_.Top) placedByCode_ = true;
    bool resized = width != rect_.Width || height != rect_.Height;
    rect_ = {left, top, width, height};
    detail::notify(*this, FormProp::Geometry);
    if (resized && loaded_) fireResize();
    return true;
}

void Form::setBorderStyle(int s) {
    borderStyle_ = s;
    detail::notify(*this, FormProp::Style);
}

void Form::setWindowState(int s) {
    // Setting the same state again returns before notify, so no Resize fires.
    if (s == windowState_) return;
    windowState_ = s;
    detail::notify(*this, FormProp::WindowState);
    if (loaded_) fireResize();
}

void Form::setControlBox(bool v) {
    controlBox_ = v;
    detail::notify(*this, FormProp::Style);
}
void Form::setMinButton(bool v) {
    minButton_ = v;
    detail::notify(*this, FormProp::Style);
}
void Form::setMaxButton(bool v) {
    maxButton_ = v;
    detail::notify(*this, FormProp::Style);
}
void Form::setShowInTaskbar(bool v) {
    showInTaskbar_ = v;
    detail::notify(*this, FormProp::Style);
}
void Form::setBackColor(Color c) {
    backColor_ = c;
    detail::notify(*this, FormProp::Colors);
}
void Form::setMousePointer(int p) {
    mousePointer_ = p;
    detail::notify(*this, FormProp::Pointer);
}

void Form::setVisible(bool v) {
    if (v)
        Show();
    else
        Hide();
}

void Form::setEnabled(bool v) {
    enabled_ = v;
    detail::notify(*this, FormProp::Enabled);
}

// The handler is copied before the call, so a handler that reassigns onResize does not destroy the
// std::function that is running. The other events use the same pattern.
void Form::fireResize() {
    if (onResize) {
        auto h = onResize;
        h();
    }
}

// Runs only before the first showing of a load, and only if code never moved the form. Screen
// centres the form on the screen; Owner centres it on the active form, or on the screen when there
// is none. Any other value keeps rect_. Example: a 4800x3600 form on a 19200x14400-twip screen
// gets Left 7200 and Top 5400.
void Form::applyStartUpPosition() {
    if (placedByCode_) return;
    if (startUpPosition_ == vbStartUpScreen ||
        (startUpPosition_ == vbStartUpOwner && Runtime::get().activeForm() == nullptr)) {
        rect_.Left = (Screen::Width() - rect_.Width) / 2;
        rect_.Top = (Screen::Height() - rect_.Height) / 2;
    } else if (startUpPosition_ == vbStartUpOwner) {
        Form* owner = Runtime::get().activeForm();
        rect_.Left = owner->Left() + (owner->Width() - rect_.Width) / 2;
        rect_.Top = owner->Top() + (owner->Height() - rect_.Height) / 2;
    }
}

void Form::load() {
    // loaded_ is set before the handlers run, so a Load handler that calls Show or Load returns at
    // this guard instead of recursing. The Done guard clears loading_ on every way out. Timers are
    // rearmed and every DirListBox is refreshed before onLoad, so the handler already sees current
    // listings.
    if (loaded_ || loading_) return;
    auto& rt = Runtime::get();
    loaded_ = true;
    loading_ = true;
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{loading_};
    for (Timer* t : timers_) t->rearm();
    for (Control* c : all_)
        if (auto* dir = dynamic_cast<DirListBox*>(c)) dir->Refresh();
    (void)rt;
    if (onLoad) {
        auto h = onLoad;
        h();
    }
}

void Form::Show(int modal) {
    auto& rt = Runtime::get();
    if (!loaded_) load();
    if (!loaded_) return;  // Load unloaded it again
    if (!visible_) {
        if (!shownOnce_) applyStartUpPosition();
        // Only the first form the program shows takes the runtime's start window style, and only
        // while its own WindowState is still vbNormal.
        if (!rt.firstShowDone) {
            rt.firstShowDone = true;
            int style = rt.startWindowStyle;
            if (windowState_ == vbNormal && (style == 2 || style == 6)) windowState_ = vbMinimized;
            if (windowState_ == vbNormal && style == 3) windowState_ = vbMaximized;
        }
        visible_ = true;
        rt.setActiveForm(this);
        if (modal == vbModal) {
            modal_ = true;
            rt.modalStack.push_back(this);
        }
        rt.backend().formShown(*this);
        // Resize fires once per load. unload clears shownOnce_, so the next Show after a reload
        // fires Resize again and applies StartUpPosition again.
        if (!shownOnce_) {
            shownOnce_ = true;
            fireResize();
        }
        if (onActivate) {
            auto h = onActivate;
            h();
        }
    } else {
        // Already visible: Show only activates the form. A first vbModal request makes it modal
        // and announces it to the backend again, so that the form is now reported as modal.
        rt.setActiveForm(this);
        if (modal == vbModal && !modal_) {
            modal_ = true;
            rt.modalStack.push_back(this);
            rt.backend().formShown(*this);
        } else {
            rt.backend().formForeground(*this);
        }
    }
    // Only a modal request for a form that is still marked modal goes on to wait below.
    if (modal != vbModal || !modal_) return;

    // PopModal removes the form from the modal stack and clears modal_ however the wait ends,
    // including the early end of the program below.
    struct PopModal {
        Form* f;
        ~PopModal() {
            auto& st = Runtime::get().modalStack;
            st.erase(std::remove(st.begin(), st.end(), f), st.end());
            f->modal_ = false;
        }
    } pop{this};
    // rt.loop runs events until the predicate holds, that is, until the form is hidden or
    // unloaded. A false result is taken to mean that nothing can ever make the predicate hold.
    bool answered = rt.loop([this] { return !visible_ || !loaded_; });
    if (answered) return;
    // Nobody can ever act on it (an unattended desktop): closed as by its close box.
    rt.log("modal form " + name_ + " waits for nobody: closed");
    // The close goes through userClose with vbFormControlMenu, so QueryUnload sees a close-box
    // request and may still cancel it; a refusal ends the program with code 0.
    userClose(vbFormControlMenu);
    if (visible_ && loaded_) {
        rt.log("modal form " + name_ + " refused to close: the program ends");
        rt.end(0);
    }
}

// The form stays loaded and modal_ stays set. A modal Show that is waiting on this form returns
// once its loop sees visible_ false.
void Form::Hide() {
    if (!visible_) return;
    visible_ = false;
    auto& rt = Runtime::get();
    rt.backend().formHidden(*this);
    if (rt.activeForm() == this) rt.setActiveForm(nullptr);
}

void Form::Refresh() {}

void Form::PopupMenu(Menu& menu) {
    auto& rt = Runtime::get();
    // The backend may complete pending at once, as the headless desktop does, or later from its
    // own events. openModalUi counts the open pop-up for the runtime while the loop waits.
    detail::Pending pending;
    rt.backend().openPopup(*this, menu, pending);
    ++rt.openModalUi;
    struct Guard {
        detail::Pending& p;
        int& open;
        // On any exit the Guard restores the count, and it calls abandon if the menu never
        // finished.
        ~Guard() {
            --open;
            if (!p.done && p.abandon) p.abandon();
        }
    } guard{pending, rt.openModalUi};
    rt.loop([&] { return pending.done; });
    // userPick runs after the wait but before the Guard is destroyed, so openModalUi still counts
    // the pop-up while the entry's Click runs.
    if (pending.chosen) pending.chosen->userPick();
}

void Form::ZOrder(int position) {
    // Only position 0 on a visible form does anything; every other position is ignored.
    if (position == 0 && visible_) Runtime::get().backend().formForeground(*this);
}

void Form::setTopMost(bool v) {
    topMost_ = v;
    detail::notify(*this, FormProp::Style);
}

void Form::SetForeground() {
    auto& rt = Runtime::get();
    // A hidden form is still brought forward in the backend, but it does not become the active
    // form.
    if (visible_) rt.setActiveForm(this);
    rt.backend().formForeground(*this);
}

Control* Form::control(const std::string& name) const {
    // A linear search over all_ in creation order, so if two controls share a name, the earliest
    // one wins.
    for (Control* c : all_)
        if (detail::equalsNoCase(c->Name(), name)) return c;
    return nullptr;
}

Menu* Form::menu(const std::string& name) const {
    // Each top-level menu searches its own tree in menu order; the first hit wins.
    for (Menu* m : menus_)
        if (Menu* hit = m->find(name)) return hit;
    return nullptr;
}

// Only the top of the modal stack is usable. With no modal form shown, no form is blocked; any
// form other than the top, whether on the stack or not, is blocked.
bool Form::blocked() const {
    auto& st = Runtime::get().modalStack;
    if (st.empty()) return false;
    return st.back() != this;
}

bool Form::userClose(int reason) {
    // The refusal comes before any handler runs, so QueryUnload never sees a close that the
    // desktop could not deliver.
    if (!loaded_ || blocked()) return false;
    return unload(reason);
}

// Unlike Move, this neither notifies the backend nor sets placedByCode_, because the new size came
// from the desktop itself.
void Form::userResize(double width, double height) {
    if (width == rect_.Width && height == rect_.Height) return;
    rect_.Width = width;
    rect_.Height = height;
    if (loaded_) fireResize();
}

// A move by the user does not set placedByCode_, so StartUpPosition still applies at the first
// showing after a reload.
void Form::userMove(double left, double top) {
    rect_.Left = left;
    rect_.Top = top;
}

void Form::userFocus(Control* c) {
    activeControl_ = c;
}

bool Form::unload(int reason, bool force) {
    // Returns true when the form is unloaded or already was. A nested call made from QueryUnload
    // or Unload returns false, because loaded_ is still true at that point; the Done guard clears
    // unloading_ on every return.
    if (!loaded_ || unloading_) return !loaded_;
    unloading_ = true;
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{unloading_};
    int cancel = 0;
    if (onQueryUnload) {
        auto h = onQueryUnload;
        h(cancel, reason);
    }
    if (cancel != 0 && !force) return false;
    // Cancel is reset between the two handlers, so a QueryUnload refusal overridden by force does
    // not reach Unload.
    cancel = 0;
    if (onUnload) {
        auto h = onUnload;
        h(cancel);
    }
    if (cancel != 0 && !force) return false;
    auto& rt = Runtime::get();
    // Only flags, the active control and the runtime's references are cleared, so control values
    // survive a reload. modal_ is left for a waiting modal Show's PopModal guard to clear.
    visible_ = false;
    loaded_ = false;
    shownOnce_ = false;
    activeControl_ = nullptr;
    if (rt.activeForm() == this) rt.setActiveForm(nullptr);
    rt.backend().formUnloaded(*this);
    rt.forget(this);
    for (Control* c : all_) rt.forget(c);
    return true;
}

void Form::discard() {
    // No handlers, no backend call and no runtime cleanup run here; clearing the flags makes a
    // later Show load the form afresh.
    visible_ = false;
    loaded_ = false;
    modal_ = false;
    shownOnce_ = false;
}

void Load(Form& form) {
    form.load();
}
bool Unload(Form& form) {
    // vbFormCode tells QueryUnload that the program asked for the unload, and the unload is not
    // forced.
    return form.unload(vbFormCode);
}

}  // namespace ui
