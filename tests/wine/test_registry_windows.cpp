// The registry accessor's Windows half and RegInfo on the real registry, run
// under Wine by scripts/test-registry-wine.sh. A console program without Qt,
// which MinGW-w64 does not have here: it prints each failed check and closes
// with "N passed, N failed".

#include "Exceptions.h"
#include "RegInfo.h"
#include "Registry.h"

#include <cstdio>
#include <functional>
#include <string>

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

constexpr char Parent[] = "Software\\Pellamor";
constexpr char Key[] = "Software\\Pellamor\\Brixel";

void DeleteKeys() {
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, Key);
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, Parent);
}

bool KeyExists() {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, Key, 0, KEY_READ, &key) != ERROR_SUCCESS) {
        return false;
    }
    RegCloseKey(key);
    return true;
}

// Stores a value of any type by hand, as another program might.
void SetRaw(const char* name, DWORD type, const void* data, DWORD size) {
    HKEY key = nullptr;
    Check(RegCreateKeyExA(HKEY_LOCAL_MACHINE, Key, 0, nullptr, REG_OPTION_NON_VOLATILE,
                          KEY_ALL_ACCESS, nullptr, &key, nullptr) == ERROR_SUCCESS &&
              RegSetValueExA(key, name, 0, type, static_cast<const BYTE*>(data), size) ==
                  ERROR_SUCCESS,
          std::string("store ") + name + " by hand");
    RegCloseKey(key);
}

// True when the value is a REG_DWORD of four bytes.
bool IsDword(const char* name) {
    DWORD type = 0;
    DWORD size = 0;
    return RegGetValueA(HKEY_LOCAL_MACHINE, Key, name, RRF_RT_ANY, &type, nullptr, &size) ==
               ERROR_SUCCESS &&
           type == REG_DWORD && size == 4;
}

void ReadsDefaultsWithoutKey() {
    DeleteKeys();
    CheckEqual(RegInfo().ReadBeginLevel(), 0, "missing key: BeginLine");
    CheckEqual(RegInfo().ReadLinesPerLevel(), 10, "missing key: Lines");
    Check(!KeyExists(), "reading does not create the key");
}

void WritesAndReadsBack() {
    DeleteKeys();
    RegInfo().WriteBeginLevel(7);
    Check(KeyExists(), "a write creates the key");
    CheckEqual(RegInfo().ReadBeginLevel(), 7, "BeginLine read back");
    CheckEqual(RegInfo().ReadLinesPerLevel(), 10, "Lines still the default");
    RegInfo().WriteLinesPerLevel(-1);
    CheckEqual(RegInfo().ReadLinesPerLevel(), -1, "Lines read back");
    CheckEqual(RegInfo().ReadBeginLevel(), 7, "writing Lines leaves BeginLine");
    Check(IsDword("BeginLine") && IsDword("Lines"), "both values are REG_DWORD of four bytes");

    const DWORD outOfRange = 25;
    SetRaw("BeginLine", REG_DWORD, &outOfRange, sizeof outOfRange);
    CheckEqual(RegInfo().ReadBeginLevel(), 25, "a value set by hand is not clamped");
}

void OtherTypesReadAsDefault() {
    DeleteKeys();
    RegInfo().WriteBeginLevel(3);
    const char text[] = "12";
    SetRaw("Lines", REG_SZ, text, sizeof text);
    CheckEqual(RegInfo().ReadLinesPerLevel(), 10, "REG_SZ \"12\" reads as the default");
    CheckEqual(RegInfo().ReadBeginLevel(), 3, "beside it BeginLine is read");
    const unsigned char eight[8] = {12, 0, 0, 0, 0, 0, 0, 0};
    SetRaw("Lines", REG_BINARY, eight, sizeof eight);
    CheckEqual(RegInfo().ReadLinesPerLevel(), 10, "REG_BINARY of 8 bytes reads as the default");
    SetRaw("Lines", REG_BINARY, eight, 4);
    CheckEqual(RegInfo().ReadLinesPerLevel(), 10, "REG_BINARY of 4 bytes reads as the default");
    CheckError(
        [] {
            TRegistry registry;
            registry.RootKey = HKEY_LOCAL_MACHINE;
            registry.OpenKey(Key, false);
            registry.ReadInteger("Lines");
        },
        "Invalid data type for 'Lines'", "the accessor's error for another type");

    RegInfo().WriteLinesPerLevel(12);
    CheckEqual(RegInfo().ReadLinesPerLevel(), 12, "a write replaces the other type");
    Check(IsDword("Lines"), "and stores a REG_DWORD");
}

void WriteFailures() {
    // A non-volatile key cannot be created below a volatile one.
    DeleteKeys();
    HKEY parent = nullptr;
    Check(RegCreateKeyExA(HKEY_LOCAL_MACHINE, Parent, 0, nullptr, REG_OPTION_VOLATILE,
                          KEY_ALL_ACCESS, nullptr, &parent, nullptr) == ERROR_SUCCESS,
          "create a volatile parent key");
    RegCloseKey(parent);
    CheckError([] { RegInfo().WriteBeginLevel(3); }, "Failed to set data for 'BeginLine'",
               "key that cannot be created");
    Check(!KeyExists(), "the key was not created");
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
}

} // namespace

int main() {
    ReadsDefaultsWithoutKey();
    WritesAndReadsBack();
    OtherTypesReadAsDefault();
    WriteFailures();
    DeleteKeys();
    std::printf("%d passed, %d failed\n", passed, failed);
    return failed == 0 ? 0 : 1;
}
