/*
 * Compares the complete output of HtmlToText with the expected text, so a stray blank or newline
 * fails a case. One full page covers titles, blocks, lists and tables together, and two tables of
 * short inputs cover character references and broken markup. The cases share no state.
 */
#include "HtmlText.h"

#include <doctest/doctest.h>

#include <string>

TEST_CASE("a page as text: its title, blocks on lines of their own, no markup") {
    const std::string page =
        "<!DOCTYPE html><html><head><meta charset=utf-8>"
        "<title>Brixel  Help</title>"
        "<style>body { color: red; }</style>"
        "<script>if (a < b) { document.write('<p>x</p>'); }</script>"
        "</head><body>\n"
        "<h1>Keys</h1>\n<p>Press   <b>Esc</b>\n to pause.<br>Again to go on.</p>"
        "<!-- not <p>shown</p> -->"
        "<ul><li>Left<li>Right</li></ul>"
        "<table><tr><th>Rows</th><th>Points</th></tr>"
        "<tr><td>1</td><td>100</td></tr></table>"
        "</body></html>";
    // Runs of blanks shrink to one, even across the source newline before "to pause", while br
    // does break the line. Cells of a table row are joined by a tab.
    CHECK(HtmlToText(page) == "Brixel Help\n"
                              "\n"
                              "Keys\n"
                              "\n"
                              "Press Esc to pause.\n"
                              "Again to go on.\n"
                              "\n"
                              "- Left\n"
                              "- Right\n"
                              "\n"
                              "Rows\tPoints\n"
                              "1\t100\n");
}

TEST_CASE("character references decode to UTF-8; what is no reference stays") {
    // Zero, numbers above 0x10FFFF and surrogates such as 0xD800 name no character, so each gives
    // U+FFFD, the bytes EF BF BD.
    const struct {
        const char* html;
        const char* text;
    } cases[] = {
        {"a &amp; b &lt;c&gt; &quot;d&quot;", "a & b <c> \"d\""},
        {"x&nbsp;y &middot; z", "x y \xC2\xB7 z"},
        {"&#65;&#x42;&#X43; &#8212;", "ABC \xE2\x80\x94"},
        {"&#0; &#x110000; &#xD800;", "\xEF\xBF\xBD \xEF\xBF\xBD \xEF\xBF\xBD"},
        {"AT&T &unknown; & alone &#xZZ;", "AT&T &unknown; & alone &#xZZ;"},
        {"caf\xC3\xA9", "caf\xC3\xA9"},
    };
    for (const auto& c : cases) {
        const std::string html = c.html;
        CAPTURE(html);
        CHECK(HtmlToText(html) == std::string(c.text) + "\n");
    }
}

TEST_CASE("broken markup loses no more than the broken tag, and ends") {
    const struct {
        const char* html;
        const char* text;
    } cases[] = {
        {"", ""},
        {"<p>open tag <b", "open tag\n"},
        {"text <!-- comment never closed", "text\n"},
        {"<script>never closed", ""},
        {"<style>a{}</STYLE>after", "after\n"},
        {"a <<>> b", "a > b\n"},
        {"</p></p><br><br><br>x", "x\n"},
    };
    for (const auto& c : cases) {
        const std::string html = c.html;
        CAPTURE(html);
        // No newline is added here, because input without visible text must give an empty string.
        CHECK(HtmlToText(html) == std::string(c.text));
    }
}
