#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>

// The file that stands in for the registry: a bounded read, and writes that
// lock, re-read, edit and replace the file atomically, so that two writers
// never lose each other's value and a reader never sees half a file.
//
// A hive named through a symbolic link is the file the link names, followed
// however many links deep, even before that file exists: it is locked and
// replaced there, and the link stays.
//
// The lock is two native locks (flock). One is on the folder that holds the
// file: it cannot be removed while the file is in it, so a second writer
// waits for the first whatever becomes of the other lock's file. The other
// is on the file's name plus ".lock", a file that writers make once and never
// remove, and the only lock that older copies of the game take; taking it
// too keeps them and this one out of each other's writes. The system lets go
// of both when their holder ends, however it ends, so a killed writer blocks
// no one and no rule has to guess from a lock file's age or contents whether
// its writer still runs: a writer stopped at any step, for however long,
// keeps what it holds. A lock file counts only while it is still the one
// under the lock's name; a writer whose lock file was removed or replaced by
// someone else takes the lock again, and does not put a replacement made
// under a lost lock in place. A folder that cannot be locked (some network
// file systems refuse to) leaves the lock file alone, as before there was a
// folder lock: writes go on, and there, as beside an older copy of the game,
// a lock file removed in the instant before a rename can still cost the value
// of a write that reported success. A write waits for the locks at most
// LockTimeout and then fails.
class HiveFile {
public:
    // The largest file that is read, and so the largest that a write may
    // leave.
    static constexpr long long MaxBytes = 16 * 1024 * 1024;
    // An honest write holds the lock about 2 ms for the usual hive of a few
    // hundred bytes, most of it the flush to disk, and 60 to 280 ms at
    // MaxBytes (bench/bench_registry on a 2-core machine). A writer behind
    // another process's write outlasts the longest of those some three times
    // and waits no more: a stuck lock freezes its caller that long before the
    // write fails.
    static constexpr std::chrono::milliseconds LockTimeout{1000};

    enum class Edit { Failed, Unchanged, Changed };

    explicit HiveFile(std::string path) : path_(std::move(path)) {}
    const std::string& Path() const { return path_; }

    // The file can be read and written and its folder written (the lock and
    // the replacement live there). A file that does not exist yet needs
    // mayCreate and a writable nearest existing folder on the way to it; the
    // missing file of a link, its own folder, existing and writable.
    bool HasAllAccess(bool mayCreate) const;
    // The file's bytes, none for a missing file. Empty when it cannot be
    // read, is not a regular file or holds more than MaxBytes.
    std::optional<std::string> Load() const;
    // Takes the lock, re-reads the file, lets `edit` change its bytes and
    // replaces the file with them, keeping its permissions; then removes what
    // writers that have ended left of their replacements. `edit` runs again,
    // on the bytes read anew, when the lock was lost meanwhile. False when
    // any step fails, `edit` does or its bytes are more than MaxBytes; the
    // file is then as it was.
    bool Modify(const std::function<Edit(std::string& bytes)>& edit) const;

    // How long every write in this process waits for the lock; LockTimeout
    // unless set. For tests whose writers queue behind each other on purpose.
    static void SetLockWait(std::chrono::milliseconds wait);

private:
    std::string path_;
};
