/*
 * Turns an HTML page into plain text in one forward pass. HtmlToText cuts the input into character
 * references, text runs, comments and tags, and hands what is to be shown to a Writer, which holds
 * the output and decides where blanks, tabs and line breaks go. Tags give no text of their own
 * beyond a list item's dash; they only switch the head and title state or ask the Writer for
 * breaks and cells. References that cannot be decoded stay in the page as they are written.
 */
#include "HtmlText.h"

#include <algorithm>
#include <cctype>
#include <cstdint>

namespace {

// The cast to unsigned char matters: tolower is undefined for negative values, which the bytes of
// UTF-8 text can be where char is signed.
std::string Lower(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return lower;
}

// Appends one code point as one to four bytes. Zero, surrogates and values past 0x10FFFF have no
// usable encoding here and become U+FFFD. For example, 0x2014 takes the three-byte branch and
// gives E2 80 94.
void AppendUtf8(std::string& out, std::uint32_t code) {
    if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
        code = 0xFFFD;
    }
    if (code < 0x80) {
        out += char(code);
    } else if (code < 0x800) {
        out += char(0xC0 | (code >> 6));
        out += char(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += char(0xE0 | (code >> 12));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    } else {
        out += char(0xF0 | (code >> 18));
        out += char(0x80 | ((code >> 12) & 0x3F));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    }
}

// The character reference at text[0] ('&'); its length, 0 when it is none.
std::size_t Reference(std::string_view text, std::string& out) {
    // A reference is short: looking further would make a page full of bare
    // '&' cost time by the square of its length.
    const std::size_t end = text.substr(0, 11).find(';');
    if (end == std::string_view::npos || end < 2) {
        return 0;
    }
    // The name lies between '&' and ';'. For "&#65;" end is 4, the name is "#65", and 5 is
    // returned as the length to skip.
    const std::string_view name = text.substr(1, end - 1);
    if (name[0] == '#') {
        const bool hex = name.size() > 1 && (name[1] == 'x' || name[1] == 'X');
        const std::string_view digits = name.substr(hex ? 2 : 1);
        if (digits.empty()) {
            return 0;
        }
        std::uint32_t code = 0;
        for (char c : digits) {
            const int digit = std::isdigit((unsigned char)c) ? c - '0'
                              : hex && std::isxdigit((unsigned char)c)
                                  ? std::tolower((unsigned char)c) - 'a' + 10
                                  : -1;
            if (digit < 0) {
                return 0;
            }
            // Capping at 0x110000 after each digit keeps the next multiplication within 32 bits,
            // however many digits follow. The cap itself is out of range, so AppendUtf8 turns it
            // into U+FFFD.
            code = std::min<std::uint32_t>(code * (hex ? 16 : 10) + std::uint32_t(digit), 0x110000);
        }
        AppendUtf8(out, code);
        return end + 1;
    }
    // Names match by exact case. A nbsp becomes an ordinary space, but since it goes through
    // Decoded it is not joined with its neighbours as typed blanks are.
    static const struct {
        const char* name;
        std::uint32_t code;
    } named[] = {{"amp", '&'},      {"lt", '<'},       {"gt", '>'},       {"quot", '"'},
                 {"apos", '\''},    {"nbsp", ' '},     {"middot", 0xB7},  {"copy", 0xA9},
                 {"reg", 0xAE},     {"mdash", 0x2014}, {"ndash", 0x2013}, {"hellip", 0x2026},
                 {"times", 0xD7},   {"laquo", 0xAB},   {"raquo", 0xBB},   {"rarr", 0x2192},
                 {"larr", 0x2190},  {"uarr", 0x2191},  {"darr", 0x2193},  {"bull", 0x2022},
                 {"lsquo", 0x2018}, {"rsquo", 0x2019}, {"ldquo", 0x201C}, {"rdquo", 0x201D},
                 {"deg", 0xB0},     {"minus", 0x2212}};
    for (const auto& entry : named) {
        if (name == entry.name) {
            AppendUtf8(out, entry.code);
            return end + 1;
        }
    }
    return 0;
}

class Writer {
public:
    // Text of the page: blanks are joined, and none opens a line.
    void Text(std::string_view text) {
        for (char c : text) {
            if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f') {
                // A blank is only noted here and written by Pending once something visible
                // follows. That joins runs even across tags: "a <b> b" comes as two calls and
                // gives "a b".
                blank_ = !out_.empty() && out_.back() != '\n' && out_.back() != '\t';
            } else {
                Pending();
                out_ += c;
            }
        }
    }
    // Takes the text as it is, without joining blanks, and first writes a blank still owed from
    // the text before.
    void Decoded(std::string_view text) {
        Pending();
        out_ += text;
    }
    // Ends the line; at least `count` line breaks stand at the end then,
    // never more than two, and none at the very start.
    void Breaks(int count) {
        blank_ = false;
        if (out_.empty()) {
            return;
        }
        // Trailing blanks go first, as they would hide the line breaks already there from the
        // count below. With one break present, Breaks(2) adds one; a closing and an opening
        // paragraph tag in a row still leave just two.
        while (!out_.empty() && (out_.back() == ' ' || out_.back() == '\t')) {
            out_.pop_back();
        }
        int have = 0;
        for (auto it = out_.rbegin(); it != out_.rend() && *it == '\n'; ++it) {
            ++have;
        }
        for (; have < count; ++have) {
            out_ += '\n';
        }
    }
    // A table cell after another on the same line.
    void Cell() {
        blank_ = false;
        // The first cell of a row gets no tab, because the row's own break has just ended the
        // line. Later empty cells still add theirs, which keeps the columns after them in place.
        if (!out_.empty() && out_.back() != '\n') {
            out_ += '\t';
        }
    }
    void Raw(std::string_view text) {
        Pending();
        out_ += text;
    }
    // One line break at the end, none for no text.
    std::string Result() {
        while (!out_.empty() &&
               (out_.back() == '\n' || out_.back() == ' ' || out_.back() == '\t')) {
            out_.pop_back();
        }
        if (!out_.empty()) {
            out_ += '\n';
        }
        return out_;
    }

private:
    void Pending() {
        if (blank_) {
            out_ += ' ';
            blank_ = false;
        }
    }
    std::string out_;
    bool blank_ = false;
};

bool OneOf(const std::string& name, std::initializer_list<const char*> names) {
    return std::any_of(names.begin(), names.end(), [&](const char* n) { return name == n; });
}

} // namespace

std::string HtmlToText(std::string_view html) {
    Writer out;
    bool inHead = false;
    bool inTitle = false;
    std::size_t i = 0;
    while (i < html.size()) {
        const char c = html[i];
        if (c == '&') {
            std::string decoded;
            // Decoded characters are not scanned again, so "&lt;b&gt;" shows as "<b>" and is not
            // taken for a tag. On length 0 the '&' falls through to the text branch.
            if (const std::size_t length = Reference(html.substr(i), decoded)) {
                if (!inHead || inTitle) {
                    out.Decoded(decoded);
                }
                i += length;
                continue;
            }
        }
        if (c != '<') {
            // The search starts at i + 1, so an undecoded '&' at i is passed on as text and the
            // loop moves forward.
            const std::size_t next = std::min(html.find_first_of("<&", i + 1), html.size());
            if (!inHead || inTitle) {
                out.Text(html.substr(i, next - i));
            }
            i = next;
            continue;
        }
        // Tested before the general tag, since a comment may contain '>'. One that is never closed
        // swallows the rest of the page.
        if (html.substr(i, 4) == "<!--") {
            const std::size_t end = html.find("-->", i + 4);
            i = end == std::string_view::npos ? html.size() : end + 3;
            continue;
        }
        const std::size_t close = html.find('>', i + 1);
        if (close == std::string_view::npos) {
            break; // a tag without its end: the rest is markup
        }
        std::string_view tag = html.substr(i + 1, close - i - 1);
        i = close + 1;
        const bool ending = !tag.empty() && tag[0] == '/';
        if (ending) {
            tag.remove_prefix(1);
        }
        std::size_t nameEnd = 0;
        while (nameEnd < tag.size() && std::isalnum((unsigned char)tag[nameEnd])) {
            ++nameEnd;
        }
        // The name ends at the first character that is not a letter or digit, so attributes and a
        // closing slash drop off: "BR/" gives "br". A doctype gives an empty name and matches
        // nothing below.
        const std::string name = Lower(tag.substr(0, nameEnd));
        if (!ending && (name == "script" || name == "style")) {
            // Their content is not text: skipped up to their end tag.
            const std::string end = "</" + name;
            std::size_t at = i;
            for (;;) {
                at = html.find("</", at);
                if (at == std::string_view::npos || Lower(html.substr(at, end.size())) == end) {
                    break;
                }
                at += 2;
            }
            // Stops at the end tag, not after it; the next round reads it as a normal tag that has
            // no effect.
            i = at == std::string_view::npos ? html.size() : at;
            continue;
        }
        if (name == "head") {
            // Text inside the head is dropped except while inTitle is set, which is how the title
            // becomes the first line.
            inHead = !ending;
        } else if (name == "title") {
            inTitle = !ending;
            if (ending) {
                out.Breaks(2);
            }
        } else if (name == "br") {
            out.Breaks(1);
        } else if (OneOf(name, {"h1", "h2", "h3", "h4", "h5", "h6", "p", "table", "ul", "ol", "dl",
                                "pre", "blockquote", "hr"})) {
            out.Breaks(2);
        } else if (name == "li") {
            out.Breaks(1);
            if (!ending) {
                out.Raw("- ");
            }
        } else if (OneOf(name, {"div", "tr", "dt", "dd", "address", "caption", "body"})) {
            out.Breaks(1);
        } else if ((name == "td" || name == "th") && !ending) {
            out.Cell();
        }
    }
    return out.Result();
}
