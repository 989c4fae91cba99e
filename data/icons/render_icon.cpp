// morvane-icon-render ICON.svg THEME-DIR SIZE...: renders the program icon into the hicolor
// layout (THEME-DIR/<N>x<N>/apps/<name>.png) during the build, so the PNGs always match the
// one drawn source. Needs no display (QT_QPA_PLATFORM=offscreen); the build sets that.

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QTextStream>

namespace {

int fail(const QString& text) {
    QTextStream(stderr) << "morvane-icon-render: " << text << "\n";
    return 1;
}

// A picture with nothing painted, or only a sliver of it, means the renderer understood
// too little of the drawing; better no icon than a broken one in every menu.
bool mostlyEmpty(const QImage& image) {
    qsizetype painted = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 0) ++painted;
    return painted * 4 < qsizetype(image.width()) * image.height();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        QTextStream(stderr) << "usage: morvane-icon-render ICON.svg THEME-DIR SIZE...\n";
        return 2;
    }
    // Taken before Qt reads the command line for its own options.
    const QString source = QString::fromLocal8Bit(argv[1]);
    const QString themeDir = QString::fromLocal8Bit(argv[2]);
    QList<int> sizes;
    for (int i = 3; i < argc; ++i) {
        bool ok = false;
        const int size = QString::fromLocal8Bit(argv[i]).toInt(&ok);
        if (!ok || size < 1 || size > 1024) return fail(QString("not a size: %1").arg(argv[i]));
        sizes << size;
    }
    // Qt wants a private runtime folder even offscreen; a build machine may have none.
    QTemporaryDir runtime;
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR") && runtime.isValid())
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    QGuiApplication app(argc, argv);

    QSvgRenderer renderer(source);
    if (!renderer.isValid()) return fail("cannot read " + source);
    const QString name = QFileInfo(source).completeBaseName();

    for (int size : sizes) {
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            renderer.render(&painter, QRectF(0, 0, size, size));
        }
        if (mostlyEmpty(image))
            return fail(QString("%1 renders nearly empty at %2 px").arg(source).arg(size));
        const QString dir = QString("%1/%2x%2/apps").arg(themeDir).arg(size);
        if (!QDir().mkpath(dir)) return fail("cannot create " + dir);
        // Written beside the target and renamed, so an interrupted build leaves no half PNG
        // that a later build would take as up to date.
        const QString target = dir + "/" + name + ".png";
        const QString partial = target + ".part";
        if (!image.save(partial, "PNG")) return fail("cannot write " + partial);
        QFile::remove(target);
        if (!QFile::rename(partial, target)) return fail("cannot write " + target);
    }
    return 0;
}
