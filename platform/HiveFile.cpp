#include "HiveFile.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace std::chrono_literals;

// How long an honest write holds the lock, measured with bench/bench_registry
// on the 2-core development machine while two other builds ran: about 2 ms
// for the usual hive of a few hundred bytes (most of it the flush to disk),
// 60 to 280 ms for a hive at MaxBytes. A writer that waits behind another
// running copy of the game must outlast the longest of those, so it waits
// LockTimeout, some three times that and no more: a stuck lock freezes the
// window for that long before the error shows. A lock file that is empty or
// unreadable is stale only when it is older than any honest write could keep
// it, so that even where the native lock does not protect a live writer
// (some network file systems) none is robbed; and younger than LockTimeout,
// so that the first write after a killed one still gets through.
const std::chrono::milliseconds HiveFile::LockTimeout = 1000ms;
const std::chrono::milliseconds HiveFile::StaleLockAge = 500ms;

namespace {

constexpr auto LockPoll = 5ms;

bool Accessible(const std::string& path, int mode) {
    return ::access(path.c_str(), mode) == 0;
}

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The file that a replacement must land on: the target of a link, so that a
// linked hive stays linked.
std::string ReplacedFile(const std::string& path) {
    char resolved[PATH_MAX];
    return ::realpath(path.c_str(), resolved) != nullptr ? std::string(resolved) : path;
}

class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    bool Close() {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

private:
    int fd_;
};

// QLockFile judges its own lock file stale, but its removal lock only after
// its built-in 30 s. An empty or unreadable removal lock that no process
// holds is removed here after the same short age; the native lock that
// QLockFile keeps on a lock it holds makes sure a live one is never removed.
void RemoveStaleRemovalLock(const QString& lockPath) {
    const QString removalPath = lockPath + QStringLiteral(".rmlock");
    const QByteArray name = QFile::encodeName(removalPath);
    struct stat st {};
    if (::stat(name.constData(), &st) != 0) {
        return;
    }
    const auto age =
        std::chrono::system_clock::now() - std::chrono::system_clock::from_time_t(st.st_mtime);
    qint64 pid = 0;
    QString host, app;
    if (age <= HiveFile::StaleLockAge || QLockFile(removalPath).getLockInfo(&pid, &host, &app)) {
        return;
    }
    Fd fd(::open(name.constData(), O_WRONLY | O_CLOEXEC));
    struct stat held {};
    if (fd.get() >= 0 && ::flock(fd.get(), LOCK_EX | LOCK_NB) == 0 &&
        ::fstat(fd.get(), &held) == 0 && held.st_ino == st.st_ino && held.st_dev == st.st_dev) {
        ::unlink(name.constData());
    }
}

// QLockFile's own wait doubles its pause up to seconds, so a writer that
// waits behind a busy one may never find the lock free; short, even polls
// give every writer its turn.
bool TakeLock(QLockFile& lock, const QString& lockPath) {
    lock.setStaleLockTime(static_cast<int>(HiveFile::StaleLockAge.count()));
    const QDeadlineTimer deadline(HiveFile::LockTimeout.count());
    while (!lock.tryLock(0)) {
        if (lock.error() != QLockFile::LockFailedError || deadline.hasExpired()) {
            return false;
        }
        RemoveStaleRemovalLock(lockPath);
        QThread::msleep(static_cast<unsigned long>(LockPoll.count()));
    }
    return true;
}

bool WriteAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// A new file beside the old one, written and flushed in full before it takes
// the old one's name, so that the hive is always either the old bytes or the
// new. It gets the old file's permissions (and its owner, where the writer
// may give it), so that a write as another user, root included, changes
// neither who may read the settings nor who may write them.
bool ReplaceAtomically(const std::string& path, const std::string& bytes) {
    const std::string target = ReplacedFile(path);
    struct stat old {};
    const bool exists = ::stat(target.c_str(), &old) == 0;
    static std::atomic<unsigned> counter{0};
    std::string temp;
    int raw = -1;
    for (int attempt = 0; attempt < 100 && raw < 0; ++attempt) {
        temp = target + "." + std::to_string(::getpid()) + "-" + std::to_string(counter++) + ".tmp";
        // A new hive gets the writer's usual permissions (0666 less its umask).
        raw = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, exists ? 0600 : 0666);
        if (raw < 0 && errno != EEXIST) {
            return false;
        }
    }
    Fd fd(raw);
    if (fd.get() < 0) {
        return false;
    }
    bool ok = true;
    if (exists) {
        if (old.st_uid != ::geteuid() || old.st_gid != ::getegid()) {
            // Only root may give the file away; anyone else keeps it, as
            // before.
            [[maybe_unused]] const int ignored = ::fchown(fd.get(), old.st_uid, old.st_gid);
        }
        ok = ::fchmod(fd.get(), old.st_mode & 07777) == 0;
    }
    ok = ok && WriteAll(fd.get(), bytes) && ::fsync(fd.get()) == 0;
    ok = fd.Close() && ok;
    ok = ok && ::rename(temp.c_str(), target.c_str()) == 0;
    if (!ok) {
        ::unlink(temp.c_str());
        return false;
    }
    // The new name lasts only once the folder is on disk too; the bytes
    // already are, so a failure here loses nothing that was promised.
    Fd folder(::open(FolderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() >= 0) {
        ::fsync(folder.get());
    }
    return true;
}

} // namespace

bool HiveFile::HasAllAccess(bool mayCreate) const {
    if (path_.empty()) {
        return false;
    }
    struct stat st {};
    if (::stat(path_.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode)) {
            return false;
        }
        return Accessible(path_, R_OK | W_OK) && Accessible(FolderOf(path_), W_OK | X_OK) &&
               Accessible(FolderOf(ReplacedFile(path_)), W_OK | X_OK);
    }
    if (errno != ENOENT || !mayCreate) {
        return false;
    }
    std::string folder = FolderOf(path_);
    while (::stat(folder.c_str(), &st) != 0) {
        if (errno != ENOENT || folder == "/" || folder == ".") {
            return false;
        }
        folder = FolderOf(folder);
    }
    return S_ISDIR(st.st_mode) && Accessible(folder, W_OK | X_OK);
}

std::optional<std::string> HiveFile::Load() const {
    if (path_.empty()) {
        return std::nullopt;
    }
    // Non-blocking, so that a pipe or device put in the hive's place cannot
    // hang the game before it is found not to be a file.
    Fd fd(::open(path_.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (fd.get() < 0) {
        return errno == ENOENT ? std::optional<std::string>(std::string()) : std::nullopt;
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > MaxBytes) {
        return std::nullopt;
    }
    // Read to the end, whatever the size said, but never past the bound.
    std::string bytes(static_cast<std::size_t>(st.st_size) + 1, '\0');
    std::size_t done = 0;
    while (true) {
        if (done == bytes.size()) {
            if (bytes.size() > static_cast<std::size_t>(MaxBytes)) {
                return std::nullopt;
            }
            bytes.resize(std::min<std::size_t>(bytes.size() * 2, MaxBytes + 1));
        }
        const ssize_t n = ::read(fd.get(), bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return std::nullopt;
        }
        if (n == 0) {
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    bytes.resize(done);
    return bytes;
}

// Lock, re-read, edit, replace: two writers never lose each other's value.
bool HiveFile::Modify(const std::function<Edit(std::string& bytes)>& edit) const {
    if (path_.empty() || !QDir().mkpath(QFile::decodeName(FolderOf(path_).c_str()))) {
        return false;
    }
    const QString lockPath = QFile::decodeName(path_.c_str()) + QStringLiteral(".lock");
    QLockFile lock(lockPath);
    if (!TakeLock(lock, lockPath)) {
        return false;
    }
    std::optional<std::string> bytes = Load();
    if (!bytes) {
        return false;
    }
    const Edit result = edit(*bytes);
    if (result != Edit::Changed) {
        return result == Edit::Unchanged;
    }
    return ReplaceAtomically(path_, *bytes);
}
