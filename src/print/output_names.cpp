/*
 * Builds output paths and file names: the output folder under Documents, base names that any file
 * system accepts, and the first free name in a numbered list. fileName trims Unicode and ASCII
 * white space with the two helpers, drops forbidden bytes, then trims dots and spaces; the
 * calendar names build on it from a year's numeral. uniquePath and createUnique walk the same list
 * from 1 to 999. The first asks the caller's test, and the second makes the file and judges each
 * failure with nameIsFree.
 */
#include "print/output_names.hpp"

#include <array>
#include <system_error>

#include "calendar/texts.hpp"

namespace korvalen {

namespace {

// The Unicode white space at the start of `s`, in bytes (0 when there is none).
std::size_t spaceAtStart(std::string_view s) {
  // Wide spaces are matched as whole UTF-8 sequences, so a match never splits a character; each
  // one here is two or three bytes long.
  static constexpr std::array<std::string_view, 19> wide{
      "\u0085", "\u00A0", "\u1680", "\u2000", "\u2001", "\u2002", "\u2003",
      "\u2004", "\u2005", "\u2006", "\u2007", "\u2008", "\u2009", "\u200A",
      "\u2028", "\u2029", "\u202F", "\u205F", "\u3000"};
  if (s.empty()) return 0;
  const char c = s.front();
  // Tab, line feed, vertical tab, form feed and carriage return are the bytes 9 to 13.
  if (c == ' ' || (c >= '\t' && c <= '\r')) return 1;
  for (auto w : wide)
    if (s.starts_with(w)) return w.size();
  return 0;
}

std::size_t spaceAtEnd(std::string_view s) {
  // Every wide space is 2 or 3 bytes long; try the ASCII ones first.
  if (s.empty()) return 0;
  const char c = s.back();
  if (c == ' ' || (c >= '\t' && c <= '\r')) return 1;
  // Treats the last two, then the last three bytes as a string of their own: a wide space ends the
  // text only when spaceAtStart matches that whole tail, so U+3000 at the end gives 3.
  for (std::size_t n : {2u, 3u})
    if (s.size() >= n && spaceAtStart(s.substr(s.size() - n)) == n) return n;
  return 0;
}

bool forbidden(char c) {
  // Bytes 128 and up compare as large unsigned values, so UTF-8 letters pass; only ASCII control
  // bytes and the listed punctuation are dropped.
  return static_cast<unsigned char>(c) < 32 ||
         std::string_view(R"(<>:"/\|?*)").find(c) != std::string_view::npos;
}

}  // namespace

fs::path outputDir(const fs::path& documents) {
  return documents / "Korvalen";
}

fs::path outputDir(const shell::Platform& platform) {
  return outputDir(platform.documentsDir());
}

std::string fileName(std::string_view text) {
  while (const std::size_t n = spaceAtStart(text)) text.remove_prefix(n);
  while (const std::size_t n = spaceAtEnd(text)) text.remove_suffix(n);
  std::string name;
  for (char c : text)
    if (!forbidden(c)) name.push_back(c);
  // Dots and spaces are trimmed after the drop, so "a?." first becomes "a." and then "a".
  const auto first = name.find_first_not_of(". ");
  // Nothing left, as with "..." or "?*", gives the default base name.
  if (first == std::string::npos) return std::string(defaultBaseName);
  const auto last = name.find_last_not_of(". ");
  return name.substr(first, last - first + 1);
}

std::string calendarBaseName(std::int64_t year) {
  std::string numeral = gematria(year);
  std::erase(numeral, '"');
  return fileName(std::string(defaultBaseName) + " " + numeral);
}

std::string calendarSpanBaseName(std::int64_t year, std::int64_t count) {
  // The span's last year is year + count - 1, so 5786 and 10 end at 5795.
  std::string last = gematria(year + count - 1);
  std::erase(last, '"');
  return fileName(calendarBaseName(year) + "-" + last);
}

namespace {

// The i-th name of a file: "base.ext", then "base (2).ext" up to "base (999).ext".
constexpr int lastNumber = 999;
fs::path numbered(const fs::path& folder, std::string_view base, std::string_view extension,
                  int i) {
  std::string name(base);
  // The first name carries no number, so the list reads base, base (2), base (3) and so on.
  if (i > 1) name += " (" + std::to_string(i) + ")";
  name += extension;
  return folder / utf8Path(name);
}

}  // namespace

std::optional<fs::path> uniquePath(const fs::path& folder, std::string_view base,
                                   std::string_view extension,
                                   const std::function<bool(const fs::path&)>& isFree) {
  // Tries the numbers in order and returns the first one that isFree accepts.
  for (int i = 1; i <= lastNumber; ++i) {
    const fs::path candidate = numbered(folder, base, extension, i);
    if (isFree(candidate)) return candidate;
  }
  return std::nullopt;
}

std::optional<fs::path> createUnique(const fs::path& folder, std::string_view base,
                                     std::string_view extension,
                                     const std::function<Status(const fs::path&)>& create) {
  for (int i = 1; i <= lastNumber; ++i) {
    const fs::path candidate = numbered(folder, base, extension, i);
    // A taken name is skipped without calling create.
    if (!nameIsFree(candidate)) continue;
    // When create fails and the name is now taken, another writer got there first and the loop
    // moves on to the next number.
    if (create(candidate)) return candidate;
    if (nameIsFree(candidate)) return std::nullopt;  // a failure of its own, not a taken name
  }
  return std::nullopt;
}

bool nameIsFree(const fs::path& p) {
  std::error_code ec;
  // Only not_found counts as free: links are not followed, and a failed query yields another type.
  return fs::symlink_status(p, ec).type() == fs::file_type::not_found;
}

}  // namespace korvalen
