/*
 * Tests ZipWriter, which collects named entries until finish() turns them into archive bytes.
 * Readers from the test support read the bytes back and report each entry's method, size, CRC-32
 * and date. After finish the writer accepts no more entries and no second finish.
 */
#include "print/zip.hpp"

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>

#include "print/package_reader.hpp"

namespace korvalen {
namespace {

// Computes a CRC-32 with zlib, starting from 0, the checksum a ZIP entry records.
std::uint32_t crcOf(const std::string& s) {
  return static_cast<std::uint32_t>(
      crc32(0, reinterpret_cast<const Bytef*>(s.data()), static_cast<uInt>(s.size())));
}

TEST(ZipWriter, IndependentReadersAcceptEntriesOfEverySize) {
  std::mt19937 gen(7);
  // The bytes come from mt19937 with a fixed seed, so this large entry is the same on every run
  // and barely compresses.
  std::string noise(300000, '\0');
  for (char& c : noise) c = static_cast<char>(gen());
  const std::vector<std::pair<std::string, std::string>> entries{
      {"empty.txt", ""},
      {"a/one.txt", "x"},
      {"b/text.xml", std::string(50000, 'k') + "<end/>"},
      {"c/noise.bin", noise},
  };
  ZipWriter zip;
  for (const auto& [name, data] : entries) ASSERT_TRUE(zip.add(name, data));
  const auto bytes = zip.finish();
  ASSERT_TRUE(bytes);

  EXPECT_TRUE(test::unzipTests(*bytes));
  Json r = test::readPackage(*bytes, "zip");
  ASSERT_TRUE(r.is_object());
  EXPECT_TRUE(r["bad"].is_null());
  ASSERT_EQ(r["entries"].size(), entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    SCOPED_TRACE(entries[i].first);
    const Json& e = r["entries"][i];
    EXPECT_EQ(e["name"], entries[i].first);
    EXPECT_EQ(e["method"], 8);  // deflate
    EXPECT_EQ(e["size"], entries[i].second.size());
    EXPECT_EQ(e["crc"], crcOf(entries[i].second));
    // No modification time: DOS date and time 0, which Python reads as 1980-00-00 00:00:00.
    EXPECT_EQ(e["date"], Json::parse("[1980,0,0,0,0,0]"));
  }
}

TEST(ZipWriter, EmptyArchiveIsValid) {
  ZipWriter zip;
  const auto bytes = zip.finish();
  ASSERT_TRUE(bytes);
  EXPECT_EQ(bytes->size(), 22u);  // the end record alone
  Json r = test::readPackage(*bytes, "zip");
  EXPECT_TRUE(r["entries"].empty());
}

TEST(ZipWriter, RefusesWorkAfterFinishAndNamelessEntries) {
  ZipWriter zip;
  // An empty name is refused before any entry has been added.
  EXPECT_FALSE(zip.add("", "data"));
  ASSERT_TRUE(zip.add("a", "data"));
  ASSERT_TRUE(zip.finish());
  EXPECT_EQ(zip.add("b", "data").error(), zipError());
  EXPECT_FALSE(zip.finish());
}

}  // namespace
}  // namespace korvalen
