#pragma once
// The yearly calendar as a Word package (Office Open XML), written as text from fixed templates:
// A4 upright, right to left, title lines, a five-column table grouped by Hebrew month, and a
// footer with the emblem and the credit line. No styles part: all formatting is direct.
#include <cstdint>
#include <string>
#include <string_view>

#include "core/error.hpp"
#include "print/print_list.hpp"

namespace korvalen {

// Text for XML character data and attributes: & < > ' " become entities; characters that XML
// cannot carry at all (control characters, U+FFFE, U+FFFF) are dropped and bytes that are not
// UTF-8 become U+FFFD, so any stored text still gives a document Word opens.
std::string escapeXML(std::string_view text);

// One run `w:r` with Arial/David fonts; size in half-points, colour as six capital hex digits;
// right to left unless `rtl` is false.
std::string wordTextRun(std::string_view text, int size, bool bold, std::string_view colour,
                bool rtl = true);
// One table cell `w:tc` of the given width (twips) holding `content`; no fill when empty.
std::string cell(int width, std::string_view content, std::string_view fill, int span);
// One right-to-left paragraph with the given space after it (twips) and alignment.
std::string paragraph(int after, std::string_view align, std::string_view runs);

// The calendar table: header row, then a month row before each month's first event.
std::string listTable(const PrintList& list);
// word/document.xml and word/footer1.xml.
std::string documentXML(const PrintList& list);
std::string footerXML();

// The whole package; `emblem` is the PNG shown in the footer.
Result<std::string> buildDocx(const PrintList& list, std::string_view emblem);
// The same with the emblem the pages use.
Result<std::string> buildDocx(const PrintList& list);

}  // namespace korvalen
