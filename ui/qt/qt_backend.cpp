// The Qt 6 Widgets backend. Every form becomes a top-level widget with its controls placed
// at their twips geometry; Qt's signals only post calls to the core's queue, so program
// code always runs from the core's loops and never inside a Qt callback.

#include <sys/stat.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QCursor>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSessionManager>
#include <QLibraryInfo>
#include <QSocketNotifier>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QThread>
#include <QTimer>
#include <QTranslator>
#include <QToolButton>
#include <QUrl>
#include <QWindow>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <unordered_map>

#include "ui/application.h"
#include "ui/backend.h"
#include "ui/form.h"
#include "ui/msgbox.h"
#include "ui/qt/qt_widgets.h"
#include "ui/runtime.h"
#include "ui/tray.h"

namespace ui::qtb {

using detail::FormProp;
using detail::Pending;
using detail::Runtime;

namespace {

// Takes the byte count from the string, so embedded NUL bytes stay part of the text.
QString qs(const std::string& s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}
std::string ss(const QString& s) {
    return s.toStdString();
}

// Halfway between two colours: greyed text that still shows its own hue.
QColor blendColor(const QColor& a, const QColor& b) {
    // Channel-by-channel integer mean with alpha left opaque: (255, 0, 0) with (128, 128, 128)
    // gives (191, 64, 64).
    return QColor((a.red() + b.red()) / 2, (a.green() + b.green()) / 2, (a.blue() + b.blue()) / 2);
}

// Buttons other than these three give 0, which eventFilter takes as a press not to report.
int buttonOf(Qt::MouseButton b) {
    switch (b) {
        case Qt::LeftButton:
            return vbLeftButton;
        case Qt::RightButton:
            return vbRightButton;
        case Qt::MiddleButton:
            return vbMiddleButton;
        default:
            return 0;
    }
}

// Each Qt modifier sets its own mask bit, so Ctrl+Shift gives vbShiftMask | vbCtrlMask; other
// modifiers are dropped.
int shiftOf(Qt::KeyboardModifiers m) {
    return (m & Qt::ShiftModifier ? vbShiftMask : 0) | (m & Qt::ControlModifier ? vbCtrlMask : 0) |
           (m & Qt::AltModifier ? vbAltMask : 0);
}

// Visual Basic's key code of a Qt key; 0 for keys the suite has no code for.
int keyCodeOf(int key) {
    // Qt's codes for A–Z and 0–9 are their ASCII values and pass through as they are; F1–F12 are
    // consecutive, so F3 becomes vbKeyF1 + 2. Backtab (Shift+Tab) reports the Tab code, with Shift
    // arriving separately through shiftOf.
    if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9)) return key;
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12) return vbKeyF1 + (key - Qt::Key_F1);
    switch (key) {
        case Qt::Key_Backspace:
            return vbKeyBack;
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            return vbKeyTab;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return vbKeyReturn;
        case Qt::Key_Escape:
            return vbKeyEscape;
        case Qt::Key_Space:
            return vbKeySpace;
        case Qt::Key_PageUp:
            return vbKeyPageUp;
        case Qt::Key_PageDown:
            return vbKeyPageDown;
        case Qt::Key_End:
            return vbKeyEnd;
        case Qt::Key_Home:
            return vbKeyHome;
        case Qt::Key_Left:
            return vbKeyLeft;
        case Qt::Key_Up:
            return vbKeyUp;
        case Qt::Key_Right:
            return vbKeyRight;
        case Qt::Key_Down:
            return vbKeyDown;
        case Qt::Key_Insert:
            return vbKeyInsert;
        case Qt::Key_Delete:
            return vbKeyDelete;
        default:
            return 0;
    }
}

// The local files a drag carries, in its order; other addresses are left out.
std::vector<std::string> localFilesOf(const QMimeData* data) {
    std::vector<std::string> files;
    // No data or no URLs gives an empty list, which eventFilter reads as a drag to refuse.
    if (!data || !data->hasUrls()) return files;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile()) files.push_back(url.toLocalFile().toStdString());
    return files;
}

// vbDefault has no case here because callers unset the cursor for it instead; unknown values fall
// back to the arrow.
Qt::CursorShape cursorOf(int pointer) {
    switch (pointer) {
        case vbArrow:
            return Qt::ArrowCursor;
        case vbCrosshair:
            return Qt::CrossCursor;
        case vbIbeam:
            return Qt::IBeamCursor;
        case vbHourglass:
            return Qt::WaitCursor;
        case vbCustom:
            return Qt::PointingHandCursor;
        default:
            return Qt::ArrowCursor;
    }
}

// Owns the form's top-level widget, and deleting it also deletes the control widgets parented
// under it; the QPointer makes the delete a no-op when Qt has already destroyed the widget.
struct FormPeer : detail::Peer {
    QPointer<FormWidget> w;
    ~FormPeer() override { delete w.data(); }
};

class QtBackend;

// Keeps the backend so its destructor can drop the widget, and a scroll area's viewport, from
// controls_ before the Control goes away.
struct ControlPeer : detail::Peer {
    QPointer<QWidget> w;
    QtBackend* backend = nullptr;
    ~ControlPeer() override;
};

struct TrayPeer : detail::Peer {
    std::unique_ptr<QSystemTrayIcon> icon;
};

// Also a QObject so that it can filter the events of control widgets and act as the context of its
// signal connections, which Qt disconnects when the backend is destroyed.
class QtBackend : public detail::Backend, public QObject {
public:
    QtBackend(int* argc, char** argv, const std::string& exeName);
    ~QtBackend() override;

    std::string name() const override { return "qt"; }
    bool interactive() const override { return true; }
    // Milliseconds on the steady clock since construction; idle's deadlines use this same scale.
    std::int64_t nowMs() override {
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                     start_)
            .count();
    }
    std::chrono::system_clock::time_point wallTime() override { return std::chrono::system_clock::now(); }

    void poll() override;
    void idle(std::int64_t untilMs) override;
    void sleep(std::uint32_t ms) override;
    void waitReal(std::uint32_t ms) override;
    void descriptorsChanged() override;
    void languageChanged() override;

    void formShown(Form& f) override;
    void formHidden(Form& f) override;
    void formUnloaded(Form& f) override;
    void formChanged(Form& f, FormProp what) override;
    void controlChanged(Control& c, Prop what) override;
    void formForeground(Form& f) override;
    void forgetAll() override;

    void openMsgBox(const detail::MsgBoxRequest& request, Pending& pending) override;
    void openFileDialog(bool save, const FileDialog& dialog, Pending& pending) override;
    void openPopup(Form& form, Menu& menu, Pending& pending) override;

    int screenWidthPx() override { return screen()->geometry().width(); }
    int screenHeightPx() override { return screen()->geometry().height(); }
    int twipsPerPixel() override { return tpp_; }
    std::string clipboardText() override { return ss(QGuiApplication::clipboard()->text()); }
    void setClipboardText(const std::string& text) override {
        QGuiApplication::clipboard()->setText(qs(text));
    }
    void sendKeys(const std::string& keys) override;

    bool trayAdd(TrayIcon& icon) override;
    bool trayModify(TrayIcon& icon) override;
    bool trayRemove(TrayIcon& icon) override;
    bool trayShown(const TrayIcon& icon) const override;
    void trayForget(TrayIcon& icon) override { icon.setPeer(nullptr); }

    bool eventFilter(QObject* obj, QEvent* e) override;
    void unmap(QObject* w) { controls_.erase(w); }

private:
    QScreen* screen() const { return QGuiApplication::primaryScreen(); }
    // Twips to pixels, rounded: at 15 twips per pixel, 1000 twips is 66.67, so 67. tw turns 67
    // back into 1005, so a round trip can shift by up to half a pixel.
    int px(double twips) const { return static_cast<int>(std::lround(twips / tpp_)); }
    double tw(int pixels) const { return static_cast<double>(pixels) * tpp_; }
    FormWidget* widgetOf(Form& f);
    QWidget* widgetOf(Control& c) const;
    void create(Form& f);
    QWidget* createControl(Control& c, QWidget* parent);
    void watch(QWidget* w, Control& c);
    void apply(Control& c, QWidget* w, Prop what);
    void applyFont(Control& c, QWidget* w);
    void applyColors(Control& c, QWidget* w);
    void applyFormGeometry(Form& f, FormWidget* w);
    void applyFormStyle(Form& f, FormWidget* w);
    void applyTabOrder(Form& f);
    QPixmap pixmap(const Picture& p);
    QFont fontOf(const Font& f) const;
    // User actions are queued on the runtime with their target, so program code runs later from
    // the runtime's loop.
    void post(const void* target, std::function<void()> fn) { Runtime::get().post(target, std::move(fn)); }
    void waitFor(std::int64_t ms, QEventLoop::ProcessEventsFlags flags);
    // Brings the snapshots of shown forms up to date: those that changed (at once when
    // the program waits or ends, else at most every 200 ms) and those whose file is missing.
    void snapshotPending(bool now = true);
    void touched(Form& f);
    void snapshot(QWidget* w, const std::string& name, const std::string& caption);
    void emptyTrash();

    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
    std::unique_ptr<QApplication> app_;
    std::string exe_;
    std::string snapshotDir_;
    // Kept when the primary screen reports no DPI; the constructor otherwise replaces it (15
    // matches 96 DPI).
    int tpp_ = 15;
    bool trayWarned_ = false;
    // Single-shot timer whose only job is to end a blocking processEvents at the wanted time.
    QTimer wake_;
    std::unique_ptr<QSocketNotifier> signals_;
    // The runtime's watched descriptors: a notifier only wakes Qt's wait; the runtime's
    // DoEvents then reads what arrived.
    std::map<int, std::unique_ptr<QSocketNotifier>> watched_;
    // Qt's own texts (message box buttons, file dialogs) in the program's language.
    std::unique_ptr<QTranslator> translator_;
    // Maps a widget or viewport to its Control for eventFilter; entries are removed by
    // ControlPeer's destructor and by forgetAll.
    std::unordered_map<QObject*, Control*> controls_;
    // Converted pixmaps keyed by the Picture's identity. Keeping the Picture in the entry keeps
    // its shared data alive, so that address cannot be reused by a different picture while it is
    // cached.
    std::map<const void*, std::pair<Picture, QPixmap>> pixmaps_;
    std::vector<Form*> snapshotForms_;  // shown forms whose snapshot is out of date
    std::chrono::steady_clock::time_point lastSnapshot_{};
    // Message boxes to snapshot once, each with its file name; the QPointer skips boxes already
    // deleted.
    std::vector<std::pair<QPointer<QWidget>, std::string>> snapshotOthers_;
    // Dialogs and menus that finished inside their own signal handlers; poll or forgetAll deletes
    // them later rather than in the handler.
    std::vector<QPointer<QObject>> trash_;
};

// Set by the constructor and cleared by the destructor.
QtBackend* g_backend = nullptr;
QtMessageHandler g_previousHandler = nullptr;

// Platform plugins without window management (offscreen) warn about every raise; those
// lines would only clutter the programs' stderr.
void filterMessages(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    // Only messages starting with this text are dropped; the rest go to the handler that was
    // installed before.
    if (message.startsWith("This plugin does not support")) return;
    if (g_previousHandler) g_previousHandler(type, context, message);
}

// Without this, eventFilter could still find the widget in controls_ and hand its events to a
// Control whose peer is gone.
ControlPeer::~ControlPeer() {
    if (backend && w) backend->unmap(w.data());
    if (backend && w) {
        // Item views report their mouse through their viewport.
        if (auto* area = qobject_cast<QAbstractScrollArea*>(w.data())) backend->unmap(area->viewport());
    }
}

QtBackend::QtBackend(int* argc, char** argv, const std::string& exeName) : exe_(exeName) {
    // Qt wants a private runtime folder; a session without one gets it here.
    if (const char* r = std::getenv("XDG_RUNTIME_DIR"); !r || !*r) {
        // The folder name comes from the uid; chmod also sets the mode when the folder already
        // existed and mkdir left it unchanged.
        std::string dir = "/tmp/morvane-runtime-" + std::to_string(::getuid());
        ::mkdir(dir.c_str(), 0700);
        ::chmod(dir.c_str(), 0700);
        setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
    }
    // Installed before the QApplication exists so that its start-up messages already pass the
    // filter.
    g_previousHandler = qInstallMessageHandler(filterMessages);
    app_ = std::make_unique<QApplication>(*argc, argv);
    QApplication::setApplicationName(qs(exeName));
    // Closing the last window does not end Qt's loop; when the program ends is left to the
    // runtime.
    QApplication::setQuitOnLastWindowClosed(false);
    if (QScreen* s = screen()) {
        double dpi = s->logicalDotsPerInchX();
        // Twips per pixel from the logical DPI: 1440 / 96 = 15, 1440 / 120 = 12, 1440 / 144 = 10,
        // and never below 1.
        if (dpi > 0) tpp_ = std::max(1, static_cast<int>(std::lround(1440.0 / dpi)));
    }
    // An unset or empty variable leaves snapshotDir_ empty, which turns every snapshot step off.
    if (const char* d = std::getenv("MORVANE_SNAPSHOT_DIR"); d && *d) {
        snapshotDir_ = d;
        QDir().mkpath(qs(snapshotDir_));
    }
    wake_.setSingleShot(true);
    if (int fd = Runtime::wakeFd(); fd >= 0) {
        signals_ = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
        // Reads until the descriptor is empty so it stops signalling; the wake-up itself is simply
        // Qt's wait returning.
        QObject::connect(signals_.get(), &QSocketNotifier::activated, this, [fd] {
            char buf[64];
            while (::read(fd, buf, sizeof buf) > 0) {
            }
        });
    }
    // The session manager's request to save is passed on as a request to end the program's
    // session.
    QObject::connect(app_.get(), &QGuiApplication::commitDataRequest, this,
                     [](QSessionManager&) { Runtime::requestSessionEnd(); });
    g_backend = this;
    languageChanged();
}

QtBackend::~QtBackend() {
    // Peers go first, while the QApplication still exists, because members such as app_ are only
    // destroyed after this body.
    forgetAll();
    signals_.reset();
    g_backend = nullptr;
    qInstallMessageHandler(g_previousHandler);
}

void QtBackend::forgetAll() {
    // A form shown only briefly before the program ended still gets its snapshot.
    snapshotPending();
    auto& rt = Runtime::get();
    for (Form* f : rt.forms) {
        // Control peers are released before their form's, so each still finds its widget to unmap;
        // the form peer then deletes the window and its children.
        for (Control* c : f->allControls()) c->setPeer(nullptr);
        f->setPeer(nullptr);
    }
    for (TrayIcon* t : rt.trays) t->setPeer(nullptr);
    emptyTrash();
    controls_.clear();
    pixmaps_.clear();
    snapshotForms_.clear();
    snapshotOthers_.clear();
}

void QtBackend::emptyTrash() {
    // A QPointer already nulled by Qt makes this delete a no-op.
    for (auto& o : trash_) delete o.data();
    trash_.clear();
}

// ------------------------------------------------------------------------------ waiting

void QtBackend::poll() {
    // Deletes dialogs that finished during earlier event processing, now that none of their signal
    // handlers is running.
    emptyTrash();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    // Once events have run the window is painted as a person sees it: the snapshot.
    snapshotPending(false);
}

void QtBackend::waitFor(std::int64_t ms, QEventLoop::ProcessEventsFlags flags) {
    // Notifiers switch themselves off once they fire (see descriptorsChanged), so each wait arms
    // them again.
    for (auto& [fd, n] : watched_) n->setEnabled(true);
    // A negative ms waits with no timer, until any event arrives; the cap of 24 hours (86 400 000
    // ms) keeps the value inside QTimer's int.
    if (ms >= 0) wake_.start(static_cast<int>(std::min<std::int64_t>(ms, 24 * 3600 * 1000)));
    QCoreApplication::processEvents(flags | QEventLoop::WaitForMoreEvents);
    // Stopped so that an unexpired timer cannot cut short a later wait.
    wake_.stop();
}

void QtBackend::idle(std::int64_t untilMs) {
    snapshotPending();
    // untilMs is a deadline on nowMs's clock: 1500 at now 1200 waits 300 ms, a passed deadline
    // waits 0 ms, and a negative one waits for the next event.
    waitFor(untilMs < 0 ? -1 : std::max<std::int64_t>(0, untilMs - nowMs()), QEventLoop::AllEvents);
}

void QtBackend::waitReal(std::uint32_t ms) {
    snapshotPending();
    waitFor(ms, QEventLoop::AllEvents);
}

void QtBackend::languageChanged() {
    // The old translator is removed before it is destroyed; an empty code or "en" keeps Qt's
    // built-in English texts.
    if (translator_) QCoreApplication::removeTranslator(translator_.get());
    translator_.reset();
    const std::string& code = ui::language();
    if (code.empty() || code == "en") return;
    auto t = std::make_unique<QTranslator>();
    // The distribution ships them (qt6-translations-l10n); without them Qt stays English.
    if (!t->load(qs("qtbase_" + code), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) return;
    QCoreApplication::installTranslator(t.get());
    translator_ = std::move(t);
}

void QtBackend::descriptorsChanged() {
    // Rebuilt from the runtime's list: a descriptor still watched keeps its notifier, a new one
    // gets one, and notifiers of descriptors no longer listed are destroyed with the old map.
    std::map<int, std::unique_ptr<QSocketNotifier>> next;
    for (const DescriptorWatch* w : Runtime::get().descriptors) {
        auto it = watched_.find(w->fd());
        if (it != watched_.end()) {
            next[w->fd()] = std::move(it->second);
            continue;
        }
        auto n = std::make_unique<QSocketNotifier>(w->fd(), QSocketNotifier::Read);
        // Level-triggered: once it has woken a wait it stays quiet until the next wait,
        // so that Qt does not spin on a descriptor the runtime has not read yet.
        QSocketNotifier* raw = n.get();
        QObject::connect(raw, &QSocketNotifier::activated, this, [raw] { raw->setEnabled(false); });
        next[w->fd()] = std::move(n);
    }
    watched_ = std::move(next);
}

void QtBackend::sleep(std::uint32_t ms) {
    // Windows' Sleep: the program does nothing, but the windows still repaint; a
    // person's input waits in the queue for the next DoEvents.
    auto end = nowMs() + ms;
    for (;;) {
        // Input events stay queued, while timers, repaints and other events still run.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        auto left = end - nowMs();
        if (left <= 0) break;
        // Sleeps in steps of at most 10 ms so repaints keep coming: 25 ms passes as 10, 10 and 5.
        QThread::msleep(static_cast<unsigned long>(std::min<std::int64_t>(left, 10)));
    }
}

// ------------------------------------------------------------------------------- forms

FormWidget* QtBackend::widgetOf(Form& f) {
    // Form peers are made by create, so the cast holds; no peer means the form has not been shown.
    auto* p = static_cast<FormPeer*>(f.peer());
    return p ? p->w.data() : nullptr;
}

QWidget* QtBackend::widgetOf(Control& c) const {
    auto* p = static_cast<ControlPeer*>(c.peer());
    return p ? p->w.data() : nullptr;
}

QFont QtBackend::fontOf(const Font& f) const {
    QFont font = QApplication::font();
    static const char* windowsSans[] = {
        "ms sans serif", "microsoft sans serif", "tahoma",         "arial",  "helvetica",
        "system",        "ms shell dlg",         "ms shell dlg 2", "verdana"};
    std::string name = detail::lower(f.Name);
    // Names are compared in lower case. A listed sans-serif name keeps the application's default
    // family, and any other non-empty name is requested as it is.
    bool mapped = false;
    for (const char* w : windowsSans) mapped = mapped || name == w;
    if (!mapped && !f.Name.empty()) font.setFamily(qs(f.Name));
    // A size of 0 or less gives 8.25 points.
    font.setPointSizeF(f.Size > 0 ? f.Size : 8.25);
    font.setBold(f.Bold);
    font.setItalic(f.Italic);
    font.setUnderline(f.Underline);
    return font;
}

QPixmap QtBackend::pixmap(const Picture& p) {
    // The empty picture gives a null pixmap and is not cached.
    if (p.empty()) return {};
    auto it = pixmaps_.find(p.identity());
    if (it != pixmaps_.end()) return it->second.second;
    QPixmap pm;
    switch (p.kind()) {
        case Picture::Kind::File:
            // A failed load leaves pm null, and the null result is cached too, so the file is not
            // read again while the entry lasts.
            pm.load(qs(p.path()));
            break;
        case Picture::Kind::Bytes:
            pm.loadFromData(reinterpret_cast<const uchar*>(p.bytes().data()),
                            static_cast<uint>(p.bytes().size()));
            break;
        case Picture::Kind::Pixels: {
            QImage img(p.width(), p.height(), QImage::Format_ARGB32);
            for (int y = 0; y < p.height(); ++y)
                for (int x = 0; x < p.width(); ++x)
                    img.setPixel(x, y, p.pixels()[static_cast<std::size_t>(y * p.width() + x)]);
            pm = QPixmap::fromImage(img);
            break;
        }
        case Picture::Kind::None:
            break;
    }
    pixmaps_[p.identity()] = {p, pm};
    return pm;
}

void QtBackend::applyFormGeometry(Form& f, FormWidget* w) {
    // Raised while the backend itself resizes and moves the window, and lowered again afterwards.
    w->applying = true;
    QSize client(px(f.ScaleWidth()), px(f.ScaleHeight()));
    // Sizable styles clear any fixed size set by a previous style and take the client size as a
    // starting size; other styles lock it.
    if (f.BorderStyle() == vbSizable || f.BorderStyle() == vbSizableToolWindow) {
        w->setMinimumSize(0, 0);
        w->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        w->resize(client);
    } else {
        w->setFixedSize(client);
    }
    // Without a position of its own, the window system places the window.
    if (f.hasPosition()) w->move(px(f.Left()), px(f.Top()));
    w->applying = false;
}

void QtBackend::applyFormStyle(Form& f, FormWidget* w) {
    Qt::WindowFlags flags = Qt::Window;
    int b = f.BorderStyle();
    if (b == vbFixedDialog) flags = Qt::Dialog;
    // Later tests override earlier ones, so a fixed dialog that is not shown in the taskbar
    // becomes a tool window.
    if (b == vbFixedToolWindow || b == vbSizableToolWindow || !f.ShowInTaskbar()) flags = Qt::Tool;
    if (b == vbBSNone) {
        flags |= Qt::FramelessWindowHint;
    } else {
        flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
        if (f.ControlBox()) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
        bool sizable = b == vbSizable || b == vbSizableToolWindow;
        // A minimize button needs the control box, MinButton and a sizable or fixed-single border;
        // a maximize button needs a sizable border.
        if (f.ControlBox() && f.MinButton() && (sizable || b == vbFixedSingle))
            flags |= Qt::WindowMinimizeButtonHint;
        if (f.ControlBox() && f.MaxButton() && sizable) flags |= Qt::WindowMaximizeButtonHint;
    }
    if (f.TopMost()) flags |= Qt::WindowStaysOnTopHint;
    // setWindowFlags hides a shown widget, so it is called only when the flags differ, and a
    // visible window is shown again afterwards.
    if (w->windowFlags() == flags) return;
    bool visible = w->isVisible();
    w->setWindowFlags(flags);
    if (visible) w->show();
}

void QtBackend::create(Form& f) {
    auto peer = std::make_unique<FormPeer>();
    auto* w = new FormWidget(f);
    peer->w = w;
    f.setPeer(std::move(peer));
    w->setObjectName(qs(f.Name()));
    Form* form = &f;
    // A close from the title bar is not carried out here; it is posted to the program as a
    // control-menu close.
    w->onCloseRequest = [this, form] { post(form, [form] { form->userClose(vbFormControlMenu); }); };
    // The client size in pixels becomes the form's outer size in twips by adding its frame.
    w->onUserResize = [this, form](QSize client) {
        double width = tw(client.width()) + form->frameWidth();
        double height = tw(client.height()) + form->frameHeight();
        post(form, [form, width, height] { form->userResize(width, height); });
    };
    // Moves and activation are reported to the core at once rather than posted.
    w->onUserMove = [this, form](QPoint p) { form->userMove(tw(p.x()), tw(p.y())); };
    w->onActivate = [form] { Runtime::get().setActiveForm(form); };
    // Return and Escape go to the first reachable Default or Cancel button, in allControls order,
    // as a posted click; other keys do nothing here.
    w->onKey = [this, form](int key) {
        for (Control* c : form->allControls()) {
            auto* b = dynamic_cast<CommandButton*>(c);
            if (!b || !b->reachable()) continue;
            if ((key == Qt::Key_Escape && b->Cancel()) || (key == Qt::Key_Return && b->Default())) {
                post(b, [b] { b->userClick(); });
                return;
            }
        }
    };
    for (Control* c : f.allControls()) {
        QWidget* parent = w;
        // A control inside another control, such as a frame, is parented to that control's widget,
        // so containers must come first; a control whose container has no widget yet gets no
        // widget.
        if (auto* cont = dynamic_cast<Control*>(&c->container())) parent = widgetOf(*cont);
        if (!parent) continue;
        createControl(*c, parent);
    }
    // Each of these calls also marks the form for a snapshot.
    formChanged(f, FormProp::Caption);
    formChanged(f, FormProp::Icon);
    formChanged(f, FormProp::Colors);
    formChanged(f, FormProp::Pointer);
    applyFormStyle(f, w);
    applyFormGeometry(f, w);
    applyTabOrder(f);
}

void QtBackend::formShown(Form& f) {
    // Widgets are made on the first show only, and later shows reuse them.
    if (!f.peer()) create(f);
    FormWidget* w = widgetOf(f);
    applyFormStyle(f, w);
    applyFormGeometry(f, w);
    w->setEnabled(f.Enabled());
    w->setWindowModality(f.Modal() ? Qt::ApplicationModal : Qt::NonModal);
    if (f.WindowState() == vbMinimized)
        w->showMinimized();
    else if (f.WindowState() == vbMaximized)
        w->showMaximized();
    else
        w->show();
    w->raise();
    w->activateWindow();
    // The remembered active control gets the focus once the window is up.
    if (Control* c = f.ActiveControl())
        if (QWidget* cw = widgetOf(*c)) cw->setFocus();
    touched(f);
}

void QtBackend::touched(Form& f) {
    // Marks a form for a snapshot only when snapshots are on, and only once.
    if (!snapshotDir_.empty() &&
        std::find(snapshotForms_.begin(), snapshotForms_.end(), &f) == snapshotForms_.end())
        snapshotForms_.push_back(&f);
}

void QtBackend::formHidden(Form& f) {
    // The form is captured before it hides, as a person last saw it.
    snapshotPending();
    if (FormWidget* w = widgetOf(f)) w->hide();
}

void QtBackend::formUnloaded(Form& f) {
    snapshotPending();
    // The form leaves the dirty list before its peers go, so no pointer to it is left behind.
    snapshotForms_.erase(std::remove(snapshotForms_.begin(), snapshotForms_.end(), &f), snapshotForms_.end());
    for (Control* c : f.allControls()) c->setPeer(nullptr);
    f.setPeer(nullptr);
}

void QtBackend::formForeground(Form& f) {
    if (FormWidget* w = widgetOf(f); w && w->isVisible()) {
        w->raise();
        w->activateWindow();
    }
}

void QtBackend::formChanged(Form& f, FormProp what) {
    FormWidget* w = widgetOf(f);
    // A form that has not been shown has no widget; its settings are applied when create runs.
    if (!w) return;
    touched(f);
    switch (what) {
        case FormProp::Caption:
            w->setWindowTitle(qs(f.Caption()));
            break;
        case FormProp::Icon:
            // An empty icon leaves the window icon as it was.
            if (!f.Icon().empty()) w->setWindowIcon(QIcon(pixmap(f.Icon())));
            break;
        case FormProp::Geometry:
            applyFormGeometry(f, w);
            break;
        case FormProp::Enabled:
            w->setEnabled(f.Enabled());
            break;
        case FormProp::WindowState:
            // A hidden form keeps its state until formShown applies it.
            if (!w->isVisible()) break;
            if (f.WindowState() == vbMinimized)
                w->showMinimized();
            else if (f.WindowState() == vbMaximized)
                w->showMaximized();
            else
                w->showNormal();
            break;
        case FormProp::Style:
            applyFormStyle(f, w);
            applyFormGeometry(f, w);
            if (f.TopMost()) formForeground(f);
            break;
        case FormProp::Colors: {
            QPalette pal = w->palette();
            pal.setColor(QPalette::Window, toQColor(f.BackColor()));
            w->setPalette(pal);
            // Without this the palette's window colour is not painted behind the form.
            w->setAutoFillBackground(true);
            break;
        }
        case FormProp::Pointer:
            if (f.MousePointer() == vbDefault)
                w->unsetCursor();
            else
                w->setCursor(cursorOf(f.MousePointer()));
            break;
        case FormProp::Focus:
            applyTabOrder(f);
            if (Control* c = f.ActiveControl())
                if (QWidget* cw = widgetOf(*c)) cw->setFocus(Qt::OtherFocusReason);
            break;
    }
}

void QtBackend::applyTabOrder(Form& f) {
    QWidget* prev = nullptr;
    for (Control* c : f.tabOrder()) {
        QWidget* w = widgetOf(*c);
        // Controls without a widget, or that take no focus, are skipped, so the chain joins the
        // focusable ones in tab order.
        if (!w || w->focusPolicy() == Qt::NoFocus) continue;
        if (prev) QWidget::setTabOrder(prev, w);
        prev = w;
    }
}

// ---------------------------------------------------------------------------- controls

void QtBackend::watch(QWidget* w, Control& c) {
    // The viewport is registered too, since item views receive their mouse events there.
    controls_[w] = &c;
    w->installEventFilter(this);
    if (auto* area = qobject_cast<QAbstractScrollArea*>(w)) {
        controls_[area->viewport()] = &c;
        area->viewport()->installEventFilter(this);
    }
}

bool QtBackend::eventFilter(QObject* obj, QEvent* e) {
    auto t = e->type();
    if (t == QEvent::KeyPress) {
        // Only the control that has the focus: a key its widget passes on to a parent
        // (a frame) is not that parent's KeyDown.
        auto it = controls_.find(obj);
        // A key is reported only for the control's own focused widget, never for its viewport or
        // for a widget that passes the key on.
        if (it == controls_.end() || obj != widgetOf(*it->second) || !static_cast<QWidget*>(obj)->hasFocus())
            return false;
        auto* ke = static_cast<QKeyEvent*>(e);
        int code = keyCodeOf(ke->key());
        if (code == 0) return false;
        Control* c = it->second;
        int shift = shiftOf(ke->modifiers());
        post(c, [c, code, shift] { c->userKeyDown(code, shift); });
        // Returning false lets the widget handle the key as usual as well.
        return false;
    }
    if (t == QEvent::DragEnter || t == QEvent::DragMove || t == QEvent::Drop) {
        auto it = controls_.find(obj);
        // Only controls set to vbOLEDropManual take part; the others get Qt's usual drag handling.
        if (it == controls_.end() || it->second->OLEDropMode() != vbOLEDropManual) return false;
        Control* c = it->second;
        auto* de = static_cast<QDropEvent*>(e);
        std::vector<std::string> files = localFilesOf(de->mimeData());
        if (files.empty()) {
            // A drag with no local files is refused and consumed, so the control's own handling
            // cannot accept it either.
            de->ignore();
            return true;
        }
        de->setDropAction(Qt::CopyAction);
        de->accept();
        if (t == QEvent::Drop) {
            // The position is mapped from the receiving object, which may be a viewport, into the
            // control's widget and then into twips.
            QPoint at = static_cast<QWidget*>(obj)->mapTo(widgetOf(*c), de->position().toPoint());
            int shift = shiftOf(de->modifiers());
            double x = tw(at.x()), y = tw(at.y());
            post(c, [c, files, shift, x, y] { c->userDropFiles(files, shift, x, y); });
        }
        // The control's own drag handling (a list's moving of its entries) stays out.
        return true;
    }
    if (t != QEvent::MouseButtonPress && t != QEvent::MouseButtonRelease && t != QEvent::MouseButtonDblClick)
        return false;
    auto it = controls_.find(obj);
    if (it == controls_.end()) return false;
    Control* c = it->second;
    auto* me = static_cast<QMouseEvent*>(e);
    int button = buttonOf(me->button());
    // Buttons that buttonOf does not know are left to the widget.
    if (!button) return false;
    int shift = shiftOf(me->modifiers());
    QPointF at = static_cast<QWidget*>(obj)->mapTo(widgetOf(*c), me->position().toPoint());
    double x = tw(static_cast<int>(at.x())), y = tw(static_cast<int>(at.y()));
    if (t == QEvent::MouseButtonPress) {
        post(c, [c, button, shift, x, y] { c->userMouseDown(button, shift, x, y); });
    } else if (t == QEvent::MouseButtonRelease) {
        post(c, [c, button, shift, x, y] { c->userMouseUp(button, shift, x, y); });
        // Controls without a click signal of their own click on release inside.
        bool plain = c->kind() == ControlKind::Label || c->kind() == ControlKind::Image ||
                     c->kind() == ControlKind::PictureBox || c->kind() == ControlKind::Frame;
        // The release must be the left button and inside the widget's rectangle, so moving off
        // before releasing gives no click.
        if (plain && button == vbLeftButton && widgetOf(*c) && widgetOf(*c)->rect().contains(at.toPoint()))
            post(c, [c] { c->userClick(); });
    } else if (c->kind() != ControlKind::DirListBox) {
        post(c, [c] { c->userDblClick(); });
    }
    // Mouse events are reported and still passed on to the widget.
    return false;
}

QWidget* QtBackend::createControl(Control& c, QWidget* parent) {
    QWidget* w = nullptr;
    Control* cp = &c;
    switch (c.kind()) {
        case ControlKind::Label: {
            auto* l = new QLabel(parent);
            l->setWordWrap(true);
            w = l;
            break;
        }
        case ControlKind::CommandButton: {
            auto& b = static_cast<CommandButton&>(c);
            QAbstractButton* btn;
            // Graphical buttons become tool buttons so they can show a picture with the caption;
            // standard ones are push buttons that can be the default.
            if (b.Style() == vbButtonGraphical) {
                auto* tb = new QToolButton(parent);
                tb->setAutoRaise(false);
                btn = tb;
            } else {
                auto* pb = new QPushButton(parent);
                pb->setDefault(b.Default());
                btn = pb;
            }
            // Strong focus lets a button take the focus both by Tab and by click.
            btn->setFocusPolicy(Qt::StrongFocus);
            QObject::connect(btn, &QAbstractButton::clicked, this,
                             [this, cp] { post(cp, [cp] { cp->userClick(); }); });
            w = btn;
            break;
        }
        case ControlKind::CheckBox: {
            auto* cb = new CheckWidget(parent);
            // Three states, so vbGrayed can be shown.
            cb->setTristate(true);
            QObject::connect(cb, &QAbstractButton::clicked, this,
                             [this, cp] { post(cp, [cp] { cp->userClick(); }); });
            w = cb;
            break;
        }
        case ControlKind::OptionButton: {
            auto* rb = new OptionWidget(parent);
            // Qt does not clear sibling options on its own; the core decides which option holds
            // the dot.
            rb->setAutoExclusive(false);
            QObject::connect(rb, &QAbstractButton::clicked, this,
                             [this, cp] { post(cp, [cp] { cp->userClick(); }); });
            rb->onArrow = [this, cp](int step) {
                // The next option of the same container, in tab order, gets the dot.
                std::vector<Control*> group;
                for (Control* o : cp->parentForm().tabOrder())
                    if (o->kind() == ControlKind::OptionButton && &o->container() == &cp->container() &&
                        o->canFocus())
                        group.push_back(o);
                auto at = std::find(group.begin(), group.end(), cp);
                // The group is the focusable options of the same container in tab order, and the
                // step wraps: with three options, -1 from the first gives (0 - 1 + 3) % 3 = 2, the
                // last.
                if (group.empty() || at == group.end()) return;
                int n = static_cast<int>(group.size());
                Control* next = group[static_cast<std::size_t>(((at - group.begin()) + step + n) % n)];
                // The next option gets both the focus and a click in one posted call.
                post(next, [next] {
                    next->SetFocus();
                    next->userClick();
                });
            };
            w = rb;
            break;
        }
        case ControlKind::Frame: {
            auto& fr = static_cast<Frame&>(c);
            // A frame without a border is a bare widget with no title.
            if (fr.BorderStyle() == 0)
                w = new QWidget(parent);
            else
                w = new QGroupBox(parent);
            break;
        }
        case ControlKind::TextBox: {
            auto& tb = static_cast<TextBox&>(c);
            auto* box = &tb;
            if (tb.MultiLine()) {
                auto* e = new QPlainTextEdit(parent);
                QObject::connect(e, &QPlainTextEdit::textChanged, this, [this, e, box] {
                    // textChanged also fires when apply sets the text, and the applying property
                    // keeps those changes from being reported back as edits.
                    if (e->property("applying").toBool()) return;
                    std::string text = ss(e->toPlainText());
                    int caret = e->textCursor().position();
                    post(box, [box, text, caret] { box->userEdit(text, caret); });
                });
                w = e;
            } else {
                auto* e = new QLineEdit(parent);
                // textEdited fires only for a person's edits, so the single-line box needs no
                // guard.
                QObject::connect(e, &QLineEdit::textEdited, this, [this, e, box](const QString& text) {
                    std::string t = ss(text);
                    int caret = e->cursorPosition();
                    post(box, [box, t, caret] { box->userEdit(t, caret); });
                });
                w = e;
            }
            break;
        }
        case ControlKind::ListBox: {
            auto* lw = new QListWidget(parent);
            auto* lb = static_cast<ListBox*>(cp);
            QObject::connect(lw, &QListWidget::currentRowChanged, this, [this, lw, lb](int row) {
                // Changes made by apply are skipped, and so is row -1 when the list is cleared.
                if (lw->property("applying").toBool() || row < 0) return;
                post(lb, [lb, row] { lb->userSelect(row); });
            });
            w = lw;
            break;
        }
        case ControlKind::PictureBox: {
            auto* pw = new PictureWidget(parent);
            w = pw;
            break;
        }
        case ControlKind::Image: {
            auto* l = new QLabel(parent);
            l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            w = l;
            break;
        }
        case ControlKind::Line:
            w = new LineWidget(static_cast<Line&>(c), tpp_, parent);
            break;
        case ControlKind::Shape:
            w = new ShapeWidget(static_cast<Shape&>(c), parent);
            break;
        case ControlKind::DriveListBox: {
            auto* cb = new QComboBox(parent);
            auto* dl = static_cast<DriveListBox*>(cp);
            // activated fires only when a person picks an entry.
            QObject::connect(cb, QOverload<int>::of(&QComboBox::activated), this,
                             [this, dl](int i) { post(dl, [dl, i] { dl->userSelect(i); }); });
            w = cb;
            break;
        }
        case ControlKind::DirListBox: {
            auto* lw = new QListWidget(parent);
            lw->setIconSize(QSize(16, 16));
            auto* dl = static_cast<DirListBox*>(cp);
            QObject::connect(lw, &QListWidget::currentRowChanged, this, [this, lw, dl](int row) {
                if (lw->property("applying").toBool() || row < 0) return;
                // Rows start with the ancestor folders, so indexes are shifted: with two
                // ancestors, row 0 is index -2 and row 2 is index 0, the first subfolder.
                int index = row - dl->ancestorCount();
                post(dl, [dl, index] { dl->userSelect(index); });
            });
            QObject::connect(lw, &QListWidget::itemActivated, this, [this, lw, dl](QListWidgetItem* item) {
                int index = lw->row(item) - dl->ancestorCount();
                post(dl, [dl, index] { dl->userOpen(index); });
            });
            w = lw;
            break;
        }
    }
    w->setObjectName(qs(c.Name()));
    auto peer = std::make_unique<ControlPeer>();
    peer->w = w;
    peer->backend = this;
    c.setPeer(std::move(peer));
    watch(w, c);
    // Geometry comes after Caption and Font so a push button's caption is fitted to its real
    // width; Visible comes last.
    for (Prop p : {Prop::Caption, Prop::Text, Prop::Value, Prop::Font, Prop::Colors, Prop::ToolTip,
                   Prop::Picture, Prop::Items, Prop::ListIndex, Prop::Style, Prop::Pointer, Prop::Enabled,
                   Prop::Geometry, Prop::Visible})
        apply(c, w, p);
    return w;
}

void QtBackend::controlChanged(Control& c, Prop what) {
    if (QWidget* w = widgetOf(c)) {
        // A control without a widget, such as one on a form not yet shown, is skipped.
        apply(c, w, what);
        touched(c.parentForm());
    }
}

void QtBackend::applyFont(Control& c, QWidget* w) {
    QFont font = fontOf(c.font());
    // Captions were sized for the fonts of their time; a translation that no longer
    // fits its button is set a little smaller rather than cut off.
    if (auto* pb = qobject_cast<QPushButton*>(w)) {
        // The '&' of an access key is not drawn, so it does not count towards the width.
        QString text = pb->text().remove(QLatin1Char('&'));
        int room = pb->width() - 10;
        // Shrinks by half a point while the caption is wider than the button less 10 pixels,
        // stopping once the size is 6.5 points or less, so 8.25 can go down to 6.25. A width of 10
        // or less, as before the geometry is set, shrinks nothing.
        while (room > 0 && font.pointSizeF() > 6.5 && QFontMetrics(font).horizontalAdvance(text) > room)
            font.setPointSizeF(font.pointSizeF() - 0.5);
    }
    w->setFont(font);
}

void QtBackend::applyColors(Control& c, QWidget* w) {
    QPalette pal = w->palette();
    QColor fore = toQColor(c.ForeColor()), back = toQColor(c.BackColor());
    // ForeColor is the enabled look only: a disabled control keeps the style's greyed
    // text, or it could not be told from an enabled one.
    const QPalette styled = QApplication::palette(w);
    auto setFore = [&](QPalette::ColorRole role) {
        // The program's ForeColor covers the active and inactive states.
        pal.setColor(QPalette::Active, role, fore);
        pal.setColor(QPalette::Inactive, role, fore);
        QColor disabled = styled.color(QPalette::Disabled, role);
        // When the style's greyed colour equals ForeColor, it is blended with the disabled window
        // colour, so a disabled control still looks different.
        if (disabled == fore) disabled = blendColor(fore, styled.color(QPalette::Disabled, QPalette::Window));
        pal.setColor(QPalette::Disabled, role, disabled);
    };
    switch (c.kind()) {
        case ControlKind::TextBox:
        case ControlKind::ListBox:
        case ControlKind::DirListBox:
        case ControlKind::DriveListBox:
            setFore(QPalette::Text);
            pal.setColor(QPalette::Base, back);
            break;
        case ControlKind::Label: {
            setFore(QPalette::WindowText);
            pal.setColor(QPalette::Window, back);
            // Fills only an opaque label whose colour differs from the form's; otherwise the form
            // shows through.
            w->setAutoFillBackground(static_cast<Label&>(c).BackStyle() == vbOpaque &&
                                     c.BackColor() != c.parentForm().BackColor());
            break;
        }
        case ControlKind::Line:
        case ControlKind::Shape:
            // Lines and shapes keep their palette and are only repainted.
            w->update();
            return;
        default:
            setFore(QPalette::WindowText);
            setFore(QPalette::ButtonText);
            // vbButtonFace keeps the style's own button colours.
            if (c.BackColor() != vbButtonFace) {
                pal.setColor(QPalette::Button, back);
                pal.setColor(QPalette::Window, back);
            }
            break;
    }
    w->setPalette(pal);
}

void QtBackend::apply(Control& c, QWidget* w, Prop what) {
    // Sets the dynamic "applying" property that the text and list signal handlers check.
    auto applying = [](QWidget* x, bool on) { x->setProperty("applying", on); };
    switch (what) {
        case Prop::Geometry: {
            QRect r(px(c.Left()), px(c.Top()), px(c.Width()), px(c.Height()));
            if (c.kind() == ControlKind::Line) {
                auto& l = static_cast<Line&>(c);
                // A line's widget grows by half the pen width on each side, plus one to the right
                // and bottom: BorderWidth 3 gives half 2, so 2 pixels left and top and 3 right and
                // bottom, and the line's ends are not cut off.
                int half = (l.BorderWidth() + 1) / 2;
                r.adjust(-half, -half, half + 1, half + 1);
            }
            w->setGeometry(r);
            // A new width can let a push button's caption fit again, or call for a smaller font.
            if (qobject_cast<QPushButton*>(w)) applyFont(c, w);
            break;
        }
        case Prop::Visible:
            w->setVisible(c.Visible());
            break;
        case Prop::Enabled:
            w->setEnabled(c.Enabled());
            break;
        case Prop::ToolTip:
            w->setToolTip(qs(c.ToolTipText()));
            break;
        case Prop::Font:
            applyFont(c, w);
            break;
        case Prop::Colors:
            applyColors(c, w);
            break;
        case Prop::Pointer:
            if (c.MousePointer() == vbDefault)
                w->unsetCursor();
            else
                w->setCursor(cursorOf(c.MousePointer()));
            break;
        case Prop::Caption:
            switch (c.kind()) {
                case ControlKind::Label:
                    // Labels and frames show their caption with the access-key markers stripped;
                    // buttons keep the '&', which Qt shows as a shortcut.
                    static_cast<QLabel*>(w)->setText(
                        qs(detail::stripAccessKeys(static_cast<Label&>(c).Caption())));
                    break;
                case ControlKind::CommandButton: {
                    auto& b = static_cast<CommandButton&>(c);
                    static_cast<QAbstractButton*>(w)->setText(qs(b.Caption()));
                    if (qobject_cast<QPushButton*>(w)) applyFont(c, w);
                    // No caption gives an icon only, no picture gives text only, and both give the
                    // text under the icon.
                    if (auto* tb = qobject_cast<QToolButton*>(w))
                        tb->setToolButtonStyle(b.Caption().empty()   ? Qt::ToolButtonIconOnly
                                               : b.Picture().empty() ? Qt::ToolButtonTextOnly
                                                                     : Qt::ToolButtonTextUnderIcon);
                    break;
                }
                case ControlKind::CheckBox:
                    static_cast<QAbstractButton*>(w)->setText(qs(static_cast<CheckBox&>(c).Caption()));
                    break;
                case ControlKind::OptionButton:
                    static_cast<QAbstractButton*>(w)->setText(qs(static_cast<OptionButton&>(c).Caption()));
                    break;
                case ControlKind::Frame:
                    if (auto* g = qobject_cast<QGroupBox*>(w))
                        g->setTitle(qs(detail::stripAccessKeys(static_cast<Frame&>(c).Caption())));
                    break;
                default:
                    break;
            }
            break;
        case Prop::Text:
        case Prop::Selection:
            if (c.kind() == ControlKind::TextBox) {
                auto& tb = static_cast<TextBox&>(c);
                if (auto* e = qobject_cast<QLineEdit*>(w)) {
                    // Set only when it differs, which keeps the person's undo and cursor; setText
                    // does not emit textEdited, so nothing is reported back.
                    if (ss(e->text()) != tb.Text()) e->setText(qs(tb.Text()));
                    e->setCursorPosition(tb.SelStart());
                    // A selection of length 0 only places the caret at SelStart.
                    if (tb.SelLength() > 0) e->setSelection(tb.SelStart(), tb.SelLength());
                } else if (auto* pe = qobject_cast<QPlainTextEdit*>(w)) {
                    if (ss(pe->toPlainText()) != tb.Text()) {
                        applying(pe, true);
                        pe->setPlainText(qs(tb.Text()));
                        applying(pe, false);
                    }
                }
            }
            break;
        case Prop::Value:
            if (c.kind() == ControlKind::CheckBox) {
                int v = static_cast<CheckBox&>(c).Value();
                // vbChecked and vbGrayed map to checked and partly checked, and any other value
                // unchecks.
                static_cast<QCheckBox*>(w)->setCheckState(v == vbChecked  ? Qt::Checked
                                                          : v == vbGrayed ? Qt::PartiallyChecked
                                                                          : Qt::Unchecked);
            } else if (c.kind() == ControlKind::OptionButton) {
                static_cast<QRadioButton*>(w)->setChecked(static_cast<OptionButton&>(c).Value());
            }
            break;
        case Prop::Picture:
            if (c.kind() == ControlKind::CommandButton) {
                auto& b = static_cast<CommandButton&>(c);
                auto* btn = static_cast<QAbstractButton*>(w);
                QPixmap pm = pixmap(b.Picture());
                btn->setIcon(QIcon(pm));
                // A null pixmap keeps the previous icon size.
                if (!pm.isNull()) btn->setIconSize(pm.size());
                // The caption step runs again so a tool button's style follows the new picture.
                apply(c, w, Prop::Caption);
            } else if (c.kind() == ControlKind::Image) {
                static_cast<QLabel*>(w)->setPixmap(pixmap(static_cast<Image&>(c).Picture()));
            } else if (c.kind() == ControlKind::PictureBox) {
                static_cast<PictureWidget*>(w)->picture = pixmap(static_cast<PictureBox&>(c).Picture());
                w->update();
            }
            break;
        case Prop::Items:
        case Prop::ListIndex:
            if (c.kind() == ControlKind::ListBox) {
                auto& lb = static_cast<ListBox&>(c);
                auto* lw = static_cast<QListWidget*>(w);
                applying(lw, true);
                // Items rebuilds the rows while ListIndex only moves the current row, both inside
                // the applying guard so no selection goes back to the program.
                if (what == Prop::Items) {
                    lw->clear();
                    for (const auto& item : lb.items()) lw->addItem(qs(item));
                }
                lw->setCurrentRow(lb.ListIndex());
                // -1 leaves no current row and clears the selection.
                if (lb.ListIndex() < 0) lw->clearSelection();
                applying(lw, false);
            } else if (c.kind() == ControlKind::DirListBox) {
                auto& dl = static_cast<DirListBox&>(c);
                auto* lw = static_cast<QListWidget*>(w);
                applying(lw, true);
                if (what == Prop::Items) {
                    lw->clear();
                    QFileIconProvider icons;
                    int n = dl.ancestorCount();
                    // Ancestors run from index -n up to -1 before the subfolders; each row shows
                    // the last path part, and the root shows "/".
                    for (int i = -n; i < dl.ListCount(); ++i) {
                        std::string full = dl.List(i);
                        std::string shown = full == "/" ? "/" : full.substr(full.find_last_of('/') + 1);
                        // Rows are indented by depth: with two ancestors, "/" is at depth 0, the
                        // next at 1, and every subfolder at 2, that is 4 spaces.
                        int depth = i < 0 ? n + i : n;
                        auto* item = new QListWidgetItem(icons.icon(QFileIconProvider::Folder),
                                                         QString(depth * 2, QChar(' ')) + qs(shown));
                        lw->addItem(item);
                    }
                }
                lw->setCurrentRow(dl.ListIndex() + dl.ancestorCount());
                applying(lw, false);
            } else if (c.kind() == ControlKind::DriveListBox) {
                auto& dr = static_cast<DriveListBox&>(c);
                auto* cb = static_cast<QComboBox*>(w);
                // No guard is needed, because activated does not fire for these changes.
                if (what == Prop::Items) {
                    cb->clear();
                    for (int i = 0; i < dr.ListCount(); ++i) cb->addItem(qs(dr.List(i)));
                }
                cb->setCurrentIndex(dr.ListIndex());
            }
            break;
        case Prop::Style:
            switch (c.kind()) {
                case ControlKind::Label: {
                    auto& l = static_cast<Label&>(c);
                    auto* ql = static_cast<QLabel*>(w);
                    Qt::Alignment h = l.Alignment() == vbCenter         ? Qt::AlignHCenter
                                      : l.Alignment() == vbRightJustify ? Qt::AlignRight
                                                                        : Qt::AlignLeft;
                    ql->setAlignment(h | Qt::AlignTop);
                    ql->setFrameStyle(l.BorderStyle() ? QFrame::Panel | QFrame::Sunken : QFrame::NoFrame);
                    break;
                }
                case ControlKind::CommandButton:
                    if (auto* pb = qobject_cast<QPushButton*>(w))
                        pb->setDefault(static_cast<CommandButton&>(c).Default());
                    break;
                case ControlKind::CheckBox:
                    w->setLayoutDirection(static_cast<CheckBox&>(c).Alignment() == vbRightJustify
                                              ? Qt::RightToLeft
                                              : Qt::LeftToRight);
                    break;
                case ControlKind::TextBox: {
                    auto& tb = static_cast<TextBox&>(c);
                    if (auto* e = qobject_cast<QLineEdit*>(w)) {
                        e->setReadOnly(tb.Locked());
                        // A MaxLength of 0 or less sets 32767.
                        e->setMaxLength(tb.MaxLength() > 0 ? tb.MaxLength() : 32767);
                        // Any non-zero PasswordChar hides the text with Qt's own mask character.
                        e->setEchoMode(tb.PasswordChar() ? QLineEdit::Password : QLineEdit::Normal);
                        e->setAlignment(tb.Alignment() == vbCenter         ? Qt::AlignHCenter
                                        : tb.Alignment() == vbRightJustify ? Qt::AlignRight
                                                                           : Qt::AlignLeft);
                    } else if (auto* pe = qobject_cast<QPlainTextEdit*>(w)) {
                        pe->setReadOnly(tb.Locked());
                        int s = tb.ScrollBars();
                        // The vertical bit forces the vertical bar. The horizontal bit forces the
                        // horizontal bar and turns wrapping off; otherwise lines wrap at the
                        // widget's width and there is no horizontal bar.
                        pe->setVerticalScrollBarPolicy(s & vbVertical ? Qt::ScrollBarAlwaysOn
                                                                      : Qt::ScrollBarAsNeeded);
                        pe->setHorizontalScrollBarPolicy(s & vbHorizontal ? Qt::ScrollBarAlwaysOn
                                                                          : Qt::ScrollBarAlwaysOff);
                        pe->setLineWrapMode(s & vbHorizontal ? QPlainTextEdit::NoWrap
                                                             : QPlainTextEdit::WidgetWidth);
                    }
                    break;
                }
                case ControlKind::PictureBox:
                    static_cast<QFrame*>(w)->setFrameStyle(static_cast<PictureBox&>(c).BorderStyle()
                                                               ? QFrame::StyledPanel | QFrame::Sunken
                                                               : QFrame::NoFrame);
                    break;
                case ControlKind::Image: {
                    auto& im = static_cast<Image&>(c);
                    auto* ql = static_cast<QLabel*>(w);
                    ql->setScaledContents(im.Stretch());
                    ql->setFrameStyle(im.BorderStyle() ? QFrame::Box | QFrame::Plain : QFrame::NoFrame);
                    break;
                }
                case ControlKind::Line:
                    // A line's style can change its pen width, so its widget is resized too.
                    apply(c, w, Prop::Geometry);
                    w->update();
                    break;
                case ControlKind::Shape:
                    w->update();
                    break;
                default:
                    break;
            }
            // Only a control the program opened for drops is changed: a text field keeps
            // its own acceptance of dragged text.
            if (bool drops = c.OLEDropMode() == vbOLEDropManual; drops || w->property("oleDrops").toBool()) {
                // oleDrops records that drops were set here, so a later change away from
                // vbOLEDropManual switches them off again.
                w->setProperty("oleDrops", drops);
                w->setAcceptDrops(drops);
                if (auto* area = qobject_cast<QAbstractScrollArea*>(w))
                    area->viewport()->setAcceptDrops(drops);
            }
            break;
    }
}

// ------------------------------------------------------------------- boxes and dialogs

void QtBackend::openMsgBox(const detail::MsgBoxRequest& request, Pending& pending) {
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    // Bits 4 to 6 hold the icon (16, 32, 48 or 64); any other value shows none.
    switch (request.buttons & 0x70) {
        case vbCritical:
            icon = QMessageBox::Critical;
            break;
        case vbQuestion:
            icon = QMessageBox::Question;
            break;
        case vbExclamation:
            icon = QMessageBox::Warning;
            break;
        case vbInformation:
            icon = QMessageBox::Information;
            break;
    }
    // Unparented, so that a form unloaded meanwhile cannot take the box with it.
    QWidget* owner = nullptr;
    std::string text = request.prompt;
    // Each CR LF pair becomes a single LF.
    for (std::size_t p; (p = text.find("\r\n")) != std::string::npos;) text.replace(p, 2, "\n");
    auto* box = new QMessageBox(icon, qs(request.title), qs(text), QMessageBox::NoButton, owner);
    std::map<QAbstractButton*, int> answers;
    static const std::map<int, QMessageBox::StandardButton> standard = {
        {vbOK, QMessageBox::Ok},       {vbCancel, QMessageBox::Cancel}, {vbAbort, QMessageBox::Abort},
        {vbRetry, QMessageBox::Retry}, {vbIgnore, QMessageBox::Ignore}, {vbYes, QMessageBox::Yes},
        {vbNo, QMessageBox::No}};
    const int closeAnswer = msgBoxCloseAnswer(request.buttons);
    for (int a : msgBoxAnswers(request.buttons)) {
        // Buttons follow the order of msgBoxAnswers, and each is remembered with its answer.
        QAbstractButton* b = box->addButton(standard.at(a));
        answers[b] = a;
        if (a == request.defaultAnswer) box->setDefaultButton(static_cast<QPushButton*>(b));
        // Without an escape button QMessageBox ignores the window manager's close, and
        // with one it chooses by role; either way the answer must be the runtime's own.
        if (a == closeAnswer) box->setEscapeButton(b);
    }
    box->setWindowModality(Qt::ApplicationModal);
    Pending* p = &pending;
    // A click and the dialog's end both arrive for one box; only the first may answer,
    // as the program's Pending is gone once it has its answer.
    auto settled = std::make_shared<bool>(false);
    // Records the answer and the done flag, hides the box and leaves its deletion to emptyTrash,
    // because it runs inside the box's own signal.
    auto settle = [this, p, box, settled](int answer) {
        if (*settled) return;
        *settled = true;
        p->answer = answer;
        p->done = true;
        box->hide();
        trash_.push_back(box);
    };
    QObject::connect(box, &QMessageBox::buttonClicked, this, [settle, answers](QAbstractButton* b) {
        auto it = answers.find(b);
        // A button not in the map answers msgBoxDefaultAnswer(0), which is vbOK.
        settle(it == answers.end() ? msgBoxDefaultAnswer(0) : it->second);
    });
    // Closed without a button (close box, Alt+F4, reject()): no buttonClicked comes.
    QObject::connect(box, &QDialog::finished, this, [settle, closeAnswer](int) { settle(closeAnswer); });
    // Runs when MsgBox leaves its wait without an answer: it marks the box settled so no late
    // signal writes to the gone Pending, then deletes the box unless Qt already has.
    pending.abandon = [box = QPointer<QMessageBox>(box), settled] {
        *settled = true;
        delete box.data();
    };
    box->show();
    box->raise();
    box->activateWindow();
    // Only with snapshots on; the box is captured once, at the next snapshotPending.
    if (!snapshotDir_.empty()) snapshotOthers_.push_back({box, "MsgBox"});
}

void QtBackend::openFileDialog(bool save, const FileDialog& dialog, Pending& pending) {
    auto* d = new QFileDialog(nullptr, qs(dialog.DialogTitle), qs(dialog.InitDir));
    // Qt's own dialog is used rather than the platform's, so it is an ordinary Qt widget like the
    // message boxes.
    d->setOption(QFileDialog::DontUseNativeDialog, true);
    d->setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    d->setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // Overwrite confirmation stays on unless the program turned it off.
    if (save && !dialog.OverwritePrompt) d->setOption(QFileDialog::DontConfirmOverwrite, true);
    QStringList filters;
    for (const auto& [desc, patterns] : parseFilter(dialog.Filter)) {
        QStringList pats;
        for (const auto& pat : patterns) pats << qs(pat);
        // The description is rewritten to end in the patterns: "Text" with *.txt gives "Text
        // (*.txt)", and "Text (*.txt)" with *.txt and *.log gives "Text (*.txt *.log)".
        QString text = qs(desc);
        // Qt reads the patterns from the parentheses of the description.
        if (!text.contains('('))
            text += " (" + pats.join(' ') + ")";
        else
            text = text.left(text.indexOf('(')).trimmed() + " (" + pats.join(' ') + ")";
        filters << text;
    }
    if (!filters.isEmpty()) {
        d->setNameFilters(filters);
        // FilterIndex counts from 1 and is clamped, so 0 selects the first filter and 5 with two
        // filters selects the second.
        int index = std::clamp(dialog.FilterIndex, 1, static_cast<int>(filters.size())) - 1;
        d->selectNameFilter(filters[index]);
    }
    if (!dialog.FileName.empty()) d->selectFile(qs(dialog.FileName));
    d->setWindowModality(Qt::ApplicationModal);
    Pending* p = &pending;
    QObject::connect(d, &QFileDialog::finished, this, [this, p, d](int result) {
        QStringList files = d->selectedFiles();
        // A cancelled dialog, or one with no file selected, gives an empty path.
        p->path = result == QDialog::Accepted && !files.isEmpty() ? ss(files.first()) : std::string();
        p->done = true;
        d->hide();
        trash_.push_back(d);
    });
    // Deletes the dialog if the program stops waiting first; the QPointer is null once the dialog
    // has been deleted.
    pending.abandon = [d = QPointer<QFileDialog>(d)] { delete d.data(); };
    d->show();
}

void QtBackend::openPopup(Form& form, Menu& menu, Pending& pending) {
    (void)form;
    auto* qm = new QMenu(nullptr);
    // Invisible entries are left out, entries with children become submenus, and only checked
    // entries are made checkable.
    std::function<void(QMenu*, Menu&)> fill = [&](QMenu* into, Menu& from) {
        for (Menu* m : from.items()) {
            if (!m->Visible()) continue;
            if (m->isSeparator()) {
                into->addSeparator();
                continue;
            }
            if (!m->items().empty()) {
                fill(into->addMenu(qs(m->Caption())), *m);
                continue;
            }
            QAction* a = into->addAction(qs(m->Caption()));
            a->setEnabled(m->Enabled());
            a->setCheckable(m->Checked());
            a->setChecked(m->Checked());
            Pending* p = &pending;
            // Only records the choice; done is set when the menu hides.
            QObject::connect(a, &QAction::triggered, this, [p, m] { p->chosen = m; });
        }
    };
    fill(qm, menu);
    Pending* p = &pending;
    QObject::connect(qm, &QMenu::aboutToHide, this, [this, p, qm] {
        // The entry's triggered signal comes after aboutToHide; decide once both are in.
        QTimer::singleShot(0, qm, [this, p, qm] {
            p->done = true;
            trash_.push_back(qm);
        });
    });
    pending.abandon = [qm = QPointer<QMenu>(qm)] { delete qm.data(); };
    qm->popup(QCursor::pos());
}

void QtBackend::sendKeys(const std::string& keys) {
    // {TAB} moves are the core's; the rest goes to the focused widget as key presses.
    if (keys == "{TAB}" || keys == "+{TAB}" || keys == "%{TAB}") return;
    QWidget* target = QApplication::focusWidget();
    if (!target) return;
    auto press = [&](int key, const QString& text) {
        QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, text);
        QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, text);
        QApplication::sendEvent(target, &down);
        QApplication::sendEvent(target, &up);
    };
    static const std::map<std::string, int> named = {{"{ENTER}", Qt::Key_Return},
                                                     {"~", Qt::Key_Return},
                                                     {"{ESC}", Qt::Key_Escape},
                                                     {"{BS}", Qt::Key_Backspace},
                                                     {"{DEL}", Qt::Key_Delete}};
    // Named keys are matched at each position and the rest is sent one byte at a time as text, so
    // "ab{ENTER}" sends a, b, and Return with "\r".
    for (std::size_t i = 0; i < keys.size();) {
        bool matched = false;
        for (const auto& [name, key] : named) {
            if (keys.compare(i, name.size(), name) == 0) {
                press(key, key == Qt::Key_Return ? "\r" : "");
                i += name.size();
                matched = true;
                break;
            }
        }
        if (matched) continue;
        QString ch = qs(keys.substr(i, 1));
        // Key code 0 with text, which the widget takes as typed text.
        press(0, ch);
        ++i;
    }
}

// -------------------------------------------------------------------------------- tray

bool QtBackend::trayAdd(TrayIcon& icon) {
    // Without a notification area it logs once and reports failure on every call.
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        if (!trayWarned_)
            Runtime::get().log("this desktop has no notification area: the tray icon is not shown");
        trayWarned_ = true;
        return false;
    }
    auto* peer = static_cast<TrayPeer*>(icon.peer());
    // Adding an icon that is already shown reports failure.
    if (peer && peer->icon && peer->icon->isVisible()) return false;
    // The Qt tray icon is made once per TrayIcon and reused after a remove.
    if (!peer) {
        auto np = std::make_unique<TrayPeer>();
        np->icon = std::make_unique<QSystemTrayIcon>();
        TrayIcon* t = &icon;
        QObject::connect(np->icon.get(), &QSystemTrayIcon::activated, this,
                         [this, t](QSystemTrayIcon::ActivationReason reason) {
                             switch (reason) {
                                 // A plain click is reported as a left press and release and a
                                 // context request as the right button, each in one posted call.
                                 case QSystemTrayIcon::Trigger:
                                     post(t, [t] {
                                         t->userMouseDown(vbLeftButton);
                                         t->userMouseUp(vbLeftButton);
                                     });
                                     break;
                                 case QSystemTrayIcon::Context:
                                     post(t, [t] {
                                         t->userMouseDown(vbRightButton);
                                         t->userMouseUp(vbRightButton);
                                     });
                                     break;
                                 case QSystemTrayIcon::MiddleClick:
                                     post(t, [t] {
                                         t->userMouseDown(vbMiddleButton);
                                         t->userMouseUp(vbMiddleButton);
                                     });
                                     break;
                                 case QSystemTrayIcon::DoubleClick:
                                     post(t, [t] { t->userDblClick(vbLeftButton); });
                                     break;
                                 default:
                                     break;
                             }
                         });
        peer = np.get();
        icon.setPeer(std::move(np));
    }
    QPixmap pm = pixmap(icon.Picture());
    // With no usable picture, the style's computer icon is shown.
    peer->icon->setIcon(pm.isNull() ? QApplication::style()->standardIcon(QStyle::SP_ComputerIcon)
                                    : QIcon(pm));
    peer->icon->setToolTip(qs(icon.ToolTip()));
    peer->icon->show();
    return true;
}

bool QtBackend::trayModify(TrayIcon& icon) {
    auto* peer = static_cast<TrayPeer*>(icon.peer());
    if (!peer || !peer->icon || !peer->icon->isVisible()) return false;
    QPixmap pm = pixmap(icon.Picture());
    // A picture that gives no pixmap keeps the icon already shown.
    if (!pm.isNull()) peer->icon->setIcon(QIcon(pm));
    peer->icon->setToolTip(qs(icon.ToolTip()));
    return true;
}

bool QtBackend::trayRemove(TrayIcon& icon) {
    auto* peer = static_cast<TrayPeer*>(icon.peer());
    if (!peer || !peer->icon || !peer->icon->isVisible()) return false;
    // Hidden, not destroyed, so a later trayAdd reuses it.
    peer->icon->hide();
    return true;
}

bool QtBackend::trayShown(const TrayIcon& icon) const {
    auto* peer = static_cast<TrayPeer*>(icon.peer());
    return peer && peer->icon && peer->icon->isVisible();
}

// --------------------------------------------------------------------------- snapshots

void QtBackend::snapshotPending(bool now) {
    if (snapshotDir_.empty()) return;
    // Must match the file name that snapshot writes, because the missing-file test relies on it.
    auto fileOf = [this](const std::string& name) { return snapshotDir_ + "/" + exe_ + "-" + name + ".png"; };
    // Changes wait until 200 ms have passed since the last snapshot, unless now is set.
    bool due = now || std::chrono::steady_clock::now() - lastSnapshot_ >= std::chrono::milliseconds(200);
    std::vector<Form*> keep;
    for (Form* f : Runtime::get().forms) {
        FormWidget* w = widgetOf(*f);
        if (!w || !w->isVisible()) continue;
        bool dirty = std::find(snapshotForms_.begin(), snapshotForms_.end(), f) != snapshotForms_.end();
        bool missing = ::access(fileOf(f->Name()).c_str(), F_OK) != 0;
        // A shown form with no file is captured at once, throttle or not; a dirty one not yet due
        // stays on the list, and hidden forms drop off it.
        if (missing || (dirty && due)) {
            snapshot(w, f->Name(), f->Caption());
            lastSnapshot_ = std::chrono::steady_clock::now();
        } else if (dirty) {
            keep.push_back(f);
        }
    }
    snapshotForms_ = keep;
    // Other windows are captured once and then forgotten; deleted or hidden ones are skipped.
    for (auto& [w, name] : snapshotOthers_)
        if (w && w->isVisible()) snapshot(w.data(), name, ss(w->windowTitle()));
    snapshotOthers_.clear();
}

void QtBackend::snapshot(QWidget* w, const std::string& name, const std::string& caption) {
    QPixmap body = w->grab();
    // A plain title bar above the client area, so a snapshot shows the caption too.
    QFont titleFont = QApplication::font();
    titleFont.setBold(true);
    int titleHeight = QFontMetrics(titleFont).height() + 8;
    // One pixel of border surrounds the title bar and the body: a 300 × 200 body with a 16-pixel
    // font line gives a 24-pixel bar and a 302 × 225 image.
    QPixmap out(body.width() + 2, body.height() + titleHeight + 1);
    QPalette pal = QApplication::palette();
    out.fill(pal.color(QPalette::Dark));
    QPainter p(&out);
    p.fillRect(1, 1, body.width(), titleHeight - 1, pal.color(QPalette::Highlight));
    int x = 6;
    QIcon icon = w->windowIcon();
    // A window icon is drawn only when it offers at least one size.
    if (!icon.isNull() && !w->windowIcon().availableSizes().isEmpty()) {
        p.drawPixmap(x, (titleHeight - 16) / 2 + 1, icon.pixmap(16, 16));
        x += 20;
    }
    p.setPen(pal.color(QPalette::HighlightedText));
    p.setFont(titleFont);
    p.drawText(QRect(x, 1, body.width() - x, titleHeight - 1), Qt::AlignVCenter | Qt::AlignLeft, qs(caption));
    p.drawPixmap(1, titleHeight, body);
    p.end();
    std::string file = snapshotDir_ + "/" + exe_ + "-" + name + ".png";
    // A failed write is logged and does not stop the program.
    if (!out.save(qs(file), "PNG")) Runtime::get().log("snapshot " + file + " could not be written");
}

}  // namespace

}  // namespace ui::qtb

// C linkage keeps the name unmangled so it can be looked up by name; a null exeName gives
// "morvane", and the caller owns the new backend.
extern "C" ui::detail::Backend* morvane_ui_make_qt_backend(int* argc, char** argv, const char* exeName) {
    return new ui::qtb::QtBackend(argc, argv, exeName ? exeName : "morvane");
}
