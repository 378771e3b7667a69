#pragma once
// JSON for files and replies, on top of nlohmann-json.
//
// Writing: objects keep the order in which their keys were inserted (records are written in
// field order; objects that are built as maps must insert their keys in ascending byte order, or
// go through sortedKeys). "<", ">", "&", U+2028 and U+2029 are escaped; bad UTF-8 is replaced by
// U+FFFD, so writing never fails.
//
// Reading: parseFirst reads only the first JSON value of the input, within a byte limit (request
// bodies: what follows is left unread); parseWhole takes the input only when it is one value with
// nothing but white space after it (stored files: trailing bytes mean damage). Fields are found
// by exact key, else by a key that differs only in letter case; a value of the wrong type, a
// fraction or exponent in an integer field or an integer outside 64 bits fails with the
// invalid-data error; null leaves the field as it is. Nothing here throws.
#include <cstdint>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "core/records.hpp"

namespace korvalen {

using Json = nlohmann::ordered_json;

// Compact form with one trailing line feed (the reply form).
std::string dumpCompact(const Json& j);
// Two-space indented form without a trailing line feed (the file form).
std::string dumpIndented(const Json& j);
// The same object with its keys in ascending byte order (nested objects untouched).
Json sortedKeys(const Json& j);

// Parses the first JSON value in the first `limit` bytes of `text` (a negative limit counts as 0).
Result<Json> parseFirst(std::string_view text, std::int64_t limit);
// Parses `text` as one JSON value: anything but white space after it fails.
Result<Json> parseWhole(std::string_view text);

// Reads the fields of one JSON object. Each call looks a key up (exact, else case-insensitive)
// and stores a value of the right type; the first failure sticks and is returned by status().
class ObjectReader {
 public:
  explicit ObjectReader(const Json& j);  // a non-object (other than null) fails at once
  ObjectReader& field(std::string_view key, std::string& out);
  ObjectReader& field(std::string_view key, std::int64_t& out);
  ObjectReader& field(std::string_view key, bool& out);
  ObjectReader& field(std::string_view key, std::optional<std::vector<std::int64_t>>& out);
  ObjectReader& field(std::string_view key, std::map<std::string, std::int64_t>& out);
  // Any other value: a reader function for the found value (not called for null or a missing key).
  ObjectReader& field(std::string_view key, const std::function<Status(const Json&)>& read);
  Status status() const { return ok_ ? Status{} : std::unexpected(invalidData()); }

 private:
  const Json* find(std::string_view key);
  const Json* object_;
  bool ok_;
};

// Typed readers used for nested values.
Status readString(const Json& j, std::string& out);
Status readInt(const Json& j, std::int64_t& out);
Status readBool(const Json& j, bool& out);

class JsonWriter;

// Records.
Json toJson(const Person& p);
// The members of toJson(p), in the same order, written straight (without the braces, so that a
// view of the record can add its own).
void writeMembers(JsonWriter& w, const Person& p);
Json toJson(const Settings& s);
Json toJson(const std::optional<std::vector<Person>>& people);  // absent -> null
Status fromJson(const Json& j, Person& p);
Status fromJson(const Json& j, Settings& s);
Status readPeople(const Json& j, std::optional<std::vector<Person>>& out);

}  // namespace korvalen
