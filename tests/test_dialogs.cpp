/*
 * Runs the Options, About and Help windows through simulated key presses and mouse clicks and
 * checks what they show, store and open. Before each data row, init makes a temporary folder and
 * points BRIXEL_REGISTRY_FILE at a registry text file inside it, so a row can plant stored
 * settings first and read the raw bytes back afterwards. Web links are routed to a catcher object
 * that records the address, so no browser starts. cleanup then removes the handlers, the recorded
 * addresses and the folder, which keeps rows independent of one another. The program also has a
 * second mode that prints the help file path and exits, which one test uses by starting this same
 * executable through a link.
 */
#include "AboutFormUnit.h"
#include "Application.h"
#include "CppWebBrowser.h"
#include "FormLayout.h"
#include "HTMLUnit.h"
#include "OptionsFormUnit.h"
#include "RegInfo.h"
#include "UpDown.h"

#include <QDesktopServices>
#include <QFrame>
#include <QLabel>
#include <QLockFile>
#include <QMainWindow>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QtTest>

#include <cstdio>
#include <memory>

namespace {

// The desktop's store over the test's settings file; it holds nothing.
RegInfo g_store;

// Puts the file header and the key's section line in front of the values. The values must bring
// their own line ends; an empty argument gives a key that exists but holds nothing.
QByteArray Hive(const QByteArray& values) {
    return "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\Pellamor\\Brixel]\r\n" + values;
}

// Writes the number as eight hex digits, padded with zeros: 25 becomes dword:00000019. The cast to
// unsigned gives negative numbers their two's complement form, so -3 becomes dword:fffffffd rather
// than a minus sign and a digit.
QByteArray Dword(int value) {
    return "dword:" + QByteArray::number(static_cast<uint>(value), 16).rightJustified(8, '0');
}

// Settings(7, 25) gives the lines "BeginLine"=dword:00000007 and "Lines"=dword:00000019. No range
// is applied here, so rows can store values that the form has to correct.
QByteArray Settings(int beginLine, int lines) {
    return Hive("\"BeginLine\"=" + Dword(beginLine) + "\r\n\"Lines\"=" + Dword(lines) + "\r\n");
}

// What the desktop is asked to open, in place of a real browser.
class UrlCatcher : public QObject {
    Q_OBJECT

public:
    QList<QUrl> urls;

public slots:
    // Has to stay a slot with this name and one QUrl argument, because QDesktopServices finds it
    // at run time by the string "Open" and the compiler would not notice a mismatch.
    void Open(const QUrl& url) { urls << url; }
};

// Empty when every label and button of the form shows its whole text inside
// the form; else which one does not.
QString Clipped(const QWidget* form) {
    const auto widgets = form->findChildren<QWidget*>();
    // Returns at the first widget that fails, so the message names one culprit even when several
    // are clipped.
    for (const QWidget* w : widgets) {
        const auto* label = qobject_cast<const QLabel*>(w);
        const auto* button = qobject_cast<const QPushButton*>(w);
        if (!label && !button) {
            continue;
        }
        // geometry() is relative to the widget's parent while rect() is the form's own area, so
        // the comparison is meaningful for labels and buttons placed directly on the form.
        if (!form->rect().contains(w->geometry())) {
            return w->objectName() + QStringLiteral(" lies outside the form");
        }
        const QFontMetrics metrics = w->fontMetrics();
        QSize needed;
        if (label) {
            needed = label->sizeHint();
        } else {
            // Text and icon with the style's frame and a little air; the style's
            // own hint asks for more than the text needs (80 pixels at least).
            needed =
                QSize(metrics.horizontalAdvance(button->text()) + button->iconSize().width() + 10,
                      metrics.height() + 4);
        }
        if (w->width() < needed.width() || w->height() < needed.height()) {
            return QStringLiteral("%1 is %2x%3, needs %4x%5")
                .arg(w->objectName())
                .arg(w->width())
                .arg(w->height())
                .arg(needed.width())
                .arg(needed.height());
        }
    }
    return {};
}

// Clicks the first link whose text is `text`.
void ClickLink(QTextBrowser* browser, const QString& text) {
    // A failed check in this helper returns from the helper alone. The calling test runs on,
    // though it is already marked as failed.
    const QTextCursor found = browser->document()->find(text);
    QVERIFY2(!found.isNull(), qPrintable(text));
    QTextCursor inside(browser->document());
    // One position past the start puts the cursor between the link's first two characters. At the
    // start itself the point would lie on the link's edge, where anchorAt could miss it.
    inside.setPosition(found.selectionStart() + 1);
    const QPoint point = browser->cursorRect(inside).center();
    QCOMPARE(browser->anchorAt(point).isEmpty(), false);
    // QTextBrowser is a scroll area that receives its mouse events through the viewport, and
    // cursorRect and anchorAt use viewport coordinates too, so the point needs no conversion.
    QTest::mouseClick(browser->viewport(), Qt::LeftButton, {}, point);
}

} // namespace

// Qt Test runs the private slots as tests. A slot ending in _data fills a table, and the slot of
// the same name without that ending runs once per row, with init before and cleanup after it.
class TestDialogs : public QObject {
    Q_OBJECT

private:
    // Held by pointer so that init can make a new folder and cleanup can delete it with its
    // contents between rows, while the test object itself lives on.
    std::unique_ptr<QTemporaryDir> dir;
    // Lies inside dir, so it is valid from init until cleanup. The file does not exist until
    // writeHive or a form creates it.
    QString hivePath;
    UrlCatcher catcher;

    // Opening for writing truncates, so the file holds exactly these bytes. Even a null array
    // leaves an empty file behind, which is why tests that need the file to be absent skip the
    // call.
    void writeHive(const QByteArray& bytes) {
        QFile file(hivePath);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(bytes), bytes.size());
    }
    // A missing file reads as a null array, which compares equal to an empty one. Tests that care
    // about the difference also check QFile::exists.
    QByteArray readHive() const {
        QFile file(hivePath);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Reports failure as an empty path instead of using QVERIFY, which cannot be used in a
    // function that returns a value. Callers can test the result.
    QString writePage(const QString& name, const QByteArray& html) {
        const QString path = dir->filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(html) != html.size()) {
            return {};
        }
        return path;
    }
    // Waits until the window is active, because keyboard focus, and with it
    // QApplication::focusWidget(), is not dependable before that.
    static void showActive(QWidget* w) {
        w->show();
        QVERIFY(QTest::qWaitForWindowActive(w));
    }

private slots:
    void init() {
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(dir->isValid());
        hivePath = dir->filePath(QStringLiteral("registry.reg"));
        // The variable has to name this row's file before the row builds a form or a RegInfo that
        // reads settings. Setting it here also undoes the change that optionsWriteFailure makes
        // for one of its rows.
        qputenv("BRIXEL_REGISTRY_FILE", QFile::encodeName(hivePath));
        for (const char* scheme : {"http", "https"}) {
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &catcher, "Open");
        }
    }
    // Runs after a failed row as well, so nothing set up in init or during the test leaks into the
    // next one.
    void cleanup() {
        for (const char* scheme : {"http", "https"}) {
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
        }
        catcher.urls.clear();
        // optionsWriteFailure installs a lambda that refers to a local list. Left in place, a
        // later message would write to a list that no longer exists.
        Application()->ExceptionShown = nullptr;
        dir.reset();
    }

    void optionsLayout();
    void optionsShowsStoredValues_data();
    void optionsShowsStoredValues();
    void optionsOkStoresShownValues_data();
    void optionsOkStoresShownValues();
    void optionsCloseWithoutOkStoresNothing_data();
    void optionsCloseWithoutOkStoresNothing();
    void optionsSpinnerSteps_data();
    void optionsSpinnerSteps();
    void optionsTabOrder();
    void optionsWriteFailure_data();
    void optionsWriteFailure();

    void fitGrowsFormOnlyForWiderTexts_data();
    void fitGrowsFormOnlyForWiderTexts();
    void dialogsCentreOnMainWindow_data();
    void dialogsCentreOnMainWindow();

    void aboutLayout();
    void aboutHover();
    void aboutClick_data();
    void aboutClick();
    void aboutCloses_data();
    void aboutCloses();

    void helpShowsPage_data();
    void helpShowsPage();
    void helpLinks_data();
    void helpLinks();
    void helpWindowPlacement();
    void helpBrowserFillsWindow_data();
    void helpBrowserFillsWindow();
    void helpFilePathFollowsLinks();
};

// ---- Options ----

void TestDialogs::optionsLayout() {
    TOptionsForm form(g_store);
    QCOMPARE(form.windowTitle(), QStringLiteral("Options"));
    // Equal minimum and maximum sizes mean that the user cannot resize the dialog.
    QCOMPARE(form.minimumSize(), form.maximumSize());
    QVERIFY(!(form.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
    // Checks a lower bound, since wider fonts may make the form grow. The exact size is demanded
    // further down for one font family.
    QVERIFY(form.width() >= 178 && form.height() >= 96);
    // With a font of the original's widths nothing needs more room.
    if (QFontInfo(form.font()).family() == QLatin1String("Liberation Sans")) {
        QCOMPARE(form.size(), QSize(178, 96));
    }
    const QString clipped = Clipped(&form);
    QVERIFY2(clipped.isEmpty(), qPrintable(clipped));
    QCOMPARE(form.OKBitBtn->text(), QStringLiteral("OK"));
    QCOMPARE(form.CancelBitBtn->text(), QStringLiteral("Cancel"));
    QVERIFY(!form.OKBitBtn->icon().isNull() && !form.CancelBitBtn->icon().isNull());
    QVERIFY(form.OKBitBtn->isDefault());
    for (const QLabel* text : {form.BeginLevelStaticText, form.LenesStaticText}) {
        QCOMPARE(text->frameShadow(), QFrame::Sunken);
        QVERIFY(text->alignment() & Qt::AlignRight);
    }
}

// The expected columns show the rules: BeginLine lies in 0 to 19 and falls back to 0, Lines lies
// in 1 to 100 and falls back to 10.
void TestDialogs::optionsShowsStoredValues_data() {
    QTest::addColumn<QByteArray>("hive");
    QTest::addColumn<int>("begin");
    QTest::addColumn<int>("lines");
    // A null array stands for no settings file at all, which differs from the next row, where the
    // file and the key exist without values.
    QTest::newRow("no settings") << QByteArray() << 0 << 10;
    QTest::newRow("key without values") << Hive("") << 0 << 10;
    QTest::newRow("values as text")
        << Hive("\"BeginLine\"=\"7\"\r\n\"Lines\"=\"20\"\r\n") << 0 << 10;
    QTest::newRow("within the ranges") << Settings(7, 25) << 7 << 25;
    QTest::newRow("at the bounds") << Settings(19, 100) << 19 << 100;
    // Each value is pulled to the nearer bound: 25 exceeds 19 and becomes 19, while 0 is below 1
    // and becomes 1.
    QTest::newRow("above and below the ranges") << Settings(25, 0) << 19 << 1;
    QTest::newRow("negative") << Settings(-3, -1) << 0 << 1;
    // Narrowed to 16 bits before the range applies: 0x10005 is 5 and
    // 0xffff8 is -8, not values beyond the upper bound.
    QTest::newRow("narrowed to 16 bits") << Settings(0x10005, 0xffff8) << 5 << 1;
    // 70000 - 65536 = 4464, which is still above both upper bounds, so the form shows 19 and 100.
    QTest::newRow("70000 narrows to 4464") << Settings(70000, 70000) << 19 << 100;
}

void TestDialogs::optionsShowsStoredValues() {
    QFETCH(QByteArray, hive);
    QFETCH(int, begin);
    QFETCH(int, lines);
    if (!hive.isNull())
        writeHive(hive);
    // The form reads the settings while it is being built, so the file must be written before this
    // point.
    TOptionsForm form(g_store);
    QCOMPARE(form.BeginLevelUpDown->Position(), begin);
    QCOMPARE(form.LinesUpDown->Position(), lines);
    QCOMPARE(form.BeginLevelStaticText->text(), QString::number(begin));
    QCOMPARE(form.LenesStaticText->text(), QString::number(lines));
    // Opening only reads: no file is made, none is changed.
    QCOMPARE(QFile::exists(hivePath), !hive.isNull());
    // Out-of-range rows are covered too: the form shows a corrected number, yet the stored bytes
    // stay as they were until OK is pressed.
    QCOMPARE(readHive(), hive);
}

// The step columns count key presses, positive for Up and negative for Down. The last two columns
// are the values expected in the file afterwards.
void TestDialogs::optionsOkStoresShownValues_data() {
    QTest::addColumn<QByteArray>("hive");
    QTest::addColumn<int>("beginSteps");
    QTest::addColumn<int>("linesSteps");
    QTest::addColumn<QString>("confirm");
    QTest::addColumn<int>("begin");
    QTest::addColumn<int>("lines");
    QTest::newRow("no settings, unchanged: creates file and key")
        << QByteArray() << 0 << 0 << "OK button" << 0 << 10;
    QTest::newRow("out of range, unchanged: written back clamped")
        << Settings(25, 0) << 0 << 0 << "Enter" << 19 << 1;
    // Starting from 3 and 20, two steps up give 5 and five steps down give 15.
    QTest::newRow("changed, OK button") << Settings(3, 20) << 2 << -5 << "OK button" << 5 << 15;
    QTest::newRow("changed, Enter") << Settings(3, 20) << -3 << 4 << "Enter" << 0 << 24;
    // The absent BeginLine starts at its default 0 and one step makes it 1. Lines is hex 0c, which
    // is 12, and is stored again unchanged.
    QTest::newRow("one value missing")
        << Hive("\"Lines\"=dword:0000000c\r\n") << 1 << 0 << "Enter" << 1 << 12;
}

void TestDialogs::optionsOkStoresShownValues() {
    QFETCH(QByteArray, hive);
    QFETCH(int, beginSteps);
    QFETCH(int, linesSteps);
    QFETCH(QString, confirm);
    QFETCH(int, begin);
    QFETCH(int, lines);
    if (!hive.isNull())
        writeHive(hive);
    TOptionsForm form(g_store);
    showActive(&form);
    for (auto [spinner, steps] :
         {std::pair{form.BeginLevelUpDown, beginSteps}, std::pair{form.LinesUpDown, linesSteps}}) {
        // Focus moves even when there are no steps to take, so after the loop it rests on the
        // Lines spinner.
        spinner->setFocus();
        for (int i = 0; i < std::abs(steps); ++i) {
            QTest::keyClick(spinner, steps > 0 ? Qt::Key_Up : Qt::Key_Down);
        }
    }
    if (confirm == "Enter") {
        // Enter is sent to the focused spinner, not to the button, so this also shows that the
        // spinner lets the key through to the default button.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    } else {
        QTest::mouseClick(form.OKBitBtn, Qt::LeftButton);
    }
    QVERIFY(!form.isVisible());
    QCOMPARE(form.result(), int(QDialog::Accepted));
    // The raw text is checked first, for the exact key name and number format. The RegInfo below
    // then checks that the stored values also read back as the same numbers.
    const QByteArray stored = readHive();
    QVERIFY2(stored.contains("[HKEY_LOCAL_MACHINE\\Software\\Pellamor\\Brixel]\r\n"), stored);
    QVERIFY2(stored.contains("\"BeginLine\"=" + Dword(begin) + "\r\n"), stored);
    QVERIFY2(stored.contains("\"Lines\"=" + Dword(lines) + "\r\n"), stored);
    RegInfo settings;
    QCOMPARE(settings.ReadBeginLevel(), begin);
    QCOMPARE(settings.ReadLinesPerLevel(), lines);
}

void TestDialogs::optionsCloseWithoutOkStoresNothing_data() {
    QTest::addColumn<QByteArray>("hive");
    QTest::addColumn<QString>("how");
    for (const char* how : {"Cancel button", "Esc", "close box"}) {
        QTest::newRow(qPrintable(QStringLiteral("stored, %1").arg(how)))
            << Settings(3, 20) << QString::fromLatin1(how);
    }
    QTest::newRow("no settings, Esc") << QByteArray() << "Esc";
}

void TestDialogs::optionsCloseWithoutOkStoresNothing() {
    QFETCH(QByteArray, hive);
    QFETCH(QString, how);
    if (!hive.isNull())
        writeHive(hive);
    // Declared outside the block so that the starting values outlive the first form and can be
    // compared with a newly opened one.
    int begin = 0, lines = 0;
    {
        TOptionsForm form(g_store);
        begin = form.BeginLevelUpDown->Position();
        lines = form.LinesUpDown->Position();
        showActive(&form);
        form.BeginLevelUpDown->setFocus();
        QTest::keyClick(form.BeginLevelUpDown, Qt::Key_Up);
        form.LinesUpDown->setFocus();
        QTest::keyClick(form.LinesUpDown, Qt::Key_Down);
        // Proves that the edit really happened. Without this, the later comparison would pass even
        // if the key presses had no effect.
        QCOMPARE(form.BeginLevelUpDown->Position(), begin + 1);
        if (how == "Cancel button") {
            QTest::mouseClick(form.CancelBitBtn, Qt::LeftButton);
        } else if (how == "Esc") {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        } else {
            // close() stands for the window's close box and must end in the same Rejected result
            // as Cancel and Esc.
            form.close();
        }
        QVERIFY(!form.isVisible());
        QCOMPARE(form.result(), int(QDialog::Rejected));
    }
    // Covers the row without settings as well: dismissing the form must not create the file.
    QCOMPARE(QFile::exists(hivePath), !hive.isNull());
    QCOMPARE(readHive(), hive);
    // A new form has to load from the store again, so it would reveal a changed value that had
    // been saved despite the dismissal.
    TOptionsForm again(g_store);
    QCOMPARE(again.BeginLevelUpDown->Position(), begin);
    QCOMPARE(again.LinesUpDown->Position(), lines);
}

// Some rows step further than the range allows, to show that the spinner stops at its bound and
// does not wrap: from 18, three steps up give 19 and stay there.
void TestDialogs::optionsSpinnerSteps_data() {
    QTest::addColumn<QString>("spinner");
    QTest::addColumn<int>("start");
    QTest::addColumn<QString>("input");
    QTest::addColumn<int>("steps");
    QTest::addColumn<int>("expected");
    QTest::newRow("begin, arrow up by one") << "begin" << 5 << "arrows" << 1 << 6;
    QTest::newRow("begin, arrow up past 19") << "begin" << 18 << "arrows" << 3 << 19;
    QTest::newRow("begin, arrow down past 0") << "begin" << 1 << "arrows" << -3 << 0;
    QTest::newRow("begin, key up past 19") << "begin" << 19 << "keys" << 1 << 19;
    QTest::newRow("begin, key down by one") << "begin" << 5 << "keys" << -1 << 4;
    QTest::newRow("begin, key down at 0") << "begin" << 0 << "keys" << -2 << 0;
    QTest::newRow("lines, arrow up past 100") << "lines" << 99 << "arrows" << 3 << 100;
    QTest::newRow("lines, arrow down past 1") << "lines" << 2 << "arrows" << -3 << 1;
    QTest::newRow("lines, key up by one") << "lines" << 50 << "keys" << 1 << 51;
    QTest::newRow("lines, key down past 1") << "lines" << 1 << "keys" << -1 << 1;
}

void TestDialogs::optionsSpinnerSteps() {
    QFETCH(QString, spinner);
    QFETCH(int, start);
    QFETCH(QString, input);
    QFETCH(int, steps);
    QFETCH(int, expected);
    // The spinner under test starts from the row's value through the stored settings, while the
    // other one gets its default, 10 or 0.
    writeHive(spinner == "begin" ? Settings(start, 10) : Settings(0, start));
    TOptionsForm form(g_store);
    showActive(&form);
    TUpDown* upDown = spinner == "begin" ? form.BeginLevelUpDown : form.LinesUpDown;
    QCOMPARE(upDown->Position(), start);
    // The upper half of the spinner is its up arrow, the lower half its down
    // arrow.
    const QPoint arrow(upDown->width() / 2, steps > 0 ? 3 : upDown->height() - 4);
    upDown->setFocus();
    for (int i = 0; i < std::abs(steps); ++i) {
        if (input == "arrows") {
            // The arrows are child widgets of the spinner, so the click goes to whichever child
            // lies at the point, with the point converted to that child's coordinates. A missing
            // child fails the check instead of crashing.
            QWidget* button = upDown->childAt(arrow);
            QVERIFY(button);
            QTest::mouseClick(button, Qt::LeftButton, {}, button->mapFrom(upDown, arrow));
        } else {
            QTest::keyClick(upDown, steps > 0 ? Qt::Key_Up : Qt::Key_Down);
        }
    }
    QCOMPARE(upDown->Position(), expected);
    // The linked label must follow the position, not just the spinner's own number.
    QCOMPARE(upDown->Associate()->text(), QString::number(expected));
    QVERIFY(form.isVisible());
}

void TestDialogs::optionsTabOrder() {
    TOptionsForm form(g_store);
    showActive(&form);
    // The first spinner appears again at the end, so four Tab presses visit the other three
    // controls and then prove that the order wraps round.
    const QList<QWidget*> order = {form.BeginLevelUpDown, form.LinesUpDown, form.OKBitBtn,
                                   form.CancelBitBtn, form.BeginLevelUpDown};
    QCOMPARE(QApplication::focusWidget(), order.front());
    for (qsizetype i = 1; i < order.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), order[i]);
    }
}

// All rows expect one message, about BeginLine, the value that is written first. A second message
// would mean that writing went on after the failure.
void TestDialogs::optionsWriteFailure_data() {
    QTest::addColumn<QByteArray>("hive");
    QTest::addColumn<bool>("underFile");
    QTest::addColumn<QStringList>("shown");
    // The first write fails; the second is not tried. A key that cannot be
    // opened or created fails the same way: OK must never pass for saved.
    QTest::newRow("key exists, value cannot be stored")
        << Settings(3, 20) << false << QStringList{"Failed to set data for 'BeginLine'"};
    // The file has its header but no key, so OK would first have to create the key.
    QTest::newRow("key cannot be created") << QByteArray("REGEDIT4\r\n\r\n") << false
                                           << QStringList{"Failed to set data for 'BeginLine'"};
    QTest::newRow("settings location under a regular file")
        << QByteArray() << true << QStringList{"Failed to set data for 'BeginLine'"};
}

void TestDialogs::optionsWriteFailure() {
    QFETCH(QByteArray, hive);
    QFETCH(bool, underFile);
    QFETCH(QStringList, shown);
    // Called without a null check, unlike in the other tests. In the row with a null array it
    // creates an empty file, which readHive still finds equal to the null array at the end.
    writeHive(hive);
    if (underFile) {
        // No folder can be made there, for root neither.
        const QString blocker = dir->filePath(QStringLiteral("blocker"));
        QFile file(blocker);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // A path below a regular file can never be created, so saving fails here whatever the lock
        // on hivePath does.
        qputenv("BRIXEL_REGISTRY_FILE", QFile::encodeName(blocker + "/registry.reg"));
    }
    QStringList messages;
    // Collects the error texts in a list in place of the usual display, which would need somebody
    // to dismiss it.
    Application()->ExceptionShown = [&](const QString& m) { messages << m; };
    TOptionsForm form(g_store);
    showActive(&form);
    // A writer that never lets go: works also for root, whom file
    // permissions would not stop.
    QLockFile lock(hivePath + QStringLiteral(".lock"));
    // Taken after the form has loaded its values, so the lock affects saving alone. tryLock(0)
    // does not wait, and the check ensures that the lock is really held before OK is clicked.
    QVERIFY(lock.tryLock(0));
    QTest::mouseClick(form.OKBitBtn, Qt::LeftButton);
    QVERIFY(!form.isVisible());
    // The dialog closes as accepted even though saving failed; the message is the sign of the
    // failure.
    QCOMPARE(form.result(), int(QDialog::Accepted));
    lock.unlock();
    // Retries with the event loop running, because the message may arrive after the click has
    // returned.
    QTRY_COMPARE(messages.size(), shown.size());
    QCOMPARE(messages, shown);
    QCOMPARE(readHive(), hive);
}

void TestDialogs::fitGrowsFormOnlyForWiderTexts_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("grows");
    QTest::newRow("text fits") << "Lines" << false;
    QTest::newRow("text wider than the form") << QString(60, QChar('W')) << true;
}

// Where the fonts are wider than the layout's, a label grows to its text and
// the form keeps its right margin around it; otherwise nothing changes.
void TestDialogs::fitGrowsFormOnlyForWiderTexts() {
    QFETCH(QString, text);
    QFETCH(bool, grows);
    QWidget form;
    // The form gets the dialogs' own font before the labels are made, so the text widths measured
    // here are those of the real dialogs.
    form.setFont(FormFont());
    form.resize(178, 96);
    auto* label = new QLabel(text, &form);
    label->setGeometry(8, 37, 65, 13);
    auto* button = new QPushButton(QStringLiteral("Cancel"), &form);
    button->setGeometry(104, 64, 65, 25); // right margin 9, bottom margin 7
    FitFormToTexts(&form);
    QCOMPARE(form.minimumSize(), form.maximumSize());
    QVERIFY(label->width() >= label->sizeHint().width());
    if (grows) {
        // QRect::right() is x + width - 1, hence the + 1 to reach the edge. A label at 8 that grew
        // to 700 wide has right() 707, so the form must be 707 + 1 + 9 = 717 wide.
        QCOMPARE(form.width(), label->geometry().right() + 1 + 9);
    } else {
        QCOMPARE(form.size(), QSize(178, 96));
        QCOMPARE(label->geometry(), QRect(8, 37, 65, 13));
    }
    // The button stays where it was in both rows; a wider form gains its space to the right of it.
    QCOMPARE(button->geometry(), QRect(104, 64, 65, 25));
}

void TestDialogs::dialogsCentreOnMainWindow_data() {
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<QPoint>("mainPosition");
    QTest::newRow("Options") << "Options" << QPoint(60, 80);
    QTest::newRow("About") << "About" << QPoint(420, 300);
    // Not pushed off the screen by a main window at its edge.
    QTest::newRow("About, main window at the top left") << "About" << QPoint(0, 0);
}

void TestDialogs::dialogsCentreOnMainWindow() {
    QFETCH(QString, dialog);
    QFETCH(QPoint, mainPosition);
    QMainWindow main;
    main.setGeometry(QRect(mainPosition, QSize(263, 343)));
    // The main window has to be shown and active before the dialog is built, so that there is a
    // placed window to centre on.
    showActive(&main);
    std::unique_ptr<QDialog> form;
    if (dialog == "Options") {
        form = std::make_unique<TOptionsForm>(g_store);
    } else {
        form = std::make_unique<TAboutForm>();
    }
    showActive(form.get());
    const QRect area = main.screen()->availableGeometry();
    QVERIFY(area.contains(form->frameGeometry()));
    // The ideal centre is the main window's, limited so that half of the dialog fits on either
    // side. Without a frame, a main window at 0, 0 has its centre at x 131, but a dialog 286 wide
    // needs 143, so 143 is expected on a screen that starts at 0. std::clamp needs a screen at
    // least as large as the dialog.
    const QPoint expected(
        std::clamp(main.frameGeometry().center().x(), area.left() + form->width() / 2,
                   area.right() - form->width() / 2),
        std::clamp(main.frameGeometry().center().y(), area.top() + form->height() / 2,
                   area.bottom() - form->height() / 2));
    const QPoint offset = form->frameGeometry().center() - expected;
    // A few pixels are allowed, since frame sizes and halving odd numbers shift the centre
    // slightly.
    QVERIFY2(offset.manhattanLength() <= 6,
             qPrintable(QStringLiteral("off by %1, %2").arg(offset.x()).arg(offset.y())));
}

// ---- About ----

void TestDialogs::aboutLayout() {
    TAboutForm form;
    QCOMPARE(form.windowTitle(), QStringLiteral("About Brixel"));
    QCOMPARE(form.minimumSize(), form.maximumSize());
    QVERIFY(!(form.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
    QVERIFY(form.width() >= 286 && form.height() >= 103);
    const QString clipped = Clipped(&form);
    QVERIFY2(clipped.isEmpty(), qPrintable(clipped));
    QCOMPARE(form.AboutLabel->text(), QStringLiteral("Brixel Game  1.1"));
    // The size is set in pixels; a font sized in points would report -1 here.
    QCOMPARE(form.AboutLabel->font().pixelSize(), 19);
    // A comic face as asked for, or the free one that the install brings
    // where that is missing; never the dialog font it falls back to last.
    const QString family = QFontInfo(form.AboutLabel->font()).family();
    QVERIFY2(family == QLatin1String("Comic Sans MS") || family == QLatin1String("Comic Neue"),
             qPrintable(family));
    QVERIFY(!form.Image1->pixmap().isNull());
    QCOMPARE(form.Image1->pixmap().size(), QSize(32, 32));
    QCOMPARE(form.Image1->size(), QSize(32, 32));
    QCOMPARE(form.Bevel->frameShape(), QFrame::HLine);
    QCOMPARE(form.Bevel->frameShadow(), QFrame::Sunken);
    QVERIFY(form.BitBtn1->isDefault());
    // The address looks like the other labels until the mouse is over it.
    QCOMPARE(form.WebLabel->font(), form.AuthorLabel->font());
    QCOMPARE(form.WebLabel->palette(), form.AuthorLabel->palette());
}

void TestDialogs::aboutHover() {
    TAboutForm form;
    showActive(&form);
    // Underlined and only underlined: a style set before does not stay.
    QFont styled = form.WebLabel->font();
    // Sets styles on purpose that the hover must clear, which shows that it replaces the whole
    // style and does not merely add the underline.
    styled.setBold(true);
    styled.setItalic(true);
    form.WebLabel->setFont(styled);
    QTest::mouseMove(form.WebLabel, form.WebLabel->rect().center());
    // Waits for the simulated move to be delivered. Once the form's cursor has changed, the
    // label's cursor and font can be checked at once.
    QTRY_COMPARE(form.cursor().shape(), Qt::PointingHandCursor);
    QCOMPARE(form.WebLabel->cursor().shape(), Qt::PointingHandCursor);
    QFont font = form.WebLabel->font();
    QVERIFY(font.underline());
    QVERIFY(!font.bold() && !font.italic() && !font.strikeOut());

    // Moving onto a neighbouring label is what ends the hover.
    QTest::mouseMove(form.AuthorLabel, form.AuthorLabel->rect().center());
    QTRY_COMPARE(form.cursor().shape(), Qt::ArrowCursor);
    QCOMPARE(form.WebLabel->cursor().shape(), Qt::ArrowCursor);
    font = form.WebLabel->font();
    QVERIFY(!font.underline() && !font.bold() && !font.italic() && !font.strikeOut());
    // Passing over the address must not open it.
    QVERIFY(catcher.urls.isEmpty());
}

void TestDialogs::aboutClick_data() {
    QTest::addColumn<bool>("releaseOnLabel");
    QTest::newRow("click") << true;
    QTest::newRow("press on the label, release elsewhere") << false;
}

void TestDialogs::aboutClick() {
    QFETCH(bool, releaseOnLabel);
    TAboutForm form;
    showActive(&form);
    QLabel* web = form.WebLabel;
    QCOMPARE(web->text(), QStringLiteral("pellamor.github.io/brixel"));
    QTest::mousePress(web, Qt::LeftButton, {}, web->rect().center());
    // The release is sent to the pressed label because a widget keeps the mouse while a button is
    // held. In the second row the point is 20 pixels to the right of the label and 30 above it, so
    // the press must not count as a click.
    QTest::mouseRelease(web, Qt::LeftButton, {},
                        releaseOnLabel ? web->rect().center() : QPoint(web->width() + 20, -30));
    if (releaseOnLabel) {
        QCOMPARE(catcher.urls, QList<QUrl>{QUrl(QStringLiteral("http://") + web->text())});
    } else {
        QVERIFY(catcher.urls.isEmpty());
    }
    QVERIFY(form.isVisible());
}

void TestDialogs::aboutCloses_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("result");
    QTest::newRow("OK button") << "OK button" << int(QDialog::Accepted);
    QTest::newRow("Enter") << "Enter" << int(QDialog::Accepted);
    QTest::newRow("Esc") << "Esc" << int(QDialog::Rejected);
}

void TestDialogs::aboutCloses() {
    QFETCH(QString, how);
    QFETCH(int, result);
    TAboutForm form;
    showActive(&form);
    if (how == "OK button") {
        QTest::mouseClick(form.BitBtn1, Qt::LeftButton);
    } else {
        // The key goes to whichever widget has focus, so Enter and Esc have to work without
        // clicking into the dialog first.
        QTest::keyClick(QApplication::focusWidget(),
                        how == "Enter" ? Qt::Key_Return : Qt::Key_Escape);
    }
    QVERIFY(!form.isVisible());
    QCOMPARE(form.result(), result);
}

// ---- Help ----

void TestDialogs::helpShowsPage_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content"); // null: no file; "/": a folder
    QTest::addColumn<QString>("title");
    QTest::newRow("existing page")
        << "help.htm"
        << QByteArray("<html><head><meta http-equiv=\"Content-Type\" "
                      "content=\"text/html; charset=utf-8\"><title>Brixel Help</title></head>"
                      "<body><p>Alt drops the figure \xe2\x80\x94 at once.</p></body></html>")
        << "Brixel Help";
    QTest::newRow("missing page") << "help.htm" << QByteArray()
                                  << "The help page cannot be opened.";
    QTest::newRow("a folder") << "help.htm" << QByteArray("/") << "The help page cannot be opened.";
    // The name contains a tag and an entity, so an error page that inserted it unescaped would
    // lose or change those characters.
    QTest::newRow("missing, markup in the name")
        << "<b>&amp;.htm" << QByteArray() << "The help page cannot be opened.";
    // QTextBrowser may take a name ending in .md for Markdown. The error page must still be read
    // as HTML, which the check against a visible h1 tag confirms.
    QTest::newRow("missing, not an HTML name")
        << "notes.md" << QByteArray() << "The help page cannot be opened.";
}

void TestDialogs::helpShowsPage() {
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(QString, title);
    QString path = dir->filePath(name);
    if (content == "/") {
        // Makes a folder under the page's name: the path exists, yet it cannot be read as a file.
        QVERIFY(QDir().mkpath(path));
    } else if (!content.isNull()) {
        path = writePage(name, content);
        QVERIFY(!path.isEmpty());
    }
    THTMLForm form;
    QCOMPARE(form.windowTitle(), QStringLiteral("HTMLForm"));
    form.OpenPage(path);
    // Set after the page is opened but before the window is shown, so the caption check at the end
    // would notice a later change made by the page's title.
    form.setWindowTitle(QStringLiteral("Help"));
    showActive(&form);
    TCppWebBrowser* browser = form.CppWebBrowser;
    QCOMPARE(browser->documentTitle(), title);
    const QString text = browser->toPlainText();
    if (content.isNull() || content == "/") {
        // The path as it is, not read as markup.
        QVERIFY2(text.contains(QDir::toNativeSeparators(path)), qPrintable(text));
        QVERIFY2(!text.contains(QLatin1String("<h1>")), qPrintable(text));
    } else {
        QVERIFY2(text.contains(QString::fromUtf8("Alt drops the figure \xe2\x80\x94 at once.")),
                 qPrintable(text));
    }
    // The page's own title does not replace the caption.
    QCOMPARE(form.windowTitle(), QStringLiteral("Help"));
}

void TestDialogs::helpLinks_data() {
    QTest::addColumn<QString>("href");
    QTest::addColumn<QString>("external"); // what the desktop is asked to open
    QTest::addColumn<QString>("title");    // what the viewer shows afterwards
    QTest::newRow("web address") << "http://pellamor.github.io/brixel"
                                 << "http://pellamor.github.io/brixel"
                                 << "Start";
    QTest::newRow("secure web address") << "https://pellamor.github.io/brixel/news"
                                        << "https://pellamor.github.io/brixel/news"
                                        << "Start";
    QTest::newRow("local page") << "second.htm"
                                << ""
                                << "Second";
    QTest::newRow("missing local page") << "third.htm"
                                        << ""
                                        << "The help page cannot be opened.";
}

void TestDialogs::helpLinks() {
    QFETCH(QString, href);
    QFETCH(QString, external);
    QFETCH(QString, title);
    // The viewer starts on this page, so the title Start afterwards means that a web link left the
    // current page in place.
    const QString start =
        writePage("start.htm", "<html><head><title>Start</title></head><body><p><a href=\"" +
                                   href.toUtf8() + "\">follow me</a></p></body></html>");
    // Created for all rows, while third.htm never is, which makes the link to it a dead one.
    QVERIFY(!writePage("second.htm", "<html><head><title>Second</title></head></html>").isEmpty());
    THTMLForm form;
    form.OpenPage(start);
    // The window must be shown before ClickLink, which works out its click point from the laid-out
    // text.
    showActive(&form);
    ClickLink(form.CppWebBrowser, QStringLiteral("follow me"));
    QCOMPARE(catcher.urls, external.isEmpty() ? QList<QUrl>{} : QList<QUrl>{QUrl(external)});
    QCOMPARE(form.CppWebBrowser->documentTitle(), title);
    // Even after a web link the viewer's own address stays a local file: such pages go to the
    // desktop and are never loaded here.
    QVERIFY(form.CppWebBrowser->source().isLocalFile());
}

void TestDialogs::helpWindowPlacement() {
    THTMLForm form;
    // In contrast to the two dialogs, this window can be minimised, maximised and resized.
    const Qt::WindowFlags flags = form.windowFlags();
    QVERIFY(flags & Qt::WindowMinimizeButtonHint);
    QVERIFY(flags & Qt::WindowMaximizeButtonHint);
    QVERIFY(flags & Qt::WindowSystemMenuHint);
    QVERIFY(form.minimumSize() != form.maximumSize());
    // 600 by 480 with a usual frame, centred on the screen.
    QVERIFY(form.width() > 560 && form.width() <= 600);
    // width() and height() leave out the frame, so they fall somewhat short of 600 and 480, by an
    // amount that depends on the platform.
    QVERIFY(form.height() > 420 && form.height() <= 480);
    showActive(&form);
    const QPoint screenCentre = form.screen()->availableGeometry().center();
    const QPoint offset = form.geometry().center() - screenCentre;
    QVERIFY2(std::abs(offset.x()) <= 20 && std::abs(offset.y()) <= 30,
             qPrintable(QStringLiteral("%1, %2").arg(offset.x()).arg(offset.y())));
}

void TestDialogs::helpBrowserFillsWindow_data() {
    QTest::addColumn<QSize>("size"); // empty: maximised
    QTest::newRow("smaller") << QSize(320, 200);
    QTest::newRow("larger") << QSize(900, 700);
    // A default QSize is -1 by -1, which isEmpty() reports as true, and so selects the maximised
    // case.
    QTest::newRow("maximised") << QSize();
}

void TestDialogs::helpBrowserFillsWindow() {
    QFETCH(QSize, size);
    THTMLForm form;
    // The folder is new and holds no such page, so the viewer shows its error page, which is
    // enough for checking geometry.
    form.OpenPage(dir->filePath(QStringLiteral("help.htm")));
    showActive(&form);
    if (size.isEmpty()) {
        form.showMaximized();
        // The window manager carries out size changes some time after the request, so the state
        // and the geometry are waited for.
        QTRY_VERIFY(form.isMaximized());
        QTRY_COMPARE(form.frameGeometry(), form.screen()->availableGeometry());
    } else {
        form.resize(size);
        QTRY_COMPARE(form.size(), size);
    }
    QTRY_COMPARE(form.CppWebBrowser->geometry(), form.rect());
}

void TestDialogs::helpFilePathFollowsLinks() {
    // Started through a link, as the installed bin/brixel is, the program
    // still looks beside its real file.
    const QString real = QCoreApplication::applicationFilePath();
    const QString link = dir->filePath(QStringLiteral("linked-test"));
    // Makes a link in the temporary folder to the running test program. Looking beside the link
    // would give that folder, looking beside the real file gives the program's own.
    QVERIFY(QFile::link(real, link));
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Lets the child create its application object without opening a display connection of its
    // own.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(env);
    child.start(link, {QStringLiteral("--print-help-file-path")});
    QVERIFY(child.waitForFinished(30000));
    QCOMPARE(child.exitCode(), 0);
    const QString printed = QString::fromLocal8Bit(child.readAllStandardOutput());
    // The text must match exactly, so the child may print neither a line end nor anything else to
    // standard output.
    QCOMPARE(printed, QFileInfo(real).canonicalPath() + QStringLiteral("/help.htm"));
    QCOMPARE(HelpFilePath(), printed);
}

int main(int argc, char** argv) {
    // Has to exist before HelpFilePath is called and before any window is built, so it comes first
    // in both modes.
    TApplication app(argc, argv);
    app.SetTitle(QStringLiteral("Qen Brixel"));
    // The mode helpFilePathFollowsLinks starts this program in.
    if (argc > 1 && qstrcmp(argv[1], "--print-help-file-path") == 0) {
        // fputs adds no line end, which the exact comparison in helpFilePathFollowsLinks relies
        // on. This branch returns before Qt Test could read the argument or print its own output.
        std::fputs(HelpFilePath().toLocal8Bit().constData(), stdout);
        return 0;
    }
    TestDialogs test;
    // qExec returns the number of failed tests, so the exit code is 0 when nothing has failed.
    return QTest::qExec(&test, argc, argv);
}

#include "test_dialogs.moc"
