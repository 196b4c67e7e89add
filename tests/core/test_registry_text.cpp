/*
 * Feeds whole registry exports as strings to RegistryText, which is parsed for one key, and checks
 * what it finds, refuses and writes back. The tables hold bytes before and the result expected
 * after; a loop under each table parses, looks up both values and, in the write tests, calls
 * SetDword, takes Bytes and parses those again. Parsing must succeed before anything else is
 * called, so the loops stop at an empty result. Reading and writing are checked against the same
 * rules: a line that reading ignores must also come through a write unchanged.
 */
#include "RegistryText.h"

#include <doctest/doctest.h>

#include <climits>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The registry's text model, bytes in and bytes out. The file that holds it
// and the Windows registry are test_registry's and test_registry_windows's.
namespace {

const std::string BrixelKey = "HKEY_LOCAL_MACHINE\\Software\\Pellamor\\Brixel";
// A second key, parsed from the same bytes to show that a write to the first key does not reach
// it.
const std::string OtherKey = "HKEY_LOCAL_MACHINE\\Software\\Other";

// The key's section; most tables start from it.
const std::string Brixel = R"(REGEDIT4

[HKEY_LOCAL_MACHINE\Software\Pellamor\Brixel]
)";

// A literal with NUL bytes in it, all of it.
template <std::size_t N> std::string Bytes(const char (&text)[N]) {
    // N counts the literal's closing NUL, so N - 1 drops that one and keeps those inside. A string
    // built from the pointer alone would end at the first NUL: "REGEDIT4\0\n" has N = 11 and must
    // give 10 bytes.
    return std::string(text, N - 1);
}

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    // The search goes on behind the inserted text, so a replacement that contains the searched
    // text is not replaced again. The searched text must not be empty, or it would match at each
    // position without end.
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

// An empty result means the bytes are no hive at all. A hive that merely lacks the key still
// parses, and KeyExists then gives false.
std::optional<RegistryText> Text(const std::string& bytes, const std::string& key = BrixelKey) {
    return RegistryText::Parse(bytes, key);
}

// What the text holds for one value: its number, "text" for another type, or
// "-" when it is missing.
std::string Lookup(const RegistryText& text, const std::string& name) {
    const auto value = text.Find(name);
    if (!value) {
        return "-";
    }
    // The 32 bits are shown as a signed number, so dword:ffffffff gives "-1".
    return value->isDword ? std::to_string(static_cast<int>(value->dword)) : "text";
}

// Everything a write must leave as it was in another key.
std::string OtherKeyView(const std::string& bytes) {
    const auto text = Text(bytes, OtherKey);
    if (!text) {
        return "no hive";
    }
    // A missing key gives "0 A=- Lines=-", so a write that created the key by mistake would show
    // as well as one that changed a value in it.
    return std::string(text->KeyExists() ? "1" : "0") + " A=" + Lookup(*text, "A") +
           " Lines=" + Lookup(*text, "Lines");
}

} // namespace

TEST_CASE("the text finds the key's values, and only the key's") {
    struct Row {
        std::string name;
        std::string content;
        bool keyExists;
        std::string beginLine, lines;
    };
    // Empty text counts as a hive without keys. The rows with a foreign or missing key carry the
    // real numbers 5 and 12, so a value taken from the wrong place shows up instead of "-".
    std::vector<Row> rows = {
        {"empty", "", false, "-", "-"},
        {"header only", "REGEDIT4\r\n", false, "-", "-"},
        {"other key", R"(REGEDIT4

[HKEY_LOCAL_MACHINE\Software\Pellamor\Other]
"BeginLine"=dword:00000005
"Lines"=dword:0000000c
)",
         false, "-", "-"},
        {"other root", R"(REGEDIT4

[HKEY_CURRENT_USER\Software\Pellamor\Brixel]
"BeginLine"=dword:00000005
"Lines"=dword:0000000c
)",
         false, "-", "-"},
        {"parent key", R"(REGEDIT4

[HKEY_LOCAL_MACHINE\Software\Pellamor]
"BeginLine"=dword:00000005
"Lines"=dword:0000000c
)",
         false, "-", "-"},
        {"values outside any key, key known by its subkey", R"(REGEDIT4

"BeginLine"=dword:00000005
"Lines"=dword:0000000c
[HKEY_LOCAL_MACHINE\Software\Pellamor\Brixel\Sub]
)",
         true, "-", "-"},
    };
    // Near misses of the key's line, each with one thing wrong, such as a missing bracket, a
    // doubled or trailing backslash or a shortened root. None may open the key, and the values
    // below must not be credited to it.
    const char* badSections[] = {
        R"([HKEY_LOCAL_MACHINE\Software\Pellamor\Brixel)",
        R"([HKEY_LOCAL_MACHINE\Software\Pellamor\Brixel]x)",
        R"([HKEY_LOCAL_MACHINE\Software\Pellamor\Brixel\])",
        R"([HKEY_LOCAL_MACHINE\\Software\Pellamor\Brixel])",
        R"([-HKEY_LOCAL_MACHINE\Software\Pellamor\Brixel])",
        R"([ HKEY_LOCAL_MACHINE\Software\Pellamor\Brixel])",
        R"(HKEY_LOCAL_MACHINE\Software\Pellamor\Brixel])",
        R"([HKLM\Software\Pellamor\Brixel])",
    };
    for (const char* section : badSections) {
        rows.push_back({section,
                        "REGEDIT4\n\n" + std::string(section) +
                            "\n\"BeginLine\"=dword:00000005\n\"Lines\"=dword:0000000c\n",
                        false, "-", "-"});
    }
    // The escape ends at the x, which is no octal digit, so the section name reads Bri, NUL, xel.
    // A comparison that stopped at the NUL would see a shorter name.
    rows.push_back({"NUL in section",
                    "REGEDIT4\n\n" + Bytes("[HKEY_LOCAL_MACHINE\\Software\\Pellamor\\Bri\0xel]\n") +
                        "\"BeginLine\"=dword:00000005\n",
                    false, "-", "-"});

    rows.push_back({"both dwords",
                    Brixel + "\"BeginLine\"=dword:00000005\n\"Lines\"=dword:0000000c\n", true, "5",
                    "12"});
    rows.push_back({"Lines as text", Brixel + "\"BeginLine\"=dword:00000005\n\"Lines\"=\"12\"\n",
                    true, "5", "text"});
    // Both numbers have the top bit set: ffffffff is -1 and 80000000 is the smallest int.
    rows.push_back({"signed 32 bits",
                    Brixel + "\"BeginLine\"=dword:ffffffff\n\"Lines\"=dword:80000000\n", true, "-1",
                    std::to_string(INT_MIN)});
    rows.push_back(
        {"largest", Brixel + "\"BeginLine\"=dword:7FFFFFFF\n", true, std::to_string(INT_MAX), "-"});
    // The lowest byte comes first: 0a,00,00,00 is 10, and fe,ff,ff,ff is fffffffe, which is -2.
    // Digits may be in either case.
    rows.push_back({"hex(4) little-endian",
                    Brixel + "\"BeginLine\"=hex(4):0a,00,00,00\n\"Lines\"=hex(4):fe,FF,ff,ff\n",
                    true, "10", "-2"});
    rows.push_back({"binary of 8 bytes is another type",
                    Brixel + "\"Lines\"=hex:0c,00,00,00,00,00,00,00\n", true, "-", "text"});
    rows.push_back({"case of key and names", R"(REGEDIT4

[hkey_local_machine\SOFTWARE\pellamor\BRIXEL]
"beginline"=dword:00000003
"LINES"=dword:00000004
)",
                    true, "3", "4"});
    // Blanks may follow the closing bracket as well as the data, and the last value counts without
    // a newline behind it.
    rows.push_back({"CRLF, blanks after data, no final newline",
                    "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\Pellamor\\Brixel] \r\n"
                    "\"BeginLine\"=dword:00000003\t \r\n\"Lines\"=dword:00000004",
                    true, "3", "4"});
    rows.push_back(
        {"last duplicate wins",
         Brixel +
             "\"Lines\"=dword:00000001\n\"BeginLine\"=dword:00000001\n\"Lines\"=dword:00000002\n",
         true, "1", "2"});
    // Sections of the same key add up. BeginLine comes from the first one, Lines from the later
    // one, and the 9 in between belongs to another key.
    rows.push_back({"repeated key, last wins", R"(REGEDIT4

[HKEY_LOCAL_MACHINE\Software\Pellamor\Brixel]
"BeginLine"=dword:00000001
"Lines"=dword:00000001

[HKEY_LOCAL_MACHINE\Software\Pellamor\Other]
"Lines"=dword:00000009

[HKEY_LOCAL_MACHINE\Software\Pellamor\Brixel]
"Lines"=dword:00000002
)",
                    true, "1", "2"});
    // The second line has nine digits. Since it is no value line, it does not count as a later
    // duplicate, and the 3 stands.
    rows.push_back({"malformed duplicate is ignored",
                    Brixel + "\"Lines\"=dword:00000003\n\"Lines\"=dword:000000004\n", true, "-",
                    "3"});
    // A lone minus as data deletes the value, so the earlier 3 must no longer be found.
    rows.push_back(
        {"deleted value",
         Brixel + "\"BeginLine\"=dword:00000003\n\"Lines\"=dword:00000003\n\"Lines\"=-\n", true,
         "3", "-"});
    rows.push_back({"subkey's values are not the key's", R"(REGEDIT4

[HKEY_LOCAL_MACHINE\Software\Pellamor\Brixel]
"BeginLine"=dword:00000006

[HKEY_LOCAL_MACHINE\Software\Pellamor\Brixel\Sub]
"Lines"=dword:00000007
)",
                    true, "6", "-"});
    // The second key line lacks its bracket. It opens no key but still closes the current one;
    // otherwise the 7 would be read as this key's value although it was written under another
    // heading.
    rows.push_back({"broken key line ends the key", R"(REGEDIT4

[HKEY_LOCAL_MACHINE\Software\Pellamor\Brixel]
"BeginLine"=dword:00000006
[HKEY_LOCAL_MACHINE\Software\Pellamor\Brixel
"Lines"=dword:00000007
)",
                    true, "6", "-"});
    // Only a line that is parsed can end the key.
    rows.push_back(
        {"section line with a lone CR does not end the key",
         Brixel + "[HKEY_LOCAL_MACHINE\\Software\\Other]\r\r\n\"Lines\"=dword:00000007\n", true,
         "-", "7"});
    // The value stands before the blank lines, so it must be found however much follows it.
    rows.push_back({"16 MiB of blank lines",
                    Brixel + "\"Lines\"=dword:0000000c\n" + std::string(16 * 1024 * 1024, '\n'),
                    true, "-", "12"});

    for (const Row& row : rows) {
        INFO(row.name);
        const auto text = Text(row.content);
        REQUIRE(text);
        CHECK(text->KeyExists() == row.keyExists);
        CHECK(Lookup(*text, "BeginLine") == row.beginLine);
        CHECK(Lookup(*text, "Lines") == row.lines);
        // Parsing loses nothing: without a write, the bytes come back exactly, with their line
        // endings, malformed lines and missing final newline.
        CHECK(text->Bytes() == row.content);
    }
}

// None of the keys of such a file can be opened, nor can it be written.
TEST_CASE("text that is not a hive is refused") {
    // The header must be the complete first line. A blank line before it, a NUL behind it or a
    // lone CR in place of the newline is enough for refusal, while "REGEDIT4\r\n" is accepted
    // above.
    const std::string notHives[] = {
        "[HKEY_LOCAL_MACHINE\\Software\\Pellamor\\Brixel]\n\"Lines\"=dword:0000000c\n",
        "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_LOCAL_MACHINE\\Software]\r\n",
        "\nREGEDIT4\n",
        "REGEDIT4\r",
        Bytes("REGEDIT4\0\n"),
    };
    for (const std::string& content : notHives) {
        INFO(content);
        CHECK(!Text(content));
    }
}

// Each line sits before a good "BeginLine": it must be read as its own value
// or ignored, never take the next line with it, and survive a write unchanged.
TEST_CASE("a value line is read, or ignored when malformed, and kept by a write") {
    struct Row {
        std::string name;
        std::string line;
        std::string lines; // as Lookup gives it
    };
    // The loop below adds the newline, so a line given with a final CR ends in CRLF. The name with
    // the escaped quote is a different name, and its 1 must not be taken for Lines.
    std::vector<Row> rows = {
        // Well-formed controls: these must be read.
        {"dword", R"("Lines"=dword:0000000c)", "12"},
        {"hex(4)", R"("Lines"=hex(4):0c,00,00,00)", "12"},
        {"CRLF", "\"Lines\"=dword:0000000c\r", "12"},
        {"escaped quote in another name",
         R"("Li\"nes"=dword:00000001)"
         "\n"
         R"("Lines"=dword:0000000c)",
         "12"},
    };
    // Well-formed values of other types.
    const char* otherTypes[] = {
        R"("Lines"=hex(4):0c,00,00)",
        R"("Lines"=hex(4):0c,00,00,00,00)",
        R"("Lines"=hex(4):)",
        R"("Lines"=hex:0c,00,00,00)",
        R"("Lines"=hex(5):00,00,00,0c)",
        R"("Lines"=hex(b):0c,00,00,00,00,00,00,00)",
        R"("Lines"="12")",
    };
    // The line doubles as the row's name, so a failure shows it. A hex(4) value with three, five
    // or no bytes is well formed but not a 32-bit number, so it is found as another type.
    for (const char* line : otherTypes) {
        rows.push_back({line, line, "text"});
    }
    // Most of these miss a good line by one detail. The type 100000004 is hexadecimal for 2^32 +
    // 4, which would pass for type 4 if it were cut to 32 bits. Data continued on a second line
    // after a backslash is not joined: both halves are ignored.
    const char* malformed[] = {
        R"("Lines"=dword:0000000)",
        R"("Lines"=dword:)",
        R"("Lines"=dwo)",
        R"("Lines")",
        R"("Lines)",
        R"("Lines"=)",
        R"("Lines"dword:0000000c)",
        R"(Lines=dword:0000000c)",
        R"("Lines=dword:0000000c)",
        R"(Lines"=dword:0000000c)",
        R"( "Lines"=dword:0000000c)",
        R"("Lines" = dword:0000000c)",
        R"("Li\nes"=dword:0000000c)",
        R"("Lines"=dword:00000000c)",
        R"("Lines"=dword:0000000g)",
        R"("Lines"=dword:-0000001)",
        R"("Lines"=dword:0x0000000c)",
        R"("Lines"=dword: 000000c)",
        R"("Lines"=qword:000000000000000c)",
        R"("Lines"=foo:0000000c)",
        R"("Lines"=hex(4):0c;00;00;00)",
        R"("Lines"=hex(4):c,00,00,00)",
        R"("Lines"=hex(4):0c,00,00,00,)",
        R"("Lines"=hex(04:0c,00,00,00)",
        R"("Lines"=hex(100000004):0c,00,00,00)",
        R"("Lines"="12)",
        R"("Lines"=12)",
        "\"Lines\"=hex(4):0c,00,\\\n  00,00",
        "\"Lines\"=dword:0000\r000c",
    };
    for (const char* line : malformed) {
        rows.push_back({line, line, "-"});
    }
    // The literal is split because \0 followed by 00 would be read as the single octal escape
    // \000. With the NUL the data is eight characters long, so a check of the length alone would
    // accept it.
    rows.push_back({"NUL in data",
                    Bytes("\"Lines\"=dword:0000\0"
                          "00c"),
                    "-"});
    rows.push_back({"NUL after data", Bytes("\"Lines\"=dword:0000000c\0"), "-"});
    rows.push_back({"NUL in name", Bytes("\"Li\0nes\"=dword:0000000c"), "-"});
    rows.push_back({"byte above ASCII", "\"Lines\"=dword:0000000c\xe9", "-"});
    // The quoting is good, but the line is too long to be parsed, so the value is missing rather
    // than found as text.
    rows.push_back({"1 MB text value", "\"Lines\"=\"" + std::string(1 << 20, 'x') + "\"", "-"});
    rows.push_back({"1 MB of garbage", std::string(1 << 20, '"'), "-"});
    // Blanks after data are otherwise allowed, so it is the length alone that makes this line
    // ignored.
    rows.push_back({"good value padded past the line cap",
                    "\"Lines\"=dword:0000000c" + std::string(1 << 20, ' '), "-"});

    for (const Row& row : rows) {
        INFO(row.name);
        auto text = Text(Brixel + row.line + "\n\"BeginLine\"=dword:00000007\n");
        REQUIRE(text);
        CHECK(Lookup(*text, "Lines") == row.lines);
        CHECK(Lookup(*text, "BeginLine") == "7");

        // The write goes to the neighbouring value, so the line under test has to be copied
        // through as it stands, whether it was understood or not.
        REQUIRE(text->SetDword("BeginLine", 8));
        const std::string written = text->Bytes();
        CHECK(written == Brixel + row.line + "\n\"BeginLine\"=dword:00000008\n");
        const auto reread = Text(written);
        REQUIRE(reread);
        // The written bytes must give the same reading, so a line ignored before does not become a
        // value through the write.
        CHECK(Lookup(*reread, "Lines") == row.lines);
    }
}

// The value reads back, and nothing else changes: not a byte of the other
// lines, nor what another key holds.
TEST_CASE("a write changes only that value's line") {
    struct Row {
        std::string name;
        std::string before;
        std::string value;
        int number;
        std::string after;
    };
    // Lines appears under three keys with different numbers, so a write that picked the wrong
    // section would show. Replaced changes all matches, which works here because each text it
    // searches for occurs once.
    const std::string mixed = R"(REGEDIT4

; kept: a comment
[HKEY_LOCAL_MACHINE\Software\Other]
"Lines"=dword:00000001

[HKEY_LOCAL_MACHINE\Software\Pellamor\Brixel]
"BeginLine"=dword:00000005
garbage ~ not a value
"Lines"=dword:0000000c
"Extra"="text"

[HKEY_CURRENT_USER\Software\Pellamor\Brixel]
"Lines"=dword:00000002
)";
    // A write replaces the last well-formed line of the value, the one that reading uses, and
    // leaves a malformed line after it alone. A new value goes behind the key's last line that is
    // not blank, and a new section goes at the end of the text. Added lines follow the line
    // endings in use, and an empty text gets CRLF. Numbers are written as eight hex digits: 20 is
    // 00000014 and -123 is ffffff85.
    std::vector<Row> rows = {
        {"among other keys, comments and garbage", mixed, "Lines", 20,
         Replaced(mixed, "\"Lines\"=dword:0000000c", "\"Lines\"=dword:00000014")},
        {"other value untouched", mixed, "BeginLine", -123,
         Replaced(mixed, "\"BeginLine\"=dword:00000005", "\"BeginLine\"=dword:ffffff85")},
        {"text replaced by dword", Brixel + "\"Lines\"=\"12\"\n\"BeginLine\"=dword:00000001\n",
         "Lines", 7, Brixel + "\"Lines\"=dword:00000007\n\"BeginLine\"=dword:00000001\n"},
        {"name keeps its spelling", Brixel + "\"LINES\"=hex(4):01,00,00,00 \n", "Lines", 7,
         Brixel + "\"LINES\"=dword:00000007\n"},
        {"last duplicate replaced",
         Brixel + "\"Lines\"=dword:00000001\n\"Lines\"=dword:00000002\n\"Lines\"=dword:0000000x\n",
         "Lines", 7,
         Brixel + "\"Lines\"=dword:00000001\n\"Lines\"=dword:00000007\n\"Lines\"=dword:0000000x\n"},
        {"new value at the end of the key", R"(REGEDIT4

[HKEY_LOCAL_MACHINE\Software\Pellamor\Brixel]
"BeginLine"=dword:00000005
; last line of the key


[HKEY_LOCAL_MACHINE\Software\Pellamor\Brixel\Sub]
)",
         "Lines", 7, R"(REGEDIT4

[HKEY_LOCAL_MACHINE\Software\Pellamor\Brixel]
"BeginLine"=dword:00000005
; last line of the key
"Lines"=dword:00000007


[HKEY_LOCAL_MACHINE\Software\Pellamor\Brixel\Sub]
)"},
        {"new value in the last of repeated keys", R"(REGEDIT4

[HKEY_LOCAL_MACHINE\Software\Pellamor\Brixel]
"BeginLine"=dword:00000005
[HKEY_LOCAL_MACHINE\Software\Pellamor\Brixel])",
         "Lines", 7, R"(REGEDIT4

[HKEY_LOCAL_MACHINE\Software\Pellamor\Brixel]
"BeginLine"=dword:00000005
[HKEY_LOCAL_MACHINE\Software\Pellamor\Brixel]
"Lines"=dword:00000007
)"},
        {"new key after CRLF lines without final newline",
         "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\Other]\r\n\"A\"=dword:00000001", "Lines",
         7,
         "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\Other]\r\n\"A\"=dword:00000001"
         "\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\Pellamor\\Brixel]\r\n"
         "\"Lines\"=dword:00000007\r\n"},
        {"key known only by its subkey",
         "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Pellamor\\Brixel\\Sub]\n", "BeginLine", 1,
         "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Pellamor\\Brixel\\Sub]\n\n"
         "[HKEY_LOCAL_MACHINE\\Software\\Pellamor\\Brixel]\n"
         "\"BeginLine\"=dword:00000001\n"},
        {"empty file", "", "Lines", 7,
         "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\Pellamor\\Brixel]\r\n"
         "\"Lines\"=dword:00000007\r\n"},
    };
    // The odd bytes stand both before and after the value's line, so the copied text on either
    // side of the change is checked.
    const std::string odd = Bytes("\0\x01\xff;\r\n") + std::string(1 << 20, 'z') + "\n";
    rows.push_back({"NUL bytes and a 1 MB line kept",
                    Brixel + odd + "\"Lines\"=dword:00000001\n" + odd, "Lines", 7,
                    Brixel + odd + "\"Lines\"=dword:00000007\n" + odd});
    // A last line that ends in a lone CR is not parsed; the line ending that
    // a write gives it must keep it so.
    const std::string loneCr = Brixel + "\"Lines\"=dword:0000000c\n"
                                        "[HKEY_LOCAL_MACHINE\\Software\\Other]\r";
    // Adding just \n would complete a CRLF, make the last line a valid section line and put the
    // new value under the other key. With \r\n the line ends in \r\r\n and stays unparsed, so
    // BeginLine still belongs to the key.
    rows.push_back({"value after a last line ending in a lone CR", loneCr, "BeginLine", 5,
                    loneCr + "\r\n\"BeginLine\"=dword:00000005\n"});
    // Here the unparsed last line is a value. If its CR became part of a CRLF, the other key would
    // suddenly hold A = 1, which OtherKeyView would show.
    const std::string loneCrCrlf =
        "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\Other]\r\n\"A\"=dword:00000001\r";
    rows.push_back({"new key after a last line ending in a lone CR", loneCrCrlf, "Lines", 7,
                    loneCrCrlf + "\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\Pellamor\\Brixel]\r\n"
                                 "\"Lines\"=dword:00000007\r\n"});
    const std::string twoCrs = Brixel + "[HKEY_LOCAL_MACHINE\\Software\\Other]\r\r";
    rows.push_back({"last line ending in two CRs", twoCrs, "Lines", 7,
                    twoCrs + "\r\n\"Lines\"=dword:00000007\n"});
    // Blank lines at the end of a key are passed over when a value is added, but this one holds a
    // CR that is no line ending. It counts as content, so the value goes behind it.
    const std::string blankCr = Brixel + "\"A\"=dword:00000001\n \r";
    rows.push_back({"blank-looking last line with a CR is not blank", blankCr, "Lines", 7,
                    blankCr + "\r\n\"Lines\"=dword:00000007\n"});

    for (const Row& row : rows) {
        INFO(row.name);
        const std::string other = row.value == "Lines" ? "BeginLine" : "Lines";
        auto text = Text(row.before);
        REQUIRE(text);
        // Taken before SetDword, which changes this same object.
        const std::string otherValue = Lookup(*text, other);

        // The cast keeps the bits of a negative number, and Lookup turns them back: -123 becomes
        // ffffff85 and reads as -123 again.
        REQUIRE(text->SetDword(row.value, static_cast<std::uint32_t>(row.number)));

        const std::string written = text->Bytes();
        CHECK(written == row.after);
        const auto reread = Text(written);
        REQUIRE(reread);
        // Looked up in a fresh parse of the written bytes, so the check does not rest on what the
        // changed object remembers.
        CHECK(Lookup(*reread, row.value) == std::to_string(row.number));
        CHECK(Lookup(*reread, other) == otherValue);
        CHECK(OtherKeyView(written) == OtherKeyView(row.before));
    }
}
