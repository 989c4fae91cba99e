/*
 * Implements the controls, timers and menus of a form. Each control links itself into its
 * container's children and the form's control list and tab order when built, and unlinks itself
 * and tells the runtime to forget it when destroyed. Property setters store the value and pass the
 * changed property to detail::notify. The user* methods turn a person's actions into value changes
 * and the program's handlers, which are always called through a copy so a handler may replace
 * itself. Timers register with the runtime and their form; menus hang off the form or a parent
 * menu.
 */
#include "ui/controls.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "ui/form.h"
#include "ui/runtime.h"

namespace ui {

using detail::Runtime;

// Any kind not listed falls through to the generic name "Control".
const char* kindName(ControlKind kind) {
    switch (kind) {
        case ControlKind::Label:
            return "Label";
        case ControlKind::CommandButton:
            return "CommandButton";
        case ControlKind::CheckBox:
            return "CheckBox";
        case ControlKind::OptionButton:
            return "OptionButton";
        case ControlKind::Frame:
            return "Frame";
        case ControlKind::TextBox:
            return "TextBox";
        case ControlKind::ListBox:
            return "ListBox";
        case ControlKind::PictureBox:
            return "PictureBox";
        case ControlKind::Image:
            return "Image";
        case ControlKind::Line:
            return "Line";
        case ControlKind::Shape:
            return "Shape";
        case ControlKind::DriveListBox:
            return "DriveListBox";
        case ControlKind::DirListBox:
            return "DirListBox";
    }
    return "Control";
}

// ---------------------------------------------------------------------------- Control

Control::Control(Container* parent, ControlKind kind, std::string name, Rect r)
    : kind_(kind), name_(std::move(name)), form_(&parent->parentForm()), container_(parent), rect_(r) {
    // Tab order starts as creation order; the destructor must remove the control from all three
    // lists again.
    container_->children_.push_back(this);
    form_->all_.push_back(this);
    form_->tabOrder_.push_back(this);
}

Control::~Control() {
    // The runtime drops its references first, then the control leaves every list it joined in the
    // constructor.
    Runtime::get().forget(this);
    auto drop = [this](std::vector<Control*>& v) { v.erase(std::remove(v.begin(), v.end(), this), v.end()); };
    drop(container_->children_);
    drop(form_->all_);
    drop(form_->tabOrder_);
    // Clears the form's focus so it never points at a destroyed control.
    if (form_->activeControl_ == this) form_->activeControl_ = nullptr;
}

// Negative sizes are refused with false and nothing changed; an identical rectangle returns true
// without a notification.
bool Control::Move(double left, double top, double width, double height) {
    if (width < 0 || height < 0) return false;
    Rect r{left, top, width, height};
    if (r == rect_) return true;
    rect_ = r;
    changed(Prop::Geometry);
    return true;
}

void Control::setVisible(bool v) {
    if (v == visible_) return;
    visible_ = v;
    changed(Prop::Visible);
}

void Control::setEnabled(bool v) {
    if (v == enabled_) return;
    enabled_ = v;
    changed(Prop::Enabled);
}

// Unlike the visibility and enabled setters, this and the font, colour and pointer setters notify
// even when the value is unchanged.
void Control::setToolTipText(std::string text) {
    toolTip_ = std::move(text);
    changed(Prop::ToolTip);
}

void Control::setFont(const Font& f) {
    font_ = f;
    changed(Prop::Font);
}
void Control::setFontName(const std::string& name) {
    font_.Name = name;
    changed(Prop::Font);
}
void Control::setFontSize(double points) {
    font_.Size = points;
    changed(Prop::Font);
}
void Control::setFontBold(bool bold) {
    font_.Bold = bold;
    changed(Prop::Font);
}
void Control::setFontItalic(bool italic) {
    font_.Italic = italic;
    changed(Prop::Font);
}
void Control::setFontUnderline(bool underline) {
    font_.Underline = underline;
    changed(Prop::Font);
}

void Control::setForeColor(Color c) {
    foreColor_ = c;
    changed(Prop::Colors);
}
void Control::setBackColor(Color c) {
    backColor_ = c;
    changed(Prop::Colors);
}

void Control::setMousePointer(int pointer) {
    mousePointer_ = pointer;
    changed(Prop::Pointer);
}

// The position in the form's tab order; a control missing from it would get the order's size.
int Control::TabIndex() const {
    auto& order = form_->tabOrder_;
    return static_cast<int>(std::find(order.begin(), order.end(), this) - order.begin());
}

// The control is taken out before clamping, so a too large index puts it last: with three
// controls, setTabIndex(10) clamps to 2 and inserts at the end.
void Control::setTabIndex(int index) {
    auto& order = form_->tabOrder_;
    order.erase(std::remove(order.begin(), order.end(), this), order.end());
    index = std::clamp(index, 0, static_cast<int>(order.size()));
    order.insert(order.begin() + index, this);
    detail::notify(*form_, detail::FormProp::Focus);
}

// Decorative kinds never take focus; the others need themselves and every enclosing control
// visible and enabled, and the form enabled.
bool Control::canFocus() const {
    switch (kind_) {
        case ControlKind::Label:
        case ControlKind::Frame:
        case ControlKind::Image:
        case ControlKind::Line:
        case ControlKind::Shape:
            return false;
        default:
            break;
    }
    return effectivelyVisible() && effectivelyEnabled() && form_->Enabled();
}

bool Control::SetFocus() {
    if (!canFocus()) return false;
    form_->activeControl_ = this;
    detail::notify(*form_, detail::FormProp::Focus);
    return true;
}

void Control::changed(Prop p) {
    detail::notify(*this, p);
}

void Control::fire(const std::function<void()>& handler) {
    if (handler) {
        // The copy keeps the callable alive if the handler assigns a new one to the member while
        // it runs.
        auto copy = handler;  // the handler may replace itself
        copy();
    }
}

void Control::userMouseDown(int button, int shift, double x, double y) {
    // A press focuses the control first, before the program sees MouseDown.
    if (canFocus()) SetFocus();
    if (onMouseDown) {
        auto h = onMouseDown;
        h(button, shift, x, y);
    }
}

void Control::userMouseUp(int button, int shift, double x, double y) {
    if (onMouseUp) {
        auto h = onMouseUp;
        h(button, shift, x, y);
    }
}

void Control::userMouseClick() {
    // A synthetic click lands at the centre: a 1200 by 600 twip control gets down and up at 600,
    // 300, then Click.
    double x = rect_.Width / 2, y = rect_.Height / 2;
    userMouseDown(vbLeftButton, 0, x, y);
    userMouseUp(vbLeftButton, 0, x, y);
    userClick();
}

void Control::userClick() {
    fire(onClick);
}
void Control::userDblClick() {
    fire(onDblClick);
}

void Control::userKeyDown(int keyCode, int shift) {
    if (onKeyDown) {
        auto h = onKeyDown;
        h(keyCode, shift);
    }
}

void Control::setOLEDropMode(int mode) {
    oleDropMode_ = mode;
    changed(Prop::Style);
}

void Control::userDropFiles(const std::vector<std::string>& files, int shift, double x, double y) {
    // Dropped files reach the program only in manual drop mode, with at least one file and a
    // handler set.
    if (oleDropMode_ != vbOLEDropManual || files.empty() || !onOLEDragDrop) return;
    auto h = onOLEDragDrop;
    h(files, shift, x, y);
}

bool Control::effectivelyVisible() const {
    for (const Control* c = this; c;) {
        if (!c->visible_) return false;
        // The walk climbs while the container is a control and stops at the form, which is a
        // container but no control.
        c = dynamic_cast<const Control*>(c->container_);
    }
    return true;
}

bool Control::effectivelyEnabled() const {
    for (const Control* c = this; c;) {
        if (!c->enabled_) return false;
        c = dynamic_cast<const Control*>(c->container_);
    }
    return true;
}

bool Control::reachable() const {
    // A control on a hidden, disabled or blocked form can never be reached, whatever its own
    // state.
    if (!form_->Visible() || !form_->Enabled() || form_->blocked()) return false;
    if (!effectivelyVisible() || !effectivelyEnabled()) return false;
    // Walk outwards, clipping the control's rectangle to each container's client area.
    double l = rect_.Left, t = rect_.Top, r = l + rect_.Width, b = t + rect_.Height;
    const Container* cont = container_;
    for (;;) {
        double cw, ch, cl = 0, ct = 0;
        if (auto* c = dynamic_cast<const Control*>(cont)) {
            cw = c->Width();
            ch = c->Height();
            cl = c->Left();
            ct = c->Top();
        } else {
            cw = form_->ScaleWidth();
            ch = form_->ScaleHeight();
        }
        l = std::max(l, 0.0);
        t = std::max(t, 0.0);
        r = std::min(r, cw);
        b = std::min(b, ch);
        // Clipped to nothing: the control lies wholly outside some container.
        if (r <= l || b <= t) return false;
        auto* asControl = dynamic_cast<const Control*>(cont);
        // Only the form's scale area remained and some part of the control survived it.
        if (!asControl) return true;
        l += cl;
        r += cl;
        t += ct;
        b += ct;
        cont = &asControl->container();
    }
}

// ----------------------------------------------------------------------- simple kinds

Label::Label(Container* parent, std::string name, Rect r, std::string caption)
    : Control(parent, ControlKind::Label, std::move(name), r) {
    caption_ = std::move(caption);
}
void Label::setCaption(std::string text) {
    if (text == caption_) return;
    caption_ = std::move(text);
    changed(Prop::Caption);
}
void Label::setAlignment(int a) {
    alignment_ = a;
    changed(Prop::Style);
}
void Label::setBackStyle(int s) {
    backStyle_ = s;
    changed(Prop::Colors);
}
void Label::setBorderStyle(int s) {
    borderStyle_ = s;
    changed(Prop::Style);
}

CommandButton::CommandButton(Container* parent, std::string name, Rect r, std::string caption)
    : Control(parent, ControlKind::CommandButton, std::move(name), r) {
    caption_ = std::move(caption);
}
void CommandButton::setCaption(std::string text) {
    if (text == caption_) return;
    caption_ = std::move(text);
    changed(Prop::Caption);
}
void CommandButton::setPicture(const ui::Picture& p) {
    picture_ = p;
    changed(Prop::Picture);
}
void CommandButton::setStyle(int s) {
    style_ = s;
    changed(Prop::Style);
}
void CommandButton::setValue(bool v) {
    // Setting Value to true acts as a press and runs Click; false does nothing.
    if (v) fire(onClick);
}

CheckBox::CheckBox(Container* parent, std::string name, Rect r, std::string caption)
    : Control(parent, ControlKind::CheckBox, std::move(name), r) {
    caption_ = std::move(caption);
}
void CheckBox::setCaption(std::string text) {
    if (text == caption_) return;
    caption_ = std::move(text);
    changed(Prop::Caption);
}
void CheckBox::setValue(int v) {
    if (v == value_) return;
    value_ = v;
    changed(Prop::Value);
    // Click runs only on a real change, after the backend was told of the new value.
    fire(onClick);
}
void CheckBox::setAlignment(int a) {
    alignment_ = a;
    changed(Prop::Style);
}
void CheckBox::userClick() {
    // Any value other than checked, grayed included, becomes checked.
    setValue(value_ == vbChecked ? vbUnchecked : vbChecked);
}

OptionButton::OptionButton(Container* parent, std::string name, Rect r, std::string caption)
    : Control(parent, ControlKind::OptionButton, std::move(name), r) {
    caption_ = std::move(caption);
}
void OptionButton::setCaption(std::string text) {
    if (text == caption_) return;
    caption_ = std::move(text);
    changed(Prop::Caption);
}
void OptionButton::setValue(bool v) {
    if (v == value_) return;
    value_ = v;
    changed(Prop::Value);
    if (!v) return;
    // Turning one on clears the other option buttons of the same container, without running their
    // Click; turning one off runs nothing.
    for (Control* c : container().controls()) {
        auto* other = dynamic_cast<OptionButton*>(c);
        if (other && other != this && other->value_) {
            other->value_ = false;
            other->changed(Prop::Value);
        }
    }
    fire(onClick);
}
void OptionButton::userClick() {
    // Clicking the chosen option runs Click again; otherwise choosing it runs Click through
    // setValue.
    if (value_)
        fire(onClick);
    else
        setValue(true);
}

Frame::Frame(Container* parent, std::string name, Rect r, std::string caption)
    : Control(parent, ControlKind::Frame, std::move(name), r) {
    caption_ = std::move(caption);
}
void Frame::setCaption(std::string text) {
    if (text == caption_) return;
    caption_ = std::move(text);
    changed(Prop::Caption);
}
void Frame::setBorderStyle(int s) {
    borderStyle_ = s;
    changed(Prop::Style);
}

// ---------------------------------------------------------------------------- TextBox

namespace {
int utf8Length(const std::string& s) {
    int n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}
// Byte offset of the n-th code point (clamped to the end).
std::size_t utf8Offset(const std::string& s, int n) {
    std::size_t i = 0;
    // A byte followed by a continuation byte is skipped, so n drops at the last byte of each code
    // point; for "éa" and n = 1 the result is 2. The trailing skip keeps the offset off a
    // continuation byte.
    for (; i < s.size() && n > 0; ++i) {
        if (i + 1 < s.size() && (static_cast<unsigned char>(s[i + 1]) & 0xC0) == 0x80) continue;
        --n;
    }
    while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
    return i;
}
}  // namespace

TextBox::TextBox(Container* parent, std::string name, Rect r, std::string text)
    : Control(parent, ControlKind::TextBox, std::move(name), r), text_(std::move(text)) {
    setForeColor(vbWindowText);
    setBackColor(vbWindowBackground);
}
void TextBox::setText(std::string text) {
    if (text == text_) return;
    text_ = std::move(text);
    int len = utf8Length(text_);
    // The selection is clamped to the new length: text shrinking to three code points with start 5
    // and length 2 leaves start 3, length 0.
    if (selStart_ > len) selStart_ = len;
    selLength_ = std::min(selLength_, len - selStart_);
    changed(Prop::Text);
    // Change runs only when the text really differs.
    fire(onChange);
}
void TextBox::setMultiLine(bool v) {
    multiLine_ = v;
    changed(Prop::Style);
}
void TextBox::setScrollBars(int s) {
    scrollBars_ = s;
    changed(Prop::Style);
}
void TextBox::setLocked(bool v) {
    locked_ = v;
    changed(Prop::Style);
}
void TextBox::setAlignment(int a) {
    alignment_ = a;
    changed(Prop::Style);
}
void TextBox::setPasswordChar(bool v) {
    password_ = v;
    changed(Prop::Style);
}
void TextBox::setSelStart(int pos) {
    // Setting the start also clears the length, so a program must set the start before the length.
    selStart_ = std::clamp(pos, 0, utf8Length(text_));
    selLength_ = 0;
    changed(Prop::Selection);
}
void TextBox::setSelLength(int n) {
    // The length can reach at most the end of the text from the current start.
    selLength_ = std::clamp(n, 0, utf8Length(text_) - selStart_);
    changed(Prop::Selection);
}
std::string TextBox::SelText() const {
    std::size_t a = utf8Offset(text_, selStart_);
    std::size_t b = utf8Offset(text_, selStart_ + selLength_);
    return text_.substr(a, b - a);
}
void TextBox::userType(const std::string& text) {
    std::string t = text;
    // The typed text replaces the whole content and is cut to MaxLength code points: with 3,
    // "abcdé" becomes "abc"; the caret goes to its end.
    if (maxLength_ > 0 && utf8Length(t) > maxLength_) t = t.substr(0, utf8Offset(t, maxLength_));
    userEdit(t, utf8Length(t));
}

void TextBox::userEdit(const std::string& text, int caret) {
    // The caret is set before setText so Change handlers see it; setText then clamps it again.
    selStart_ = std::clamp(caret, 0, utf8Length(text));
    selLength_ = 0;
    setText(text);
}

// ---------------------------------------------------------------------------- ListBox

ListBox::ListBox(Container* parent, std::string name, Rect r)
    : Control(parent, ControlKind::ListBox, std::move(name), r) {
    setForeColor(vbWindowText);
    setBackColor(vbWindowBackground);
}

void ListBox::AddItem(const std::string& item, int index) {
    int n = ListCount();
    if (sorted_) {
        // Sorted lists ignore the given index and insert after every item that compares
        // case-insensitively lower or equal: adding "B" to a, c gives index 1, and equal items
        // keep their arrival order.
        index = 0;
        while (index < n && detail::lower(items_[index]) <= detail::lower(item)) ++index;
    } else if (index < 0 || index > n) {
        // An unsorted list appends when the index is out of range, -1 included.
        index = n;
    }
    items_.insert(items_.begin() + index, item);
    // An insertion at or before the selected row moves the selection with its item; -1 stays -1.
    if (listIndex_ >= index) ++listIndex_;
    changed(Prop::Items);
}

bool ListBox::RemoveItem(int index) {
    if (index < 0 || index >= ListCount()) return false;
    items_.erase(items_.begin() + index);
    // Removing the selected row clears the selection without Click; later rows shift down with the
    // selection.
    if (listIndex_ == index)
        listIndex_ = -1;
    else if (listIndex_ > index)
        --listIndex_;
    changed(Prop::Items);
    return true;
}

void ListBox::Clear() {
    items_.clear();
    // Emptying the list drops the selection without running Click.
    listIndex_ = -1;
    changed(Prop::Items);
}

std::string ListBox::List(int index) const {
    return index >= 0 && index < ListCount() ? items_[index] : std::string();
}

bool ListBox::setList(int index, const std::string& text) {
    if (index < 0 || index >= ListCount()) return false;
    items_[index] = text;
    changed(Prop::Items);
    return true;
}

bool ListBox::setListIndex(int index) {
    // -1 stands for no selection; each real change, including to -1, runs Click.
    if (index < -1 || index >= ListCount()) return false;
    if (index == listIndex_) return true;
    listIndex_ = index;
    changed(Prop::ListIndex);
    fire(onClick);
    return true;
}

bool ListBox::setSelected(int index, bool selected) {
    if (index < 0 || index >= ListCount()) return false;
    if (selected) return setListIndex(index);
    // Deselecting a row that is not selected is a no-op that still returns true.
    if (listIndex_ == index) return setListIndex(-1);
    return true;
}

void ListBox::userSelect(int index) {
    if (index < 0 || index >= ListCount()) return;
    // Picking the selected row again runs Click once more.
    if (index == listIndex_)
        fire(onClick);
    else
        setListIndex(index);
}

void ListBox::userDblClick() {
    fire(onDblClick);
}

// --------------------------------------------------------------- pictures and shapes

PictureBox::PictureBox(Container* parent, std::string name, Rect r)
    : Control(parent, ControlKind::PictureBox, std::move(name), r) {}
void PictureBox::setPicture(const ui::Picture& p) {
    picture_ = p;
    changed(Prop::Picture);
}
void PictureBox::setBorderStyle(int s) {
    borderStyle_ = s;
    changed(Prop::Style);
}

Image::Image(Container* parent, std::string name, Rect r)
    : Control(parent, ControlKind::Image, std::move(name), r) {}
void Image::setPicture(const ui::Picture& p) {
    picture_ = p;
    changed(Prop::Picture);
}
void Image::setStretch(bool v) {
    stretch_ = v;
    changed(Prop::Style);
}
void Image::setBorderStyle(int s) {
    borderStyle_ = s;
    changed(Prop::Style);
}

Line::Line(Container* parent, std::string name, double x1, double y1, double x2, double y2)
    : Control(parent, ControlKind::Line, std::move(name), {}), x1_(x1), y1_(y1), x2_(x2), y2_(y2) {
    // A line's box is derived from its end points and kept so by updateBounds.
    updateBounds();
}
void Line::setPoints(double x1, double y1, double x2, double y2) {
    x1_ = x1;
    y1_ = y1;
    x2_ = x2;
    y2_ = y2;
    updateBounds();
}
bool Line::Move(double left, double top, double width, double height) {
    // A line's box follows its end points; moving the box moves the line.
    double dx = left - Left(), dy = top - Top();
    x1_ += dx;
    x2_ += dx;
    y1_ += dy;
    y2_ += dy;
    (void)width;
    (void)height;
    updateBounds();
    return true;
}
void Line::updateBounds() {
    Control::Move(std::min(x1_, x2_), std::min(y1_, y2_), std::abs(x2_ - x1_), std::abs(y2_ - y1_));
    // Notifies even when the box is unchanged, as when the end points are swapped and only the
    // line's direction differs.
    changed(Prop::Geometry);
}
void Line::setBorderColor(Color c) {
    borderColor_ = c;
    changed(Prop::Colors);
}
void Line::setBorderWidth(int w) {
    // Widths below 1 become 1.
    borderWidth_ = std::max(1, w);
    changed(Prop::Style);
}
void Line::setBorderStyle(int s) {
    borderStyle_ = s;
    changed(Prop::Style);
}

Shape::Shape(Container* parent, std::string name, Rect r)
    : Control(parent, ControlKind::Shape, std::move(name), r) {
    setBackColor(vbWindowBackground);
}
void Shape::setShape(int s) {
    shape_ = s;
    changed(Prop::Style);
}
void Shape::setFillStyle(int s) {
    fillStyle_ = s;
    changed(Prop::Colors);
}
void Shape::setFillColor(Color c) {
    fillColor_ = c;
    changed(Prop::Colors);
}
void Shape::setBackStyle(int s) {
    backStyle_ = s;
    changed(Prop::Colors);
}
void Shape::setBorderColor(Color c) {
    borderColor_ = c;
    changed(Prop::Colors);
}
void Shape::setBorderStyle(int s) {
    borderStyle_ = s;
    changed(Prop::Style);
}
void Shape::setBorderWidth(int w) {
    borderWidth_ = std::max(1, w);
    changed(Prop::Style);
}

// ------------------------------------------------------------------ drive and folders

namespace {

bool readableDir(const std::string& path) {
    struct stat st {};
    // A folder counts only when it can be both listed and entered (read and execute permission).
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && ::access(path.c_str(), R_OK | X_OK) == 0;
}

std::string normalizeDir(const std::string& path) {
    std::error_code ec;
    // An empty path means the current folder; the result is absolute, lexically normalised and
    // without a trailing slash except for root: "/home/x/../y/" becomes "/home/y".
    std::filesystem::path p = std::filesystem::absolute(path.empty() ? "." : path, ec);
    std::string s = p.lexically_normal().string();
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return s;
}

}  // namespace

DriveListBox::DriveListBox(Container* parent, std::string name, Rect r)
    : Control(parent, ControlKind::DriveListBox, std::move(name), r) {
    setForeColor(vbWindowText);
    setBackColor(vbWindowBackground);
    refreshDrives();
}

void DriveListBox::refreshDrives() {
    // Root always comes first; mount points from the second field of /proc/mounts under /media/,
    // /mnt/ or /run/media/ follow, sorted with duplicates removed. An unreadable /proc/mounts
    // leaves only root.
    drives_ = {"/"};
    std::ifstream mounts("/proc/mounts");
    std::string line;
    while (std::getline(mounts, line)) {
        std::istringstream in(line);
        std::string dev, dir;
        in >> dev >> dir;
        if (dir.rfind("/media/", 0) == 0 || dir.rfind("/mnt/", 0) == 0 || dir.rfind("/run/media/", 0) == 0)
            drives_.push_back(dir);
    }
    std::sort(drives_.begin() + 1, drives_.end());
    drives_.erase(std::unique(drives_.begin(), drives_.end()), drives_.end());
    changed(Prop::Items);
}

bool DriveListBox::setDrive(const std::string& drive) {
    std::string d = normalizeDir(drive);
    if (!readableDir(d)) return false;
    if (d == drive_) return true;
    drive_ = d;
    // A valid folder not in the list is appended so ListIndex can find it.
    if (std::find(drives_.begin(), drives_.end(), d) == drives_.end()) drives_.push_back(d);
    changed(Prop::ListIndex);
    // Change runs only when the drive really changed.
    fire(onChange);
    return true;
}

std::string DriveListBox::List(int index) const {
    return index >= 0 && index < ListCount() ? drives_[index] : std::string();
}

int DriveListBox::ListIndex() const {
    auto it = std::find(drives_.begin(), drives_.end(), drive_);
    // The index is found from the current drive; -1 when it is not in the list.
    return it == drives_.end() ? -1 : static_cast<int>(it - drives_.begin());
}

void DriveListBox::userSelect(int index) {
    if (index >= 0 && index < ListCount()) setDrive(drives_[index]);
}

DirListBox::DirListBox(Container* parent, std::string name, Rect r)
    : Control(parent, ControlKind::DirListBox, std::move(name), r) {
    setForeColor(vbWindowText);
    setBackColor(vbWindowBackground);
    std::error_code ec;
    // The error_code overload keeps a failing current_path from throwing.
    load(std::filesystem::current_path(ec).string());
}

void DirListBox::load(const std::string& path) {
    path_ = normalizeDir(path);
    ancestors_.clear();
    std::filesystem::path p(path_);
    // Ancestors run from root down to the folder itself: "/home/y" gives "/", "/home", "/home/y".
    for (;;) {
        ancestors_.insert(ancestors_.begin(), p.string());
        if (!p.has_relative_path()) break;
        p = p.parent_path();
    }
    subdirs_.clear();
    if (DIR* d = ::opendir(path_.c_str())) {
        while (dirent* e = ::readdir(d)) {
            std::string n = e->d_name;
            // Hidden entries, "." and ".." included, are skipped.
            if (n.empty() || n[0] == '.') continue;
            std::string full = path_ == "/" ? "/" + n : path_ + "/" + n;
            struct stat st {};
            // stat follows symbolic links, so a link to a folder is listed as a folder.
            if (::stat(full.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) subdirs_.push_back(full);
        }
        ::closedir(d);
    }
    // Sorted case-insensitively by full path.
    std::sort(subdirs_.begin(), subdirs_.end(),
              [](const std::string& a, const std::string& b) { return detail::lower(a) < detail::lower(b); });
    // Reloading drops the selection; Change is left to setPath.
    listIndex_ = -1;
    changed(Prop::Items);
}

bool DirListBox::setPath(const std::string& path) {
    std::string p = normalizeDir(path);
    if (!readableDir(p)) return false;
    if (p == path_) return true;
    load(p);
    fire(onChange);
    return true;
}

std::string DirListBox::List(int index) const {
    if (index >= 0) return index < ListCount() ? subdirs_[index] : std::string();
    // Negative indices reach the ancestors: with three of them, -1 is the folder itself, -3 is
    // root and -4 gives "".
    int a = ancestorCount() + index;  // -1 -> the folder itself (last ancestor)
    return a >= 0 ? ancestors_[a] : std::string();
}

bool DirListBox::setListIndex(int index) {
    // Valid indices run from minus the ancestor count to the last subfolder.
    if (index < -ancestorCount() || index >= ListCount()) return false;
    if (index == listIndex_) return true;
    listIndex_ = index;
    changed(Prop::ListIndex);
    fire(onClick);
    return true;
}

void DirListBox::Refresh() {
    int keep = listIndex_;
    load(path_);
    // The old selection survives only while it is still in range, negative ones always; no Click
    // runs.
    if (keep < ListCount()) listIndex_ = keep;
}

void DirListBox::userSelect(int index) {
    if (index == listIndex_)
        fire(onClick);
    else
        setListIndex(index);
}

void DirListBox::userOpen(int index) {
    std::string target = List(index);
    // Opening navigates into the entry, running Change through setPath; an index with no entry
    // does nothing.
    if (!target.empty()) setPath(target);
}

// ------------------------------------------------------------------------ Timer, Menu

Timer::Timer(Form* form, std::string name, std::uint32_t intervalMs, bool enabled)
    : form_(form), name_(std::move(name)), interval_(intervalMs), enabled_(enabled) {
    auto& rt = Runtime::get();
    // Each timer takes the runtime's next sequence number and joins both the runtime's and its
    // form's timer lists.
    seq_ = rt.nextSeq();
    rt.timers.push_back(this);
    form_->timers_.push_back(this);
    // A timer made on a form that is already loaded counts from now.
    rearm();
}

Timer::~Timer() {
    auto& rt = Runtime::get();
    rt.timers.erase(std::remove(rt.timers.begin(), rt.timers.end(), this), rt.timers.end());
    form_->timers_.erase(std::remove(form_->timers_.begin(), form_->timers_.end(), this),
                         form_->timers_.end());
}

void Timer::setInterval(std::uint32_t ms) {
    interval_ = ms;
    rearm();
}

void Timer::setEnabled(bool v) {
    // Enabling or changing the interval of an enabled timer restarts its count from now; disabling
    // leaves the due time as it was.
    enabled_ = v;
    rearm();
}

bool Timer::armed() const {
    // A timer fires only when enabled, with a non-zero interval, on a loaded form.
    return enabled_ && interval_ > 0 && form_->Loaded();
}

void Timer::rearm() {
    // The due time is the runtime clock plus the interval, set even while the form is not loaded.
    if (enabled_) due_ = Runtime::get().now() + interval_;
}

Menu::Menu(Form* form, std::string name, std::string caption)
    : form_(form), name_(std::move(name)), caption_(std::move(caption)) {
    form_->menus_.push_back(this);
}

Menu::Menu(Menu* parent, std::string name, std::string caption)
    : form_(parent->form_), parent_(parent), name_(std::move(name)), caption_(std::move(caption)) {
    parent_->items_.push_back(this);
}

Menu::~Menu() {
    Runtime::get().forget(this);
    // Leaves whichever list its constructor joined.
    if (parent_)
        parent_->items_.erase(std::remove(parent_->items_.begin(), parent_->items_.end(), this),
                              parent_->items_.end());
    else
        form_->menus_.erase(std::remove(form_->menus_.begin(), form_->menus_.end(), this),
                            form_->menus_.end());
}

Menu* Menu::find(const std::string& name) {
    // Depth first and case-insensitive, starting with this menu; the first match wins.
    if (detail::equalsNoCase(name_, name)) return this;
    for (Menu* m : items_)
        if (Menu* hit = m->find(name)) return hit;
    return nullptr;
}

void Menu::userPick() {
    // Picking a disabled entry, or one without a handler, does nothing.
    if (!enabled_ || !onClick) return;
    auto h = onClick;
    h();
}

}  // namespace ui
