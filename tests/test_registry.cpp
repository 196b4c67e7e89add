#include "Exceptions.h"
#include "HiveFile.h"
#include "RegInfo.h"
#include "Registry.h"
#include "RegistryText.h"
#include "SettingsFile.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <grp.h>
#include <memory>
#include <optional>
#include <string_view>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace std::chrono_literals;

// Fault injection. A writer in a child process stops itself with SIGSTOP, as
// Ctrl-Z, a frozen cgroup or heavy swapping would stop it, at one step of its
// write, and the test lets it go on once the other writer has moved. The
// steps are found through the C library calls that every way of writing
// makes, so that the same test holds whatever locks the hive: the native lock,
// the flush of the new file and the rename that puts it in place. The same
// calls let a test play a disk that fails a flush or stores less than it is
// given, or a file system that locks no folders.
namespace {

enum PausePoint : unsigned {
    BeforeNativeLock = 1, // about to take a native lock
    WhenLockBusy = 2,     // has found another writer's native lock
    BeforeReplace = 4,    // has written the new file, about to rename it
    BeforeFlush = 8,      // has written the new file, about to flush it
};
std::atomic<unsigned> pausePoints{0};

void PauseOnce(PausePoint point) {
    if ((pausePoints.fetch_and(~point) & point) != 0) {
        ::raise(SIGSTOP);
    }
}

enum DiskFault : unsigned {
    FailingFlush = 1,      // fsync fails with EIO
    ShortWrites = 2,       // write stores at most a few bytes a call
    InterruptedWrites = 4, // every other write fails with EINTR, storing nothing
};
std::atomic<unsigned> diskFaults{0};
// Faults touch only files in this folder, so that nothing else the process
// writes meets them; set before a fault is.
std::string faultFolder;
// The calls that met a fault, so that a test knows its fault was met at all.
std::atomic<int> faultsMet{0};
// The error with which the native lock on a folder fails, as on file systems
// that lock no folders; 0 for none.
std::atomic<int> folderLockError{0};

bool InFaultFolder(int fd) {
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char target[PATH_MAX];
    const ssize_t n = ::readlink(link, target, sizeof target);
    return n > 0 &&
           std::string_view(target, static_cast<std::size_t>(n)).starts_with(faultFolder + "/");
}

} // namespace

extern "C" int flock(int fd, int operation) noexcept {
    struct stat st = {};
    if (const int error = folderLockError;
        error != 0 && ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ++faultsMet;
        errno = error;
        return -1;
    }
    if ((operation & LOCK_EX) != 0) {
        PauseOnce(BeforeNativeLock);
    }
    const int result = static_cast<int>(::syscall(SYS_flock, fd, operation));
    if (result != 0 && errno == EWOULDBLOCK) {
        PauseOnce(WhenLockBusy);
        errno = EWOULDBLOCK;
    }
    return result;
}

namespace {

int Rename(int fromFolder, const char* from, int toFolder, const char* to) {
    PauseOnce(BeforeReplace);
    return static_cast<int>(::syscall(SYS_renameat2, fromFolder, from, toFolder, to, 0));
}

} // namespace

extern "C" int rename(const char* from, const char* to) noexcept {
    return Rename(AT_FDCWD, from, AT_FDCWD, to);
}

extern "C" int renameat(int fromFolder, const char* from, int toFolder, const char* to) noexcept {
    return Rename(fromFolder, from, toFolder, to);
}

extern "C" int fsync(int fd) {
    PauseOnce(BeforeFlush);
    if ((diskFaults & FailingFlush) != 0 && InFaultFolder(fd)) {
        ++faultsMet;
        errno = EIO;
        return -1;
    }
    return static_cast<int>(::syscall(SYS_fsync, fd));
}

extern "C" ssize_t write(int fd, const void* data, size_t size) {
    const unsigned faults = diskFaults;
    if ((faults & (ShortWrites | InterruptedWrites)) != 0 && size > 1 && InFaultFolder(fd)) {
        ++faultsMet;
        static std::atomic<unsigned> calls{0};
        if ((faults & InterruptedWrites) != 0 && calls++ % 2 == 0) {
            errno = EINTR;
            return -1;
        }
        if ((faults & ShortWrites) != 0) {
            size = std::min<size_t>(size, 7);
        }
    }
    return ::syscall(SYS_write, fd, data, size);
}

namespace {

const std::string BrixelKey = "HKEY_LOCAL_MACHINE\\Software\\Pellamor\\Brixel";

// The key's section; most tables start from it.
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

// Everything in the folder, dangling links included.
QStringList Entries(const QString& folder) {
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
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

std::optional<RegistryText> Text(const QByteArray& bytes, const std::string& key = BrixelKey) {
    return RegistryText::Parse(bytes.toStdString(), key);
}

constexpr uid_t Nobody = 65534;

// Runs the body in a child process, as the unprivileged "nobody" account
// when asked: the body's result, or 100 and up when the child could not run
// it.
int InChildProcess(const std::function<int()>& body, bool asOrdinaryUser = false) {
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (asOrdinaryUser &&
            (::setgroups(0, nullptr) != 0 || ::setgid(Nobody) != 0 || ::setuid(Nobody) != 0)) {
            ::_exit(100);
        }
        int result = 101;
        try {
            result = body();
        } catch (...) {
        }
        ::_exit(result);
    }
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) {
        return 102;
    }
    return WEXITSTATUS(status);
}

// File permissions do not bind root, and CI runs as root: there the body
// runs in a child process with the rights of "nobody", which must own the
// files it is given.
int AsOrdinaryUser(const std::function<int()>& body) {
    return ::geteuid() != 0 ? body() : InChildProcess(body, true);
}

void GiveToOrdinaryUser(const QString& path) {
    if (::geteuid() != 0) {
        return;
    }
    QVERIFY(::lchown(QFile::encodeName(path).constData(), Nobody, Nobody) == 0);
    if (QFileInfo(path).isDir()) {
        for (const QString& entry : Entries(path)) {
            GiveToOrdinaryUser(QDir(path).filePath(entry));
        }
    }
}

// Moves a file's modification time into the past, as if it had been left
// there that long ago.
void Age(const QString& path, int seconds) {
    struct timeval times[2] = {};
    ::gettimeofday(&times[0], nullptr);
    times[0].tv_sec -= seconds;
    times[1] = times[0];
    QVERIFY(::utimes(QFile::encodeName(path).constData(), times) == 0);
}

// Sets or, for a null value, removes an environment variable until the end
// of the scope.
class EnvironmentVariable {
public:
    EnvironmentVariable(const char* name, const QByteArray& value)
        : name_(name), saved_(qgetenv(name)), wasSet_(qEnvironmentVariableIsSet(name)) {
        Set(value);
    }
    ~EnvironmentVariable() { Set(wasSet_ ? saved_ : QByteArray()); }
    EnvironmentVariable(const EnvironmentVariable&) = delete;
    EnvironmentVariable& operator=(const EnvironmentVariable&) = delete;

private:
    void Set(const QByteArray& value) {
        if (value.isNull()) {
            qunsetenv(name_);
        } else {
            qputenv(name_, value);
        }
    }
    const char* name_;
    QByteArray saved_;
    bool wasSet_;
};

// Writers that queue behind each other on purpose wait for the lock this
// long: a bound that a busy machine does not reach, only a writer that never
// gets its turn.
constexpr auto GenerousLockWait = 60s;

// A writer in a child process: stores one setting through `path`, stopping
// itself at the steps given (PausePoint); exits with 0 when the write
// succeeded. Whatever the test leaves running is killed with it.
class ChildWriter {
public:
    enum class State { Stopped, Exited, Lost };

    ChildWriter() = default;
    ~ChildWriter() { Kill(); }
    ChildWriter(const ChildWriter&) = delete;
    ChildWriter& operator=(const ChildWriter&) = delete;

    void Start(const QString& path, const char* name, int value, unsigned pauses) {
        std::fflush(nullptr);
        pid_ = ::fork();
        if (pid_ == 0) {
            qputenv("BRIXEL_REGISTRY_FILE", QFile::encodeName(path));
            HiveFile::SetLockWait(GenerousLockWait);
            pausePoints = pauses;
            int result = 2;
            try {
                result = ErrorOf([&] { RegInfo().WriteSetting(name, value); }).isEmpty() ? 0 : 1;
            } catch (...) {
            }
            ::_exit(result);
        }
        QVERIFY(pid_ > 0);
    }

    // Waits until the writer stops itself or ends.
    State Wait() {
        const QDeadlineTimer deadline(60000);
        while (pid_ > 0 && !deadline.hasExpired()) {
            int status = 0;
            const pid_t changed = ::waitpid(pid_, &status, WNOHANG | WUNTRACED);
            if (changed == pid_ && WIFSTOPPED(status)) {
                return State::Stopped;
            }
            if (changed == pid_) {
                pid_ = -1;
                exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
                return State::Exited;
            }
            if (changed < 0) {
                break;
            }
            std::this_thread::sleep_for(1ms);
        }
        return State::Lost;
    }

    void Resume() {
        if (pid_ > 0) {
            ::kill(pid_, SIGCONT);
        }
    }

    // Resumes the writer as often as it stops and waits for its end: its exit
    // code, or -1.
    int Finish() {
        while (pid_ > 0) {
            Resume();
            if (Wait() == State::Lost) {
                return -1;
            }
        }
        return exitCode_;
    }

    void Kill() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
    }

    pid_t Pid() const { return pid_; }

private:
    pid_t pid_ = -1;
    int exitCode_ = -1;
};

// The number of a process that has ended.
pid_t GonePid() {
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::_exit(0);
    }
    ::waitpid(pid, nullptr, 0);
    return pid;
}

// The replacements left in the folder: of one writer, or of all.
QStringList Temporaries(const QString& folder, pid_t writer = 0) {
    return QDir(folder).entryList(
        {writer != 0 ? QStringLiteral("*.%1-*.tmp").arg(writer) : QStringLiteral("*.tmp")});
}

// Lets the disk faults given meet the files in the folder.
void SetDiskFaults(const QString& folder, unsigned faults) {
    faultFolder = QFile::encodeName(QFileInfo(folder).canonicalFilePath()).toStdString();
    diskFaults = faults;
}

} // namespace

class TestRegistry : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    // The store through RegInfo and the file. The text model alone, bytes
    // in and bytes out, is test_registry_text's.
    void readsWithoutCreatingAnything_data();
    void readsWithoutCreatingAnything();
    void writeCreatesFileAndKey();
    void writeAfterLoneCarriageReturnReadsBack();
    void writeKeepsPermissionsAndOwner();
    void noWriteAccess_data();
    void noWriteAccess();
    void keyOpenedForReadingChangesNothing();
    void writeFailsWhileLockIsHeld_data();
    void writeFailsWhileLockIsHeld();
    void leftLockFilesDoNotBlockWrites_data();
    void leftLockFilesDoNotBlockWrites();
    void writerInsideItsWriteKeepsTheLock_data();
    void writerInsideItsWriteKeepsTheLock();
    void writeThroughDanglingLink_data();
    void writeThroughDanglingLink();
    void writeRemovesTemporariesOfGoneWriters();
    void writeFailsWhenHiveVanishesAfterOpening();
    void writeStaysWithinSizeLimit_data();
    void writeStaysWithinSizeLimit();
    void writerOnRemovedLockFileTakesTheLockAgain_data();
    void writerOnRemovedLockFileTakesTheLockAgain();
    void lockFileRemovedDuringAWriteLosesNoValue_data();
    void lockFileRemovedDuringAWriteLosesNoValue();
    void writeWithoutFolderLock_data();
    void writeWithoutFolderLock();
    void writeFailsWhenFlushFails();
    void writeCarriesOnAfterShortWrites_data();
    void writeCarriesOnAfterShortWrites();
    void writeCutShortByFileSizeLimitFails();
    void settingsFileName_data();
    void settingsFileName();
    void noUsableHome();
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
    diskFaults = 0;
    faultsMet = 0;
    folderLockError = 0;
    HiveFile::SetLockWait(HiveFile::LockTimeout);
    // Tests take rights away; give them back so that the folder can go.
    QFile::setPermissions(dir_->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    dir_.reset();
}

void TestRegistry::readsWithoutCreatingAnything_data() {
    QTest::addColumn<bool>("exists");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("beginLevel");
    QTest::addColumn<int>("linesPerLevel");

    QTest::newRow("no file") << false << QByteArray() << 0 << 10;
    QTest::newRow("empty file") << true << QByteArray() << 0 << 10;
    QTest::newRow("not a hive") << true << QByteArray(Brixel).mid(10) + "\"Lines\"=dword:00000005\n"
                                << 0 << 10;
    QTest::newRow("stored, Lines as text")
        << true << Brixel + "\"BeginLine\"=dword:00000019\n\"Lines\"=\"12\"\n"
        << 25 << 10;
}

// Reading never creates the file, the key or even the lock file.
void TestRegistry::readsWithoutCreatingAnything() {
    QFETCH(bool, exists);
    QFETCH(QByteArray, content);
    QFETCH(int, beginLevel);
    QFETCH(int, linesPerLevel);
    if (exists) {
        WriteFile(hive_, content);
    }
    const QStringList before = Entries(dir_->path());

    QCOMPARE(RegInfo().ReadBeginLevel(), beginLevel);
    QCOMPARE(RegInfo().ReadLinesPerLevel(), linesPerLevel);

    QCOMPARE(Entries(dir_->path()), before);
    QCOMPARE(ReadFile(hive_), content);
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
    // The lock file stays for the next writer; no temporary file is left.
    QCOMPARE(Entries(folder), (QStringList{"registry.reg", "registry.reg.lock"}));
}

// The file that fuzzing found: a write reported success and read back as the
// default, because its value had landed under another key.
void TestRegistry::writeAfterLoneCarriageReturnReadsBack() {
    WriteFile(hive_, "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Pellamor\\Brixel]\n"
                     "\"Lines\"=dword:0000000c\n[HKEY_LOCAL_MACHINE\\Software\\Other]\r");

    RegInfo().WriteBeginLevel(5);

    QCOMPARE(RegInfo().ReadBeginLevel(), 5);
    QCOMPARE(RegInfo().ReadLinesPerLevel(), 12);
}

// A write replaces the file, and the new one must not open the settings to
// more people or close them to their owner. Root may write a read-only file
// (as the system lets it), and the file stays read-only and its owner's.
void TestRegistry::writeKeepsPermissionsAndOwner() {
    WriteFile(hive_, Brixel + "\"Lines\"=dword:00000001\n");
    const QByteArray name = QFile::encodeName(hive_);
    const bool root = ::geteuid() == 0;
    QVERIFY(::chmod(name.constData(), root ? 0444 : 0604) == 0);
    if (root) {
        QVERIFY(::chown(name.constData(), Nobody, Nobody) == 0);
    }
    struct stat before = {};
    QVERIFY(::stat(name.constData(), &before) == 0);

    RegInfo().WriteLinesPerLevel(7);

    struct stat after = {};
    QVERIFY(::stat(name.constData(), &after) == 0);
    QCOMPARE(RegInfo().ReadLinesPerLevel(), 7);
    QVERIFY(after.st_ino != before.st_ino); // replaced, not rewritten in place
    QCOMPARE(after.st_mode, before.st_mode);
    QCOMPARE(after.st_uid, before.st_uid);
    QCOMPARE(after.st_gid, before.st_gid);
}

enum class Denial {
    ReadOnlyFile,
    ReadOnlyFolder,
    OtherUsersFile,
    FolderCannotBeMade,
    HiveIsFolder,
    NotAHive,
    TooLarge
};

void TestRegistry::noWriteAccess_data() {
    QTest::addColumn<Denial>("denial");
    QTest::addColumn<bool>("readable"); // the stored values can be read
    QTest::newRow("read-only file") << Denial::ReadOnlyFile << true;
    QTest::newRow("read-only folder") << Denial::ReadOnlyFolder << true;
    QTest::newRow("another user's file, readable") << Denial::OtherUsersFile << true;
    QTest::newRow("folder cannot be made") << Denial::FolderCannotBeMade << false;
    QTest::newRow("hive path is a folder") << Denial::HiveIsFolder << false;
    QTest::newRow("file without header") << Denial::NotAHive << false;
    QTest::newRow("file over 16 MiB") << Denial::TooLarge << false;
}

// Reading needs only the right to read: a hive that may be read but not
// written shows its values. A write there fails with the write's error rather
// than pass for stored, and changes nothing.
void TestRegistry::noWriteAccess() {
    QFETCH(Denial, denial);
    QFETCH(bool, readable);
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
    case Denial::OtherUsersFile:
        if (::geteuid() != 0) {
            QSKIP("only root can give a file to another user");
        }
        WriteFile(hive, stored);
        QVERIFY(QFile::setPermissions(hive, QFile::ReadOwner | QFile::WriteOwner |
                                                QFile::ReadOther | QFile::ReadGroup));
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
    GiveToOrdinaryUser(dir_->path());
    if (denial == Denial::OtherUsersFile) {
        // The folder is the reader's, the file root's.
        QVERIFY(::chown(QFile::encodeName(hive).constData(), 0, 0) == 0);
    }
    qputenv("BRIXEL_REGISTRY_FILE", QFile::encodeName(hive));
    const QStringList before = Entries(dir_->path());

    // Each failed check sets one bit of the result.
    const int failures = AsOrdinaryUser([readable] {
        int failed = 0;
        failed |= RegInfo().ReadBeginLevel() != (readable ? 5 : 0) ? 1 : 0;
        failed |= RegInfo().ReadLinesPerLevel() != (readable ? 12 : 10) ? 2 : 0;
        failed |=
            ErrorOf([] { RegInfo().WriteBeginLevel(3); }) != "Failed to set data for 'BeginLine'"
                ? 4
                : 0;
        failed |=
            ErrorOf([] { RegInfo().WriteLinesPerLevel(4); }) != "Failed to set data for 'Lines'"
                ? 8
                : 0;
        return failed;
    });
    QCOMPARE(failures, 0);

    QCOMPARE(Entries(dir_->path()), before);
    if (denial == Denial::FolderCannotBeMade) {
        QCOMPARE(ReadFile(dir_->filePath("blocker")), content);
    } else if (denial == Denial::HiveIsFolder) {
        QVERIFY(QFileInfo(hive).isDir());
    } else {
        QCOMPARE(ReadFile(hive), content);
    }
}

// The rights asked for are the rights had: a key opened for reading stores
// nothing and creates no key, even where the file system would let a
// replacement through (a read-only file in a writable folder).
void TestRegistry::keyOpenedForReadingChangesNothing() {
    const QByteArray content = Brixel + "\"Lines\"=dword:0000000c\n";
    WriteFile(hive_, content);
    QVERIFY(QFile::setPermissions(hive_, QFile::ReadOwner));
    GiveToOrdinaryUser(dir_->path());
    const std::string hive = QFile::encodeName(hive_).toStdString();

    const int failures = AsOrdinaryUser([&hive] {
        int failed = 0;
        TRegistry registry(hive, KEY_READ);
        registry.RootKey = HKEY_LOCAL_MACHINE;
        failed |= registry.OpenKey("Software\\Pellamor\\Brixel", false) &&
                          registry.ReadInteger("Lines") == 12
                      ? 0
                      : 1;
        failed |=
            ErrorOf([&] { registry.WriteInteger("Lines", 7); }) == "Failed to set data for 'Lines'"
                ? 0
                : 2;
        failed |= registry.OpenKey("Software\\Other", true) ? 4 : 0;
        return failed;
    });

    QCOMPARE(failures, 0);
    QCOMPARE(ReadFile(hive_), content);
    QCOMPARE(Entries(dir_->path()), QStringList{"registry.reg"});
}

void TestRegistry::writeFailsWhileLockIsHeld_data() {
    QTest::addColumn<QByteArray>("content");
    // The key is open before the lock is needed, so the write itself fails.
    QTest::newRow("key present") << Brixel + "\"Lines\"=dword:00000001\n";
    // Creating the key needs the lock already: the key cannot be opened.
    QTest::newRow("key missing") << QByteArray("REGEDIT4\n");
}

// A writer that holds the lock, however long, is never robbed of it: the
// write fails after its wait and changes nothing.
void TestRegistry::writeFailsWhileLockIsHeld() {
    QFETCH(QByteArray, content);
    WriteFile(hive_, content);
    QLockFile otherWriter(hive_ + ".lock");
    QVERIFY(otherWriter.tryLock(0));
    Age(hive_ + ".lock", 60);

    QCOMPARE(ErrorOf([] { RegInfo().WriteLinesPerLevel(7); }), "Failed to set data for 'Lines'");
    QCOMPARE(ReadFile(hive_), content);
    QVERIFY(otherWriter.isLocked());
    QVERIFY(QFileInfo::exists(hive_ + ".lock"));

    otherWriter.unlock();
    RegInfo().WriteLinesPerLevel(7);
    QCOMPARE(RegInfo().ReadLinesPerLevel(), 7);
}

void TestRegistry::leftLockFilesDoNotBlockWrites_data() {
    QTest::addColumn<QByteArray>("lock");
    QTest::addColumn<int>("lockAge");
    QTest::addColumn<bool>("removalLock");
    // As a writer killed while it took the lock leaves it, ours or, from
    // another program's QLockFile, with its removal lock too.
    QTest::newRow("empty lock, just left") << QByteArray("") << 0 << false;
    QTest::newRow("empty lock, left a while ago") << QByteArray("") << 60 << false;
    QTest::newRow("unreadable lock") << Bytes("\0\xff\n") << 60 << false;
    QTest::newRow("empty lock and empty removal lock") << QByteArray("") << 60 << true;
    // Younger than the 30 s after which QLockFile itself gives up a removal lock.
    QTest::newRow("empty lock and removal lock, just left") << QByteArray("") << 0 << true;
}

// Such files belong to no running writer, however young they are; the next
// write goes through.
void TestRegistry::leftLockFilesDoNotBlockWrites() {
    QFETCH(QByteArray, lock);
    QFETCH(int, lockAge);
    QFETCH(bool, removalLock);
    WriteFile(hive_, Brixel + "\"Lines\"=dword:00000001\n");
    WriteFile(hive_ + ".lock", lock);
    Age(hive_ + ".lock", lockAge);
    if (removalLock) {
        WriteFile(hive_ + ".lock.rmlock", "");
        Age(hive_ + ".lock.rmlock", lockAge);
    }

    QCOMPARE(ErrorOf([] { RegInfo().WriteLinesPerLevel(7); }), QString());

    QCOMPARE(RegInfo().ReadLinesPerLevel(), 7);
    QCOMPARE(QDir(dir_->path()).entryList({"*.tmp"}), QStringList());
}

void TestRegistry::writerInsideItsWriteKeepsTheLock_data() {
    // How each writer names the hive: "file" a plain file, "link" a symbolic
    // link to "target".
    QTest::addColumn<QString>("holderPath");
    QTest::addColumn<QString>("latePath");
    QTest::addColumn<bool>("lateStopsBeforeLock");
    // The late writer stops before its first native lock, long enough for
    // the lock file to look left behind.
    QTest::newRow("late writer stopped before its native lock") << "file"
                                                                << "file" << true;
    // One file under two names has one lock.
    QTest::newRow("late writer through a link to the holder's file") << "target"
                                                                     << "link" << false;
    QTest::newRow("late writer through the file the holder's link names") << "link"
                                                                          << "target" << false;
}

// The holder stops with its new file written and the lock held; the late
// writer must wait for it, so that neither value is lost.
void TestRegistry::writerInsideItsWriteKeepsTheLock() {
    QFETCH(QString, holderPath);
    QFETCH(QString, latePath);
    QFETCH(bool, lateStopsBeforeLock);
    const QByteArray content = Brixel + "\"BeginLine\"=dword:00000001\n\"Lines\"=dword:00000001\n";
    const QString target = dir_->filePath("real/registry.reg");
    if (holderPath == "file") {
        WriteFile(hive_, content);
    } else {
        QVERIFY(QDir().mkdir(dir_->filePath("real")));
        WriteFile(target, content);
        QVERIFY(QFile::link(target, hive_));
    }
    auto pathOf = [&](const QString& name) { return name == "target" ? target : hive_; };

    ChildWriter late;
    if (lateStopsBeforeLock) {
        WriteFile(hive_ + ".lock", ""); // as earlier writes leave it
        late.Start(pathOf(latePath), "BeginLine", 5, BeforeNativeLock | WhenLockBusy);
        QCOMPARE(late.Wait(), ChildWriter::State::Stopped);
        Age(hive_ + ".lock", 60);
    }
    ChildWriter holder;
    holder.Start(pathOf(holderPath), "Lines", 7, BeforeReplace);
    QCOMPARE(holder.Wait(), ChildWriter::State::Stopped);
    if (lateStopsBeforeLock) {
        late.Resume();
    } else {
        late.Start(pathOf(latePath), "BeginLine", 5, WhenLockBusy);
    }
    const ChildWriter::State lateAfterwards = late.Wait();
    QCOMPARE(holder.Finish(), 0);
    QCOMPARE(late.Finish(), 0);

    QCOMPARE(RegInfo().ReadBeginLevel(), 5);
    QCOMPARE(RegInfo().ReadLinesPerLevel(), 7);
    QCOMPARE(lateAfterwards, ChildWriter::State::Stopped); // it found the lock busy
    QCOMPARE(QFileInfo(hive_).isSymLink(), holderPath != "file");
}

void TestRegistry::writeThroughDanglingLink_data() {
    QTest::addColumn<QString>("target"); // from the hive's folder
    QTest::addColumn<bool>("absolute");
    QTest::addColumn<bool>("folderExists");
    QTest::newRow("absolute link") << "real/registry.reg" << true << true;
    QTest::newRow("relative link") << "real/registry.reg" << false << true;
    QTest::newRow("link into a missing folder") << "missing/registry.reg" << true << false;
}

// The link is the user's: the write creates the file it names, in the folder
// it names, and keeps the link. A folder that is missing is not made.
void TestRegistry::writeThroughDanglingLink() {
    QFETCH(QString, target);
    QFETCH(bool, absolute);
    QFETCH(bool, folderExists);
    const QString targetPath = dir_->filePath(target);
    if (folderExists) {
        QVERIFY(QDir().mkdir(QFileInfo(targetPath).path()));
    }
    QVERIFY(::symlink(QFile::encodeName(absolute ? targetPath : target).constData(),
                      QFile::encodeName(hive_).constData()) == 0);

    const QString error = ErrorOf([] { RegInfo().WriteBeginLevel(3); });

    QVERIFY(QFileInfo(hive_).isSymLink());
    QCOMPARE(QFile::symLinkTarget(hive_), targetPath);
    if (folderExists) {
        QCOMPARE(error, QString());
        QVERIFY(QFileInfo(targetPath).isFile());
        QCOMPARE(RegInfo().ReadBeginLevel(), 3);
    } else {
        QCOMPARE(error, "Failed to set data for 'BeginLine'");
        QCOMPARE(Entries(dir_->path()), QStringList{"registry.reg"});
    }
}

// A writer killed in the middle of its write holds up no one, but leaves its
// new file behind; the next write removes it, and every other writer's that
// has ended, but never one of a process that still runs, nor a file that only
// looks alike.
void TestRegistry::writeRemovesTemporariesOfGoneWriters() {
    WriteFile(hive_, Brixel + "\"Lines\"=dword:00000001\n");
    ChildWriter killed;
    killed.Start(hive_, "BeginLine", 5, BeforeReplace);
    QCOMPARE(killed.Wait(), ChildWriter::State::Stopped);
    const QString killedFiles = QStringLiteral("registry.reg.%1-*.tmp").arg(killed.Pid());
    QCOMPARE(QDir(dir_->path()).entryList({killedFiles}).size(), 1);
    killed.Kill();
    const pid_t gone = GonePid();
    WriteFile(dir_->filePath(QStringLiteral("registry.reg.%1-3.tmp").arg(gone)), "gone");
    QStringList kept = {
        QStringLiteral("registry.reg.%1-0.tmp").arg(::getppid()), // a running process's
        "registry.reg.tmp",
        "registry.reg.x-1.tmp",
        QStringLiteral("registry.reg.%1-1.tmp.old").arg(gone),
        QStringLiteral("other.reg.%1-1.tmp").arg(gone),
    };
    for (const QString& name : kept) {
        WriteFile(dir_->filePath(name), "kept");
    }

    QCOMPARE(ErrorOf([] { RegInfo().WriteLinesPerLevel(7); }), QString());

    QCOMPARE(RegInfo().ReadLinesPerLevel(), 7);
    QCOMPARE(RegInfo().ReadBeginLevel(), 0); // the killed write never landed
    QStringList left = Entries(dir_->path());
    left.removeAll("registry.reg");
    left.removeAll("registry.reg.lock");
    kept.sort();
    QCOMPARE(left, kept);
}

void TestRegistry::writeFailsWhenHiveVanishesAfterOpening() {
    WriteFile(hive_, Brixel);
    TRegistry registry(QFile::encodeName(hive_).toStdString());
    registry.RootKey = HKEY_LOCAL_MACHINE;
    QVERIFY(registry.OpenKey("Software\\Pellamor\\Brixel", false));
    QVERIFY(QFile::remove(hive_));
    QVERIFY(QDir().mkdir(hive_));

    QCOMPARE(ErrorOf([&] { registry.WriteInteger("BeginLine", 1); }),
             "Failed to set data for 'BeginLine'");
    QVERIFY(QFileInfo(hive_).isDir());
}

void TestRegistry::writeStaysWithinSizeLimit_data() {
    QTest::addColumn<bool>("keyExists");
    QTest::addColumn<int>("over"); // bytes past the limit that the write leaves
    QTest::newRow("value lands on the limit") << true << 0;
    QTest::newRow("value one byte past the limit") << true << 1;
    QTest::newRow("new key one byte past the limit") << false << 1;
}

// A file that reading refuses would turn both settings into their defaults
// and fail every later write: a write that would leave one fails instead,
// with the file as it was.
void TestRegistry::writeStaysWithinSizeLimit() {
    QFETCH(bool, keyExists);
    QFETCH(int, over);
    const QByteArray head = "REGEDIT4\n;";
    const QByteArray tail =
        keyExists ? "\n" + Brixel.mid(Brixel.indexOf('[')) + "\"Lines\"=dword:00000007\n"
                  : "\n[HKEY_LOCAL_MACHINE\\Software\\Other]\n";
    // What the write adds does not depend on the comment's length.
    auto grown = Text(head + tail);
    QVERIFY(grown);
    if (keyExists) {
        QVERIFY(grown->SetDword("BeginLine", 9));
    } else {
        grown->AddKey();
    }
    const qsizetype growth = static_cast<qsizetype>(grown->Bytes().size()) - (head + tail).size();
    const QByteArray content =
        head + QByteArray(HiveFile::MaxBytes + over - growth - head.size() - tail.size(), 'x') +
        tail;
    WriteFile(hive_, content);

    const QString error = ErrorOf([] { RegInfo().WriteBeginLevel(9); });

    if (over <= 0) {
        QCOMPARE(error, QString());
        QCOMPARE(QFileInfo(hive_).size(), HiveFile::MaxBytes);
        QCOMPARE(RegInfo().ReadBeginLevel(), 9);
        QCOMPARE(RegInfo().ReadLinesPerLevel(), 7);
    } else {
        QCOMPARE(error, "Failed to set data for 'BeginLine'");
        QVERIFY(ReadFile(hive_) == content);
        QCOMPARE(Temporaries(dir_->path()), QStringList());
    }
}

void TestRegistry::writerOnRemovedLockFileTakesTheLockAgain_data() {
    QTest::addColumn<int>("folderLockError"); // 0: the folder can be locked
    QTest::newRow("folder lock") << 0;
    QTest::newRow("lock file alone") << EINVAL;
}

// A writer that opened the lock file just before it was removed may find no
// one holding it, while a writer that came later holds the lock file now
// under its name. The first must then wait for the later one, outside its
// own section, and neither value may be lost. With the folder lock the first
// is stopped before it and waits there.
void TestRegistry::writerOnRemovedLockFileTakesTheLockAgain() {
    QFETCH(int, folderLockError);
    ::folderLockError = folderLockError;
    WriteFile(hive_, Brixel + "\"BeginLine\"=dword:00000001\n\"Lines\"=dword:00000001\n");
    WriteFile(hive_ + ".lock", ""); // as earlier writes leave it
    ChildWriter early;
    early.Start(hive_, "BeginLine", 5, BeforeNativeLock | WhenLockBusy | BeforeFlush);
    QCOMPARE(early.Wait(), ChildWriter::State::Stopped); // about to take its first lock
    QVERIFY(QFile::remove(hive_ + ".lock"));
    ChildWriter holder;
    holder.Start(hive_, "Lines", 7, BeforeReplace);
    QCOMPARE(holder.Wait(), ChildWriter::State::Stopped); // in its section, on a new lock file

    early.Resume();
    const ChildWriter::State earlyThen = early.Wait();
    // Stopped at its flush, it would have its new file; at the busy lock, none.
    const QStringList earlyFiles = Temporaries(dir_->path(), early.Pid());
    QCOMPARE(holder.Finish(), 0);
    QCOMPARE(early.Finish(), 0);

    QCOMPARE(earlyThen, ChildWriter::State::Stopped);
    QCOMPARE(earlyFiles, QStringList());
    QCOMPARE(RegInfo().ReadBeginLevel(), 5);
    QCOMPARE(RegInfo().ReadLinesPerLevel(), 7);
}

void TestRegistry::lockFileRemovedDuringAWriteLosesNoValue_data() {
    QTest::addColumn<unsigned>("firstStopsAt");
    QTest::addColumn<int>("folderLockError"); // 0: the folder can be locked
    QTest::addColumn<bool>("secondWaits");
    QTest::newRow("first before its flush") << unsigned{BeforeFlush} << 0 << true;
    // Past its last look at the lock file: no check of the lock file can
    // see the removal any more.
    QTest::newRow("first inside its rename") << unsigned{BeforeReplace} << 0 << true;
    // Without the folder lock the second writer goes through, and the first
    // finds its lock file gone and starts again. Stopped inside its rename
    // it would put back what it read before: the window that the lock file
    // alone leaves, and so no row.
    QTest::newRow("first before its flush, lock file alone")
        << unsigned{BeforeFlush} << EINVAL << false;
}

// The lock file removed (a clean-up tool, a person) while a writer is inside
// its section: the next writer makes a new lock file, which no longer keeps
// it out. The folder lock still does; the second writer waits for the
// first, then stores its value on top of the first's. Every write that
// reports success is in the file at the end.
void TestRegistry::lockFileRemovedDuringAWriteLosesNoValue() {
    QFETCH(unsigned, firstStopsAt);
    QFETCH(int, folderLockError);
    QFETCH(bool, secondWaits);
    ::folderLockError = folderLockError;
    WriteFile(hive_, Brixel + "\"BeginLine\"=dword:00000001\n\"Lines\"=dword:00000001\n");
    ChildWriter first;
    first.Start(hive_, "BeginLine", 5, firstStopsAt);
    QCOMPARE(first.Wait(), ChildWriter::State::Stopped);
    QVERIFY(QFile::remove(hive_ + ".lock"));
    ChildWriter second;
    second.Start(hive_, "Lines", 222, WhenLockBusy);
    // Stopped where it found the lock busy, or done.
    const ChildWriter::State secondThen = second.Wait();
    // Let it wait on while the first is still stopped.
    second.Resume();
    const int firstResult = first.Finish();
    const int secondResult = second.Finish();

    QCOMPARE(firstResult, 0);
    QCOMPARE(secondResult, 0);
    QCOMPARE(RegInfo().ReadBeginLevel(), 5);
    QCOMPARE(RegInfo().ReadLinesPerLevel(), 222);
    QCOMPARE(secondThen, secondWaits ? ChildWriter::State::Stopped : ChildWriter::State::Exited);
    QCOMPARE(Temporaries(dir_->path()), QStringList());
}

void TestRegistry::writeWithoutFolderLock_data() {
    QTest::addColumn<int>("folderLockError"); // 0: none
    QTest::addColumn<bool>("readableFolder");
    QTest::newRow("folder lock refused, EINVAL") << EINVAL << true;
    QTest::newRow("folder lock refused, ENOLCK") << ENOLCK << true;
    QTest::newRow("folder lock refused, EOPNOTSUPP") << EOPNOTSUPP << true;
    // It may be written and entered, so the settings can be stored, but not
    // opened to be locked.
    QTest::newRow("folder that may not be read") << 0 << false;
}

// A folder that cannot be locked (some network file systems refuse the
// native lock on folders) does not fail every write: the lock file alone
// serves, as it did before there was a folder lock. Writes go through, and
// one whose lock file another writer holds, an older copy of the game
// included, still waits and fails.
void TestRegistry::writeWithoutFolderLock() {
    QFETCH(int, folderLockError);
    QFETCH(bool, readableFolder);
    ::folderLockError = folderLockError;
    WriteFile(hive_, Brixel + "\"Lines\"=dword:00000001\n");
    if (!readableFolder) {
        GiveToOrdinaryUser(dir_->path());
        QVERIFY(QFile::setPermissions(dir_->path(), QFile::WriteOwner | QFile::ExeOwner));
    }
    const std::string lockPath = QFile::encodeName(hive_ + ".lock").toStdString();
    HiveFile::SetLockWait(100ms);

    // Each failed check sets one bit of the result.
    auto body = [&] {
        int failed = 0;
        failed |= ErrorOf([] { RegInfo().WriteLinesPerLevel(7); }).isEmpty() ? 0 : 1;
        failed |= RegInfo().ReadLinesPerLevel() == 7 ? 0 : 2;
        const int other = ::open(lockPath.c_str(), O_RDONLY | O_CLOEXEC);
        if (other < 0 || ::flock(other, LOCK_EX | LOCK_NB) != 0) {
            return failed | 4;
        }
        failed |= ErrorOf([] { RegInfo().WriteLinesPerLevel(8); }).isEmpty() ? 8 : 0;
        ::close(other);
        failed |= RegInfo().ReadLinesPerLevel() == 7 ? 0 : 16;
        failed |= folderLockError == 0 || faultsMet > 0 ? 0 : 32;
        return failed;
    };
    QCOMPARE(readableFolder ? body() : AsOrdinaryUser(body), 0);
    QCOMPARE(Temporaries(dir_->path()), QStringList());
}

// Bytes that may not be on the disk must never take the file's name: a
// crash would leave an empty or partial file in the settings' place.
void TestRegistry::writeFailsWhenFlushFails() {
    const QByteArray content = Brixel + "\"Lines\"=dword:00000001\n";
    WriteFile(hive_, content);
    SetDiskFaults(dir_->path(), FailingFlush);

    const QString error = ErrorOf([] { RegInfo().WriteLinesPerLevel(7); });

    SetDiskFaults(dir_->path(), 0);
    QCOMPARE(error, "Failed to set data for 'Lines'");
    QCOMPARE(ReadFile(hive_), content);
    QCOMPARE(Temporaries(dir_->path()), QStringList());
    QVERIFY(faultsMet > 0);
}

void TestRegistry::writeCarriesOnAfterShortWrites_data() {
    QTest::addColumn<unsigned>("faults");
    QTest::newRow("short writes") << unsigned{ShortWrites};
    QTest::newRow("short writes, every other one interrupted")
        << unsigned{ShortWrites | InterruptedWrites};
}

// The file is written in full, byte for byte, however little each call
// stores.
void TestRegistry::writeCarriesOnAfterShortWrites() {
    QFETCH(unsigned, faults);
    QByteArray content = Brixel + "\"Lines\"=dword:00000001\n";
    for (int i = 0; i < 50; ++i) {
        content += "\"Other" + QByteArray::number(i) + "\"=\"some text\"\n";
    }
    WriteFile(hive_, content);
    auto expected = Text(content);
    QVERIFY(expected && expected->SetDword("BeginLine", 5));
    SetDiskFaults(dir_->path(), faults);

    const QString error = ErrorOf([] { RegInfo().WriteBeginLevel(5); });

    SetDiskFaults(dir_->path(), 0);
    QCOMPARE(error, QString());
    QCOMPARE(ReadFile(hive_), QByteArray::fromStdString(expected->Bytes()));
    QVERIFY(faultsMet > 1);
}

// Under a limit on the size of files, with SIGXFSZ ignored, the new file's
// write stores only what fits and the next one fails (EFBIG): the write
// fails, and the old file stays whole.
void TestRegistry::writeCutShortByFileSizeLimitFails() {
    const QByteArray content = Brixel + "\"Lines\"=dword:00000001\n";
    WriteFile(hive_, content);

    const int result = InChildProcess([&] {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlim_t size = static_cast<rlim_t>(content.size()) + 10;
        const rlimit limit = {size, size};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) {
            return 10;
        }
        const QString error = ErrorOf([] { RegInfo().WriteBeginLevel(5); });
        return error == "Failed to set data for 'BeginLine'" ? 0 : 1;
    });

    QCOMPARE(result, 0);
    QCOMPARE(ReadFile(hive_), content);
    QCOMPARE(Temporaries(dir_->path()), QStringList());
}

void TestRegistry::settingsFileName_data() {
    // A null value leaves the variable unset.
    QTest::addColumn<QByteArray>("named");
    QTest::addColumn<QByteArray>("configHome");
    QTest::addColumn<QByteArray>("home");
    QTest::addColumn<QString>("expected");
    const QByteArray unset;
    const QString tail = "/Pellamor/Brixel/registry.reg";

    QTest::newRow("named file") << QByteArray("/x/settings.reg") << QByteArray("/c")
                                << QByteArray("/h") << "/x/settings.reg";
    QTest::newRow("name empty") << QByteArray("") << QByteArray("/c") << QByteArray("/h")
                                << "/c" + tail;
    QTest::newRow("config home") << unset << QByteArray("/c") << unset << "/c" + tail;
    QTest::newRow("config home unset") << unset << unset << QByteArray("/h") << "/h/.config" + tail;
    QTest::newRow("config home empty")
        << unset << QByteArray("") << QByteArray("/h") << "/h/.config" + tail;
    QTest::newRow("config home relative, ignored")
        << unset << QByteArray("c") << QByteArray("/h") << "/h/.config" + tail;
    QTest::newRow("no home") << unset << unset << unset << QString();
    QTest::newRow("home empty") << unset << unset << QByteArray("") << QString();
    QTest::newRow("home relative") << unset << QByteArray("c") << QByteArray("h") << QString();
}

void TestRegistry::settingsFileName() {
    QFETCH(QByteArray, named);
    QFETCH(QByteArray, configHome);
    QFETCH(QByteArray, home);
    QFETCH(QString, expected);
    EnvironmentVariable a("BRIXEL_REGISTRY_FILE", named);
    EnvironmentVariable b("XDG_CONFIG_HOME", configHome);
    EnvironmentVariable c("HOME", home);

    QCOMPARE(QString::fromStdString(SettingsFileName()), expected);
}

// Without a home there is nowhere to keep the settings: they read as the
// defaults and a write fails, rather than land at the file system's root or
// in the folder the game was started from.
void TestRegistry::noUsableHome() {
    EnvironmentVariable a("BRIXEL_REGISTRY_FILE", {});
    EnvironmentVariable b("XDG_CONFIG_HOME", {});
    EnvironmentVariable c("HOME", {});
    const QString saved = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir_->path()));
    const bool rootConfig = QFileInfo::exists("/.config/Pellamor");

    const int begin = RegInfo().ReadBeginLevel();
    const QString error = ErrorOf([] { RegInfo().WriteBeginLevel(3); });
    const QStringList created = Entries(dir_->path());
    QVERIFY(QDir::setCurrent(saved));

    QCOMPARE(begin, 0);
    QCOMPARE(error, "Failed to set data for 'BeginLine'");
    QCOMPARE(created, QStringList());
    QCOMPARE(QFileInfo::exists("/.config/Pellamor"), rootConfig);
}

// Two writers, each of its own value, plus a reader: the lock and the re-read
// keep both final values, and the atomic replacement never shows the reader a
// file without the value it watches.
void TestRegistry::concurrentWritersKeepBothValues() {
    constexpr int Writes = 60;
    HiveFile::SetLockWait(GenerousLockWait);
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
    HiveFile::SetLockWait(GenerousLockWait);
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
