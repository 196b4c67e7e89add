// The game's picture at a display scale, drawn at device resolution. ctest
// runs this program once for each scale in its table, with QT_SCALE_FACTOR
// set; the expected scale is read back from the window.

#include "Application.h"
#include "BoardHelpers.h"
#include "BrixelFormUnit.h"
#include "CanvasImage.h"
#include "GameFixture.h"
#include "PixelHelpers.h"
#include "WindowSystem.h"

#include <QBackingStore>
#include <QTemporaryDir>
#include <QtTest>

#include <map>
#include <memory>

namespace {

// Device pixel where the design's coordinate v starts at that scale.
int Dev(int v, int quarters) {
    return v * quarters / 4;
}

QRect DeviceRect(const TRect& r, int quarters) {
    return QRect(QPoint(Dev(r.Left, quarters), Dev(r.Top, quarters)),
                 QPoint(Dev(r.Right, quarters) - 1, Dev(r.Bottom, quarters) - 1));
}

// How many pixels of one colour follow each other from (x, y) in a
// direction.
int Run(const QImage& image, int x, int y, int dx, int dy) {
    const QRgb colour = image.pixel(x, y);
    int n = 0;
    while (image.valid(x, y) && image.pixel(x, y) == colour) {
        ++n;
        x += dx;
        y += dy;
    }
    return n;
}

QRgb Rgb(TColor c) {
    return qRgb(GetRValue(c), GetGValue(c), GetBValue(c));
}

} // namespace

class TestScale : public QObject {
    Q_OBJECT

private:
    MemorySettings settings;
    std::unique_ptr<TBrixelForm> form;
    int quarters = 4;

    BrixelGame& game() { return form->Game(); }
    QImage surface() { return CanvasImage(form->Canvas()); }

private slots:
    void init() {
        form = std::make_unique<TBrixelForm>(settings, false);
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        game().Random().SetSeed(0);
        quarters = form->Canvas().Quarters();
    }
    void cleanup() { form.reset(); }

    void drawsAtTheScreensScale();
    void board_data();
    void board();
    void panelTextAtDeviceResolution();
    void fallStepsReachTheScreen();
    void scaleChangeRedrawsFromState();
};

void TestScale::drawsAtTheScreensScale() {
    const double ratio = form->View().devicePixelRatioF();
    QCOMPARE(quarters, QuartersFor(ratio));
    // The nearest quarter of the scale asked for.
    QCOMPARE(quarters, qRound(qgetenv("QT_SCALE_FACTOR").toDouble() * 4));
    QCOMPARE(game().Frame().Canvas().Quarters(), quarters);
    // The client stays 263 by 323 of the design's pixels; its surface holds
    // every device pixel of it.
    QCOMPARE(form->View().size(), QSize(263, 323));
    QCOMPARE(surface().width(), (263 * quarters + 3) / 4);
    QCOMPARE(surface().height(), (323 * quarters + 3) / 4);
}

void TestScale::board_data() {
    QTest::addColumn<int>("style");
    QTest::newRow("empty") << int(stEmpty);
    QTest::newRow("lines") << int(stLines);
    QTest::newRow("pool") << int(stPool);
}

void TestScale::board() {
    QFETCH(int, style);
    BrixelPool& pool = game().Pool();
    PlaceAt(pool, 1, 0, 0, 18); // blue square, columns 1 and 2
    PlaceAt(pool, 1, 0, 5, 16); // and another one, higher up
    PlaceAt(pool, 0, 1, 5, 17); // tomato bar lying on row 18, columns 5 to 8
    PlaceAt(pool, 6, 2, 2, 11); // cream nub, rows 12 and 13
    game().SetStyle(BrixelPoolStyle(style));
    game().ShowPause(false); // the board painted again, with its cells
    const QImage& image = surface();
    const int line = quarters / 4;

    // Every cell of one colour is the same picture.
    std::map<QRgb, QImage> firstOfColour;
    int cells = 0;
    for (int c = 0; c < 10; ++c) {
        for (int r = 0; r < 20; ++r) {
            const BrixelItem* item = pool.Cell(c, r);
            if (!item) {
                continue;
            }
            ++cells;
            const QRect face = DeviceRect(Bounds(CellLeft(c), CellTop(r), 15, 15), quarters);
            const QImage picture = image.copy(face);
            const auto [it, added] = firstOfColour.emplace(Rgb(item->Color), picture);
            QVERIFY2(added || it->second == picture,
                     qPrintable(QStringLiteral("cell %1, %2 differs").arg(c).arg(r)));
            // Light edge, face, dark edge across the middle: the edges one
            // line wide, the face the rest.
            const int y = face.center().y();
            QCOMPARE(Run(image, face.left(), y, 1, 0), line);
            QCOMPARE(Run(image, face.left() + line, y, 1, 0), face.width() - 2 * line);
            QCOMPARE(Run(image, face.right(), y, -1, 0), line);
            QCOMPARE(Run(image, face.center().x(), face.bottom(), 0, -1), line);
        }
    }
    QCOMPARE(cells, 16);
    QCOMPARE(firstOfColour.size(), std::size_t(3));

    // The outline is one line wide on all four sides.
    const QRect board = DeviceRect(Rect(0, 0, 162, 322), quarters);
    const QRgb grey = Rgb(clGray);
    QCOMPARE(image.pixel(board.left(), 100), grey);
    QCOMPARE(Run(image, board.left(), 100, 1, 0), line);
    QCOMPARE(Run(image, board.right(), 100, -1, 0), line);
    QCOMPARE(Run(image, 100, board.top(), 0, 1), line);
    QCOMPARE(Run(image, 100, board.bottom(), 0, -1), line);
    // The grid lines of the lined look too, between any two columns.
    if (style == stLines) {
        for (int i = 1; i < 10; ++i) {
            const int x = Dev(i * 16 + 1, quarters);
            QCOMPARE(image.pixel(x, Dev(40, quarters)), grey);
            QCOMPARE(Run(image, x, Dev(40, quarters), 1, 0), line);
        }
    }
}

void TestScale::panelTextAtDeviceResolution() {
    settings.linesPerLevel = 1;
    form->NewGameClick();
    PrepareRows(game(), 1);
    game().Drop(); // a lock: the counters are painted again
    QCOMPARE(game().Lines(), 1);
    const QImage& image = surface();

    // The "Lines" label's text cell, where the design puts it.
    TBitmap design;
    design.SetSize(263, 323);
    TCanvas& c = design.Canvas();
    BrixelGame::SetPanelFont(c);
    const int h = c.TextHeight("Lines");
    const TRect cell = Bounds(179, 137 - h - 1, c.TextWidth("Lines"), h);
    const QRect deviceCell = DeviceRect(cell, quarters);
    // All its ink lies in the cell, at this scale as at 1x, give or take one
    // of the design's pixels where a letter drawn at the device's size
    // reaches a little further.
    const QRgb paper = Rgb(clWebPapayaWhip);
    // Four of the design's pixels around it, short of the panel's outline.
    const QRect around = deviceCell.adjusted(-quarters, -quarters, quarters, 0);
    QRect ink;
    for (int y = around.top(); y <= around.bottom(); ++y) {
        for (int x = around.left(); x <= around.right(); ++x) {
            if (image.pixel(x, y) != paper) {
                ink |= QRect(x, y, 1, 1);
                QVERIFY2(deviceCell.adjusted(-quarters / 4, 0, quarters / 4, 0).contains(x, y),
                         qPrintable(QStringLiteral("ink at %1, %2").arg(x).arg(y)));
            }
        }
    }
    // And the letters are of the scaled size: they fill the cell's width.
    QVERIFY2(ink.width() >= deviceCell.width() * 8 / 10,
             qPrintable(QStringLiteral("ink %1 wide in a cell of %2")
                            .arg(ink.width())
                            .arg(deviceCell.width())));

    // Drawn by the font engine at the device's size, not the 1x letters
    // enlarged: those would be exactly the 1x picture scaled up pixel for
    // pixel, in blocks of 2 by 2 at 2x.
    c.Brush.Color = clWebPapayaWhip;
    c.Font.Color = clWebTomato;
    c.TextOut(cell.Left, cell.Top, "Lines");
    const QImage enlarged =
        CanvasImage(design.Canvas())
            .copy(QRect(cell.Left, cell.Top, cell.Width(), cell.Height()))
            .scaled(deviceCell.size(), Qt::IgnoreAspectRatio, Qt::FastTransformation);
    if (quarters > kDesignQuarters) {
        QVERIFY(image.copy(deviceCell) != enlarged);
    }
    if (quarters == 8) {
        int edgesWithinBlocks = 0;
        for (int y = deviceCell.top(); y <= deviceCell.bottom(); ++y) {
            for (int x = deviceCell.left() + 1; x <= deviceCell.right(); x += 2) {
                edgesWithinBlocks += image.pixel(x, y) != image.pixel(x - 1, y);
            }
        }
        QVERIFY(edgesWithinBlocks > 0);
    }
}

void TestScale::fallStepsReachTheScreen() {
    form->NewGameClick();
    QCoreApplication::processEvents();
    for (int i = 0; i < 7; ++i) {
        game().FallPixel();
    }
    // The partial copies leave the window's surface as a whole repaint of
    // the frame would: no trails, nothing missing.
    QCOMPARE(surface(), CanvasImage(game().Frame().Canvas()));
    const long pushes = form->View().Presenter().Pushes();
    QTRY_VERIFY(form->View().Presenter().Pushes() > pushes);
    // And the screen shows it, as a whole repaint would: the window's
    // backing store holds the same pixels after the flush of the partial
    // copies as after the whole view is painted again. Where the picture is
    // smoothed to fit a scale that is not a whole quarter, that includes
    // the smoothing at the edges of what changed.
    const QImage flushed = WindowSystem::Shown(form.get()).copy();
    form->View().repaint();
    QCOMPARE(WindowSystem::Shown(form.get()), flushed);
    // Where the scale is the surface's own, the view there is the surface
    // itself, as far as the window reaches (its last part-pixel row may lie
    // past it).
    if (form->View().devicePixelRatioF() == quarters / 4.0) {
        const QPointF origin = QPointF(form->View().mapTo(form.get(), QPoint(0, 0))) *
                               form->View().devicePixelRatioF();
        const QRect shown = QRect(QPoint(qRound(origin.x()), qRound(origin.y())), surface().size())
                                .intersected(flushed.rect());
        QVERIFY(shown.height() >= surface().height() - 1 && shown.width() >= surface().width() - 1);
        QCOMPARE(flushed.copy(shown).convertToFormat(QImage::Format_RGB32),
                 surface().copy(QRect(QPoint(0, 0), shown.size())));
    }
}

void TestScale::scaleChangeRedrawsFromState() {
    form->NewGameClick();
    game().FallPixel();
    form->Control().FormKeyDown(27); // paused: the banner over the figure
    const BrixelFigure& f = *game().Figure();
    // The window moves to a screen of twice the scale.
    WindowSystem::ChangeScreenScale(&form->View(), 2.0);
    QTRY_VERIFY(QuartersFor(form->View().devicePixelRatioF()) > quarters);
    QCOMPARE(form->Canvas().Quarters(), QuartersFor(form->View().devicePixelRatioF()));
    QCOMPARE(game().Frame().Canvas().Quarters(), form->Canvas().Quarters());
    QCOMPARE(game().State.load(), gsPaused);
    // Drawn anew from the game's state, at the new scale: the frame and the
    // window show the same, with the figure and the banner.
    QCOMPARE(surface(), CanvasImage(game().Frame().Canvas()));
    QCOMPARE(form->Canvas().Pixel(CellLeft(f.Column + 1) + 7, CellTop(f.Row + 1) + f.Offset() + 7),
             f.Color());
    QCOMPARE(form->Canvas().Pixel(40, 161), clWebTomato);
    WindowSystem::ChangeScreenScale(&form->View(), 1.0);
}

int main(int argc, char** argv) {
    QTemporaryDir settingsDir;
    qputenv("BRIXEL_REGISTRY_FILE", settingsDir.filePath("registry.reg").toLocal8Bit());
    TApplication app(argc, argv);
    TestScale test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_scale.moc"
