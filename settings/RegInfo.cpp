#include "RegInfo.h"

#include "Registry.h"
#include "SettingsNames.h"

#ifndef _WIN32
#include "SettingsFile.h"
#endif

namespace {

// A key that may hold the settings: its root, its path and the registry
// view it is opened in (on Windows, KEY_WOW64_32KEY for the view of 32-bit
// programs; otherwise 0, ours).
struct Place {
    HKEY root;
    const char* path;
    REGSAM view;
};

#ifdef _WIN32
// A standard user may not write under HKEY_LOCAL_MACHINE, and a 64-bit
// program with a manifest gets no registry virtualization to hide that: a
// player's settings live under HKEY_CURRENT_USER. Reading then asks where
// the original program's writes went. For a player who was not an
// administrator, virtualization moved them to Windows' virtual store (the
// original, a 32-bit program without a say in its manifest, had its writes
// land under WOW6432Node there on 64-bit Windows). Last comes
// HKEY_LOCAL_MACHINE itself, where an administrator may have set values for
// every user, in our view of the registry and in the 32-bit one that a
// 32-bit program sees.
const Place Stored = {HKEY_CURRENT_USER, kSettingsKey, 0};
const Place ReadPlaces[] = {
    Stored,
    {HKEY_CURRENT_USER, "Software\\Classes\\VirtualStore\\MACHINE\\SOFTWARE\\Pellamor\\Brixel", 0},
    {HKEY_CURRENT_USER,
     "Software\\Classes\\VirtualStore\\MACHINE\\SOFTWARE\\WOW6432Node\\Pellamor\\Brixel", 0},
    {HKEY_LOCAL_MACHINE, kSettingsKey, 0},
    {HKEY_LOCAL_MACHINE, kSettingsKey, KEY_WOW64_32KEY},
};
#else
// The hive file is the player's own: the one place, under the root that the
// original program used, which stored files keep.
const Place Stored = {HKEY_LOCAL_MACHINE, kSettingsKey, 0};
const Place ReadPlaces[] = {Stored};
#endif

TRegistry Registry(REGSAM access) {
#ifdef _WIN32
    return TRegistry(access);
#else
    return TRegistry(SettingsFileName(), access);
#endif
}

} // namespace

// Reading asks only for the right to read: an account that may read the
// settings but not change them, a player on a shared machine or one whose
// settings file is read-only, sees them rather than the defaults.
//
// The first place that holds a value of the name decides, even when that
// value is not a 32-bit integer of four bytes: it then reads as the default,
// as a bad value does, and the places after it are not asked. Virtualization
// served the original program so (a value in the virtual store hides the
// machine's, whatever its type), and since we store only 32-bit integers, a
// bad value in a place was put there by hand as that place's setting: a
// later place's value would bring back a setting that was meant to be
// replaced. A place whose key is missing or cannot be opened for reading
// holds nothing that can be seen, and the next one is asked.
int RegInfo::ReadSetting(const std::string& name, int defaultValue) {
    for (const Place& place : ReadPlaces) {
        TRegistry registry = Registry(KEY_READ | place.view);
        registry.RootKey = place.root;
        if (registry.OpenKey(place.path, false) && registry.ValueExists(name)) {
            try {
                return registry.ReadInteger(name);
            } catch (...) {
                return defaultValue;
            }
        }
    }
    return defaultValue;
}

void RegInfo::WriteSetting(const std::string& name, int value) {
    TRegistry registry = Registry(KEY_ALL_ACCESS | Stored.view);
    registry.RootKey = Stored.root;
    // A key that can be neither opened nor created leaves the accessor
    // without one, and the write then fails as any failed write does: the
    // caller must not take the setting for stored.
    registry.OpenKey(Stored.path, true);
    registry.WriteInteger(name, value);
}
