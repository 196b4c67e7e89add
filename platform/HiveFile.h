#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>

// The file that stands in for the registry: a bounded read, and writes that
// lock, re-read, edit and replace the file atomically, so that two writers
// never lose each other's value and a reader never sees half a file.
//
// The lock is the file's name plus ".lock", taken as QLockFile takes it, so
// that every copy of the program honours every other. A write waits at most
// LockTimeout for it and then fails. A lock file that no running process
// holds is taken over: at once when it names a process that has ended, and
// after StaleLockAge when it is empty or unreadable (a writer killed between
// creating it and writing into it); the same holds for QLockFile's removal
// lock beside it.
class HiveFile {
public:
    static constexpr long long MaxBytes = 16 * 1024 * 1024;
    static const std::chrono::milliseconds LockTimeout;
    static const std::chrono::milliseconds StaleLockAge;

    enum class Edit { Failed, Unchanged, Changed };

    explicit HiveFile(std::string path) : path_(std::move(path)) {}
    const std::string& Path() const { return path_; }

    // The file can be read and written and its folder written (the lock and
    // the replacement live there). A file that does not exist yet needs
    // mayCreate and a writable nearest existing folder on the way to it.
    bool HasAllAccess(bool mayCreate) const;
    // The file's bytes, none for a missing file. Empty when it cannot be
    // read, is not a regular file or holds more than MaxBytes.
    std::optional<std::string> Load() const;
    // Takes the lock, re-reads the file, lets `edit` change its bytes and
    // replaces the file with them, keeping its permissions. False when any
    // step fails or `edit` does; the file is then as it was.
    bool Modify(const std::function<Edit(std::string& bytes)>& edit) const;

private:
    std::string path_;
};
