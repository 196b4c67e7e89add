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

// The one root key the file store keeps, numbered as the Windows API numbers
// it, so that callers read the same on every build.
enum class HKEY : std::uint32_t {};
inline constexpr HKEY HKEY_LOCAL_MACHINE = HKEY{0x80000002u};
#endif

// The registry accessor: one open key at a time under RootKey, closed again by
// CloseKey or the destructor. It always asks for all access (KEY_ALL_ACCESS),
// for reading as well as for writing.
//
// On Windows it is the real registry. Elsewhere it is a hive file in the
// registry's REGEDIT4 text export format (rules in RegistryText.h, the file's
// handling in HiveFile.h), named by whoever makes the accessor; the key's text
// is read once, when the key is opened. "All access" means the hive file can
// be read and written and its folder written; a key that is still to be
// created needs the nearest existing folder on the way to it to be writable.
class TRegistry {
public:
#ifdef _WIN32
    TRegistry() = default;
#else
    // An empty name: there is no hive, and no key opens.
    explicit TRegistry(std::string hiveFileName);
#endif
    ~TRegistry();
    TRegistry(const TRegistry&) = delete;
    TRegistry& operator=(const TRegistry&) = delete;

    HKEY RootKey = HKEY_LOCAL_MACHINE;

    // The path is taken from the root, with or without a leading backslash.
    // False when the key is absent (and canCreate is false) or cannot be
    // opened or created with all access.
    bool OpenKey(const std::string& key, bool canCreate);
    void CloseKey();

    // Throws ERegistryException: "Failed to get data for '%s'" when no key is
    // open or the value is missing or cannot be read, "Invalid data type for
    // '%s'" when it is not a 32-bit integer of four bytes.
    int ReadInteger(const std::string& name) const;
    // Throws ERegistryException "Failed to set data for '%s'" when no key is
    // open or the value cannot be stored.
    void WriteInteger(const std::string& name, int value);

private:
#ifdef _WIN32
    HKEY key_ = nullptr;
#else
    HiveFile hive_;
    std::string key_; // root included; empty while no key is open
    std::optional<RegistryText> text_;
#endif
};
