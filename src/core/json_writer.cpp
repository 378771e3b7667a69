#include "core/json_writer.hpp"

#include <algorithm>
#include <array>
#include <charconv>

#include "core/utf8.hpp"

namespace korvalen {
namespace {

// Bytes that go out as they are, whatever follows them: printable ASCII other than the quote,
// the backslash and the three characters that are always escaped.
constexpr std::array<bool, 256> plainBytes = [] {
  std::array<bool, 256> t{};
  for (int c = 0x20; c < 0x80; ++c) t[c] = true;
  for (char c : {'"', '\\', '<', '>', '&'}) t[static_cast<unsigned char>(c)] = false;
  return t;
}();

// The most bytes that escapeInto writes for n bytes of text, quotes included: a control
// character becomes six.
constexpr std::size_t escapedBound(std::size_t n) {
  return 6 * n + 2;
}

char* escapeAscii(char* p, unsigned char c) {
  static constexpr char hex[] = "0123456789abcdef";
  *p++ = '\\';
  switch (c) {
    case '"':
    case '\\':
      *p++ = static_cast<char>(c);
      return p;
    case '\n':
      *p++ = 'n';
      return p;
    case '\r':
      *p++ = 'r';
      return p;
    case '\t':
      *p++ = 't';
      return p;
    default:
      std::memcpy(p, "u00", 3);
      p[3] = hex[c >> 4];
      p[4] = hex[c & 0xF];
      return p + 5;
  }
}

// Writes s as a string literal at p, which has escapedBound(s.size()) bytes free; gives the end.
char* escapeInto(char* p, std::string_view s) {
  *p++ = '"';
  // Runs of bytes that need nothing (plain ASCII and valid UTF-8 sequences) are copied whole.
  std::size_t run = 0;
  const auto flush = [&](std::size_t end) {
    std::memcpy(p, s.data() + run, end - run);
    p += end - run;
  };
  for (std::size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (plainBytes[c]) {
      ++i;
      continue;
    }
    // Two-byte sequences (Hebrew letters among them) are checked here without the general rule.
    if (c >= 0xC2 && c <= 0xDF && i + 1 < s.size() &&
        (static_cast<unsigned char>(s[i + 1]) & 0xC0) == 0x80) {
      i += 2;
      continue;
    }
    if (c >= 0x80) {
      const std::size_t n = utf8Length(s, i);
      if (n == 0) {
        flush(i);
        std::memcpy(p, "\xEF\xBF\xBD", 3);  // a byte that is no UTF-8 is replaced (U+FFFD)
        p += 3;
        run = ++i;
        continue;
      }
      if (n == 3 && c == 0xE2 && static_cast<unsigned char>(s[i + 1]) == 0x80 &&
          (static_cast<unsigned char>(s[i + 2]) == 0xA8 ||
           static_cast<unsigned char>(s[i + 2]) == 0xA9)) {
        flush(i);
        std::memcpy(p, static_cast<unsigned char>(s[i + 2]) == 0xA8 ? "\\u2028" : "\\u2029", 6);
        p += 6;
        run = i += 3;
        continue;
      }
      i += n;
      continue;
    }
    flush(i);
    p = escapeAscii(p, c);
    run = ++i;
  }
  flush(s.size());
  *p++ = '"';
  return p;
}

}  // namespace

void appendJsonString(std::string& out, std::string_view s) {
  const std::size_t at = out.size();
  out.resize(at + escapedBound(s.size()));
  char* end = escapeInto(out.data() + at, s);
  out.resize(static_cast<std::size_t>(end - out.data()));
}

JsonWriter::JsonWriter(std::string& out, std::size_t room) : out_(out) {
  const std::size_t used = out_.size();
  out_.resize(used + room);
  at_ = out_.data() + used;
  end_ = out_.data() + out_.size();
}

void JsonWriter::grow(std::size_t n) {
  const std::size_t used = static_cast<std::size_t>(at_ - out_.data());
  out_.resize(std::max(2 * out_.size(), used + n));
  at_ = out_.data() + used;
  end_ = out_.data() + out_.size();
}

void JsonWriter::finish() {
  const std::size_t used = static_cast<std::size_t>(at_ - out_.data());
  out_.resize(used);
  at_ = out_.data() + used;
  end_ = at_;
}

JsonWriter& JsonWriter::open(char c) {
  char* p = room(2);
  if (comma_) *p++ = ',';
  *p++ = c;
  at_ = p;
  comma_ = false;
  return *this;
}

JsonWriter& JsonWriter::close(char c) {
  *room(1) = c;
  ++at_;
  comma_ = true;
  return *this;
}

JsonWriter& JsonWriter::plain(std::string_view text) {
  char* p = room(text.size() + 1);
  if (comma_) *p++ = ',';
  std::memcpy(p, text.data(), text.size());
  at_ = p + text.size();
  comma_ = true;
  return *this;
}

JsonWriter& JsonWriter::raw(std::string_view text) {
  char* p = room(text.size());
  std::memcpy(p, text.data(), text.size());
  at_ = p + text.size();
  return *this;
}

JsonWriter& JsonWriter::string(std::string_view s) {
  char* p = room(escapedBound(s.size()) + 1);
  if (comma_) *p++ = ',';
  at_ = escapeInto(p, s);
  comma_ = true;
  return *this;
}

JsonWriter& JsonWriter::integer(std::int64_t n) {
  char* p = room(21);
  if (comma_) *p++ = ',';
  at_ = std::to_chars(p, p + 20, n).ptr;
  comma_ = true;
  return *this;
}

}  // namespace korvalen
