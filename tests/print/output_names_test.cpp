#include "print/output_names.hpp"

#include <gtest/gtest.h>

#include <set>

#include "print/package_reader.hpp"

namespace korvalen {
namespace {

TEST(FileName, Table) {
  const std::vector<std::pair<std::string, std::string>> cases{
      {"לוח תאריכים תשפה", "לוח תאריכים תשפה"},
      {" . .. . ", "לוח תאריכים"},
      {R"(<>:"/\|?*)", "לוח תאריכים"},
      {"", "לוח תאריכים"},
      {"a<b>c:d\"e/f\\g|h?i*j", "abcdefghij"},
      {" . x . ", "x"},
      {"\t\u00A0\u3000 name\u2003\n", "name"},
      {"a\x01"
       "b\x1F"
       "c",
       "abc"},
      {".\x01.name.\x02.", "name"},
      {"גיבוי תאריכים 2025-03-14", "גיבוי תאריכים 2025-03-14"},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(fileName(in), want) << in;
}

TEST(FileName, CalendarBaseNameDropsTheNumeralMark) {
  EXPECT_EQ(calendarBaseName(5785), "לוח תאריכים תשפה");
  EXPECT_EQ(calendarBaseName(5786), "לוח תאריכים תשפו");
  // A file of ten years names its first and last year.
  EXPECT_EQ(calendarSpanBaseName(5786, 10), "לוח תאריכים תשפו-תשצה");
  EXPECT_EQ(calendarSpanBaseName(5799, 2), "לוח תאריכים תשצט-תת");
}

TEST(UniquePath, NumbersUntilAFreeName) {
  const fs::path folder = "/docs/Korvalen";
  std::set<fs::path> taken;
  const auto isFree = [&](const fs::path& p) { return !taken.contains(p); };
  const auto next = [&](std::string_view ext) {
    auto p = uniquePath(folder, "לוח תאריכים תשפה", ext, isFree);
    if (p) taken.insert(*p);
    return p;
  };
  EXPECT_EQ(next(".docx"), folder / utf8Path("לוח תאריכים תשפה.docx"));
  EXPECT_EQ(next(".docx"), folder / utf8Path("לוח תאריכים תשפה (2).docx"));
  EXPECT_EQ(next(".docx"), folder / utf8Path("לוח תאריכים תשפה (3).docx"));
  // Another extension is numbered on its own.
  EXPECT_EQ(next(".pdf"), folder / utf8Path("לוח תאריכים תשפה.pdf"));
  // A gap is filled first.
  taken.erase(folder / utf8Path("לוח תאריכים תשפה (2).docx"));
  EXPECT_EQ(next(".docx"), folder / utf8Path("לוח תאריכים תשפה (2).docx"));
}

TEST(UniquePath, NeverHandsOutATakenName) {
  int asked = 0;
  const auto full = [&](const fs::path&) {
    ++asked;
    return false;
  };
  EXPECT_EQ(uniquePath("/d", "b", ".pdf", full), std::nullopt);
  EXPECT_EQ(asked, 999);  // the plain name and (2) to (999)

  const auto only999 = [](const fs::path& p) { return p.filename() == "b (999).pdf"; };
  EXPECT_EQ(uniquePath("/d", "b", ".pdf", only999), fs::path("/d/b (999).pdf"));
}

TEST(UniquePath, OnDisk) {
  testing::TempDir dir;
  const fs::path folder = dir.path();
  testing::writeFile(folder / utf8Path("גיבוי.json"), "{}");
  fs::create_directory(folder / utf8Path("גיבוי (2).json"));
  // A link that leads nowhere still takes the name: writing through it would land elsewhere.
  fs::create_symlink(folder / "nowhere", folder / utf8Path("גיבוי (3).json"));
  EXPECT_EQ(uniquePath(folder, "גיבוי", ".json", nameIsFree), folder / utf8Path("גיבוי (4).json"));
  EXPECT_FALSE(nameIsFree(folder));
  EXPECT_TRUE(nameIsFree(folder / "free"));
}

TEST(OutputDir, IsTheKorvalenFolderOfDocuments) {
  EXPECT_EQ(outputDir(fs::path("/home/u/מסמכים")), fs::path("/home/u/מסמכים/Korvalen"));
  EXPECT_EQ(pathText(outputDir(utf8Path("/home/u/מסמכים"))), "/home/u/מסמכים/Korvalen");
}

}  // namespace
}  // namespace korvalen
