#pragma once
// Compact JSON written straight into a string, with no tree in between: the fast path of large
// replies. The text rules are those of every JSON this program writes: "<", ">", "&", U+2028 and
// U+2029 are escaped, bad UTF-8 is replaced by U+FFFD, and integers are written in decimal.
// The caller writes keys in the order they must stand; nothing is sorted here.
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <system_error>
#include <string>
#include <string_view>

namespace korvalen {

// Appends s as a JSON string literal, quotes included.
void appendJsonString(std::string& out, std::string_view s);

// Writes into out after what it already holds. The string is used as a buffer (sized ahead and
// cut to what was written by finish or the destructor), so that each piece is a plain copy.
class JsonWriter {
 public:
  // room: the expected size of the whole text, made available at once.
  explicit JsonWriter(std::string& out, std::size_t room = 0);
  ~JsonWriter() { finish(); }
  JsonWriter(const JsonWriter&) = delete;
  JsonWriter& operator=(const JsonWriter&) = delete;

  JsonWriter& beginObject() { return open('{'); }
  JsonWriter& endObject() { return close('}'); }
  JsonWriter& beginArray() { return open('['); }
  JsonWriter& endArray() { return close(']'); }

  // A member's key; its value follows. Keys are the program's own names (plain ASCII letters)
  // and go out as they are.
  template <std::size_t N>
  JsonWriter& key(const char (&k)[N]) {
    char* p = room(N + 3);
    if (comma_) *p++ = ',';
    *p++ = '"';
    std::memcpy(p, k, N - 1);
    p += N - 1;
    *p++ = '"';
    *p++ = ':';
    at_ = p;
    comma_ = false;
    return *this;
  }

  JsonWriter& string(std::string_view s);
  JsonWriter& integer(std::int64_t n);
  // A finite number in its shortest exact form (31.7683); anything else as null.
  JsonWriter& number(double d) {
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, d);
    if (!std::isfinite(d) || r.ec != std::errc()) return null();
    return plain(std::string_view(buf, static_cast<std::size_t>(r.ptr - buf)));
  }
  JsonWriter& boolean(bool b) { return plain(b ? std::string_view("true") : "false"); }
  JsonWriter& null() { return plain("null"); }
  // A value that is already JSON (a string escaped once for many uses), in a value's place.
  JsonWriter& value(std::string_view json) { return plain(json); }
  // Members of the open object already written, each after its comma, following a member.
  JsonWriter& members(std::string_view json) { return raw(json); }
  // Text that is already JSON (or a line feed after the value).
  JsonWriter& raw(std::string_view text);

  // Cuts the string to what was written; the writer may go on writing after it.
  void finish();

 private:
  // At least n bytes free at at_.
  char* room(std::size_t n) {
    if (static_cast<std::size_t>(end_ - at_) < n) grow(n);
    return at_;
  }
  void grow(std::size_t n);
  JsonWriter& open(char c);
  JsonWriter& close(char c);
  JsonWriter& plain(std::string_view text);

  std::string& out_;
  char* at_;
  char* end_;
  bool comma_ = false;  // a value came before, so the next key or element needs a comma
};

}  // namespace korvalen
