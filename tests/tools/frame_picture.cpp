// The Linux build's picture of its main window with no game, in each board
// look, drawn off screen: what the Windows program must show pixel for pixel
// (scripts/test-windows.sh compares the two, less the panel's text, which
// each system's font engine draws its own way). A tool of the tests, never
// installed.
//
//   QT_QPA_PLATFORM=offscreen [QT_SCALE_FACTOR=1.5] frame_picture FOLDER
//
// writes FOLDER/empty.png, FOLDER/lines.png and FOLDER/pool.png: the
// window's client area in device pixels, at the scale of the run.

#include "Application.h"
#include "BrixelFormUnit.h"
#include "CanvasImage.h"
#include "NullFrontEnd.h"

#include <QDir>
#include <QtTest>

#include <cstdio>

namespace {

// What a machine with no stored settings reads; no game starts here anyway.

} // namespace

int main(int argc, char** argv) {
    TApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: frame_picture FOLDER\n");
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    MemorySettings settings;
    // No worker: nothing moves on a board without a game.
    TBrixelForm form(settings, false);
    form.show();
    if (!QTest::qWaitForWindowExposed(&form)) {
        std::fprintf(stderr, "frame_picture: the window was never shown\n");
        return 1;
    }
    // The looks in the Options menu's order, each chosen as the menu does.
    const char* looks[] = {"empty", "lines", "pool"};
    for (int tag = 0; tag < 3; ++tag) {
        form.Control().EmptyClick(tag);
        QCoreApplication::processEvents();
        const QString file = folder.filePath(QString::fromLatin1(looks[tag]) + ".png");
        if (!CanvasImage(form.Canvas()).save(file)) {
            std::fprintf(stderr, "frame_picture: cannot write %s\n", qPrintable(file));
            return 1;
        }
        std::printf("%s: %d by %d device pixels, %d quarters\n", qPrintable(file),
                    form.Canvas().DeviceWidth(), form.Canvas().DeviceHeight(),
                    form.Canvas().Quarters());
    }
    return 0;
}
