#pragma once

#include <string>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include "HiveFile.h"
#include "RegistryText.h"

#include <cstdint>
#include <optional>

// The one root key the file store keeps and the access rights, numbered as
// the Windows API numbers them, so that callers read the same on every build.
enum class HKEY : std::uint32_t {};
inline constexpr HKEY HKEY_LOCAL_MACHINE = HKEY{0x80000002u};
using REGSAM = std::uint32_t;
inline constexpr REGSAM KEY_SET_VALUE = 0x0002;
inline constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
inline constexpr REGSAM KEY_READ = 0x20019;
inline constexpr REGSAM KEY_WRITE = 0x20006;
inline constexpr REGSAM KEY_ALL_ACCESS = 0xF003F;
#endif

// The registry accessor: one open key at a time under RootKey, closed again by
// CloseKey or the destructor, opened with the rights in Access: all access
// (KEY_ALL_ACCESS) unless the maker asks for less, as the original platform's
// accessor does.
//
// On Windows it is the real registry. Elsewhere it is a hive file in the
// registry's REGEDIT4 text export format (rules in RegistryText.h, the file's
// handling in HiveFile.h), named by whoever makes the accessor; the key's text
// is read once, when the key is opened. There a key opens for reading when
// the hive file can be read. Rights to change the key (KEY_SET_VALUE or
// KEY_CREATE_SUB_KEY, as in KEY_WRITE and KEY_ALL_ACCESS) need the file to be
// readable and writable and its folder writable, and so does creating a key,
// whatever the rights asked for; a key whose file is still to be made needs
// the nearest existing folder on the way to it to be writable.
class TRegistry {
public:
#ifdef _WIN32
    explicit TRegistry(REGSAM access = KEY_ALL_ACCESS) : Access(access) {}
#else
    // An empty name: there is no hive, and no key opens.
    explicit TRegistry(std::string hiveFileName, REGSAM access = KEY_ALL_ACCESS);
#endif
    ~TRegistry();
    TRegistry(const TRegistry&) = delete;
    TRegistry& operator=(const TRegistry&) = delete;

    HKEY RootKey = HKEY_LOCAL_MACHINE;
    // Asked for by the next OpenKey.
    REGSAM Access = KEY_ALL_ACCESS;

    // The path is taken from the root, with or without a leading backslash.
    // False when the key is absent (and canCreate is false) or cannot be
    // opened or created with the rights in Access.
    bool OpenKey(const std::string& key, bool canCreate);
    void CloseKey();

    // Whether the open key holds a value of that name, of whatever type.
    bool ValueExists(const std::string& name) const;
    // Throws ERegistryException: "Failed to get data for '%s'" when no key is
    // open or the value is missing or cannot be read, "Invalid data type for
    // '%s'" when it is not a 32-bit integer of four bytes.
    int ReadInteger(const std::string& name) const;
    // Throws ERegistryException "Failed to set data for '%s'" when no key is
    // open, the key was opened without the right to set values, or the value
    // cannot be stored.
    void WriteInteger(const std::string& name, int value);

private:
#ifdef _WIN32
    HKEY key_ = nullptr;
#else
    HiveFile hive_;
    std::string key_; // root included; empty while no key is open
    std::optional<RegistryText> text_;
    REGSAM openedWith_ = 0; // the open key's rights
#endif
};
