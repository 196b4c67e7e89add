#pragma once

#include <cstdint>
#include <string>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <QString>

// The registry's root keys and access masks, numbered as the Windows API
// numbers them, so that callers read the same on every build.
enum class HKEY : std::uint32_t {};
inline constexpr HKEY HKEY_CLASSES_ROOT = HKEY{0x80000000u};
inline constexpr HKEY HKEY_CURRENT_USER = HKEY{0x80000001u};
inline constexpr HKEY HKEY_LOCAL_MACHINE = HKEY{0x80000002u};
inline constexpr HKEY HKEY_USERS = HKEY{0x80000003u};
inline constexpr HKEY HKEY_CURRENT_CONFIG = HKEY{0x80000005u};

using REGSAM = std::uint32_t;
inline constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
inline constexpr REGSAM KEY_SET_VALUE = 0x0002;
inline constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
inline constexpr REGSAM KEY_READ = 0x20019;
inline constexpr REGSAM KEY_WRITE = 0x20006;
inline constexpr REGSAM KEY_ALL_ACCESS = 0xF003F;
#endif

// The registry accessor: one open key at a time under RootKey, closed again
// by CloseKey or the destructor.
//
// On Windows it is the real registry. Elsewhere the registry is a hive file in
// the registry's REGEDIT4 text export format (ASCII): the file that
// BRIXEL_REGISTRY_FILE names, or else
// $XDG_CONFIG_HOME/Pellamor/Brixel/registry.reg (~/.config when that is unset).
// Key paths and value names are matched without regard to case. Rules of the
// hive file:
// - The first line is "REGEDIT4"; a file without it is not a hive and none of
//   its keys can be opened. An empty file is an empty hive.
// - A line longer than 64 KiB, or holding a byte outside printable ASCII and
//   tab, is not parsed; neither is a value continued over several lines. Files
//   over 16 MiB are not opened at all.
// - A key exists when its section or a section below it is present. A value
//   line that cannot be parsed is ignored; of several well-formed lines for one
//   value in one key (sections repeated included), the last one counts, as an
//   import by regedit would leave it. "name"=- deletes the value.
// - A write locks registry.reg.lock beside the hive, re-reads the hive, changes
//   the one line (or adds it at the end of the key's last section, or adds the
//   section at the end of the file) and replaces the file atomically. Every
//   other byte stays as it was; added lines take the line ending of the first
//   line, and CRLF in a new file, as regedit writes it.
// - "All access" means the hive file can be read and written and its folder
//   written (the lock file and the atomic replacement live there); a key that
//   is still to be created needs the nearest existing folder on the way to it
//   to be writable.
class TRegistry {
public:
    explicit TRegistry(REGSAM access = KEY_ALL_ACCESS);
    ~TRegistry();
    TRegistry(const TRegistry&) = delete;
    TRegistry& operator=(const TRegistry&) = delete;

    // Used by the next OpenKey; the key already open stays under its root.
    HKEY RootKey = HKEY_CURRENT_USER;

    // A path starting with a backslash is taken from the root, any other one
    // from the key that is open. False when the key is absent (and canCreate
    // is false) or cannot be opened or created with the access asked for.
    bool OpenKey(const std::string& key, bool canCreate);
    void CloseKey();
    const std::string& CurrentPath() const { return currentPath_; }

    // Throws ERegistryException: "Failed to get data for '%s'" when the value
    // is missing or cannot be read, "Invalid data type for '%s'" when it is not
    // a 32-bit integer of four bytes.
    int ReadInteger(const std::string& name) const;
    // Throws ERegistryException "Failed to set data for '%s'" when the value
    // cannot be stored.
    void WriteInteger(const std::string& name, int value);

#ifndef _WIN32
    static QString HiveFileName();
#endif

private:
    REGSAM access_;
    std::string currentPath_;
#ifdef _WIN32
    HKEY currentKey_ = nullptr;
#else
    bool open_ = false;
    HKEY openRoot_ = HKEY_CURRENT_USER;
#endif
};
