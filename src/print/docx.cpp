#include "print/docx.hpp"

#include <array>
#include <exception>

#include "core/assets.hpp"
#include "core/utf8.hpp"
#include "print/credit.hpp"
#include "print/zip.hpp"

namespace korvalen {

namespace {

constexpr std::string_view declaration =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)";
constexpr std::string_view nsW = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
constexpr std::string_view nsR =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
constexpr std::string_view nsWP =
    "http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing";

constexpr std::string_view dark = "0B1D49";
constexpr std::string_view white = "FFFFFF";
constexpr std::string_view gold = "B98318";
constexpr std::string_view monthFill = "FBF3DC";
constexpr std::string_view grey = "6B7280";

struct Column {
  std::string_view header;
  int width;
};
constexpr std::array<Column, 5> columns{{
    {"תאריך עברי", 1600},
    {"יום", 750},
    {"לועזי", 1150},
    {"שם", 3100},
    {"מה", 3306},
}};
constexpr int tableWidth = 9906;  // the page width between the margins, 11906 - 1000 - 1000

constexpr std::string_view noteLine =
    "יארצייט מתחיל בערב שלפני התאריך. כך גם כל יום עברי: הוא מתחיל בשקיעה של היום הקודם.";

// Code points XML 1.0 allows in a document.
bool xmlChar(char32_t c) {
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
         (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

std::string row(std::string_view property, std::string_view cells) {
  std::string out = "<w:tr><w:trPr>";
  out += property;
  out += "</w:trPr>";
  out += cells;
  out += "</w:tr>";
  return out;
}

std::string contentTypes() {
  return std::string(declaration) +
         R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
         R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
         R"(<Default Extension="xml" ContentType="application/xml"/>)"
         R"(<Default Extension="png" ContentType="image/png"/>)"
         R"(<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>)"
         R"(<Override PartName="/word/footer1.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.footer+xml"/>)"
         R"(<Override PartName="/docProps/core.xml" ContentType="application/vnd.openxmlformats-package.core-properties+xml"/>)"
         R"(</Types>)";
}

std::string packageRels() {
  return std::string(declaration) +
         R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
         R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/>)"
         R"(<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties" Target="docProps/core.xml"/>)"
         R"(</Relationships>)";
}

std::string coreProperties(std::string_view escapedTitle) {
  return std::string(declaration) +
         R"(<cp:coreProperties xmlns:cp="http://schemas.openxmlformats.org/package/2006/metadata/core-properties" xmlns:dc="http://purl.org/dc/elements/1.1/">)"
         "<dc:title>" +
         std::string(escapedTitle) +
         "</dc:title><dc:creator>Korvalen של Ormelin</dc:creator></cp:coreProperties>";
}

std::string documentRels() {
  return std::string(declaration) +
         R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
         R"(<Relationship Id="rIdFooter" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/footer" Target="footer1.xml"/>)"
         R"(</Relationships>)";
}

std::string footerRels() {
  return std::string(declaration) +
         R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
         R"(<Relationship Id="rIdEmblem" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/image" Target="media/emblem.png"/>)"
         R"(</Relationships>)";
}

// The emblem as an inline picture, 260000 EMU (about 7.2 mm) square.
constexpr std::string_view pictureRun =
    R"(<w:r><w:drawing><wp:inline distT="0" distB="0" distL="0" distR="0">)"
    R"(<wp:extent cx="260000" cy="260000"/><wp:docPr id="1" name="Ormelin"/>)"
    R"(<a:graphic xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main">)"
    R"(<a:graphicData uri="http://schemas.openxmlformats.org/drawingml/2006/picture">)"
    R"(<pic:pic xmlns:pic="http://schemas.openxmlformats.org/drawingml/2006/picture">)"
    R"(<pic:nvPicPr><pic:cNvPr id="1" name="emblem.png"/><pic:cNvPicPr/></pic:nvPicPr>)"
    R"(<pic:blipFill><a:blip r:embed="rIdEmblem"/><a:stretch><a:fillRect/></a:stretch></pic:blipFill>)"
    R"(<pic:spPr><a:xfrm><a:off x="0" y="0"/><a:ext cx="260000" cy="260000"/></a:xfrm>)"
    R"(<a:prstGeom prst="rect"><a:avLst/></a:prstGeom></pic:spPr>)"
    R"(</pic:pic></a:graphicData></a:graphic></wp:inline></w:drawing></w:r>)";

}  // namespace

std::string escapeXML(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    char32_t c = 0;
    const std::size_t n = decodeUtf8(text, i, c);
    if (n == 0) {
      out += "\xEF\xBF\xBD";
      ++i;
      continue;
    }
    if (xmlChar(c)) {
      switch (c) {
        case '&':
          out += "&amp;";
          break;
        case '<':
          out += "&lt;";
          break;
        case '>':
          out += "&gt;";
          break;
        case '\'':
          out += "&#39;";
          break;
        case '"':
          out += "&#34;";
          break;
        default:
          out.append(text.substr(i, n));
      }
    }
    i += n;
  }
  return out;
}

std::string wordTextRun(std::string_view text, int size, bool bold, std::string_view colour, bool rtl) {
  const std::string sz = std::to_string(size);
  std::string out = R"(<w:r><w:rPr><w:rFonts w:ascii="Arial" w:hAnsi="Arial" w:cs="David"/>)";
  if (bold) out += "<w:b/><w:bCs/>";
  out += R"(<w:color w:val=")" + std::string(colour) + R"("/>)";
  out += R"(<w:sz w:val=")" + sz + R"("/><w:szCs w:val=")" + sz + R"("/>)";
  if (rtl) out += "<w:rtl/>";
  out += R"(</w:rPr><w:t xml:space="preserve">)" + escapeXML(text) + "</w:t></w:r>";
  return out;
}

std::string cell(int width, std::string_view content, std::string_view fill, int span) {
  std::string out = R"(<w:tc><w:tcPr><w:tcW w:w=")" + std::to_string(width) + R"(" w:type="dxa"/>)";
  if (span > 1) out += R"(<w:gridSpan w:val=")" + std::to_string(span) + R"("/>)";
  if (!fill.empty())
    out += R"(<w:shd w:val="clear" w:color="auto" w:fill=")" + std::string(fill) + R"("/>)";
  out += R"(<w:vAlign w:val="center"/></w:tcPr>)";
  out += content;
  out += "</w:tc>";
  return out;
}

std::string paragraph(int after, std::string_view align, std::string_view runs) {
  std::string out = R"(<w:p><w:pPr><w:bidi/><w:spacing w:before="0" w:after=")" +
                    std::to_string(after) + R"(" w:line="240" w:lineRule="auto"/><w:jc w:val=")" +
                    std::string(align) + R"("/></w:pPr>)";
  out += runs;
  out += "</w:p>";
  return out;
}

std::string listTable(const PrintList& list) {
  // Table properties in the order the WordprocessingML schema requires (borders before layout):
  // Word rejects a document whose properties stand out of order.
  std::string out =
      R"(<w:tbl><w:tblPr><w:bidiVisual/><w:jc w:val="center"/><w:tblBorders>)"
      R"(<w:top w:val="single" w:sz="8" w:space="0" w:color="0B1D49"/>)"
      R"(<w:left w:val="single" w:sz="8" w:space="0" w:color="0B1D49"/>)"
      R"(<w:bottom w:val="single" w:sz="8" w:space="0" w:color="0B1D49"/>)"
      R"(<w:right w:val="single" w:sz="8" w:space="0" w:color="0B1D49"/>)"
      R"(<w:insideH w:val="single" w:sz="4" w:space="0" w:color="D5DAE8"/>)"
      R"(<w:insideV w:val="nil"/></w:tblBorders><w:tblLayout w:type="fixed"/>)"
      R"(<w:tblCellMar><w:top w:w="50" w:type="dxa"/><w:left w:w="100" w:type="dxa"/>)"
      R"(<w:bottom w:w="50" w:type="dxa"/><w:right w:w="100" w:type="dxa"/></w:tblCellMar>)"
      R"(</w:tblPr><w:tblGrid>)";
  for (const Column& c : columns) out += R"(<w:gridCol w:w=")" + std::to_string(c.width) + R"("/>)";
  out += "</w:tblGrid>";

  std::string header;
  for (const Column& c : columns)
    header += cell(c.width, paragraph(0, "right", wordTextRun(c.header, 21, true, white)), dark, 1);
  out += row("<w:tblHeader/>", header);

  std::string month;
  for (const Event& e : list.Events) {
    if (e.Month != month) {
      month = e.Month;
      out +=
          row("<w:cantSplit/>",
              cell(tableWidth, paragraph(0, "right", wordTextRun(e.Month, 24, true, gold)), monthFill, 5));
    }
    std::string name = wordTextRun(e.Name, 22, true, dark);
    if (!e.Note.empty()) name += wordTextRun("  · " + e.Note, 18, false, grey);
    if (!e.Candle.empty()) name += wordTextRun("  · " + e.Candle, 18, false, grey);
    const std::array<std::string, 5> contents{
        wordTextRun(e.HebShort, 22, true, dark), wordTextRun(e.Weekday, 20, false, dark),
        wordTextRun(e.Greg, 20, false, dark), std::move(name), wordTextRun(e.What, 20, false, dark)};
    std::string cells;
    for (std::size_t i = 0; i < columns.size(); ++i)
      cells += cell(columns[i].width, paragraph(0, "right", contents[i]), "", 1);
    out += row("<w:cantSplit/>", cells);
  }
  out += "</w:tbl>";
  return out;
}

std::string documentXML(const PrintList& list) {
  std::string out(declaration);
  out += R"(<w:document xmlns:w=")" + std::string(nsW) + R"(" xmlns:r=")" + std::string(nsR) +
         R"("><w:body>)";
  out += paragraph(60, "center", wordTextRun(list.Title, 48, true, dark));
  out += paragraph(120, "center", wordTextRun(list.Sub, 24, false, gold));
  out += paragraph(200, "center", wordTextRun(noteLine, 18, false, grey));
  out += listTable(list);
  out +=
      R"(<w:sectPr><w:footerReference w:type="default" r:id="rIdFooter"/>)"
      R"(<w:pgSz w:w="11906" w:h="16838"/>)"
      R"(<w:pgMar w:top="1000" w:right="1000" w:bottom="1200" w:left="1000" w:header="500" w:footer="450" w:gutter="0"/>)"
      R"(<w:bidi/></w:sectPr></w:body></w:document>)";
  return out;
}

std::string footerXML() {
  std::string out(declaration);
  out += R"(<w:ftr xmlns:w=")" + std::string(nsW) + R"(" xmlns:r=")" + std::string(nsR) +
         R"(" xmlns:wp=")" + std::string(nsWP) + R"(">)";
  // The border stands before the direction, as the schema orders paragraph properties.
  out +=
      R"(<w:p><w:pPr><w:pBdr><w:top w:val="single" w:sz="6" w:space="6" w:color="E5C66E"/></w:pBdr>)"
      R"(<w:bidi/><w:spacing w:before="120" w:after="0"/><w:jc w:val="center"/></w:pPr>)";
  out += pictureRun;
  out += wordTextRun("  ", 18, false, grey);
  // In one right-to-left run the quotes and the dot took the direction of the Latin words beside
  // them and the quotes landed around the wrong word. So each Latin word stands in a
  // left-to-right run of its own, inside a left-to-right isolate (U+2066 ... U+2069), and the
  // quotes and the dot in right-to-left runs between them.
  const auto isolated = [](std::string_view latin) {
    return "\u2066" + std::string(latin) + "\u2069";
  };
  out += wordTextRun(std::string(creditLead) + "\"", 18, false, grey);
  out += wordTextRun(isolated(makerName), 18, false, grey, false);
  out += wordTextRun("\" · ", 18, false, grey);
  out += wordTextRun(isolated(makerAddress), 18, false, grey, false);
  out += "</w:p></w:ftr>";
  return out;
}

Result<std::string> buildDocx(const PrintList& list, std::string_view emblem) try {
  ZipWriter zip;
  const std::string title = escapeXML(list.Title);
  const std::array<std::pair<std::string_view, std::string>, 8> parts{{
      {"[Content_Types].xml", contentTypes()},
      {"_rels/.rels", packageRels()},
      {"docProps/core.xml", coreProperties(title)},
      {"word/_rels/document.xml.rels", documentRels()},
      {"word/_rels/footer1.xml.rels", footerRels()},
      {"word/document.xml", documentXML(list)},
      {"word/footer1.xml", footerXML()},
      {"word/media/emblem.png", std::string(emblem)},
  }};
  for (const auto& [name, text] : parts)
    if (auto s = zip.add(name, text); !s) return std::unexpected(s.error());
  return zip.finish();
} catch (const std::exception&) {
  // Only memory can run out here; the caller gets the writer's error.
  return std::unexpected(zipError());
}

Result<std::string> buildDocx(const PrintList& list) {
  return buildDocx(list, assets::get("emblem.png"));
}

}  // namespace korvalen
