#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A hive in the registry's REGEDIT4 text export format, held as its bytes and
// seen through one key. Pure: no file access, so every rule below can be
// checked on plain strings.
//
// Rules of the text:
// - The first line is "REGEDIT4"; text without it is not a hive. Empty text is
//   an empty hive.
// - Lines end in LF or CRLF. A line longer than MaxLineBytes, or holding a byte
//   outside printable ASCII and tab (a lone CR included), is not parsed;
//   neither is a value continued over several lines.
// - Key paths and value names are matched without regard to case. A key
//   exists when its section or a section below it is present. A section line
//   of any other key ends the key's section; a line that is not parsed does
//   not.
// - A value line that cannot be parsed is ignored; of several well-formed
//   lines for one value in the key (sections repeated included), the last one
//   counts, as an import by regedit would leave it. "name"=- deletes it.
// - An edit changes the one value's line, or adds it after the last line of
//   the key's last section, or adds the section at the end. Every other byte
//   stays, and no other line changes its meaning. Added lines take the line
//   ending of the first line, CRLF in an empty hive, as regedit writes it.
//
// Work is linear in the bytes with a small constant, and memory beyond the
// bytes grows only with the number of the key's own sections.
class RegistryText {
public:
    static constexpr std::size_t MaxLineBytes = 64 * 1024;

    struct Value {
        bool isDword = false; // a 32-bit integer of four bytes; anything else is another type
        std::uint32_t dword = 0;
    };

    // Empty when the bytes are not a hive. `key` is the whole path, root
    // included, e.g. "HKEY_LOCAL_MACHINE\Software\Vendor\Product".
    static std::optional<RegistryText> Parse(std::string bytes, std::string_view key);

    // Names of printable characters between single backslashes, as a key
    // below a root must be.
    static bool IsKeyPath(std::string_view path);

    // Out of line: inlined into an optional's destructor, GCC 14 takes the
    // sections' vector for uninitialised.
    ~RegistryText();
    RegistryText(const RegistryText&);
    RegistryText(RegistryText&&) noexcept;
    RegistryText& operator=(const RegistryText&);
    RegistryText& operator=(RegistryText&&) noexcept;

    bool KeyExists() const { return keyExists_; }
    // Empty when the value is missing or deleted.
    std::optional<Value> Find(std::string_view name) const;

    // Adds the key's section when the key does not exist.
    void AddKey();
    // Stores the value as "dword:xxxxxxxx", replacing any value of any type
    // under that name, creating the key when missing. False, with nothing
    // changed, when the name cannot be written as a line of this text.
    bool SetDword(std::string_view name, std::uint32_t value);

    const std::string& Bytes() const { return bytes_; }

private:
    RegistryText(std::string bytes, std::string_view key);

    struct Range {
        std::size_t begin; // first byte after the section's own line
        std::size_t end;   // start of the line that ends the section, or the text's end
    };
    struct Found {
        std::size_t dataBegin; // the data after "name"=
        std::size_t textEnd;   // end of the line, without its line ending
        Value value;
        bool deleted;
    };

    void Index();
    std::optional<Found> FindLine(std::string_view name) const;
    std::string LineEnding() const;
    void EndLastLine();
    void AppendSection();

    std::string bytes_;
    std::string key_;        // as given, for sections that are added
    std::string loweredKey_; // for matching
    bool keyExists_ = false;
    std::vector<Range> sections_; // the key's own sections, in file order
};
