#include "BrixelGame.h"
#include "BrixelPool.h"
#include "Canvas.h"
#include "CanvasImage.h"
#include "GameFixture.h"
#include "PixelHelpers.h"
#include "QtPlatform.h"

#include <QFontDatabase>
#include <QtTest>

#include <vector>

// The canvas's text through Qt's font engine: what the fake engine of the
// toolkit-free tests cannot show, the game's text included: the engine's
// tests place its text cells by the fake engine's measures, these look at
// Qt's letters in them.
class TestText : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { InstallQtPlatform(); }
    void textHeightIsLineHeight();
    void lettersLandInTheirCellAtEveryScale_data();
    void lettersLandInTheirCellAtEveryScale();
    void canvasImageSharesThePixels();
    void bannerLettersStayInsideTheBox_data();
    void bannerLettersStayInsideTheBox();
    void countersEndAtTheBoxesRightEdge_data();
    void countersEndAtTheBoxesRightEdge();
};

void TestText::textHeightIsLineHeight() {
    TBitmap bitmap;
    bitmap.SetSize(50, 50);
    TCanvas& c = bitmap.Canvas();
    c.Font.Size = 10;
    c.Font.Style = fsBold;
    const int h = c.TextHeight("0");
    QVERIFY(h > 8);
    QCOMPARE(c.TextHeight(""), h);
    QCOMPARE(c.TextHeight("gÅ"), h);
    QVERIFY(c.TextWidth("00") > c.TextWidth("0"));
    c.Font.Size = 20;
    QVERIFY(c.TextHeight("0") > h);
    // Arial, or where it is missing its stand-in of the same widths.
    if (!QFontDatabase::families().contains(QStringLiteral("Arial"))) {
        QVERIFY(QFontDatabase::families().contains(QStringLiteral("Liberation Sans")));
    }
}

void TestText::lettersLandInTheirCellAtEveryScale_data() {
    QTest::addColumn<int>("quarters");
    for (int q : {4, 5, 6, 8}) {
        QTest::newRow(qPrintable(QStringLiteral("%1/4").arg(q))) << q;
    }
}

void TestText::lettersLandInTheirCellAtEveryScale() {
    QFETCH(int, quarters);
    TBitmap bitmap;
    bitmap.SetQuarters(quarters);
    bitmap.SetSize(60, 30);
    TCanvas& c = bitmap.Canvas();
    c.Font.Size = 10;
    c.Font.Style = fsBold;
    c.Font.Color = clWebTomato;
    c.Brush.Color = clBlack;
    c.TextOut(4, 6, "88");
    const QImage image = CanvasImage(c);
    const auto dev = [quarters](int v) { return v * quarters / 4; };
    const QRect cell(QPoint(dev(4), dev(6)),
                     QPoint(dev(4 + c.TextWidth("88")) - 1, dev(6 + c.TextHeight("88")) - 1));
    // The letters' pixels: drawn in the font's colour (or blended towards
    // it), inside the cell; at the device's size a font may come out a
    // device pixel wider than the design's cell scaled.
    int letters = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            const bool background = p == qRgb(0, 0, 0) || p == qRgb(255, 255, 255);
            if (!background) {
                ++letters;
                QVERIFY2(cell.adjusted(0, 0, 1, 0).contains(x, y),
                         qPrintable(QStringLiteral("(%1, %2)").arg(x).arg(y)));
            }
        }
    }
    // The letters are drawn at the device's size, not enlarged: their area
    // grows with the square of the scale.
    QVERIFY(letters > 40 * quarters * quarters / 16);
}

void TestText::canvasImageSharesThePixels() {
    TBitmap bitmap;
    bitmap.SetQuarters(6);
    bitmap.SetSize(10, 10);
    const QImage image = CanvasImage(bitmap.Canvas());
    QCOMPARE(image.size(), QSize(15, 15));
    QCOMPARE(image.constBits(), reinterpret_cast<const uchar*>(bitmap.Canvas().Bits()));
    bitmap.Canvas().Brush.Color = clWebGold;
    bitmap.Canvas().FillRect(Rect(0, 0, 2, 2));
    QCOMPARE(image.pixel(2, 2), qRgb(255, 215, 0));
    QCOMPARE(CanvasPicture(bitmap.Canvas()).devicePixelRatio(), 1.5);
}

void TestText::bannerLettersStayInsideTheBox_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("size");
    QTest::newRow("pause") << " Pause " << 20;
    QTest::newRow("end") << " End Game " << 20;
    QTest::newRow("small") << " x " << 10;
}

// Real letters may reach past their advance; on the banner they must leave
// its white edge and the tomato under the leading blank alone.
void TestText::bannerLettersStayInsideTheBox() {
    QFETCH(QString, text);
    QFETCH(int, size);
    TBitmap bitmap;
    bitmap.SetSize(170, 330);
    BrixelPool pool(10, 20);
    pool.Paint(bitmap.Canvas());
    TCanvas& c = bitmap.Canvas();
    c.Font.Size = size;
    c.Font.Style = fsBold;
    const int w = c.TextWidth(text.toStdString());
    const int h = c.TextHeight(text.toStdString());
    pool.PaintBanner(c, text.toStdString(), size);
    const int x = (162 - w) / 2, y = (322 - h) / 2;
    QVERIFY_RECT(c, Rect(x + 1, y + 1, x + w, y + 2), clWhite);         // top
    QVERIFY_RECT(c, Rect(x + 1, y + h - 1, x + w, y + h), clWhite);     // bottom
    QVERIFY_RECT(c, Rect(x + 1, y + 1, x + 2, y + h), clWhite);         // left
    QVERIFY_RECT(c, Rect(x + w - 1, y + 1, x + w, y + h), clWhite);     // right
    QVERIFY_RECT(c, Rect(x + 2, y + 2, x + 3, y + h - 1), clWebTomato); // under the leading blank
    QVERIFY_RECT(c, Rect(x, y, x + 1, y + h), clBlack);                 // text cell's first column
    QVERIFY_RECT(c, Rect(x, y, x + w, y + 1), clBlack);
    int letters = 0;
    for (int yy = y + 2; yy < y + h - 1; ++yy) {
        for (int xx = x + 2; xx < x + w - 1; ++xx) {
            letters += c.Pixel(xx, yy) != clWebTomato;
        }
    }
    QVERIFY(letters > 10);
}

void TestText::countersEndAtTheBoxesRightEdge_data() {
    QTest::addColumn<bool>("play");
    QTest::addColumn<int>("level");
    QTest::newRow("zeros before any game") << false << 0;
    for (int level : {2, 5, 7, 26, -3}) {
        QTest::newRow(qPrintable(QStringLiteral("level %1").arg(level))) << true << level;
    }
}

// A counter is right-aligned by its text's advance: the last digit's ink
// ends within a pixel or two of the free column before the box's border.
void TestText::countersEndAtTheBoxesRightEdge() {
    QFETCH(bool, play);
    QFETCH(int, level);
    GameFixture fx;
    const TCanvas& frame = fx.game.Frame().Canvas();
    std::vector<TRect> boxes = {fx.game.LinesRect(frame), fx.game.ScoreRect(frame),
                                fx.game.LevelRect(frame)};
    if (play) {
        fx.settings.beginLevel = level;
        fx.game.NewGame();
        boxes = {fx.game.LevelRect(frame)};
    }
    for (const TRect& box : boxes) {
        int ink = -1;
        for (int x = box.Right - 2; x > box.Left && ink < 0; --x) {
            for (int y = box.Top + 1; y < box.Bottom - 1; ++y) {
                if (frame.Pixel(x, y) != clBlack) {
                    ink = x;
                    break;
                }
            }
        }
        QVERIFY2(ink >= box.Right - 5 && ink < box.Right - 2,
                 qPrintable(QStringLiteral("box at %1: ink at %2").arg(box.Top).arg(ink)));
    }
}

QTEST_MAIN(TestText)
#include "test_text.moc"
