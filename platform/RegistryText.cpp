#include "RegistryText.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr std::string_view HeaderText = "REGEDIT4";

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (Lower(a[i]) != Lower(b[i])) {
            return false;
        }
    }
    return true;
}

bool StartsWithIgnoreCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && EqualsIgnoreCase(text.substr(0, prefix.size()), prefix);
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

bool IsBlankByte(char c) {
    return c == ' ' || c == '\t';
}

std::string_view TrimmedRight(std::string_view s) {
    while (!s.empty() && IsBlankByte(s.back())) {
        s.remove_suffix(1);
    }
    return s;
}

// Lines that are too long or hold other bytes are never parsed, so a corrupt
// file costs no more than a scan.
bool IsParsable(std::string_view text) {
    if (text.size() > RegistryText::MaxLineBytes) {
        return false;
    }
    for (char c : text) {
        if (!IsPrintable(c) && c != '\t') {
            return false;
        }
    }
    return true;
}

bool IsValidSubPath(std::string_view path) {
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

// The quoted form that SetDword writes. Escapes are unambiguous, so a
// well-formed line names `name` exactly when it starts with this form (case
// aside).
std::string Quoted(std::string_view name) {
    std::string out = "\"";
    for (char c : name) {
        if (c == '\\' || c == '"') {
            out += '\\';
        }
        out += c;
    }
    out += '"';
    return out;
}

struct LineValue {
    std::size_t dataBegin = 0; // from the line's start
    RegistryText::Value value;
    bool deleted = false;
};

// "xx,xx,..." of two-digit hex bytes, possibly none; a REG_DWORD's four bytes
// are little-endian.
bool ParseHexBytes(std::string_view s, std::size_t& count, std::uint32_t& firstFour) {
    count = 0;
    firstFour = 0;
    if (s.empty()) {
        return true;
    }
    for (std::size_t pos = 0;; pos += 3) {
        if (pos + 2 > s.size() || !IsHexDigit(s[pos]) || !IsHexDigit(s[pos + 1])) {
            return false;
        }
        const std::uint32_t byte = HexValue(s[pos]) * 16 + HexValue(s[pos + 1]);
        if (count < 4) {
            firstFour |= byte << (8 * count);
        }
        ++count;
        if (pos + 2 == s.size()) {
            return true;
        }
        if (s[pos + 2] != ',') {
            return false;
        }
    }
}

bool ParseData(std::string_view data, LineValue& line) {
    if (data == "-") {
        line.deleted = true;
        return true;
    }
    if (data.starts_with('"')) {
        std::size_t pos = 0;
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
        line.value = {true, value};
        return true;
    }
    if (!data.starts_with("hex")) {
        return false;
    }
    std::uint32_t type = 3; // plain hex: binary data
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
    std::size_t count = 0;
    std::uint32_t firstFour = 0;
    if (!ParseHexBytes(data.substr(pos + 1), count, firstFour)) {
        return false;
    }
    line.value = {type == 4 && count == 4, firstFour}; // 4: REG_DWORD
    return true;
}

// One value line, without its line ending, whose name is known to take its
// first `nameEnd` bytes.
std::optional<LineValue> ParseAfterName(std::string_view text, std::size_t nameEnd) {
    if (!IsParsable(text)) {
        return std::nullopt;
    }
    const std::string_view t = TrimmedRight(text);
    if (nameEnd >= t.size() || t[nameEnd] != '=') {
        return std::nullopt;
    }
    LineValue line;
    if (!ParseData(t.substr(nameEnd + 1), line)) {
        return std::nullopt;
    }
    line.dataBegin = nameEnd + 1;
    return line;
}

} // namespace

bool RegistryText::IsKeyPath(std::string_view path) {
    return IsValidSubPath(path);
}

RegistryText::RegistryText(std::string bytes, std::string_view key)
    : bytes_(std::move(bytes)), key_(key), loweredKey_(key) {
    for (char& c : loweredKey_) {
        c = Lower(c);
    }
}

RegistryText::~RegistryText() = default;
RegistryText::RegistryText(const RegistryText&) = default;
RegistryText::RegistryText(RegistryText&&) noexcept = default;
RegistryText& RegistryText::operator=(const RegistryText&) = default;
RegistryText& RegistryText::operator=(RegistryText&&) noexcept = default;

std::optional<RegistryText> RegistryText::Parse(std::string bytes, std::string_view key) {
    if (!bytes.empty()) {
        std::string_view first(bytes);
        const std::size_t nl = first.find('\n');
        if (nl != std::string_view::npos) {
            first = first.substr(0, nl);
            if (first.ends_with('\r')) {
                first.remove_suffix(1);
            }
        }
        if (TrimmedRight(first) != HeaderText) {
            return std::nullopt;
        }
    }
    RegistryText text(std::move(bytes), key);
    text.Index();
    return text;
}

// One pass that looks only at lines starting with '[': a file of any other
// lines, however many, costs a byte comparison or two per byte.
void RegistryText::Index() {
    enum class Section { NotParsed, Own, Below, Other };
    auto classify = [this](std::string_view text) {
        if (!IsParsable(text)) {
            return Section::NotParsed;
        }
        const std::string_view t = TrimmedRight(text);
        if (t.size() < 2 || t.back() != ']') {
            return Section::Other;
        }
        const std::string_view inner = t.substr(1, t.size() - 2);
        if (EqualsIgnoreCase(inner, loweredKey_)) {
            return Section::Own;
        }
        if (inner.size() > loweredKey_.size() + 1 && StartsWithIgnoreCase(inner, loweredKey_) &&
            inner[loweredKey_.size()] == '\\' &&
            IsValidSubPath(inner.substr(loweredKey_.size() + 1))) {
            return Section::Below;
        }
        return Section::Other;
    };

    sections_.clear();
    keyExists_ = false;
    const char* p = bytes_.data();
    const std::size_t n = bytes_.size();
    bool inKey = false;
    std::size_t begin = 0;
    // The first line is the header, so a line that can be a section starts
    // after a line feed.
    for (std::size_t i = 1; i < n; ++i) {
        if (p[i] != '[' || p[i - 1] != '\n') {
            continue;
        }
        // Outside the key, only its own section and those below it count, and
        // they start with its path: any other line is passed over unparsed.
        if (!inKey && !StartsWithIgnoreCase(std::string_view(p + i + 1, n - i - 1), loweredKey_)) {
            continue;
        }
        std::size_t textEnd = bytes_.find('\n', i);
        std::size_t next = textEnd == std::string::npos ? n : textEnd + 1;
        if (textEnd == std::string::npos) {
            textEnd = n;
        } else if (p[textEnd - 1] == '\r') {
            --textEnd;
        }
        const Section kind = classify(std::string_view(p + i, textEnd - i));
        if (kind != Section::NotParsed) {
            if (inKey) {
                sections_.push_back({begin, i});
            }
            inKey = kind == Section::Own;
            keyExists_ = keyExists_ || kind != Section::Other;
            begin = next;
        }
        i = next - 1;
    }
    if (inKey) {
        sections_.push_back({begin, n});
    }
}

// Walks the key's sections from the end, so the last well-formed line wins
// and the search usually stops at once. A line is parsed only when it starts
// with the value's quoted name (or "@" for the nameless value), which a
// byte comparison or two rules out for every other line.
std::optional<RegistryText::Found> RegistryText::FindLine(std::string_view name) const {
    const std::string quoted = Quoted(name);
    const char second = Lower(quoted[1]);
    const bool nameless = name.empty();
    const char* p = bytes_.data();
    for (auto r = sections_.rbegin(); r != sections_.rend(); ++r) {
        for (std::size_t i = r->end; i-- > r->begin;) {
            const char c = p[i];
            if ((c != '"' && !(nameless && c == '@')) || (i > r->begin && p[i - 1] != '\n')) {
                continue;
            }
            const std::string_view rest(p + i, r->end - i);
            std::size_t nameEnd = 1;
            if (c == '"') {
                if (rest.size() < quoted.size() || Lower(rest[1]) != second ||
                    !StartsWithIgnoreCase(rest, quoted)) {
                    continue;
                }
                nameEnd = quoted.size();
            }
            std::size_t textEnd = std::min(rest.find('\n', nameEnd), rest.size());
            if (textEnd < rest.size() && rest[textEnd - 1] == '\r') {
                --textEnd;
            }
            if (const auto line = ParseAfterName(rest.substr(0, textEnd), nameEnd)) {
                return Found{i + line->dataBegin, i + textEnd, line->value, line->deleted};
            }
        }
    }
    return std::nullopt;
}

std::optional<RegistryText::Value> RegistryText::Find(std::string_view name) const {
    const auto found = FindLine(name);
    if (!found || found->deleted) {
        return std::nullopt;
    }
    return found->value;
}

// Added lines follow the header's line ending; regedit writes CRLF.
std::string RegistryText::LineEnding() const {
    const std::size_t nl = bytes_.find('\n');
    if (nl == std::string::npos || (nl > 0 && bytes_[nl - 1] == '\r')) {
        return "\r\n";
    }
    return "\n";
}

// A last line without a line ending gets one that keeps its text as it was:
// after a lone CR only CRLF does, since "\r" + "\n" would turn that CR, which
// keeps the line from being parsed, into a line ending.
void RegistryText::EndLastLine() {
    if (bytes_.empty() || bytes_.back() == '\n') {
        return;
    }
    bytes_ += bytes_.back() == '\r' ? std::string("\r\n") : LineEnding();
}

void RegistryText::AppendSection() {
    const std::string eol = LineEnding();
    if (bytes_.empty()) {
        bytes_ = std::string(HeaderText) + eol + eol;
    } else {
        EndLastLine();
        // The header is not blank, so the last line's text is the one after
        // the line feed before it.
        const std::size_t lastStart = bytes_.rfind('\n', bytes_.size() - 2) + 1;
        std::string_view last(bytes_.data() + lastStart, bytes_.size() - lastStart - 1);
        if (last.ends_with('\r')) {
            last.remove_suffix(1);
        }
        if (!TrimmedRight(last).empty()) {
            bytes_ += eol;
        }
    }
    bytes_ += "[" + key_ + "]" + eol;
    Index();
}

void RegistryText::AddKey() {
    if (!keyExists_) {
        AppendSection();
    }
}

bool RegistryText::SetDword(std::string_view name, std::uint32_t value) {
    for (char c : name) {
        if (!IsPrintable(c)) {
            return false;
        }
    }
    char data[16];
    std::snprintf(data, sizeof data, "dword:%08x", static_cast<unsigned>(value));
    const std::string line = Quoted(name) + "=" + data;
    if (line.size() > MaxLineBytes) {
        return false;
    }
    if (const auto found = FindLine(name)) {
        bytes_.replace(found->dataBegin, found->textEnd - found->dataBegin, data);
        Index();
        return true;
    }
    if (sections_.empty()) {
        AppendSection();
    }
    // After the key's last line that is not blank, so blank lines that part
    // it from the next section stay where they are.
    const Range r = sections_.back();
    const char* p = bytes_.data();
    std::size_t at = r.end;
    while (at > r.begin) {
        std::size_t textEnd = at;
        if (p[textEnd - 1] == '\n') {
            --textEnd;
            if (textEnd > r.begin && p[textEnd - 1] == '\r') {
                --textEnd;
            }
        }
        std::size_t start = textEnd;
        while (start > r.begin && IsBlankByte(p[start - 1])) {
            --start;
        }
        if (start > r.begin && p[start - 1] != '\n') {
            break; // not blank
        }
        at = start;
    }
    const std::string eol = LineEnding();
    if (at == bytes_.size()) {
        EndLastLine();
        at = bytes_.size();
    }
    bytes_.insert(at, line + eol);
    Index();
    return true;
}
