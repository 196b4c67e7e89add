/*
 * Reads and writes 32-bit integers under one open key, through the Windows registry API on Windows
 * and through the text of a hive file elsewhere, with the same error messages on both. OpenKey has
 * to succeed first: without an open key the integer calls throw, while ValueExists answers false.
 * In the hive half, OpenKey keeps a parsed copy that reads are answered from, and WriteInteger
 * edits freshly read bytes and then replaces that copy.
 */
#include "Registry.h"

#include "Exceptions.h"

namespace {

// The original platform's messages keep their printf pattern so that they
// read as it writes them.
[[noreturn]] void Fail(const char* pattern, const std::string& name) {
    std::string text = pattern;
    // The pattern must contain %s: otherwise find returns npos and replace throws
    // std::out_of_range instead of the registry exception.
    text.replace(text.find("%s"), 2, name);
    throw ERegistryException(text);
}

constexpr char FailedToGet[] = "Failed to get data for '%s'";
constexpr char FailedToSet[] = "Failed to set data for '%s'";
constexpr char InvalidType[] = "Invalid data type for '%s'";

std::string FromRoot(const std::string& key) {
    // Drops one backslash at most: "\A\B" becomes "A\B".
    return key.starts_with('\\') ? key.substr(1) : key;
}

} // namespace

#ifdef _WIN32

TRegistry::~TRegistry() {
    CloseKey();
}

void TRegistry::CloseKey() {
    if (key_ != nullptr) {
        RegCloseKey(key_);
        key_ = nullptr;
    }
}

bool TRegistry::OpenKey(const std::string& key, bool canCreate) {
    // Closing first means that a failed open leaves no key open, not the previous one.
    CloseKey();
    const std::string path = FromRoot(key);
    HKEY opened = nullptr;
    const LONG rc =
        canCreate ? RegCreateKeyExA(RootKey, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                    Access, nullptr, &opened, nullptr)
                  : RegOpenKeyExA(RootKey, path.c_str(), 0, Access, &opened);
    if (rc != ERROR_SUCCESS) {
        return false;
    }
    key_ = opened;
    return true;
}

bool TRegistry::ValueExists(const std::string& name) const {
    return key_ != nullptr && RegQueryValueExA(key_, name.c_str(), nullptr, nullptr, nullptr,
                                               nullptr) == ERROR_SUCCESS;
}

int TRegistry::ReadInteger(const std::string& name) const {
    if (key_ == nullptr) {
        Fail(FailedToGet, name);
    }
    DWORD type = 0;
    DWORD data = 0;
    DWORD size = sizeof data;
    const LONG rc =
        RegQueryValueExA(key_, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(&data), &size);
    // The buffer holds four bytes, so a longer value, such as a ten-character string, ends here.
    // Tested before the general failure, which would otherwise report it as unreadable.
    if (rc == ERROR_MORE_DATA) {
        Fail(InvalidType, name);
    }
    if (rc != ERROR_SUCCESS) {
        Fail(FailedToGet, name);
    }
    // A short value of another type fits the buffer and reads successfully, so type and size are
    // checked too.
    if (type != REG_DWORD || size != sizeof data) {
        Fail(InvalidType, name);
    }
    return static_cast<int>(data);
}

void TRegistry::WriteInteger(const std::string& name, int value) {
    const DWORD data = static_cast<DWORD>(value);
    if (key_ == nullptr ||
        RegSetValueExA(key_, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&data),
                       sizeof data) != ERROR_SUCCESS) {
        Fail(FailedToSet, name);
    }
}

#else // the hive file

TRegistry::TRegistry(std::string hiveFileName, REGSAM access)
    : Access(access), hive_(std::move(hiveFileName)) {}

TRegistry::~TRegistry() {
    CloseKey();
}

void TRegistry::CloseKey() {
    key_.clear();
    text_.reset();
}

bool TRegistry::OpenKey(const std::string& key, bool canCreate) {
    CloseKey();
    const std::string path = FromRoot(key);
    // KEY_READ (0x20019) shares no bit with the mask 0x0006, so it skips the write check below;
    // KEY_WRITE (0x20006) does not.
    const bool changes = (Access & (KEY_SET_VALUE | KEY_CREATE_SUB_KEY)) != 0;
    if (RootKey != HKEY_LOCAL_MACHINE || !RegistryText::IsKeyPath(path) ||
        (changes && !hive_.HasAllAccess(canCreate))) {
        return false;
    }
    const std::string fullKey = "HKEY_LOCAL_MACHINE\\" + path;
    std::optional<std::string> bytes = hive_.Load();
    if (!bytes) {
        return false;
    }
    std::optional<RegistryText> text = RegistryText::Parse(std::move(*bytes), fullKey);
    if (!text) {
        return false;
    }
    if (!text->KeyExists()) {
        // With read-only rights nothing has checked write access yet, and creating the key needs
        // it.
        if (!canCreate || (!changes && !hive_.HasAllAccess(true))) {
            return false;
        }
        // Another writer may have added the key since Load, so the bytes are parsed again under
        // the lock. Each run replaces text, which keeps a repeated edit correct.
        const bool created = hive_.Modify([&](std::string& current) {
            text = RegistryText::Parse(std::move(current), fullKey);
            if (!text) {
                return HiveFile::Edit::Failed;
            }
            if (text->KeyExists()) {
                return HiveFile::Edit::Unchanged;
            }
            text->AddKey();
            current = text->Bytes();
            return HiveFile::Edit::Changed;
        });
        if (!created) {
            return false;
        }
    }
    key_ = fullKey;
    text_ = std::move(text);
    // Access is public and may change while the key is open; WriteInteger goes by the rights held
    // at opening.
    openedWith_ = Access;
    return true;
}

bool TRegistry::ValueExists(const std::string& name) const {
    return text_ && text_->Find(name);
}

int TRegistry::ReadInteger(const std::string& name) const {
    const auto value = text_ ? text_->Find(name) : std::nullopt;
    if (!value) {
        Fail(FailedToGet, name);
    }
    if (!value->isDword) {
        Fail(InvalidType, name);
    }
    // A stored 0xFFFFFFFF comes back as -1, the reverse of the cast in WriteInteger.
    return static_cast<int>(value->dword);
}

// Re-reads the hive under the lock: the text read when the key was opened
// may be stale by now, and another writer's value must not be lost.
void TRegistry::WriteInteger(const std::string& name, int value) {
    if (!text_ || (openedWith_ & KEY_SET_VALUE) == 0) {
        Fail(FailedToSet, name);
    }
    std::optional<RegistryText> written;
    const bool stored = hive_.Modify([&](std::string& current) {
        written = RegistryText::Parse(std::move(current), key_);
        // Parsing took the bytes out of current, so they are put back from the edited text below.
        if (!written || !written->SetDword(name, static_cast<std::uint32_t>(value))) {
            return HiveFile::Edit::Failed;
        }
        current = written->Bytes();
        return HiveFile::Edit::Changed;
    });
    if (!stored) {
        Fail(FailedToSet, name);
    }
    // Replaced only after a successful write, so a failed one leaves reads answering from the
    // earlier copy.
    text_ = std::move(written);
}

#endif
