#pragma once

#include <string>
#include <string_view>

// An HTML page reduced to readable text, for a viewer that cannot render it:
// the title and the body's text with its block structure kept as line breaks
// (headings and paragraphs set apart by a blank line, list items on lines of
// their own with a dash, table cells apart by a tab), scripts, styles and
// comments left out, character references decoded, runs of blanks joined.
// UTF-8 in and out; lines end in "\n", the last one too (nothing for a
// page without text). Bounded by its input: malformed
// markup loses at most the text of the broken tag.
std::string HtmlToText(std::string_view html);
