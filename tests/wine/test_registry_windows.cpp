// The registry accessor's Windows half and RegInfo on the real registry, run
// under Wine by ctest in the cross build (scripts/test-windows.sh, or alone
// scripts/test-registry-wine.sh). A console program of its own: it prints
// each failed check and closes with "N passed, N failed". Values are read
// back through the API: Wine writes its registry files only when its server
// ends.

#include "Exceptions.h"
#include "RegInfo.h"
#include "Registry.h"
#include "SettingsStoreCases.h"

#include <sddl.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

int passed = 0;
int failed = 0;

void Check(bool ok, const std::string& what) {
    if (ok) {
        ++passed;
    } else {
        ++failed;
        std::printf("FAIL: %s\n", what.c_str());
    }
}

void CheckEqual(int actual, int expected, const std::string& what) {
    Check(actual == expected,
          what + ": got " + std::to_string(actual) + ", expected " + std::to_string(expected));
}

// The registry error's text, or an empty string when nothing was thrown.
std::string ErrorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const ERegistryException& e) {
        return e.what();
    }
    return {};
}

void CheckError(const std::function<void()>& action, const std::string& expected,
                const std::string& what) {
    const std::string error = ErrorOf(action);
    Check(error == expected, what + ": got \"" + error.substr(0, 60) + "\"");
}

// A key where settings may be found, and the registry view it is seen in.
struct Place {
    HKEY root;
    const char* path;
    REGSAM view;
    const char* name;
};

const Place User = {HKEY_CURRENT_USER, "Software\\Pellamor\\Brixel", 0, "HKCU"};
const Place Virtual = {HKEY_CURRENT_USER,
                       "Software\\Classes\\VirtualStore\\MACHINE\\SOFTWARE\\Pellamor\\Brixel", 0,
                       "virtual store"};
const Place Virtual32 = {
    HKEY_CURRENT_USER,
    "Software\\Classes\\VirtualStore\\MACHINE\\SOFTWARE\\WOW6432Node\\Pellamor\\Brixel", 0,
    "virtual store of 32-bit programs"};
const Place Machine = {HKEY_LOCAL_MACHINE, "Software\\Pellamor\\Brixel", 0, "HKLM"};
const Place Machine32 = {HKEY_LOCAL_MACHINE, "Software\\Pellamor\\Brixel", KEY_WOW64_32KEY,
                         "HKLM, 32-bit view"};

// Removes "Pellamor" with everything below it from under `parent`.
void DeleteTree(HKEY root, const char* parent, REGSAM view) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(root, parent, 0, KEY_ALL_ACCESS | view, &key) == ERROR_SUCCESS) {
        RegDeleteTreeA(key, "Pellamor");
        RegCloseKey(key);
    }
}

void DeleteKeys() {
    DeleteTree(HKEY_CURRENT_USER, "Software", 0);
    DeleteTree(HKEY_CURRENT_USER, "Software\\Classes\\VirtualStore\\MACHINE\\SOFTWARE", 0);
    DeleteTree(HKEY_CURRENT_USER, "Software\\Classes\\VirtualStore\\MACHINE\\SOFTWARE\\WOW6432Node",
               0);
    DeleteTree(HKEY_LOCAL_MACHINE, "Software", 0);
    DeleteTree(HKEY_LOCAL_MACHINE, "Software", KEY_WOW64_32KEY);
}

bool KeyExists(const Place& place) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(place.root, place.path, 0, KEY_READ | place.view, &key) != ERROR_SUCCESS) {
        return false;
    }
    RegCloseKey(key);
    return true;
}

// Stores a value of any type by hand, as another program might.
void SetRaw(const Place& place, const char* name, DWORD type, const void* data, DWORD size) {
    HKEY key = nullptr;
    Check(RegCreateKeyExA(place.root, place.path, 0, nullptr, REG_OPTION_NON_VOLATILE,
                          KEY_ALL_ACCESS | place.view, nullptr, &key, nullptr) == ERROR_SUCCESS &&
              RegSetValueExA(key, name, 0, type, static_cast<const BYTE*>(data), size) ==
                  ERROR_SUCCESS,
          std::string("store ") + name + " by hand in " + place.name);
    RegCloseKey(key);
}

void SetDword(const Place& place, const char* name, DWORD value) {
    SetRaw(place, name, REG_DWORD, &value, sizeof value);
}

// The value as a REG_DWORD of four bytes, or -1000 when it is missing or of
// another type or size.
int StoredDword(const Place& place, const char* name) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(place.root, place.path, 0, KEY_READ | place.view, &key) != ERROR_SUCCESS) {
        return -1000;
    }
    DWORD type = 0;
    DWORD data = 0;
    DWORD size = sizeof data;
    const LONG rc =
        RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&data), &size);
    RegCloseKey(key);
    if (rc != ERROR_SUCCESS || type != REG_DWORD || size != sizeof data) {
        return -1000;
    }
    return static_cast<int>(data);
}

void ReadsDefaultsWithoutKey() {
    DeleteKeys();
    CheckEqual(RegInfo().ReadBeginLevel(), 0, "missing key: BeginLine");
    CheckEqual(RegInfo().ReadLinesPerLevel(), 10, "missing key: Lines");
    Check(!KeyExists(User) && !KeyExists(Machine), "reading creates no key");
}

void WritesAndReadsBack() {
    DeleteKeys();
    RegInfo().WriteBeginLevel(7);
    Check(KeyExists(User), "a write creates the key under HKCU");
    Check(!KeyExists(Machine), "and none under HKLM");
    CheckEqual(RegInfo().ReadBeginLevel(), 7, "BeginLine read back");
    CheckEqual(RegInfo().ReadLinesPerLevel(), 10, "Lines still the default");
    RegInfo().WriteLinesPerLevel(-1);
    CheckEqual(RegInfo().ReadLinesPerLevel(), -1, "Lines read back");
    CheckEqual(RegInfo().ReadBeginLevel(), 7, "writing Lines leaves BeginLine");
    CheckEqual(StoredDword(User, "BeginLine"), 7, "BeginLine stored as a REG_DWORD of four bytes");
    CheckEqual(StoredDword(User, "Lines"), -1, "Lines stored as a REG_DWORD of four bytes");

    SetDword(User, "BeginLine", 25);
    CheckEqual(RegInfo().ReadBeginLevel(), 25, "a value set by hand is not clamped");
}

void OtherTypesReadAsDefault() {
    DeleteKeys();
    RegInfo().WriteBeginLevel(3);
    const char text[] = "12";
    SetRaw(User, "Lines", REG_SZ, text, sizeof text);
    CheckEqual(RegInfo().ReadLinesPerLevel(), 10, "REG_SZ \"12\" reads as the default");
    CheckEqual(RegInfo().ReadBeginLevel(), 3, "beside it BeginLine is read");
    const unsigned char eight[8] = {12, 0, 0, 0, 0, 0, 0, 0};
    SetRaw(User, "Lines", REG_BINARY, eight, sizeof eight);
    CheckEqual(RegInfo().ReadLinesPerLevel(), 10, "REG_BINARY of 8 bytes reads as the default");
    SetRaw(User, "Lines", REG_BINARY, eight, 4);
    CheckEqual(RegInfo().ReadLinesPerLevel(), 10, "REG_BINARY of 4 bytes reads as the default");
    // A dword of another size than four bytes, as a hand-made .reg file
    // can leave one: too long for the four bytes asked for, or too short.
    SetRaw(User, "Lines", REG_DWORD, eight, sizeof eight);
    CheckEqual(RegInfo().ReadLinesPerLevel(), 10, "REG_DWORD of 8 bytes reads as the default");
    SetRaw(User, "Lines", REG_DWORD, eight, 2);
    CheckEqual(RegInfo().ReadLinesPerLevel(), 10, "REG_DWORD of 2 bytes reads as the default");
    CheckError(
        [] {
            TRegistry registry(KEY_READ);
            registry.RootKey = User.root;
            registry.OpenKey(User.path, false);
            registry.ReadInteger("Lines");
        },
        "Invalid data type for 'Lines'", "the accessor's error for another type");

    RegInfo().WriteLinesPerLevel(12);
    CheckEqual(RegInfo().ReadLinesPerLevel(), 12, "a write replaces the other type");
    CheckEqual(StoredDword(User, "Lines"), 12, "and stores a REG_DWORD");
}

// What a place holds for the test: a REG_DWORD, or REG_SZ text when `text`.
struct Stored {
    const Place* place;
    const char* name;
    DWORD value;
    bool text = false;
};

struct PlacesCase {
    const char* what;
    std::vector<Stored> stored;
    int beginLevel;
    int linesPerLevel;
};

// Each value is read from the first place that holds it: the player's own,
// then where Windows' virtualization put the original program's writes,
// then what an administrator set for every user.
void ReadsPlacesInOrder() {
    const std::vector<PlacesCase> cases = {
        {"virtual store alone", {{&Virtual, "BeginLine", 3}, {&Virtual, "Lines", 30}}, 3, 30},
        {"virtual store of 32-bit programs alone",
         {{&Virtual32, "BeginLine", 4}, {&Virtual32, "Lines", 40}},
         4,
         40},
        {"HKLM alone", {{&Machine, "BeginLine", 5}, {&Machine, "Lines", 50}}, 5, 50},
        {"HKLM's 32-bit view alone",
         {{&Machine32, "BeginLine", 6}, {&Machine32, "Lines", 60}},
         6,
         60},
        {"HKCU first",
         {{&User, "BeginLine", 1}, {&Virtual, "BeginLine", 2}, {&Machine, "BeginLine", 3}},
         1,
         10},
        {"virtual store before the one of 32-bit programs and HKLM",
         {{&Virtual, "Lines", 2}, {&Virtual32, "Lines", 7}, {&Machine, "Lines", 3}},
         0,
         2},
        {"virtual store of 32-bit programs before HKLM",
         {{&Virtual32, "Lines", 7}, {&Machine, "Lines", 3}, {&Machine32, "Lines", 6}},
         0,
         7},
        {"HKLM before its 32-bit view", {{&Machine, "Lines", 3}, {&Machine32, "Lines", 6}}, 0, 3},
        {"each value from its own place",
         {{&User, "BeginLine", 8}, {&Machine, "BeginLine", 9}, {&Machine, "Lines", 20}},
         8,
         20},
        {"text in HKCU hides HKLM's value",
         {{&User, "Lines", 0, true}, {&Machine, "Lines", 20}, {&Machine, "BeginLine", 9}},
         9,
         10},
        {"text in the virtual store hides HKLM's value",
         {{&Virtual, "BeginLine", 0, true}, {&Machine, "BeginLine", 9}},
         0,
         10},
    };
    for (const PlacesCase& c : cases) {
        DeleteKeys();
        for (const Stored& s : c.stored) {
            if (s.text) {
                const char text[] = "12";
                SetRaw(*s.place, s.name, REG_SZ, text, sizeof text);
            } else {
                SetDword(*s.place, s.name, s.value);
            }
        }
        CheckEqual(RegInfo().ReadBeginLevel(), c.beginLevel, std::string(c.what) + ": BeginLine");
        CheckEqual(RegInfo().ReadLinesPerLevel(), c.linesPerLevel, std::string(c.what) + ": Lines");
    }
    // The views are apart, or the cases above would prove less.
    DeleteKeys();
    SetDword(Machine32, "Lines", 6);
    CheckEqual(StoredDword(Machine, "Lines"), -1000, "HKLM's 32-bit view is not its own");
}

void WriteFailures() {
    // A non-volatile key cannot be created below a volatile one.
    DeleteKeys();
    HKEY parent = nullptr;
    Check(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Pellamor", 0, nullptr, REG_OPTION_VOLATILE,
                          KEY_ALL_ACCESS, nullptr, &parent, nullptr) == ERROR_SUCCESS,
          "create a volatile parent key");
    RegCloseKey(parent);
    CheckError([] { RegInfo().WriteBeginLevel(3); }, "Failed to set data for 'BeginLine'",
               "key that cannot be created");
    Check(!KeyExists(User), "the key was not created");
    CheckEqual(RegInfo().ReadBeginLevel(), 0, "and reads as the default");

    DeleteKeys();
    const std::string tooLong(20000, 'x');
    CheckError([&] { RegInfo().WriteSetting(tooLong, 1); },
               "Failed to set data for '" + tooLong + "'", "value that cannot be stored");
    CheckError(
        [] {
            TRegistry registry;
            registry.WriteInteger("Lines", 1);
        },
        "Failed to set data for 'Lines'", "no key open");
    CheckError(
        [] {
            SetDword(User, "Lines", 4);
            TRegistry registry(KEY_READ);
            registry.RootKey = User.root;
            registry.OpenKey(User.path, false);
            registry.WriteInteger("Lines", 5);
        },
        "Failed to set data for 'Lines'", "key opened for reading");
    CheckEqual(StoredDword(User, "Lines"), 4, "and the value stays");
}

// As a standard user finds HKLM: Everyone may read the key, no one may
// change it. Left locked; this runs last.
void ReadOnlyMachineKey() {
    DeleteKeys();
    SetDword(Machine, "BeginLine", 5);
    SetDword(Machine, "Lines", 12);
    PSECURITY_DESCRIPTOR readOnly = nullptr;
    HKEY key = nullptr;
    Check(ConvertStringSecurityDescriptorToSecurityDescriptorA("D:(A;;KR;;;WD)", SDDL_REVISION_1,
                                                               &readOnly, nullptr) &&
              RegOpenKeyExA(HKEY_LOCAL_MACHINE, Machine.path, 0, WRITE_DAC, &key) ==
                  ERROR_SUCCESS &&
              RegSetKeySecurity(key, DACL_SECURITY_INFORMATION, readOnly) == ERROR_SUCCESS,
          "make HKLM's key read-only");
    RegCloseKey(key);
    LocalFree(readOnly);
    key = nullptr;
    const LONG allAccess = RegOpenKeyExA(HKEY_LOCAL_MACHINE, Machine.path, 0, KEY_ALL_ACCESS, &key);
    CheckEqual(allAccess, ERROR_ACCESS_DENIED, "HKLM's key refuses all access");
    if (allAccess == ERROR_SUCCESS) {
        RegCloseKey(key);
    }

    CheckEqual(RegInfo().ReadBeginLevel(), 5, "read-only HKLM: BeginLine");
    CheckEqual(RegInfo().ReadLinesPerLevel(), 12, "read-only HKLM: Lines");
    CheckError([] { RegInfo().WriteBeginLevel(4); }, "", "read-only HKLM: the write");
    CheckEqual(StoredDword(User, "BeginLine"), 4, "the write went to HKCU");
    CheckEqual(StoredDword(Machine, "BeginLine"), 5, "HKLM kept its value");
    CheckEqual(RegInfo().ReadBeginLevel(), 4, "the player's value is read first");
    CheckEqual(RegInfo().ReadLinesPerLevel(), 12, "Lines still from HKLM");
}

// The Windows registry as every settings store's cases reach it: the
// player's key, which the store writes and reads first.
class RegistryBackend final : public StoreBackend {
public:
    ~RegistryBackend() override { Clear(); }
    // A key locked by RefuseWrites is opened to all again first: its owner
    // may always change who may do what.
    void Clear() override {
        HKEY key = nullptr;
        PSECURITY_DESCRIPTOR open = nullptr;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, User.path, 0, WRITE_DAC, &key) == ERROR_SUCCESS) {
            if (ConvertStringSecurityDescriptorToSecurityDescriptorA(
                    "D:(A;;KA;;;WD)", SDDL_REVISION_1, &open, nullptr)) {
                RegSetKeySecurity(key, DACL_SECURITY_INFORMATION, open);
                LocalFree(open);
            }
            RegCloseKey(key);
        }
        DeleteKeys();
    }
    std::unique_ptr<TSettingsStore> Store() override { return std::make_unique<RegInfo>(); }
    void PutNumber(const std::string& name, int value) override {
        SetDword(User, name.c_str(), DWORD(value));
    }
    void PutOther(const std::string& name) override { SetRaw(User, name.c_str(), REG_SZ, "12", 3); }
    bool HoldsAnything() override { return KeyExists(User); }
    // As a key an administrator locked: Everyone may read it, no one write.
    void RefuseWrites() override {
        HKEY key = nullptr;
        PSECURITY_DESCRIPTOR readOnly = nullptr;
        Check(RegCreateKeyExA(HKEY_CURRENT_USER, User.path, 0, nullptr, REG_OPTION_NON_VOLATILE,
                              KEY_ALL_ACCESS, nullptr, &key, nullptr) == ERROR_SUCCESS &&
                  ConvertStringSecurityDescriptorToSecurityDescriptorA(
                      "D:(A;;KR;;;WD)", SDDL_REVISION_1, &readOnly, nullptr) &&
                  RegSetKeySecurity(key, DACL_SECURITY_INFORMATION, readOnly) == ERROR_SUCCESS,
              "make the player's key read-only");
        RegCloseKey(key);
        LocalFree(readOnly);
    }
};

// The cases every settings store passes, here on the real registry.
void EveryStoresCases() {
    RegistryBackend backend;
    RunStoreCases(backend, Check);
}

} // namespace

int main() {
    EveryStoresCases();
    ReadsDefaultsWithoutKey();
    WritesAndReadsBack();
    OtherTypesReadAsDefault();
    ReadsPlacesInOrder();
    WriteFailures();
    ReadOnlyMachineKey();
    std::printf("%d passed, %d failed\n", passed, failed);
    return failed == 0 ? 0 : 1;
}
