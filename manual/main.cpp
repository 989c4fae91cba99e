// morvane-manual SOURCE.html OUTPUT.pdf: renders one user manual during the build.
// It needs no display (QT_QPA_PLATFORM=offscreen); the build sets that.

#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTextStream>

#include "manual/book.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        QTextStream(stderr) << "usage: morvane-manual SOURCE.html OUTPUT.pdf\n";
        return 2;
    }
    // Taken before Qt reads the command line for its own options.
    const QString source = QString::fromLocal8Bit(argv[1]);
    const QString pdf = QString::fromLocal8Bit(argv[2]);
    // Qt wants a private runtime folder even offscreen; a build machine may have none.
    QTemporaryDir runtime;
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR") && runtime.isValid())
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    QGuiApplication app(argc, argv);
    const manual::RenderResult r = manual::renderManual(source, pdf);
    if (!r.ok) {
        QTextStream(stderr) << "morvane-manual: " << r.error << "\n";
        return 1;
    }
    return 0;
}
