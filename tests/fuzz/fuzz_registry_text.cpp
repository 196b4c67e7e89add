// Fuzz target for the registry's text model: whatever the bytes, a value
// written reads back, the other values and keys read as before, and every
// other line stays byte for byte. Writing the same value again changes
// nothing. The input is the whole file; the value's name and number are
// derived from it, so that the seeds are plain hive files.
//   fuzz_registry_text [libFuzzer options] CORPUS...

#include "RegistryText.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

const std::string BrixelKey = "HKEY_LOCAL_MACHINE\\Software\\Pellamor\\Brixel";
const char* const Names[] = {"BeginLine", "Lines", "A", ""};
// Keys beside, below and above the written one. Adding the key's section may
// make the key above it exist, so only its values are compared.
const char* const OtherKeys[] = {
    "HKEY_LOCAL_MACHINE\\Software\\Other",
    "HKEY_LOCAL_MACHINE\\Software\\Pellamor\\Brixel\\Sub",
    "HKEY_CURRENT_USER\\Software\\Pellamor\\Brixel",
};
const char* const KeyAbove = "HKEY_LOCAL_MACHINE\\Software\\Pellamor";

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
}

// What a key holds, as the store would read it.
struct KeyView {
    bool exists = false;
    std::vector<std::string> values; // one for each of Names
    bool operator==(const KeyView&) const = default;
};

KeyView Read(const RegistryText& text) {
    KeyView view{text.KeyExists(), {}};
    for (const char* name : Names) {
        const auto value = text.Find(name);
        view.values.push_back(!value           ? "-"
                              : value->isDword ? std::to_string(value->dword)
                                               : "other type");
    }
    return view;
}

std::vector<KeyView> ReadOtherKeys(const std::string& bytes) {
    std::vector<KeyView> views;
    for (const char* key : OtherKeys) {
        views.push_back(Read(*RegistryText::Parse(bytes, key)));
    }
    views.push_back(Read(*RegistryText::Parse(bytes, KeyAbove)));
    views.back().exists = false;
    return views;
}

struct Line {
    std::string_view text;
    std::string_view eol;
    bool operator==(const Line&) const = default;
};

std::vector<Line> Lines(std::string_view bytes) {
    std::vector<Line> lines;
    std::size_t start = 0;
    while (start < bytes.size()) {
        const std::size_t nl = bytes.find('\n', start);
        if (nl == std::string_view::npos) {
            lines.push_back({bytes.substr(start), {}});
            break;
        }
        std::size_t textEnd = nl;
        if (textEnd > start && bytes[textEnd - 1] == '\r') {
            --textEnd;
        }
        lines.push_back(
            {bytes.substr(start, textEnd - start), bytes.substr(textEnd, nl + 1 - textEnd)});
        start = nl + 1;
    }
    return lines;
}

// The new lines are the old ones with either one line changed in place or a
// few lines added in one place, where the old last line may have gained a
// line ending but not lost a byte of its text.
// Whether a line is a value line of that name, names matched without regard
// to case as the store matches them; the empty name is the key's default
// value, also written @.
bool NamesValue(std::string_view line, std::string_view name) {
    if (name.empty() && line.starts_with("@=")) {
        return true;
    }
    if (line.size() < name.size() + 3 || line[0] != '"' || line[name.size() + 1] != '"' ||
        line[name.size() + 2] != '=') {
        return false;
    }
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(line[i + 1])) !=
            std::tolower(static_cast<unsigned char>(name[i]))) {
            return false;
        }
    }
    return true;
}

void CheckOtherLinesKept(std::string_view before, std::string_view after, std::string_view name) {
    const std::vector<Line> old = Lines(before);
    const std::vector<Line> now = Lines(after);
    std::size_t prefix = 0;
    while (prefix < old.size() && prefix < now.size() && old[prefix] == now[prefix]) {
        ++prefix;
    }
    std::size_t suffix = 0;
    while (suffix < old.size() - prefix && suffix < now.size() - prefix &&
           old[old.size() - 1 - suffix] == now[now.size() - 1 - suffix]) {
        ++suffix;
    }
    const std::size_t removed = old.size() - prefix - suffix;
    const std::size_t added = now.size() - prefix - suffix;
    if (removed == 1 && added == 1) {
        if (suffix == 0 && old.back().eol.empty() && old.back().text == now[prefix].text) {
            return; // only a line ending given
        }
        if (old[prefix].eol != now[prefix].eol) {
            Fail("a changed line lost its line ending");
        }
        if (!NamesValue(old[prefix].text, name) || !NamesValue(now[prefix].text, name)) {
            Fail("a line other than the value's own was changed in place");
        }
        return; // the value's own line; its reading is checked by the caller
    }
    if (removed == 0 && added >= 1 && added <= 4) {
        return;
    }
    if (removed == 1 && suffix == 0 && old.back().eol.empty() && added >= 2 && added <= 5 &&
        now[prefix].text == old.back().text) {
        return;
    }
    Fail("lines other than the value's were changed");
}

std::uint32_t Hash(const std::uint8_t* data, std::size_t size) {
    std::uint32_t h = 2166136261u;
    for (std::size_t i = 0; i < size; ++i) {
        h = (h ^ data[i]) * 16777619u;
    }
    return h;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string before(reinterpret_cast<const char*>(data), size);
    auto text = RegistryText::Parse(before, BrixelKey);
    if (!text) {
        return 0;
    }
    const std::uint32_t hash = Hash(data, size);
    const std::size_t index = hash % std::size(Names);
    const char* name = Names[index];
    const std::uint32_t value = hash * 2654435761u;
    KeyView expected = Read(*text);
    expected.exists = true;
    expected.values[index] = std::to_string(value);
    const std::vector<KeyView> othersBefore = ReadOtherKeys(before);

    if (!text->SetDword(name, value)) {
        Fail("a valid name could not be written");
    }
    const std::string after = text->Bytes();
    const auto reread = RegistryText::Parse(after, BrixelKey);
    if (!reread) {
        Fail("the written text is not a hive");
    }
    if (Read(*reread) != expected) {
        Fail("the value does not read back, or another value of the key changed");
    }
    if (ReadOtherKeys(after) != othersBefore) {
        Fail("another key changed");
    }
    CheckOtherLinesKept(before, after, name);

    auto again = *reread;
    if (!again.SetDword(name, value) || again.Bytes() != after) {
        Fail("writing the same value again changed the text");
    }
    return 0;
}
