#include "print/docx.hpp"

#include <gtest/gtest.h>

#include "core/assets.hpp"
#include "print/credit.hpp"
#include "print/package_reader.hpp"

namespace korvalen {
namespace {

Event ev(std::string month, std::string name, std::string note = "") {
  Event e;
  e.ID = "0123456789abcdef";
  e.Name = std::move(name);
  e.Kind = "birthday";
  e.What = "יום הולדת עברי · גיל 13 · בר מצווה";
  e.Note = std::move(note);
  e.HebShort = "י\"ד באדר";
  e.Month = std::move(month);
  e.Greg = "14.3.2025";
  e.Weekday = "שישי";
  return e;
}

PrintList calendar(std::vector<Event> events) {
  return PrintList{"לוח התאריכים לשנת תשפ\"ה", "ימי הולדת · מתשרי ועד אלול", std::move(events)};
}

// Builds the package and reads it back with Python's readers.
Json readBack(const PrintList& list, const std::filesystem::path& emblemOut = {}) {
  const auto bytes = buildDocx(list);
  if (!bytes) {
    ADD_FAILURE() << bytes.error().text;
    return Json();
  }
  Json r = test::readPackage(*bytes, "docx", emblemOut);
  EXPECT_TRUE(r.is_object());
  EXPECT_TRUE(r["bad"].is_null());
  EXPECT_EQ(r["malformed"], Json::array());
  EXPECT_EQ(r["noDeclaration"], Json::array());
  // Read back through [Content_Types].xml and the relationships, as Word opens it.
  EXPECT_EQ(r["untyped"], Json::array());
  EXPECT_EQ(r["overridesWithoutPart"], Json::array());
  EXPECT_EQ(r["brokenTargets"], Json::array());
  EXPECT_EQ(r["unknownIds"], Json::array());
  EXPECT_EQ(r["relationships"], 4);  // package: document, properties; footer; emblem
  return r;
}

TEST(EscapeXML, Table) {
  const std::vector<std::pair<std::string, std::string>> cases{
      {R"(a&b<c>d'e"f)", "a&amp;b&lt;c&gt;d&#39;e&#34;f"},
      {"אבא ואמא · 5", "אבא ואמא · 5"},
      {"tab\tand\nline", "tab\tand\nline"},
      // Characters XML cannot carry are dropped (a vertical tab pasted from a word processor).
      {"a\x0B"
       "b\x01"
       "c\x7F",
       "ab"
       "c\x7F"},
      {"\xEF\xBF\xBE|\xEF\xBF\xBF", "|"},
      // Bytes that are not UTF-8 become the replacement character.
      {"a\xFF"
       "b\xC3",
       "a\xEF\xBF\xBD"
       "b\xEF\xBF\xBD"},
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // an encoded surrogate
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(escapeXML(in), want) << in;
}

TEST(WordParts, RunAndCellFollowTheirLayout) {
  EXPECT_EQ(wordTextRun("a&b", 22, true, "0B1D49"),
            R"(<w:r><w:rPr><w:rFonts w:ascii="Arial" w:hAnsi="Arial" w:cs="David"/><w:b/><w:bCs/>)"
            R"(<w:color w:val="0B1D49"/><w:sz w:val="22"/><w:szCs w:val="22"/><w:rtl/></w:rPr>)"
            R"(<w:t xml:space="preserve">a&amp;b</w:t></w:r>)");
  EXPECT_EQ(wordTextRun("x", 20, false, "6B7280").find("<w:b/>"), std::string::npos);
  EXPECT_EQ(cell(9906, "<w:p/>", "FBF3DC", 5),
            R"(<w:tc><w:tcPr><w:tcW w:w="9906" w:type="dxa"/><w:gridSpan w:val="5"/>)"
            R"(<w:shd w:val="clear" w:color="auto" w:fill="FBF3DC"/><w:vAlign w:val="center"/>)"
            R"(</w:tcPr><w:p/></w:tc>)");
  EXPECT_EQ(
      cell(750, "", "", 1),
      R"(<w:tc><w:tcPr><w:tcW w:w="750" w:type="dxa"/><w:vAlign w:val="center"/></w:tcPr></w:tc>)");
}

TEST(WordPackage, PartsInOrderWellFormedWithTheEmblem) {
  testing::TempDir dir;
  Json r = readBack(calendar({ev("אדר תשפ\"ה", "דנה")}), dir.path() / "emblem.png");
  std::vector<std::string> names;
  for (const Json& e : r["entries"]) {
    names.push_back(e["name"]);
    EXPECT_EQ(e["method"], 8);
    EXPECT_EQ(e["date"], Json::parse("[1980,0,0,0,0,0]"));
  }
  EXPECT_EQ(names, (std::vector<std::string>{"[Content_Types].xml", "_rels/.rels",
                                             "docProps/core.xml", "word/_rels/document.xml.rels",
                                             "word/_rels/footer1.xml.rels", "word/document.xml",
                                             "word/footer1.xml", "word/media/emblem.png"}));
  const std::string_view emblem = assets::get("emblem.png");
  ASSERT_FALSE(emblem.empty());
  EXPECT_EQ(testing::readFile(dir.path() / "emblem.png"), emblem);
  EXPECT_TRUE(test::unzipTests(*buildDocx(calendar({}))));
}

TEST(WordPackage, DocumentFrameAndFooter) {
  Json r = readBack(calendar({ev("אדר תשפ\"ה", "דנה")}));
  // The title's numeral mark (a double quote) comes back as typed, in the body and properties.
  EXPECT_EQ(r["title"], "לוח התאריכים לשנת תשפ\"ה");
  EXPECT_EQ(r["creator"], "Korvalen של Ormelin");
  EXPECT_EQ(r["body"], Json::parse(R"(["p","p","p","tbl","sectPr"])"));
  EXPECT_EQ(r["paragraphs"][0], "לוח התאריכים לשנת תשפ\"ה");
  EXPECT_EQ(r["paragraphs"][1], "ימי הולדת · מתשרי ועד אלול");
  EXPECT_EQ(r["paragraphs"][2],
            "יארצייט מתחיל בערב שלפני התאריך. כך גם כל יום עברי: הוא מתחיל בשקיעה של היום הקודם.");
  EXPECT_EQ(r["sectPr"], Json::parse(R"(["footerReference","pgSz","pgMar","bidi"])"));
  // Property children stand in the order the schema requires, which Word enforces.
  EXPECT_EQ(r["tblPr"],
            Json::parse(R"(["bidiVisual","jc","tblBorders","tblLayout","tblCellMar"])"));
  EXPECT_EQ(r["footerPPr"], Json::parse(R"(["pBdr","bidi","spacing","jc"])"));
  // The credit's Latin words stand apart, each isolated left to right, so that the quotes and the
  // dot between them read right to left; without the isolates the runs make the credit line.
  const std::string lri = "\u2066", pdi = "\u2069";
  EXPECT_EQ(r["footerRuns"],
            (Json::array({"", "  ", "הלוח נוצר בחינם בתוכנה של \"", lri + "Ormelin" + pdi, "\" · ",
                          lri + std::string(makerAddress) + pdi})));
  EXPECT_EQ(r["footerRtl"], (Json::array({false, true, true, false, true, false})));
  std::string joined;  // after the picture and the space
  for (std::size_t i = 2; i < r["footerRuns"].size(); ++i)
    joined += r["footerRuns"][i].get<std::string>();
  for (const std::string& mark : {lri, pdi})
    for (auto at = joined.find(mark); at != std::string::npos; at = joined.find(mark))
      joined.erase(at, mark.size());
  EXPECT_EQ(joined, creditText());
}

TEST(WordPackage, MonthRowsStandBeforeTheFirstEventOfEachMonth) {
  Json r = readBack(calendar({ev("תשרי תשפ\"ה", "א"), ev("תשרי תשפ\"ה", "ב"),
                              ev("חשון תשפ\"ה", "ג"), ev("אלול תשפ\"ה", "ד")}));
  const Json& rows = r["rows"];
  ASSERT_EQ(rows.size(), 1u + 3u + 4u);
  EXPECT_EQ(rows[0]["props"], Json::array({"tblHeader"}));
  std::vector<std::string> headers, widths;
  int sum = 0;
  for (const Json& c : rows[0]["cells"]) {
    headers.push_back(c["runs"][0]);
    sum += c["width"].get<int>();
  }
  EXPECT_EQ(headers, (std::vector<std::string>{"תאריך עברי", "יום", "לועזי", "שם", "מה"}));
  EXPECT_EQ(sum, 9906);

  // Each row reduced to its first text, month rows marked by their span of five.
  std::vector<std::string> seen;
  for (std::size_t i = 1; i < rows.size(); ++i) {
    const Json& row = rows[i];
    EXPECT_EQ(row["props"], Json::array({"cantSplit"}));
    if (row["cells"].size() == 1) {
      EXPECT_EQ(row["cells"][0]["span"], 5);
      EXPECT_EQ(row["cells"][0]["width"], 9906);
      seen.push_back("month " + row["cells"][0]["runs"][0].get<std::string>());
    } else {
      ASSERT_EQ(row["cells"].size(), 5u);
      seen.push_back(row["cells"][3]["runs"][0]);
    }
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"month תשרי תשפ\"ה", "א", "ב", "month חשון תשפ\"ה", "ג",
                                            "month אלול תשפ\"ה", "ד"}));
}

TEST(WordPackage, NamesAndNotesComeBackAsTyped) {
  const std::string name = R"(Tom & "Jerry" <O'Neil>)";
  const std::string note = R"(a<b & c>d 'x' "y" </w:t>)";
  Json r = readBack(calendar({ev("אדר תשפ\"ה", name, note), ev("אדר תשפ\"ה", "בלי הערה")}));
  const Json& withNote = r["rows"][2]["cells"];
  EXPECT_EQ(withNote[0]["runs"], Json::array({"י\"ד באדר"}));
  EXPECT_EQ(withNote[1]["runs"], Json::array({"שישי"}));
  EXPECT_EQ(withNote[2]["runs"], Json::array({"14.3.2025"}));
  EXPECT_EQ(withNote[3]["runs"], Json::array({name, "  · " + note}));
  EXPECT_EQ(withNote[4]["runs"], Json::array({"יום הולדת עברי · גיל 13 · בר מצווה"}));
  // Without a note the name cell holds one run.
  EXPECT_EQ(r["rows"][3]["cells"][3]["runs"], Json::array({"בלי הערה"}));
}

TEST(WordPackage, NoEventsLeavesTheHeaderRowAlone) {
  Json r = readBack(calendar({}));
  ASSERT_EQ(r["rows"].size(), 1u);
  EXPECT_EQ(r["rows"][0]["props"], Json::array({"tblHeader"}));
}

}  // namespace
}  // namespace korvalen
