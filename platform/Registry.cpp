#include "Registry.h"

#include "Exceptions.h"

#ifndef _WIN32
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSaveFile>
#include <QStandardPaths>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>
#include <string_view>
#include <unistd.h>
#include <vector>
#endif

namespace {

// The platform's messages keep their printf pattern so that they read as the
// platform writes them.
[[noreturn]] void Fail(const char* pattern, const std::string& name) {
    std::string text = pattern;
    text.replace(text.find("%s"), 2, name);
    throw ERegistryException(text);
}

constexpr char FailedToGet[] = "Failed to get data for '%s'";
constexpr char FailedToSet[] = "Failed to set data for '%s'";
constexpr char InvalidType[] = "Invalid data type for '%s'";

} // namespace

#ifdef _WIN32

TRegistry::TRegistry(REGSAM access) : access_(access) {}

TRegistry::~TRegistry() {
    CloseKey();
}

void TRegistry::CloseKey() {
    if (currentKey_ != nullptr) {
        RegCloseKey(currentKey_);
        currentKey_ = nullptr;
    }
    currentPath_.clear();
}

bool TRegistry::OpenKey(const std::string& key, bool canCreate) {
    const bool relative = key.empty() || key.front() != '\\';
    const std::string sub = relative ? key : key.substr(1);
    const HKEY base = relative && currentKey_ != nullptr ? currentKey_ : RootKey;
    HKEY opened = nullptr;
    LONG rc = 0;
    if (canCreate) {
        DWORD disposition = 0;
        rc = RegCreateKeyExA(base, sub.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, access_,
                             nullptr, &opened, &disposition);
    } else {
        rc = RegOpenKeyExA(base, sub.c_str(), 0, access_, &opened);
    }
    if (rc != ERROR_SUCCESS) {
        return false;
    }
    std::string path = sub;
    if (relative && currentKey_ != nullptr && !currentPath_.empty()) {
        path = sub.empty() ? currentPath_ : currentPath_ + "\\" + sub;
    }
    CloseKey();
    currentKey_ = opened;
    currentPath_ = path;
    return true;
}

int TRegistry::ReadInteger(const std::string& name) const {
    if (currentKey_ == nullptr) {
        Fail(FailedToGet, name);
    }
    DWORD type = 0;
    DWORD data = 0;
    DWORD size = sizeof data;
    const LONG rc = RegQueryValueExA(currentKey_, name.c_str(), nullptr, &type,
                                     reinterpret_cast<BYTE*>(&data), &size);
    if (rc == ERROR_MORE_DATA) {
        Fail(InvalidType, name);
    }
    if (rc != ERROR_SUCCESS) {
        Fail(FailedToGet, name);
    }
    if (type != REG_DWORD || size != sizeof data) {
        Fail(InvalidType, name);
    }
    return static_cast<int>(data);
}

void TRegistry::WriteInteger(const std::string& name, int value) {
    const DWORD data = static_cast<DWORD>(value);
    if (currentKey_ == nullptr ||
        RegSetValueExA(currentKey_, name.c_str(), 0, REG_DWORD,
                       reinterpret_cast<const BYTE*>(&data), sizeof data) != ERROR_SUCCESS) {
        Fail(FailedToSet, name);
    }
}

#else // the hive file

namespace {

// Bounds that keep a hand-edited or corrupt file from costing more than a
// linear pass; the hive proper is a few hundred bytes.
constexpr qint64 MaxHiveBytes = 16 * 1024 * 1024;
constexpr std::size_t MaxLineBytes = 64 * 1024;
// A write holds the lock for milliseconds; a lock held longer belongs to a
// writer that is stuck, and the write fails rather than hang the game.
constexpr int LockTimeoutMs = 3000;
constexpr unsigned long LockPollMs = 5;

constexpr std::string_view HeaderText = "REGEDIT4";

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string Lowered(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        c = Lower(c);
    }
    return out;
}

bool IsHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

unsigned HexValue(char c) {
    if (c >= '0' && c <= '9') {
        return static_cast<unsigned>(c - '0');
    }
    return static_cast<unsigned>(Lower(c) - 'a' + 10);
}

bool IsPrintable(char c) {
    return c >= 0x20 && c <= 0x7e;
}

std::string_view TrimmedRight(std::string_view s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) {
        s.remove_suffix(1);
    }
    return s;
}

const char* RootName(HKEY root) {
    if (root == HKEY_CLASSES_ROOT) {
        return "HKEY_CLASSES_ROOT";
    }
    if (root == HKEY_CURRENT_USER) {
        return "HKEY_CURRENT_USER";
    }
    if (root == HKEY_LOCAL_MACHINE) {
        return "HKEY_LOCAL_MACHINE";
    }
    if (root == HKEY_USERS) {
        return "HKEY_USERS";
    }
    if (root == HKEY_CURRENT_CONFIG) {
        return "HKEY_CURRENT_CONFIG";
    }
    return nullptr;
}

bool IsRootName(std::string_view name) {
    const std::string lowered = Lowered(name);
    for (const char* root : {"hkey_classes_root", "hkey_current_user", "hkey_local_machine",
                             "hkey_users", "hkey_current_config"}) {
        if (lowered == root) {
            return true;
        }
    }
    return false;
}

// Below the root: names of printable characters between single backslashes.
bool IsValidSubPath(std::string_view path) {
    if (path.empty()) {
        return true;
    }
    std::size_t start = 0;
    while (true) {
        const std::size_t end = std::min(path.find('\\', start), path.size());
        if (end == start) {
            return false;
        }
        for (std::size_t i = start; i < end; ++i) {
            if (!IsPrintable(path[i])) {
                return false;
            }
        }
        if (end == path.size()) {
            return true;
        }
        start = end + 1;
    }
}

enum class LineKind { Other, Section, BadSection, Value };
enum class ValueKind { Deleted, Dword, OtherType };

struct ParsedLine {
    LineKind kind = LineKind::Other;
    std::string key;  // Section: its key; Value: the key of its section, empty outside one
    std::string name; // Value: its name
    std::size_t dataStart = 0;
    ValueKind valueKind = ValueKind::OtherType;
    std::uint32_t dword = 0;
};

// "name" with \\ and \" as the only escapes; on success `pos` is just past the
// closing quote.
std::optional<std::string> ParseQuoted(std::string_view t, std::size_t& pos) {
    if (pos >= t.size() || t[pos] != '"') {
        return std::nullopt;
    }
    std::string out;
    for (++pos; pos < t.size(); ++pos) {
        const char c = t[pos];
        if (c == '"') {
            ++pos;
            return out;
        }
        if (c == '\\') {
            if (pos + 1 >= t.size() || (t[pos + 1] != '\\' && t[pos + 1] != '"')) {
                return std::nullopt;
            }
            ++pos;
        }
        out += t[pos];
    }
    return std::nullopt;
}

// "xx,xx,..." of two-digit hex bytes, possibly none.
std::optional<std::vector<std::uint8_t>> ParseHexBytes(std::string_view s) {
    std::vector<std::uint8_t> bytes;
    if (s.empty()) {
        return bytes;
    }
    for (std::size_t pos = 0;; pos += 3) {
        if (pos + 2 > s.size() || !IsHexDigit(s[pos]) || !IsHexDigit(s[pos + 1])) {
            return std::nullopt;
        }
        bytes.push_back(static_cast<std::uint8_t>(HexValue(s[pos]) * 16 + HexValue(s[pos + 1])));
        if (pos + 2 == s.size()) {
            return bytes;
        }
        if (s[pos + 2] != ',') {
            return std::nullopt;
        }
    }
}

bool ParseData(std::string_view data, ParsedLine& line) {
    if (data == "-") {
        line.valueKind = ValueKind::Deleted;
        return true;
    }
    if (data.starts_with('"')) {
        std::size_t pos = 0;
        line.valueKind = ValueKind::OtherType;
        return ParseQuoted(data, pos).has_value() && pos == data.size();
    }
    if (data.starts_with("dword:")) {
        const std::string_view digits = data.substr(6);
        if (digits.size() != 8) {
            return false;
        }
        std::uint32_t value = 0;
        for (char c : digits) {
            if (!IsHexDigit(c)) {
                return false;
            }
            value = value * 16 + HexValue(c);
        }
        line.valueKind = ValueKind::Dword;
        line.dword = value;
        return true;
    }
    if (!data.starts_with("hex")) {
        return false;
    }
    std::uint32_t type = 3; // plain hex: is binary data
    std::size_t pos = 3;
    if (pos < data.size() && data[pos] == '(') {
        const std::size_t close = data.find(')', pos);
        if (close == std::string_view::npos || close == pos + 1 || close > pos + 9) {
            return false;
        }
        type = 0;
        for (std::size_t i = pos + 1; i < close; ++i) {
            if (!IsHexDigit(data[i])) {
                return false;
            }
            type = type * 16 + HexValue(data[i]);
        }
        pos = close + 1;
    }
    if (pos >= data.size() || data[pos] != ':') {
        return false;
    }
    const auto bytes = ParseHexBytes(data.substr(pos + 1));
    if (!bytes) {
        return false;
    }
    line.valueKind = ValueKind::OtherType;
    if (type == 4 && bytes->size() == 4) { // REG_DWORD, stored little-endian
        line.valueKind = ValueKind::Dword;
        line.dword = static_cast<std::uint32_t>((*bytes)[0]) |
                     static_cast<std::uint32_t>((*bytes)[1]) << 8 |
                     static_cast<std::uint32_t>((*bytes)[2]) << 16 |
                     static_cast<std::uint32_t>((*bytes)[3]) << 24;
    }
    return true;
}

// Classifies one line without its line ending; section keys and value names
// come back in lower case. A Value line's key is filled in by the caller.
ParsedLine ParseLine(std::string_view text) {
    ParsedLine line;
    if (text.size() > MaxLineBytes) {
        return line;
    }
    for (char c : text) {
        if (!IsPrintable(c) && c != '\t') {
            return line;
        }
    }
    const std::string_view t = TrimmedRight(text);
    if (t.starts_with('[')) {
        line.kind = LineKind::BadSection;
        if (!t.ends_with(']') || t.size() < 2) {
            return line;
        }
        const std::string_view inner = t.substr(1, t.size() - 2);
        const std::size_t slash = std::min(inner.find('\\'), inner.size());
        if (!IsRootName(inner.substr(0, slash)) ||
            (slash < inner.size() && !IsValidSubPath(inner.substr(slash + 1))) ||
            (slash + 1 == inner.size())) {
            return line;
        }
        line.kind = LineKind::Section;
        line.key = Lowered(inner);
        return line;
    }
    std::size_t pos = 0;
    std::string name;
    if (t.starts_with('@')) {
        pos = 1; // the key's default value, which has an empty name
    } else if (auto quoted = ParseQuoted(t, pos)) {
        name = std::move(*quoted);
    } else {
        return line;
    }
    if (pos >= t.size() || t[pos] != '=') {
        return line;
    }
    ParsedLine value;
    if (!ParseData(t.substr(pos + 1), value)) {
        return line;
    }
    value.kind = LineKind::Value;
    value.name = Lowered(name);
    value.dataStart = pos + 1;
    return value;
}

bool IsBlank(std::string_view text) {
    return TrimmedRight(text).empty();
}

enum class Edit { Failed, Unchanged, Changed };

// The file as its lines, each kept with its own line ending so that lines that
// are not touched are written back byte for byte.
class Hive {
public:
    static std::optional<Hive> Parse(const QByteArray& bytes) {
        Hive hive;
        const std::string_view all(bytes.constData(), static_cast<std::size_t>(bytes.size()));
        std::size_t start = 0;
        while (start < all.size()) {
            const std::size_t nl = all.find('\n', start);
            std::string_view text =
                all.substr(start, nl == std::string_view::npos ? nl : nl - start);
            const char* eol = "";
            if (nl != std::string_view::npos) {
                eol = "\n";
                if (text.ends_with('\r')) {
                    text.remove_suffix(1);
                    eol = "\r\n";
                }
            }
            hive.lines_.push_back({std::string(text), std::string(eol)});
            start = nl == std::string_view::npos ? all.size() : nl + 1;
        }
        if (!hive.lines_.empty() && TrimmedRight(hive.lines_.front().text) != HeaderText) {
            return std::nullopt;
        }
        hive.Reparse();
        return hive;
    }

    QByteArray Bytes() const {
        QByteArray out;
        for (const Line& line : lines_) {
            out.append(line.text.data(), static_cast<qsizetype>(line.text.size()));
            out.append(line.eol.data(), static_cast<qsizetype>(line.eol.size()));
        }
        return out;
    }

    // `key` in lower case; a key exists when it or a key below it has a section.
    bool HasKey(const std::string& key) const {
        for (const ParsedLine& p : parsed_) {
            if (p.kind == LineKind::Section &&
                (p.key == key || (p.key.size() > key.size() && p.key.starts_with(key) &&
                                  p.key[key.size()] == '\\'))) {
                return true;
            }
        }
        return false;
    }

    // The last well-formed line of the value in the key, both in lower case.
    const ParsedLine* FindValue(const std::string& key, const std::string& name) const {
        const int index = FindValueLine(key, name);
        return index < 0 ? nullptr : &parsed_[static_cast<std::size_t>(index)];
    }

    void AddKey(const std::string& displayKey) {
        if (lines_.empty()) {
            lines_.push_back({std::string(HeaderText), Eol()});
            lines_.push_back({std::string(), Eol()});
        } else {
            EndLastLine();
            if (!IsBlank(lines_.back().text)) {
                lines_.push_back({std::string(), Eol()});
            }
        }
        lines_.push_back({"[" + displayKey + "]", Eol()});
        Reparse();
    }

    // Replaces the data of the value's line, keeping the name as the file
    // spells it; a new value goes after the last line of the key's last
    // section, a missing key is added at the end.
    Edit SetValue(const std::string& displayKey, const std::string& displayName,
                  const std::string& data) {
        std::string quoted = "\"";
        for (char c : displayName) {
            if (!IsPrintable(c)) {
                return Edit::Failed;
            }
            if (c == '\\' || c == '"') {
                quoted += '\\';
            }
            quoted += c;
        }
        quoted += "\"=";
        if (quoted.size() + data.size() > MaxLineBytes) {
            return Edit::Failed;
        }
        const std::string key = Lowered(displayKey);
        const int index = FindValueLine(key, Lowered(displayName));
        if (index >= 0) {
            const auto i = static_cast<std::size_t>(index);
            lines_[i].text = lines_[i].text.substr(0, parsed_[i].dataStart) + data;
        } else {
            if (!HasSection(key)) {
                AddKey(displayKey);
            }
            InsertInLastSection(key, {quoted + data, Eol()});
        }
        Reparse();
        return Edit::Changed;
    }

private:
    struct Line {
        std::string text; // without its line ending
        std::string eol;  // "\r\n", "\n", or empty for a last line without one
    };

    void Reparse() {
        parsed_.clear();
        parsed_.reserve(lines_.size());
        std::string section;
        for (std::size_t i = 0; i < lines_.size(); ++i) {
            ParsedLine p = i == 0 ? ParsedLine{} : ParseLine(lines_[i].text);
            if (p.kind == LineKind::Section) {
                section = p.key;
            } else if (p.kind == LineKind::BadSection) {
                section.clear();
            } else if (p.kind == LineKind::Value) {
                p.key = section;
                if (section.empty()) {
                    p.kind = LineKind::Other;
                }
            }
            parsed_.push_back(std::move(p));
        }
    }

    int FindValueLine(const std::string& key, const std::string& name) const {
        for (std::size_t i = parsed_.size(); i-- > 0;) {
            const ParsedLine& p = parsed_[i];
            if (p.kind == LineKind::Value && p.key == key && p.name == name) {
                return static_cast<int>(i);
            }
        }
        return -1;
    }

    bool HasSection(const std::string& key) const {
        for (const ParsedLine& p : parsed_) {
            if (p.kind == LineKind::Section && p.key == key) {
                return true;
            }
        }
        return false;
    }

    void InsertInLastSection(const std::string& key, Line line) {
        std::size_t header = 0;
        for (std::size_t i = 0; i < parsed_.size(); ++i) {
            if (parsed_[i].kind == LineKind::Section && parsed_[i].key == key) {
                header = i;
            }
        }
        std::size_t end = header + 1;
        while (end < parsed_.size() && parsed_[end].kind != LineKind::Section &&
               parsed_[end].kind != LineKind::BadSection) {
            ++end;
        }
        while (end > header + 1 && IsBlank(lines_[end - 1].text)) {
            --end;
        }
        if (lines_[end - 1].eol.empty()) {
            lines_[end - 1].eol = Eol();
        }
        lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(end), std::move(line));
    }

    void EndLastLine() {
        if (lines_.back().eol.empty()) {
            lines_.back().eol = Eol();
        }
    }

    // Added lines follow the header's line ending; regedit writes CRLF.
    std::string Eol() const {
        return lines_.empty() || lines_.front().eol.empty() ? "\r\n" : lines_.front().eol;
    }

    std::vector<Line> lines_;
    std::vector<ParsedLine> parsed_; // one for each line
};

struct LoadedHive {
    bool ok = false;
    Hive hive;
};

// A missing file is an empty hive.
LoadedHive LoadHive(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists()) {
        return {true, *Hive::Parse({})};
    }
    if (!info.isFile() || info.size() > MaxHiveBytes) {
        return {};
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    // A replaced hive is a new file, so the size of the one opened holds.
    const qint64 size = file.size();
    if (size > MaxHiveBytes) {
        return {};
    }
    const QByteArray bytes = file.read(size);
    if (file.error() != QFileDevice::NoError || bytes.size() != size) {
        return {};
    }
    auto hive = Hive::Parse(bytes);
    if (!hive) {
        return {};
    }
    return {true, std::move(*hive)};
}

bool Accessible(const QString& path, int mode) {
    return ::access(QFile::encodeName(path).constData(), mode) == 0;
}

bool HasAccess(const QString& hivePath, REGSAM access, bool mayCreate) {
    if (hivePath.isEmpty()) {
        return false;
    }
    const bool writes = (access & (KEY_SET_VALUE | KEY_CREATE_SUB_KEY)) != 0;
    const QFileInfo info(hivePath);
    if (info.exists()) {
        if (!info.isFile()) {
            return false;
        }
        if (!writes) {
            return Accessible(hivePath, R_OK);
        }
        return Accessible(hivePath, R_OK | W_OK) && Accessible(info.absolutePath(), W_OK | X_OK);
    }
    if (!writes || !mayCreate) {
        return false;
    }
    QString folder = info.absolutePath();
    while (!QFileInfo::exists(folder)) {
        const QString parent = QFileInfo(folder).absolutePath();
        if (parent == folder) {
            return false;
        }
        folder = parent;
    }
    return QFileInfo(folder).isDir() && Accessible(folder, W_OK | X_OK);
}

// QLockFile's own wait doubles its pause up to seconds, so a writer that
// waits behind a busy one may never find the lock free; short, even polls
// give every writer its turn.
bool TakeLock(QLockFile& lock) {
    const QDeadlineTimer deadline(LockTimeoutMs);
    while (!lock.tryLock(0)) {
        if (lock.error() != QLockFile::LockFailedError || deadline.hasExpired()) {
            return false;
        }
        QThread::msleep(LockPollMs);
    }
    return true;
}

// Lock, re-read, edit, replace: two writers never lose each other's value.
bool ModifyHive(const QString& path, const std::function<Edit(Hive&)>& edit) {
    if (path.isEmpty() || !QDir().mkpath(QFileInfo(path).absolutePath())) {
        return false;
    }
    QLockFile lock(path + QStringLiteral(".lock"));
    if (!TakeLock(lock)) {
        return false;
    }
    LoadedHive loaded = LoadHive(path);
    if (!loaded.ok) {
        return false;
    }
    const Edit result = edit(loaded.hive);
    if (result != Edit::Changed) {
        return result == Edit::Unchanged;
    }
    const QByteArray bytes = loaded.hive.Bytes();
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

std::string DisplayKey(HKEY root, const std::string& path) {
    const char* rootName = RootName(root);
    if (rootName == nullptr) {
        return {};
    }
    return path.empty() ? std::string(rootName) : std::string(rootName) + "\\" + path;
}

} // namespace

QString TRegistry::HiveFileName() {
    const QByteArray named = qgetenv("BRIXEL_REGISTRY_FILE");
    if (!named.isEmpty()) {
        return QFile::decodeName(named);
    }
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (config.isEmpty()) {
        return {};
    }
    return config + QStringLiteral("/Pellamor/Brixel/registry.reg");
}

TRegistry::TRegistry(REGSAM access) : access_(access) {}

TRegistry::~TRegistry() {
    CloseKey();
}

void TRegistry::CloseKey() {
    open_ = false;
    currentPath_.clear();
}

bool TRegistry::OpenKey(const std::string& key, bool canCreate) {
    const bool relative = key.empty() || key.front() != '\\';
    const std::string sub = relative ? key : key.substr(1);
    std::string path = sub;
    HKEY root = RootKey;
    if (relative && open_) {
        root = openRoot_;
        if (!currentPath_.empty()) {
            path = sub.empty() ? currentPath_ : currentPath_ + "\\" + sub;
        }
    }
    const std::string displayKey = DisplayKey(root, path);
    if (displayKey.empty() || !IsValidSubPath(path)) {
        return false;
    }
    const std::string lowered = Lowered(displayKey);
    const QString hivePath = HiveFileName();
    if (!HasAccess(hivePath, access_, canCreate)) {
        return false;
    }
    const LoadedHive loaded = LoadHive(hivePath);
    if (!loaded.ok) {
        return false;
    }
    if (!loaded.hive.HasKey(lowered)) {
        if (!canCreate) {
            return false;
        }
        const bool created = ModifyHive(hivePath, [&](Hive& hive) {
            if (hive.HasKey(lowered)) {
                return Edit::Unchanged;
            }
            hive.AddKey(displayKey);
            return Edit::Changed;
        });
        if (!created) {
            return false;
        }
    }
    open_ = true;
    openRoot_ = root;
    currentPath_ = path;
    return true;
}

int TRegistry::ReadInteger(const std::string& name) const {
    if (!open_) {
        Fail(FailedToGet, name);
    }
    const LoadedHive loaded = LoadHive(HiveFileName());
    const ParsedLine* value =
        loaded.ok
            ? loaded.hive.FindValue(Lowered(DisplayKey(openRoot_, currentPath_)), Lowered(name))
            : nullptr;
    if (value == nullptr || value->valueKind == ValueKind::Deleted) {
        Fail(FailedToGet, name);
    }
    if (value->valueKind != ValueKind::Dword) {
        Fail(InvalidType, name);
    }
    return static_cast<int>(value->dword);
}

void TRegistry::WriteInteger(const std::string& name, int value) {
    if (!open_ || (access_ & KEY_SET_VALUE) == 0) {
        Fail(FailedToSet, name);
    }
    char data[16];
    std::snprintf(data, sizeof data, "dword:%08x", static_cast<unsigned>(value));
    const std::string displayKey = DisplayKey(openRoot_, currentPath_);
    if (!ModifyHive(HiveFileName(),
                    [&](Hive& hive) { return hive.SetValue(displayKey, name, data); })) {
        Fail(FailedToSet, name);
    }
}

#endif
