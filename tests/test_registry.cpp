#include "Exceptions.h"
#include "RegInfo.h"
#include "Registry.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <climits>
#include <cstdio>
#include <functional>
#include <memory>
#include <thread>
#include <unistd.h>

namespace {

// The key with two good values; most tables start from it.
const QByteArray Brixel = R"(REGEDIT4

[HKEY_LOCAL_MACHINE\Software\Pellamor\Brixel]
)";

void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

QByteArray ReadFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList Entries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                                  QDir::Name);
}

// The registry error's text, or an empty string when nothing was thrown.
QString ErrorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const ERegistryException& e) {
        return QString::fromStdString(e.what());
    }
    return {};
}

// A literal with NUL bytes in it, all of it.
template <std::size_t N> QByteArray Bytes(const char (&text)[N]) {
    return QByteArray(text, static_cast<qsizetype>(N - 1));
}

} // namespace

class TestRegistry : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void readsDefaultsWithoutKey_data();
    void readsDefaultsWithoutKey();
    void readsStoredValues_data();
    void readsStoredValues();
    void malformedValueLines_data();
    void malformedValueLines();
    void writeCreatesFileAndKey();
    void writeChangesOnlyThatValue_data();
    void writeChangesOnlyThatValue();
    void noAllAccess_data();
    void noAllAccess();
    void writeFailsWhileLockIsHeld_data();
    void writeFailsWhileLockIsHeld();
    void writeFailsWhenHiveVanishesAfterOpening();
    void defaultFileLocation_data();
    void defaultFileLocation();
    void concurrentWritersKeepBothValues();
    void twoProcessesKeepBothValues();

private:
    std::unique_ptr<QTemporaryDir> dir_;
    QString hive_;
};

void TestRegistry::initTestCase() {
    // Even a fault that ignored BRIXEL_REGISTRY_FILE must not reach the real file.
    static QTemporaryDir home;
    QVERIFY(home.isValid());
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath("config")));
}

void TestRegistry::init() {
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    hive_ = dir_->filePath("registry.reg");
    qputenv("BRIXEL_REGISTRY_FILE", QFile::encodeName(hive_));
}

void TestRegistry::cleanup() {
    // Tests take rights away; give them back so that the folder can go.
    QFile::setPermissions(dir_->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    dir_.reset();
}

void TestRegistry::readsDefaultsWithoutKey_data() {
    QTest::addColumn<bool>("exists");
    QTest::addColumn<QByteArray>("content");

    QTest::newRow("no file") << false << QByteArray();
    QTest::newRow("empty file") << true << QByteArray();
    QTest::newRow("header only") << true << QByteArray("REGEDIT4\r\n");
    QTest::newRow("other key") << true << QByteArray(R"(REGEDIT4

[HKEY_LOCAL_MACHINE\Software\Pellamor\Other]
"BeginLine"=dword:00000005
"Lines"=dword:0000000c
)");
    QTest::newRow("other root") << true << QByteArray(R"(REGEDIT4

[HKEY_CURRENT_USER\Software\Pellamor\Brixel]
"BeginLine"=dword:00000005
"Lines"=dword:0000000c
)");
    QTest::newRow("parent key") << true << QByteArray(R"(REGEDIT4

[HKEY_LOCAL_MACHINE\Software\Pellamor]
"BeginLine"=dword:00000005
"Lines"=dword:0000000c
)");
    QTest::newRow("values outside any key") << true << QByteArray(R"(REGEDIT4

"BeginLine"=dword:00000005
"Lines"=dword:0000000c
[HKEY_LOCAL_MACHINE\Software\Pellamor\Brixel\Sub]
)");
    const char* badSections[] = {
        R"([HKEY_LOCAL_MACHINE\Software\Pellamor\Brixel)",
        R"([HKEY_LOCAL_MACHINE\Software\Pellamor\Brixel]x)",
        R"([HKEY_LOCAL_MACHINE\Software\Pellamor\Brixel\])",
        R"([HKEY_LOCAL_MACHINE\\Software\Pellamor\Brixel])",
        R"([-HKEY_LOCAL_MACHINE\Software\Pellamor\Brixel])",
        R"([ HKEY_LOCAL_MACHINE\Software\Pellamor\Brixel])",
        R"(HKEY_LOCAL_MACHINE\Software\Pellamor\Brixel])",
        R"([HKLM\Software\Pellamor\Brixel])",
    };
    for (const char* section : badSections) {
        QTest::newRow(section) << true
                               << "REGEDIT4\n\n" + QByteArray(section) +
                                      "\n\"BeginLine\"=dword:00000005\n\"Lines\"=dword:0000000c\n";
    }
    QTest::newRow("NUL in section")
        << true
        << "REGEDIT4\n\n" + Bytes("[HKEY_LOCAL_MACHINE\\Software\\Pellamor\\Bri\0xel]\n") +
               "\"BeginLine\"=dword:00000005\n";
    QTest::newRow("no header") << true
                               << QByteArray(R"([HKEY_LOCAL_MACHINE\Software\Pellamor\Brixel]
"BeginLine"=dword:00000005
"Lines"=dword:0000000c
)");
    QTest::newRow("unicode export header")
        << true << QByteArray(R"(Windows Registry Editor Version 5.00

[HKEY_LOCAL_MACHINE\Software\Pellamor\Brixel]
"BeginLine"=dword:00000005
)");
}

// Reading never creates the file, the key or even the lock file.
void TestRegistry::readsDefaultsWithoutKey() {
    QFETCH(bool, exists);
    QFETCH(QByteArray, content);
    if (exists) {
        WriteFile(hive_, content);
    }
    const QStringList before = Entries(dir_->path());

    QCOMPARE(RegInfo().ReadBeginLevel(), 0);
    QCOMPARE(RegInfo().ReadLinesPerLevel(), 10);

    QCOMPARE(Entries(dir_->path()), before);
    QCOMPARE(QFileInfo::exists(hive_), exists);
    QCOMPARE(ReadFile(hive_), content);
}

void TestRegistry::readsStoredValues_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("beginLevel");
    QTest::addColumn<int>("linesPerLevel");

    QTest::newRow("both dwords") << Brixel +
                                        "\"BeginLine\"=dword:00000005\n\"Lines\"=dword:0000000c\n"
                                 << 5 << 12;
    QTest::newRow("Lines as text") << Brixel + "\"BeginLine\"=dword:00000005\n\"Lines\"=\"12\"\n"
                                   << 5 << 10;
    QTest::newRow("not clamped") << Brixel +
                                        "\"BeginLine\"=dword:00000019\n\"Lines\"=dword:00000000\n"
                                 << 25 << 0;
    QTest::newRow("signed 32 bits")
        << Brixel + "\"BeginLine\"=dword:ffffffff\n\"Lines\"=dword:80000000\n"
        << -1 << INT_MIN;
    QTest::newRow("largest") << Brixel + "\"BeginLine\"=dword:7FFFFFFF\n" << INT_MAX << 10;
    QTest::newRow("hex(4) little-endian")
        << Brixel + "\"BeginLine\"=hex(4):0a,00,00,00\n\"Lines\"=hex(4):fe,FF,ff,ff\n"
        << 10 << -2;
    QTest::newRow("case of key and names") << QByteArray(R"(REGEDIT4

[hkey_local_machine\SOFTWARE\pellamor\BRIXEL]
"beginline"=dword:00000003
"LINES"=dword:00000004
)") << 3 << 4;
    QTest::newRow("CRLF, blanks after data, no final newline")
        << QByteArray("REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\Pellamor\\Brixel] \r\n"
                      "\"BeginLine\"=dword:00000003\t \r\n\"Lines\"=dword:00000004")
        << 3 << 4;
    QTest::newRow("last duplicate wins")
        << Brixel +
               "\"Lines\"=dword:00000001\n\"BeginLine\"=dword:00000001\n\"Lines\"=dword:00000002\n"
        << 1 << 2;
    QTest::newRow("repeated key, last wins") << QByteArray(R"(REGEDIT4

[HKEY_LOCAL_MACHINE\Software\Pellamor\Brixel]
"BeginLine"=dword:00000001
"Lines"=dword:00000001

[HKEY_LOCAL_MACHINE\Software\Pellamor\Other]
"Lines"=dword:00000009

[HKEY_LOCAL_MACHINE\Software\Pellamor\Brixel]
"Lines"=dword:00000002
)") << 1 << 2;
    QTest::newRow("malformed duplicate is ignored")
        << Brixel + "\"Lines\"=dword:00000003\n\"Lines\"=dword:000000004\n"
        << 0 << 3;
    QTest::newRow("deleted value")
        << Brixel + "\"BeginLine\"=dword:00000003\n\"Lines\"=dword:00000003\n\"Lines\"=-\n"
        << 3 << 10;
    QTest::newRow("subkey's values are not the key's") << QByteArray(R"(REGEDIT4

[HKEY_LOCAL_MACHINE\Software\Pellamor\Brixel]
"BeginLine"=dword:00000006

[HKEY_LOCAL_MACHINE\Software\Pellamor\Brixel\Sub]
"Lines"=dword:00000007
)") << 6 << 10;
    QTest::newRow("broken key line ends the key") << QByteArray(R"(REGEDIT4

[HKEY_LOCAL_MACHINE\Software\Pellamor\Brixel]
"BeginLine"=dword:00000006
[HKEY_LOCAL_MACHINE\Software\Pellamor\Brixel
"Lines"=dword:00000007
)") << 6 << 10;
}

void TestRegistry::readsStoredValues() {
    QFETCH(QByteArray, content);
    QFETCH(int, beginLevel);
    QFETCH(int, linesPerLevel);
    WriteFile(hive_, content);

    QCOMPARE(RegInfo().ReadBeginLevel(), beginLevel);
    QCOMPARE(RegInfo().ReadLinesPerLevel(), linesPerLevel);
    QCOMPARE(ReadFile(hive_), content);
}

void TestRegistry::malformedValueLines_data() {
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<int>("linesPerLevel");

    // Well-formed controls: these must be read.
    QTest::newRow("dword") << QByteArray(R"("Lines"=dword:0000000c)") << 12;
    QTest::newRow("hex(4)") << QByteArray(R"("Lines"=hex(4):0c,00,00,00)") << 12;
    QTest::newRow("CRLF") << QByteArray("\"Lines\"=dword:0000000c\r") << 12;
    QTest::newRow("escaped quote in another name") << QByteArray(R"("Li\"nes"=dword:00000001)"
                                                                 "\n"
                                                                 R"("Lines"=dword:0000000c)")
                                                   << 12;

    const char* malformed[] = {
        R"("Lines"=dword:0000000)",
        R"("Lines"=dword:)",
        R"("Lines"=dwo)",
        R"("Lines")",
        R"("Lines)",
        R"("Lines"=)",
        R"("Lines"dword:0000000c)",
        R"(Lines=dword:0000000c)",
        R"("Lines=dword:0000000c)",
        R"(Lines"=dword:0000000c)",
        R"( "Lines"=dword:0000000c)",
        R"("Lines" = dword:0000000c)",
        R"("Li\nes"=dword:0000000c)",
        R"("Lines"=dword:00000000c)",
        R"("Lines"=dword:0000000g)",
        R"("Lines"=dword:-0000001)",
        R"("Lines"=dword:0x0000000c)",
        R"("Lines"=dword: 000000c)",
        R"("Lines"=qword:000000000000000c)",
        R"("Lines"=foo:0000000c)",
        R"("Lines"=hex(4):0c,00,00)",
        R"("Lines"=hex(4):0c,00,00,00,00)",
        R"("Lines"=hex(4):0c;00;00;00)",
        R"("Lines"=hex(4):c,00,00,00)",
        R"("Lines"=hex(4):0c,00,00,00,)",
        R"("Lines"=hex(4):)",
        R"("Lines"=hex(04:0c,00,00,00)",
        R"("Lines"=hex(100000004):0c,00,00,00)",
        R"("Lines"=hex:0c,00,00,00)",
        R"("Lines"=hex(5):00,00,00,0c)",
        R"("Lines"=hex(b):0c,00,00,00,00,00,00,00)",
        R"("Lines"="12")",
        R"("Lines"="12)",
        R"("Lines"=12)",
        "\"Lines\"=hex(4):0c,00,\\\n  00,00",
        "\"Lines\"=dword:0000\r000c",
    };
    for (const char* line : malformed) {
        QTest::newRow(line) << QByteArray(line) << 10;
    }
    QTest::newRow("NUL in data") << Bytes("\"Lines\"=dword:0000\0"
                                          "00c")
                                 << 10;
    QTest::newRow("NUL after data") << Bytes("\"Lines\"=dword:0000000c\0") << 10;
    QTest::newRow("NUL in name") << Bytes("\"Li\0nes\"=dword:0000000c") << 10;
    QTest::newRow("byte above ASCII") << QByteArray("\"Lines\"=dword:0000000c\xe9") << 10;
    QTest::newRow("1 MB text value") << "\"Lines\"=\"" + QByteArray(1 << 20, 'x') + "\"" << 10;
    QTest::newRow("1 MB of garbage") << QByteArray(1 << 20, '"') << 10;
    QTest::newRow("good value padded past the line cap")
        << "\"Lines\"=dword:0000000c" + QByteArray(1 << 20, ' ') << 10;
}

// Each line sits before a good "BeginLine": it must be read as its own value
// or ignored, never take the next line with it, and survive a write unchanged.
void TestRegistry::malformedValueLines() {
    QFETCH(QByteArray, line);
    QFETCH(int, linesPerLevel);
    WriteFile(hive_, Brixel + line + "\n\"BeginLine\"=dword:00000007\n");

    QCOMPARE(RegInfo().ReadLinesPerLevel(), linesPerLevel);
    QCOMPARE(RegInfo().ReadBeginLevel(), 7);

    RegInfo().WriteBeginLevel(8);
    QCOMPARE(ReadFile(hive_), Brixel + line + "\n\"BeginLine\"=dword:00000008\n");
    QCOMPARE(RegInfo().ReadLinesPerLevel(), linesPerLevel);
}

void TestRegistry::writeCreatesFileAndKey() {
    const QString folder = dir_->filePath("Pellamor/Brixel");
    const QString hive = folder + "/registry.reg";
    qputenv("BRIXEL_REGISTRY_FILE", QFile::encodeName(hive));

    RegInfo().WriteBeginLevel(3);
    QCOMPARE(RegInfo().ReadBeginLevel(), 3);
    QCOMPARE(RegInfo().ReadLinesPerLevel(), 10);
    RegInfo().WriteLinesPerLevel(-1);

    QCOMPARE(ReadFile(hive), QByteArray("REGEDIT4\r\n"
                                        "\r\n"
                                        "[HKEY_LOCAL_MACHINE\\Software\\Pellamor\\Brixel]\r\n"
                                        "\"BeginLine\"=dword:00000003\r\n"
                                        "\"Lines\"=dword:ffffffff\r\n"));
    QCOMPARE(RegInfo().ReadBeginLevel(), 3);
    QCOMPARE(RegInfo().ReadLinesPerLevel(), -1);
    // No lock file or temporary file is left behind.
    QCOMPARE(Entries(folder), QStringList{"registry.reg"});
}

void TestRegistry::writeChangesOnlyThatValue_data() {
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("value");
    QTest::addColumn<QByteArray>("after");

    const QByteArray mixed = R"(REGEDIT4

; kept: a comment
[HKEY_LOCAL_MACHINE\Software\Other]
"Lines"=dword:00000001

[HKEY_LOCAL_MACHINE\Software\Pellamor\Brixel]
"BeginLine"=dword:00000005
garbage ~ not a value
"Lines"=dword:0000000c
"Extra"="text"

[HKEY_CURRENT_USER\Software\Pellamor\Brixel]
"Lines"=dword:00000002
)";
    QByteArray mixedAfter = mixed;
    mixedAfter.replace("\"Lines\"=dword:0000000c", "\"Lines\"=dword:00000014");
    QTest::newRow("among other keys, comments and garbage") << mixed << "Lines" << 20 << mixedAfter;
    QByteArray beginAfter = mixed;
    beginAfter.replace("\"BeginLine\"=dword:00000005", "\"BeginLine\"=dword:ffffff85");
    QTest::newRow("other value untouched") << mixed << "BeginLine" << -123 << beginAfter;

    QTest::newRow("text replaced by dword")
        << Brixel + "\"Lines\"=\"12\"\n\"BeginLine\"=dword:00000001\n"
        << "Lines" << 7 << Brixel + "\"Lines\"=dword:00000007\n\"BeginLine\"=dword:00000001\n";
    QTest::newRow("name keeps its spelling")
        << Brixel + "\"LINES\"=hex(4):01,00,00,00 \n"
        << "Lines" << 7 << Brixel + "\"LINES\"=dword:00000007\n";
    QTest::newRow("last duplicate replaced")
        << Brixel + "\"Lines\"=dword:00000001\n\"Lines\"=dword:00000002\n\"Lines\"=dword:0000000x\n"
        << "Lines" << 7
        << Brixel +
               "\"Lines\"=dword:00000001\n\"Lines\"=dword:00000007\n\"Lines\"=dword:0000000x\n";
    QTest::newRow("new value at the end of the key") << QByteArray(R"(REGEDIT4

[HKEY_LOCAL_MACHINE\Software\Pellamor\Brixel]
"BeginLine"=dword:00000005
; last line of the key


[HKEY_LOCAL_MACHINE\Software\Pellamor\Brixel\Sub]
)") << "Lines" << 7 << QByteArray(R"(REGEDIT4

[HKEY_LOCAL_MACHINE\Software\Pellamor\Brixel]
"BeginLine"=dword:00000005
; last line of the key
"Lines"=dword:00000007


[HKEY_LOCAL_MACHINE\Software\Pellamor\Brixel\Sub]
)");
    QTest::newRow("new value in the last of repeated keys") << QByteArray(R"(REGEDIT4

[HKEY_LOCAL_MACHINE\Software\Pellamor\Brixel]
"BeginLine"=dword:00000005
[HKEY_LOCAL_MACHINE\Software\Pellamor\Brixel])") << "Lines" << 7
                                                            << QByteArray(R"(REGEDIT4

[HKEY_LOCAL_MACHINE\Software\Pellamor\Brixel]
"BeginLine"=dword:00000005
[HKEY_LOCAL_MACHINE\Software\Pellamor\Brixel]
"Lines"=dword:00000007
)");
    QTest::newRow("new key after CRLF lines without final newline")
        << QByteArray(
               "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\Other]\r\n\"A\"=dword:00000001")
        << "Lines" << 7
        << QByteArray(
               "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\Other]\r\n\"A\"=dword:00000001"
               "\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\Pellamor\\Brixel]\r\n"
               "\"Lines\"=dword:00000007\r\n");
    QTest::newRow("key known only by its subkey")
        << QByteArray("REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Pellamor\\Brixel\\Sub]\n")
        << "BeginLine" << 1
        << QByteArray("REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Pellamor\\Brixel\\Sub]\n\n"
                      "[HKEY_LOCAL_MACHINE\\Software\\Pellamor\\Brixel]\n"
                      "\"BeginLine\"=dword:00000001\n");
    QTest::newRow("empty file")
        << QByteArray() << "Lines" << 7
        << QByteArray("REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\Pellamor\\Brixel]\r\n"
                      "\"Lines\"=dword:00000007\r\n");
    const QByteArray odd = Bytes("\0\x01\xff;\r\n") + QByteArray(1 << 20, 'z') + "\n";
    QTest::newRow("NUL bytes and a 1 MB line kept")
        << Brixel + odd + "\"Lines\"=dword:00000001\n" + odd << "Lines" << 7
        << Brixel + odd + "\"Lines\"=dword:00000007\n" + odd;
}

void TestRegistry::writeChangesOnlyThatValue() {
    QFETCH(QByteArray, before);
    QFETCH(QString, name);
    QFETCH(int, value);
    QFETCH(QByteArray, after);
    WriteFile(hive_, before);

    RegInfo().WriteSetting(name.toStdString(), value);

    QCOMPARE(ReadFile(hive_), after);
    QCOMPARE(RegInfo().ReadSetting(name.toStdString(), 12345), value);
}

enum class Denial {
    ReadOnlyFile,
    ReadOnlyFolder,
    FolderCannotBeMade,
    HiveIsFolder,
    NotAHive,
    TooLarge
};

void TestRegistry::noAllAccess_data() {
    QTest::addColumn<Denial>("denial");
    QTest::newRow("read-only file") << Denial::ReadOnlyFile;
    QTest::newRow("read-only folder") << Denial::ReadOnlyFolder;
    QTest::newRow("folder cannot be made") << Denial::FolderCannotBeMade;
    QTest::newRow("hive path is a folder") << Denial::HiveIsFolder;
    QTest::newRow("file without header") << Denial::NotAHive;
    QTest::newRow("file over 16 MiB") << Denial::TooLarge;
}

// A key that cannot be opened with all access reads as defaults even when its
// values are there, and writes to it are dropped without an error.
void TestRegistry::noAllAccess() {
    QFETCH(Denial, denial);
    const QByteArray stored = Brixel + "\"BeginLine\"=dword:00000005\n\"Lines\"=dword:0000000c\n";
    QString hive = hive_;
    QByteArray content = stored;
    switch (denial) {
    case Denial::ReadOnlyFile:
        WriteFile(hive, stored);
        QVERIFY(QFile::setPermissions(hive, QFile::ReadOwner | QFile::ReadGroup));
        break;
    case Denial::ReadOnlyFolder:
        WriteFile(hive, stored);
        QVERIFY(QFile::setPermissions(dir_->path(), QFile::ReadOwner | QFile::ExeOwner));
        break;
    case Denial::FolderCannotBeMade:
        content = "not a folder";
        hive = dir_->filePath("blocker/Brixel/registry.reg");
        WriteFile(dir_->filePath("blocker"), content);
        break;
    case Denial::HiveIsFolder:
        QVERIFY(QDir().mkdir(hive));
        content.clear();
        break;
    case Denial::NotAHive:
        content = stored.mid(stored.indexOf('['));
        WriteFile(hive, content);
        break;
    case Denial::TooLarge:
        content = stored + QByteArray(16 * 1024 * 1024, ';');
        WriteFile(hive, content);
        break;
    }
    const bool permissionTest = denial == Denial::ReadOnlyFile || denial == Denial::ReadOnlyFolder;
    if (permissionTest && ::access(QFile::encodeName(hive).constData(), W_OK) == 0 &&
        ::access(QFile::encodeName(dir_->path()).constData(), W_OK) == 0) {
        QSKIP("file permissions do not bind this account (root)");
    }
    qputenv("BRIXEL_REGISTRY_FILE", QFile::encodeName(hive));
    const QStringList before = Entries(dir_->path());

    QCOMPARE(RegInfo().ReadBeginLevel(), 0);
    QCOMPARE(RegInfo().ReadLinesPerLevel(), 10);
    QCOMPARE(ErrorOf([] { RegInfo().WriteBeginLevel(3); }), QString());
    QCOMPARE(ErrorOf([] { RegInfo().WriteLinesPerLevel(4); }), QString());

    QCOMPARE(Entries(dir_->path()), before);
    if (denial == Denial::FolderCannotBeMade) {
        QCOMPARE(ReadFile(dir_->filePath("blocker")), content);
    } else if (denial == Denial::HiveIsFolder) {
        QVERIFY(QFileInfo(hive).isDir());
    } else {
        QCOMPARE(ReadFile(hive), content);
    }
}

void TestRegistry::writeFailsWhileLockIsHeld_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("error");
    // The key is open before the lock is needed, so the write itself fails.
    QTest::newRow("key present") << Brixel + "\"Lines\"=dword:00000001\n"
                                 << "Failed to set data for 'Lines'";
    // Creating the key needs the lock already: the key cannot be opened.
    QTest::newRow("key missing") << QByteArray("REGEDIT4\n") << QString();
}

void TestRegistry::writeFailsWhileLockIsHeld() {
    QFETCH(QByteArray, content);
    QFETCH(QString, error);
    WriteFile(hive_, content);
    QLockFile otherWriter(hive_ + ".lock");
    QVERIFY(otherWriter.tryLock(0));

    QCOMPARE(ErrorOf([] { RegInfo().WriteLinesPerLevel(7); }), error);
    QCOMPARE(ReadFile(hive_), content);

    otherWriter.unlock();
    RegInfo().WriteLinesPerLevel(7);
    QCOMPARE(RegInfo().ReadLinesPerLevel(), 7);
}

void TestRegistry::writeFailsWhenHiveVanishesAfterOpening() {
    WriteFile(hive_, Brixel);
    TRegistry registry;
    registry.RootKey = HKEY_LOCAL_MACHINE;
    QVERIFY(registry.OpenKey("Software\\Pellamor\\Brixel", false));
    QVERIFY(QFile::remove(hive_));
    QVERIFY(QDir().mkdir(hive_));

    QCOMPARE(ErrorOf([&] { registry.WriteInteger("BeginLine", 1); }),
             "Failed to set data for 'BeginLine'");
    QVERIFY(QFileInfo(hive_).isDir());
}

void TestRegistry::defaultFileLocation_data() {
    QTest::addColumn<bool>("emptyVariable");
    QTest::newRow("variable unset") << false;
    QTest::newRow("variable empty") << true;
}

void TestRegistry::defaultFileLocation() {
    QFETCH(bool, emptyVariable);
    const QString config = dir_->filePath("config");
    const QByteArray savedConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config));
    if (emptyVariable) {
        qputenv("BRIXEL_REGISTRY_FILE", "");
    } else {
        qunsetenv("BRIXEL_REGISTRY_FILE");
    }
    const QString expected = config + "/Pellamor/Brixel/registry.reg";

    const QString named = TRegistry::HiveFileName();
    RegInfo().WriteLinesPerLevel(9);
    const QByteArray written = ReadFile(expected);
    qputenv("XDG_CONFIG_HOME", savedConfig);

    QCOMPARE(named, expected);
    QVERIFY(written.endsWith("\"Lines\"=dword:00000009\r\n"));
}

// Two writers, each of its own value, plus a reader: the lock and the re-read
// keep both final values, and the atomic replacement never shows the reader a
// file without the value it watches.
void TestRegistry::concurrentWritersKeepBothValues() {
    constexpr int Writes = 60;
    std::atomic<int> failures{0};
    auto writer = [&](bool beginLevel) {
        for (int i = 1; i <= Writes; ++i) {
            try {
                if (beginLevel) {
                    RegInfo().WriteBeginLevel(i);
                } else {
                    RegInfo().WriteLinesPerLevel(1000 + i);
                }
            } catch (const ERegistryException&) {
                ++failures;
            }
        }
    };
    RegInfo().WriteBeginLevel(0);
    std::thread first(writer, true);
    std::thread second(writer, false);
    int last = 0;
    bool monotonic = true;
    const QDeadlineTimer deadline(60000);
    while (last < Writes && !deadline.hasExpired()) {
        const int seen = RegInfo().ReadBeginLevel();
        monotonic = monotonic && seen >= last;
        last = std::max(last, seen);
    }
    first.join();
    second.join();

    QCOMPARE(failures.load(), 0);
    QVERIFY(monotonic);
    QCOMPARE(RegInfo().ReadBeginLevel(), Writes);
    QCOMPARE(RegInfo().ReadLinesPerLevel(), 1000 + Writes);
    const QByteArray content = ReadFile(hive_);
    QCOMPARE(content.count("[HKEY_LOCAL_MACHINE\\Software\\Pellamor\\Brixel]"), 1);
    QCOMPARE(content.count("\"BeginLine\"="), 1);
    QCOMPARE(content.count("\"Lines\"="), 1);
}

namespace {

constexpr const char* WriterOption = "--write-setting";
constexpr int ProcessWrites = 300;

// A child process of this test: writes one setting ProcessWrites times.
int RunWriter(const QString& name) {
    for (int i = 1; i <= ProcessWrites; ++i) {
        if (name == "BeginLine") {
            RegInfo().WriteBeginLevel(i);
        } else {
            RegInfo().WriteLinesPerLevel(1000 + i);
        }
    }
    return 0;
}

} // namespace

void TestRegistry::twoProcessesKeepBothValues() {
    QProcess first, second;
    for (auto [process, name] : {std::pair{&first, "BeginLine"}, std::pair{&second, "Lines"}}) {
        process->setProcessChannelMode(QProcess::ForwardedChannels);
        process->start(QCoreApplication::applicationFilePath(), {WriterOption, name});
    }
    for (QProcess* process : {&first, &second}) {
        QVERIFY(process->waitForFinished(120000));
        QCOMPARE(process->exitStatus(), QProcess::NormalExit);
        QCOMPARE(process->exitCode(), 0);
    }
    QCOMPARE(RegInfo().ReadBeginLevel(), ProcessWrites);
    QCOMPARE(RegInfo().ReadLinesPerLevel(), 1000 + ProcessWrites);
    const QByteArray content = ReadFile(hive_);
    QVERIFY(content.startsWith("REGEDIT4"));
    QCOMPARE(content.count("[HKEY_LOCAL_MACHINE\\Software\\Pellamor\\Brixel]"), 1);
    QCOMPARE(content.count("\"BeginLine\"="), 1);
    QCOMPARE(content.count("\"Lines\"="), 1);
}

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc == 3 && qstrcmp(argv[1], WriterOption) == 0) {
        try {
            return RunWriter(QString::fromLatin1(argv[2]));
        } catch (const std::exception& e) {
            std::fprintf(stderr, "writer: %s\n", e.what());
            return 1;
        }
    }
    TestRegistry test;
    return QTest::qExec(&test, argc, argv);
}
#include "test_registry.moc"
