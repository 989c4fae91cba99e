// The joiner's window on the Qt backend offscreen: rendered to PNG in
// $MORVANE_SNAPSHOT_DIR (default: snapshots/ in the build folder), to be looked at; and
// files dropped from a file manager and the Delete key, as Qt delivers them.

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QMimeData>
#include <QUrl>
#include <filesystem>

#include "mvjoin/form1.h"
#include "temp_env.h"
#include "ui/application.h"

#ifndef MORVANE_SNAPSHOT_DEFAULT
#define MORVANE_SNAPSHOT_DEFAULT "snapshots"
#endif

namespace fs = std::filesystem;

namespace {

QListWidget* listWidget() {
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* l = top->findChild<QListWidget*>("List1")) return l;
    return nullptr;
}

// Lets the core take what the widgets reported.
void settle() {
    for (int i = 0; i < 5; ++i) ui::WaitReal(20);
}

}  // namespace

// One process holds one Qt application: the Qt input and the picture in one test.
TEST(JoinSnapshot, TheWindowAndItsQtInput) {
    testsupport::TempEnv env;
    const char* d = std::getenv("MORVANE_SNAPSHOT_DIR");
    fs::path dir = d && *d ? d : MORVANE_SNAPSHOT_DEFAULT;
    fs::create_directories(dir);
    env.set("MORVANE_SNAPSHOT_DIR", dir.string());
    env.set("MORVANE_UI", "qt");
    env.set("QT_QPA_PLATFORM", "offscreen");
    int argc = 1;
    char arg0[] = "mvjoin";
    char* argv[] = {arg0, nullptr};
    ui::Application app(argc, argv, "mvjoin");
    ASSERT_EQ(app.backendName(), "qt");

    mvjoin::Form1 f;
    f.Show();
    settle();

    // Files dragged from a file manager onto the list: the local ones, in order.
    QListWidget* lw = listWidget();
    ASSERT_NE(lw, nullptr);
    fs::path a = env.root() / "a.pdf", b = env.root() / "b c.pdf";
    testsupport::writeFile(a, "%PDF-1.4\n");
    testsupport::writeFile(b, "%PDF-1.4\n");
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(b.string())), QUrl("https://example.org/x.pdf"),
                  QUrl::fromLocalFile(QString::fromStdString(a.string()))});
    QPoint at(40, 40);
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(lw->viewport(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(lw->viewport(), &drop);
    EXPECT_TRUE(drop.isAccepted());
    settle();
    ASSERT_EQ(f.List1.ListCount(), 2);
    EXPECT_EQ(f.List1.List(0), b.string());
    EXPECT_EQ(f.List1.List(1), a.string());
    EXPECT_EQ(lw->count(), 2);

    // A drag of something that is no file is refused.
    QMimeData words;
    words.setText("just words");
    QDragEnterEvent refused(at, Qt::CopyAction, &words, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(lw->viewport(), &refused);
    EXPECT_FALSE(refused.isAccepted());

    // Delete on the list removes the selected entry.
    f.List1.setListIndex(0);
    lw->setFocus();
    settle();
    ASSERT_TRUE(lw->hasFocus());
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QApplication::sendEvent(lw, &del);
    settle();
    EXPECT_EQ(f.List1.ListCount(), 1);
    EXPECT_EQ(f.List1.List(0), a.string());
    EXPECT_EQ(f.List1.ListIndex(), 0);

    // The picture: a list of a few files, one selected.
    fs::path png = dir / "mvjoin-Form1.png";
    fs::remove(png);
    f.List1.Clear();
    for (const char* p : {"/home/anna/Briefe/Rechnung 2024-03.pdf", "/home/anna/Scans/Vertrag Seite 1.pdf",
                          "/home/anna/Scans/Vertrag Seite 2.pdf", "/tmp/Microsoft Word - Brief.ps"})
        f.List1.AddItem(p);
    f.List1.setListIndex(1);
    for (int i = 0; i < 40 && !fs::exists(png); ++i) ui::WaitReal(50);
    ASSERT_TRUE(fs::exists(png)) << png;
    std::string bytes = testsupport::readFile(png);
    ASSERT_GT(bytes.size(), 24u);
    EXPECT_EQ(bytes.substr(1, 3), "PNG");
    auto be32 = [&](std::size_t pos) {
        return (unsigned(uint8_t(bytes[pos])) << 24) | (unsigned(uint8_t(bytes[pos + 1])) << 16) |
               (unsigned(uint8_t(bytes[pos + 2])) << 8) | unsigned(uint8_t(bytes[pos + 3]));
    };
    // Client 10605 x 6375 twips at 15 twips a pixel; the caption is drawn above it.
    EXPECT_GE(int(be32(16)), 700);
    EXPECT_GE(int(be32(20)), 425);

    f.Hide();
}
