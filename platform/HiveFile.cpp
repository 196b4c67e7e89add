#include "HiveFile.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <climits>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace std::chrono_literals;

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto LockPoll = 5ms;

std::atomic<long long> lockWait{HiveFile::LockTimeout.count()};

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

std::string NameOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The file that the hive's name stands for: the end of a chain of links, even
// when that file does not exist yet, so that a linked hive stays linked and
// the file has one lock under whichever name it is reached. Only the last
// part of the name is followed: links among the folders lead to the same
// folder, and so to the same lock file, whatever the path says.
std::string ResolvedFile(const std::string& path) {
    // As many links as the system itself follows before it gives up.
    constexpr int MaxLinks = 40;
    std::string file = path;
    for (int link = 0; link < MaxLinks; ++link) {
        char target[PATH_MAX];
        const ssize_t n = ::readlink(file.c_str(), target, sizeof target);
        if (n <= 0 || n == static_cast<ssize_t>(sizeof target)) {
            break;
        }
        const std::string next(target, static_cast<std::size_t>(n));
        file = next.starts_with('/') ? next : FolderOf(file) + "/" + next;
    }
    return file;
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

// Opens the lock file in `folder`, making it when it is missing. One that
// this writer makes goes to whoever owns the folder, so that a write as root
// leaves the owner a lock file that the owner can open. A link or anything
// but a plain file in its place is refused, so that a write as root cannot be
// led to make or lock a file elsewhere.
int OpenLockFile(int folder, const std::string& lockName) {
    constexpr int Flags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    int fd = ::openat(folder, lockName.c_str(), Flags | O_CREAT | O_EXCL, 0666);
    if (fd >= 0) {
        struct stat owner = {};
        if (::fstat(folder, &owner) == 0 &&
            (owner.st_uid != ::geteuid() || owner.st_gid != ::getegid())) {
            [[maybe_unused]] const int ignored = ::fchown(fd, owner.st_uid, owner.st_gid);
        }
    } else if (errno == EEXIST) {
        fd = ::openat(folder, lockName.c_str(), Flags);
    }
    struct stat st = {};
    if (fd >= 0 && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
        ::close(fd);
        return -1;
    }
    return fd;
}

enum class Lock {
    Taken,
    Busy,    // another writer held it until the deadline
    Refused, // the file system locks no such file, or the descriptor cannot be locked
};

// The native lock on `fd`, polled at short, even intervals: a blocking wait
// could not give up after LockTimeout, and a growing pause could let a
// writer that waits behind a busy one never find the lock free.
Lock TakeLock(int fd, Clock::time_point deadline) {
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) {
            continue;
        }
        if (errno != EWOULDBLOCK) {
            return Lock::Refused;
        }
        if (Clock::now() >= deadline) {
            return Lock::Busy;
        }
        std::this_thread::sleep_for(LockPoll);
    }
    return Lock::Taken;
}

// Whether what `fd` is open on is still what `name` (in the folder `at`)
// names, the name's last link followed or not as `flags` say.
bool IsNamed(int fd, int at, const std::string& name, int flags) {
    struct stat held = {};
    struct stat named = {};
    return ::fstat(fd, &held) == 0 && ::fstatat(at, name.c_str(), &named, flags) == 0 &&
           held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

// The hive's folder, to work in and to lock. One that may be written and
// entered but not read still takes a write, as it did when writes went by
// names: it is opened only as a place (O_PATH), which is enough for every
// step but the folder's lock and its flush.
int OpenFolder(const std::string& path) {
    constexpr int Flags = O_DIRECTORY | O_CLOEXEC;
    const int fd = ::open(path.c_str(), O_RDONLY | Flags);
    return fd < 0 && errno == EACCES ? ::open(path.c_str(), O_PATH | Flags) : fd;
}

bool IsFolder(const std::string& path) {
    struct stat st = {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Makes the folder and every missing folder above it. One that exists, made
// meanwhile by another writer included, will do; anything else under its
// name will not. The name goes to the system as its bytes, ".." and doubled
// slashes included.
bool MakeFolders(const std::string& folder) {
    std::string path = folder;
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    std::vector<std::string> missing; // the deepest first
    while (::mkdir(path.c_str(), 0777) != 0) {
        if (errno == EEXIST) {
            if (!IsFolder(path)) {
                return false;
            }
            break;
        }
        const std::size_t slash = path.rfind('/');
        if (errno != ENOENT || slash == std::string::npos || slash == 0) {
            return false;
        }
        missing.push_back(path);
        path.resize(slash);
    }
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        if (::mkdir(it->c_str(), 0777) != 0 && !(errno == EEXIST && IsFolder(*it))) {
            return false;
        }
    }
    return true;
}

// A replacement's name, beside the file: "<file>.<pid>-<n>.tmp".
std::string TemporaryName(const std::string& fileName, unsigned n) {
    return fileName + "." + std::to_string(::getpid()) + "-" + std::to_string(n) + ".tmp";
}

// The process whose replacement a file in the folder is, or 0 when the name
// is not one of TemporaryName's for `fileName`.
pid_t WriterOfTemporary(const std::string& name, const std::string& fileName) {
    const std::string prefix = fileName + ".";
    const std::string_view suffix = ".tmp";
    if (name.size() <= prefix.size() + suffix.size() || !name.starts_with(prefix) ||
        !name.ends_with(suffix)) {
        return 0;
    }
    const std::string_view middle(name.data() + prefix.size(),
                                  name.size() - prefix.size() - suffix.size());
    pid_t pid = 0;
    unsigned n = 0;
    const char* end = middle.data() + middle.size();
    const auto [dash, pidError] = std::from_chars(middle.data(), end, pid);
    if (pidError != std::errc() || pid <= 0 || dash == end || *dash != '-' || dash + 1 == end) {
        return 0;
    }
    const auto [last, nError] = std::from_chars(dash + 1, end, n);
    return nError == std::errc() && last == end ? pid : 0;
}

// A writer makes its replacement only while it holds the lock, so one that
// the holder finds was left by a writer that did not finish: killed, or its
// machine went down. Even so only those of processes that have ended go;
// those of a process that still runs stay, whatever it is doing.
void RemoveTemporariesOfGoneWriters(int at, const std::string& fileName) {
    // A descriptor of its own: the listing moves its offset, and closing it
    // must leave `at` open.
    const int fd = ::openat(at, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* folder = fd >= 0 ? ::fdopendir(fd) : nullptr;
    if (folder == nullptr) {
        if (fd >= 0) {
            ::close(fd);
        }
        return;
    }
    while (const dirent* entry = ::readdir(folder)) {
        const std::string name = entry->d_name;
        const pid_t pid = WriterOfTemporary(name, fileName);
        if (pid != 0 && pid != ::getpid() && ::kill(pid, 0) != 0 && errno == ESRCH) {
            ::unlinkat(::dirfd(folder), name.c_str(), 0);
        }
    }
    ::closedir(folder);
}

// A write may store fewer bytes than it was given (a signal, a full disk, a
// limit on the file's size); the rest must follow, or the file ends early.
// Only an error, or a write that stores nothing, ends it.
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

// A new file beside the old one, written and flushed in full, to take the
// old one's name once it is complete, so that the hive is always either the
// old bytes or the new. It gets the old file's permissions (and its owner,
// where the writer may give it), so that a write as another user, root
// included, changes neither who may read the hive nor who may write it.
// Returns the new file's name in `folder`; none, and nothing left behind,
// when any step fails.
std::optional<std::string> WriteReplacement(int folder, const std::string& target,
                                            const std::string& bytes) {
    struct stat old = {};
    const bool exists = ::fstatat(folder, target.c_str(), &old, 0) == 0;
    static std::atomic<unsigned> counter{0};
    std::string temp;
    int raw = -1;
    for (int attempt = 0; attempt < 100 && raw < 0; ++attempt) {
        temp = TemporaryName(target, counter++);
        // A new hive gets the writer's usual permissions (0666 less its umask).
        raw = ::openat(folder, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                       exists ? 0600 : 0666);
        if (raw < 0 && errno != EEXIST) {
            return std::nullopt;
        }
    }
    Fd fd(raw);
    if (fd.get() < 0) {
        return std::nullopt;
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
    // Without the flush a crash soon after the rename can leave the name on
    // an empty or partial file: the new name may reach the disk before the
    // bytes do.
    ok = ok && WriteAll(fd.get(), bytes) && ::fsync(fd.get()) == 0;
    ok = fd.Close() && ok;
    if (!ok) {
        ::unlinkat(folder, temp.c_str(), 0);
        return std::nullopt;
    }
    return temp;
}

// Non-blocking, so that a pipe or device put in the hive's place cannot hang
// its reader before it is found not to be a file. `path` is taken from the
// folder `at`.
std::optional<std::string> LoadFile(int at, const std::string& path) {
    Fd fd(::openat(at, path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (fd.get() < 0) {
        return errno == ENOENT ? std::optional<std::string>(std::string()) : std::nullopt;
    }
    struct stat st = {};
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > HiveFile::MaxBytes) {
        return std::nullopt;
    }
    // Read to the end, whatever the size said, but never past the bound.
    std::string bytes(static_cast<std::size_t>(st.st_size) + 1, '\0');
    std::size_t done = 0;
    while (true) {
        if (done == bytes.size()) {
            if (bytes.size() > static_cast<std::size_t>(HiveFile::MaxBytes)) {
                return std::nullopt;
            }
            bytes.resize(std::min<std::size_t>(bytes.size() * 2, HiveFile::MaxBytes + 1));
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

} // namespace

void HiveFile::SetLockWait(std::chrono::milliseconds wait) {
    lockWait = wait.count();
}

bool HiveFile::HasAllAccess(bool mayCreate) const {
    if (path_.empty()) {
        return false;
    }
    const std::string file = ResolvedFile(path_);
    struct stat st = {};
    if (::stat(file.c_str(), &st) == 0) {
        return S_ISREG(st.st_mode) && Accessible(file, R_OK | W_OK) &&
               Accessible(FolderOf(file), W_OK | X_OK);
    }
    if (errno != ENOENT || !mayCreate) {
        return false;
    }
    std::string folder = FolderOf(file);
    if (file != path_) {
        // A link names its file's folder too; that is not ours to make.
        return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
               Accessible(folder, W_OK | X_OK);
    }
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
    return LoadFile(AT_FDCWD, path_);
}

// Lock, re-read, edit, replace: two writers never lose each other's value.
bool HiveFile::Modify(const std::function<Edit(std::string& bytes)>& edit) const {
    if (path_.empty()) {
        return false;
    }
    const std::string file = ResolvedFile(path_);
    const std::string folderPath = FolderOf(file);
    if (file == path_ && !MakeFolders(folderPath)) {
        return false;
    }
    const std::string name = NameOf(file);
    const std::string lockName = name + ".lock";
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(lockWait.load());
    while (true) {
        // Every step below goes through this descriptor rather than through
        // names, so that the files a write locks, reads, makes and replaces
        // are all in one folder, the one it holds open, even when that
        // folder is moved aside and another made in its place meanwhile.
        const Fd folder(OpenFolder(folderPath));
        if (folder.get() < 0) {
            return false;
        }
        // The lock that keeps a second writer out is the folder's: a lock
        // file can be removed while its holder is inside its section, and the
        // next writer then locks a new one that no one holds. Checks of the
        // lock file, however late, leave the instant between the last of
        // them and the rename. The folder cannot be removed while the hive
        // is in it, and one put in its place is not the folder that this
        // writer holds, works in and renames in; a writer of this game waits
        // here for the one before, whatever becomes of the lock file. Writes
        // to other files in the same folder wait for each other too, a few
        // milliseconds each; the game's own folder holds nothing but the
        // hive's files.
        //
        // Where the folder cannot be locked (a file system that refuses the
        // native lock on a folder, as some network file systems do, with
        // EINVAL, ENOLCK, EOPNOTSUPP or any error but "held by another"; a
        // folder only opened as a place) the write goes on under the lock
        // file alone, as writes did before there was a folder lock: two
        // writers still keep each other out, and only a lock file removed in
        // that instant can cost a value. Failing every write there would
        // cost them all.
        if (TakeLock(folder.get(), deadline) == Lock::Busy) {
            return false;
        }
        // Whether what this writer holds is still what the names say: the
        // folder it opened is the hive's folder, and the lock file it locked
        // is the lock file there. Links on the way to the folder lead to it,
        // the lock file's own name is no link (OpenLockFile refuses one).
        auto stillNamed = [&](int lockFd) {
            return IsNamed(folder.get(), AT_FDCWD, folderPath, 0) &&
                   IsNamed(lockFd, folder.get(), lockName, AT_SYMLINK_NOFOLLOW);
        };
        // The lock file as well: older copies of the game lock it and nothing
        // else, and one of them running beside this one must still wait for
        // it and be waited for. Every writer of this game takes the folder
        // first and the lock file second, and older ones only the lock file,
        // so no two writers can each hold what the other waits for.
        const Fd lock(OpenLockFile(folder.get(), lockName));
        if (lock.get() < 0 || TakeLock(lock.get(), deadline) != Lock::Taken) {
            return false;
        }
        // A writer that opened the lock file just before it was removed (or
        // replaced) gets a lock that no later writer will ask for: they open
        // the name afresh. Such a lock keeps no one out; take the lock again
        // on what the name now holds. Both locks go when their descriptors
        // close. Under the folder lock only an older copy of the game can
        // have taken the new lock file meanwhile.
        if (!stillNamed(lock.get())) {
            if (Clock::now() >= deadline) {
                return false;
            }
            continue;
        }
        std::optional<std::string> bytes = LoadFile(folder.get(), name);
        if (!bytes) {
            return false;
        }
        const Edit result = edit(*bytes);
        if (result != Edit::Changed) {
            return result == Edit::Unchanged;
        }
        // A file that reading refuses would read as nothing from then on and
        // could not be written again: never write one.
        if (bytes->size() > static_cast<std::size_t>(MaxBytes)) {
            return false;
        }
        const std::optional<std::string> temp = WriteReplacement(folder.get(), name, *bytes);
        if (!temp) {
            return false;
        }
        // The lock file can also go while this writer is inside its section
        // (a clean-up tool, a person), and a writer that the folder lock does
        // not stop (an older copy of the game, or any writer where the folder
        // cannot be locked) may then have taken a new one and stored its
        // value after this one read the file. What can still be kept is its
        // value: this replacement, made from what was read before, must not
        // take the hive's name. Start again under the lock file that is there
        // now. Only a removal in the instant between this check and the
        // rename goes unseen, and only by such a writer. A folder moved aside
        // meanwhile sends this write there instead, which cannot replace a
        // later writer's file in the folder now at its name; this check
        // sends it after that writer.
        if (!stillNamed(lock.get())) {
            ::unlinkat(folder.get(), temp->c_str(), 0);
            if (Clock::now() >= deadline) {
                return false;
            }
            continue;
        }
        if (::renameat(folder.get(), temp->c_str(), folder.get(), name.c_str()) != 0) {
            ::unlinkat(folder.get(), temp->c_str(), 0);
            return false;
        }
        // The new name lasts only once the folder is on disk too; the bytes
        // already are, so a failure here loses nothing that was promised.
        ::fsync(folder.get());
        RemoveTemporariesOfGoneWriters(folder.get(), name);
        return true;
    }
}
