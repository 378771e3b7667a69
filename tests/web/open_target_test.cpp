// The lexical cleaning that decides which paths the page may open, where the system's path
// grammar differs from a plain split at the separator.
#include "web/open_target.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

namespace korvalen::web {
namespace {

constexpr bool windowsPaths = std::filesystem::path::preferred_separator == L'\\';

struct Clean {
  const char* path;
  const char* cleaned;
};

TEST(OpenTarget, CleansLexically) {
  const std::vector<Clean> common = {
      {"", "."},
      {".", "."},
      {"a/..", "."},
      {"a/../..", ".."},
      {"../a/..", ".."},
      {"a/./b", windowsPaths ? "a\\b" : "a/b"},
  };
  // Separators at the end, ".." at the root and doubled separators at the start.
  const std::vector<Clean> posix = {
      {"/home/u/Korvalen/", "/home/u/Korvalen"},
      {"/home/u/Korvalen//", "/home/u/Korvalen"},
      {"/home/u/Korvalen/a.pdf/..", "/home/u/Korvalen"},
      {"/", "/"},
      {"/..", "/"},
      {"/../etc", "/etc"},
      {"//home//u", "/home/u"},
      {"a\\b", "a\\b"},  // a backslash is a letter of a name here
  };
  // Drive letters and shares are the root; "/" is read as "\".
  const std::vector<Clean> windows = {
      {"C:/Users/u/Documents/Korvalen/", "C:\\Users\\u\\Documents\\Korvalen"},
      {"C:\\Users\\u\\..\\..\\..", "C:\\"},
      {"C:\\", "C:\\"},
      {"C:\\..\\Windows", "C:\\Windows"},
      // The library reads no \\server\share prefix: the doubled separator goes, as it always did.
      {"\\\\server\\share\\u\\..\\Korvalen", "\\server\\share\\Korvalen"},
      {"\\..\\a", "\\a"},
  };
  std::vector<Clean> cases = common;
  for (const Clean& c : windowsPaths ? windows : posix) cases.push_back(c);
  for (const Clean& c : cases) EXPECT_EQ(cleanPath(c.path), c.cleaned) << c.path;
}

struct Target {
  const char* folder;
  const char* requested;
  const char* opened;  // empty: refused
};

TEST(OpenTarget, OnlyTheFolderOrAFileDirectlyInIt) {
  const std::vector<Target> common = {
      {".", "a.pdf", "a.pdf"},
      {".", "", "."},
      {"Korvalen", "Korvalen/../a.pdf", ""},
  };
  const std::vector<Target> posix = {
      {"/home/u/Korvalen/", "", "/home/u/Korvalen"},
      {"/home/u/Korvalen", "/home/u/Korvalen/", "/home/u/Korvalen"},
      {"/home/u/Korvalen", "/home/u/Korvalen/a.pdf/", "/home/u/Korvalen/a.pdf"},
      {"/home/u/Korvalen", "/home/u/korvalen/a.pdf", ""},
      {"/", "/a.pdf", "/a.pdf"},
      {"/", "/", "/"},
      {"/", "/..", "/"},
      {"/home/u/Korvalen", "/../home/u/Korvalen/a.pdf", "/home/u/Korvalen/a.pdf"},
  };
  const std::vector<Target> windows = {
      {"C:\\Users\\u\\Documents\\Korvalen", "C:/Users/u/Documents/Korvalen/a.pdf",
       "C:\\Users\\u\\Documents\\Korvalen\\a.pdf"},
      {"C:\\Users\\u\\Documents\\Korvalen", "C:\\Users\\u\\Documents\\Korvalen\\",
       "C:\\Users\\u\\Documents\\Korvalen"},
      {"C:\\Users\\u\\Documents\\Korvalen", "D:\\Users\\u\\Documents\\Korvalen\\a.pdf", ""},
      {"C:\\Users\\u\\Documents\\Korvalen", "C:\\Users\\u\\Documents\\a.pdf", ""},
      {"\\\\server\\share\\Korvalen", "\\\\server\\share\\Korvalen\\a.pdf",
       "\\server\\share\\Korvalen\\a.pdf"},
  };
  std::vector<Target> cases = common;
  for (const Target& c : windowsPaths ? windows : posix) cases.push_back(c);
  for (const Target& c : cases)
    EXPECT_EQ(openTarget(c.folder, c.requested), c.opened) << c.folder << " | " << c.requested;
}

}  // namespace
}  // namespace korvalen::web
