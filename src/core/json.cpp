#include "core/json.hpp"

#include <algorithm>
#include <limits>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/compare.hpp"
#include "core/json_writer.hpp"

namespace korvalen {
namespace {

void write(std::string& out, const Json& j, int indent, int depth) {
  const auto newline = [&](int d) {
    if (indent == 0) return;
    out += '\n';
    out.append(static_cast<std::size_t>(d * indent), ' ');
  };
  switch (j.type()) {
    case Json::value_t::object: {
      if (j.empty()) {
        out += "{}";
        return;
      }
      out += '{';
      bool first = true;
      for (const auto& [k, v] : j.items()) {
        if (!first) out += ',';
        first = false;
        newline(depth + 1);
        appendJsonString(out, k);
        out += indent ? ": " : ":";
        write(out, v, indent, depth + 1);
      }
      newline(depth);
      out += '}';
      return;
    }
    case Json::value_t::array: {
      if (j.empty()) {
        out += "[]";
        return;
      }
      out += '[';
      bool first = true;
      for (const auto& v : j) {
        if (!first) out += ',';
        first = false;
        newline(depth + 1);
        write(out, v, indent, depth + 1);
      }
      newline(depth);
      out += ']';
      return;
    }
    case Json::value_t::string:
      appendJsonString(out, j.get_ref<const std::string&>());
      return;
    case Json::value_t::discarded:
      out += "null";
      return;
    default:
      // Numbers, booleans and null cannot hold bad text.
      out += j.dump();
      return;
  }
}

}  // namespace

std::string dumpCompact(const Json& j) {
  std::string out;
  write(out, j, 0, 0);
  out += '\n';
  return out;
}

std::string dumpIndented(const Json& j) {
  std::string out;
  write(out, j, 2, 0);
  return out;
}

Json sortedKeys(const Json& j) {
  if (!j.is_object()) return j;
  std::vector<std::string> keys;
  for (const auto& [k, v] : j.items()) keys.push_back(k);
  std::ranges::sort(keys);
  Json out = Json::object();
  for (const auto& k : keys) out[k] = j.at(k);
  return out;
}

namespace {

// Builds the value from the parser's events in time linear in the input. The library's own
// builder files each key of an insertion-ordered object by a search of the keys before it, which
// is quadratic in the number of keys; here a key is appended, and only a repeated key (the later
// value wins, at the first one's place, as with the library's builder) is looked up, through an
// index made once an object has more than a few keys.
class LinearBuilder {
 public:
  explicit LinearBuilder(Json& root) : root_(root) {}

  bool null() { return put(nullptr); }
  bool boolean(bool v) { return put(v); }
  bool number_integer(Json::number_integer_t v) { return put(v); }
  bool number_unsigned(Json::number_unsigned_t v) { return put(v); }
  bool number_float(Json::number_float_t v, const std::string&) { return put(v); }
  bool string(std::string& v) { return put(std::move(v)); }
  bool binary(Json::binary_t& v) { return put(Json::binary(std::move(v))); }
  bool start_object(std::size_t) { return open(Json::object()); }
  bool start_array(std::size_t) { return open(Json::array()); }
  bool end_object() { return close(); }
  bool end_array() { return close(); }

  bool key(std::string& k) {
    Open& top = stack_.back();
    auto& members = top.value->get_ref<Json::object_t&>();
    // ordered_map is a vector of pairs; appending through the vector skips its linear search.
    auto& list = static_cast<std::vector<Json::object_t::value_type>&>(members);
    constexpr std::size_t scanned = 16;
    std::optional<std::size_t> at;
    if (list.size() <= scanned) {
      for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i].first == k) at = i;
    } else {
      if (!top.indexed) {
        for (std::size_t i = 0; i < list.size(); ++i) top.index.emplace(list[i].first, i);
        top.indexed = true;
      }
      if (auto it = top.index.find(k); it != top.index.end()) at = it->second;
    }
    if (!at) {
      if (top.indexed) top.index.emplace(k, list.size());
      list.emplace_back(std::move(k), nullptr);
      at = list.size() - 1;
    }
    top.slot = *at;
    return true;
  }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) {
    failed_ = true;
    return false;
  }
  bool failed() const { return failed_; }

 private:
  struct Open {
    Json* value;
    std::size_t slot = 0;  // the member that the next value of an object fills
    bool indexed = false;
    std::unordered_map<std::string, std::size_t> index;
  };

  // The place of the next value: the root, the end of an array or the member of the last key.
  Json* place() {
    if (stack_.empty()) return &root_;
    Open& top = stack_.back();
    if (top.value->is_array()) {
      auto& items = top.value->get_ref<Json::array_t&>();
      items.emplace_back();
      return &items.back();
    }
    auto& list = static_cast<std::vector<Json::object_t::value_type>&>(
        top.value->get_ref<Json::object_t&>());
    return &list[top.slot].second;
  }
  template <class V>
  bool put(V&& v) {
    *place() = Json(std::forward<V>(v));
    return true;
  }
  bool open(Json&& empty) {
    Json* p = place();
    *p = std::move(empty);
    stack_.push_back(Open{p});
    return true;
  }
  bool close() {
    stack_.pop_back();
    return true;
  }

  Json& root_;
  std::vector<Open> stack_;
  bool failed_ = false;
};

}  // namespace

namespace {

// strict: the value must be followed by nothing but white space.
Result<Json> parse(std::string_view text, bool strict) {
  try {
    Json result;
    LinearBuilder builder(result);
    const bool ok = Json::sax_parse(text.begin(), text.end(), &builder,
                                    nlohmann::detail::input_format_t::json, strict);
    if (!ok || builder.failed()) return std::unexpected(invalidData());
    return result;
  } catch (...) {
    return std::unexpected(invalidData());
  }
}

}  // namespace

Result<Json> parseFirst(std::string_view text, std::int64_t limit) {
  if (limit < 0) limit = 0;
  if (static_cast<std::uint64_t>(limit) < text.size()) text = text.substr(0, limit);
  // Not strict: whatever follows the first value is left unread.
  return parse(text, false);
}

Result<Json> parseWhole(std::string_view text) {
  // The reader takes a zero byte for the end of the input, so one after the value would hide
  // what follows it; no JSON text holds one anywhere.
  if (text.find('\0') != std::string_view::npos) return std::unexpected(invalidData());
  return parse(text, true);
}

ObjectReader::ObjectReader(const Json& j)
    : object_(j.is_object() ? &j : nullptr), ok_(j.is_object() || j.is_null()) {}

const Json* ObjectReader::find(std::string_view key) {
  if (!ok_ || object_ == nullptr) return nullptr;
  const Json* folded = nullptr;
  for (const auto& [k, v] : object_->items()) {
    if (k == key) return v.is_null() ? nullptr : &v;
    if (folded == nullptr && equalIgnoringAsciiCase(k, key)) folded = &v;
  }
  if (folded != nullptr && folded->is_null()) return nullptr;
  return folded;
}

Status readString(const Json& j, std::string& out) {
  if (j.is_null()) return {};
  if (!j.is_string()) return std::unexpected(invalidData());
  out = j.get<std::string>();
  return {};
}

Status readInt(const Json& j, std::int64_t& out) {
  if (j.is_null()) return {};
  if (j.is_number_integer() && !j.is_number_unsigned()) {
    out = j.get<std::int64_t>();
    return {};
  }
  if (j.is_number_unsigned() &&
      j.get<std::uint64_t>() <=
          static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
    out = static_cast<std::int64_t>(j.get<std::uint64_t>());
    return {};
  }
  return std::unexpected(invalidData());  // fractions, exponents, out of range, other types
}

Status readBool(const Json& j, bool& out) {
  if (j.is_null()) return {};
  if (!j.is_boolean()) return std::unexpected(invalidData());
  out = j.get<bool>();
  return {};
}

ObjectReader& ObjectReader::field(std::string_view key, std::string& out) {
  if (const Json* v = find(key); v && !readString(*v, out)) ok_ = false;
  return *this;
}

ObjectReader& ObjectReader::field(std::string_view key, std::int64_t& out) {
  if (const Json* v = find(key); v && !readInt(*v, out)) ok_ = false;
  return *this;
}

ObjectReader& ObjectReader::field(std::string_view key, bool& out) {
  if (const Json* v = find(key); v && !readBool(*v, out)) ok_ = false;
  return *this;
}

ObjectReader& ObjectReader::field(std::string_view key,
                                  std::optional<std::vector<std::int64_t>>& out) {
  const Json* v = find(key);
  if (!v) return *this;
  if (!v->is_array()) {
    ok_ = false;
    return *this;
  }
  std::vector<std::int64_t> list;
  for (const auto& e : *v) {
    std::int64_t n = 0;
    if (!readInt(e, n)) {
      ok_ = false;
      return *this;
    }
    list.push_back(n);
  }
  out = std::move(list);
  return *this;
}

ObjectReader& ObjectReader::field(std::string_view key, std::map<std::string, std::int64_t>& out) {
  const Json* v = find(key);
  if (!v) return *this;
  if (!v->is_object()) {
    ok_ = false;
    return *this;
  }
  std::map<std::string, std::int64_t> map;
  for (const auto& [k, e] : v->items()) {
    std::int64_t n = 0;
    if (!readInt(e, n)) {
      ok_ = false;
      return *this;
    }
    map[k] = n;
  }
  out = std::move(map);
  return *this;
}

ObjectReader& ObjectReader::field(std::string_view key,
                                  const std::function<Status(const Json&)>& read) {
  if (const Json* v = find(key); v && !read(*v)) ok_ = false;
  return *this;
}

Json toJson(const Person& p) {
  Json j = Json::object();
  j["id"] = p.ID;
  j["name"] = p.Name;
  j["kind"] = p.Kind;
  j["day"] = p.Day;
  j["month"] = p.Month;
  j["year"] = p.Year;
  if (!p.Greg.empty()) j["greg"] = p.Greg;
  if (p.Sunset) j["sunset"] = true;
  if (!p.Adar.empty()) j["adar"] = p.Adar;
  if (!p.Note.empty()) j["note"] = p.Note;
  if (p.Girl) j["girl"] = true;
  return j;
}

void writeMembers(JsonWriter& w, const Person& p) {
  w.key("id").string(p.ID);
  w.key("name").string(p.Name);
  w.key("kind").string(p.Kind);
  w.key("day").integer(p.Day);
  w.key("month").integer(p.Month);
  w.key("year").integer(p.Year);
  if (!p.Greg.empty()) w.key("greg").string(p.Greg);
  if (p.Sunset) w.key("sunset").boolean(true);
  if (!p.Adar.empty()) w.key("adar").string(p.Adar);
  if (!p.Note.empty()) w.key("note").string(p.Note);
  if (p.Girl) w.key("girl").boolean(true);
}

Json toJson(const std::optional<std::vector<Person>>& people) {
  if (!people) return nullptr;
  Json list = Json::array();
  for (const auto& p : *people) list.push_back(toJson(p));
  return list;
}

Json toJson(const Settings& s) {
  Json j = Json::object();
  j["accepted"] = s.Accepted;
  j["people"] = toJson(s.People);
  if (s.Days) {
    j["days"] = Json::array();
    for (auto d : *s.Days) j["days"].push_back(d);
  } else {
    j["days"] = nullptr;
  }
  j["hour"] = s.Hour;
  if (!s.Notified.empty()) {
    Json m = Json::object();
    // Appended without the object's own search for the key, which would be quadratic: std::map
    // gives each key once, in ascending byte order.
    auto& members =
        static_cast<std::vector<Json::object_t::value_type>&>(m.get_ref<Json::object_t&>());
    members.reserve(s.Notified.size());
    for (const auto& [k, v] : s.Notified) members.emplace_back(k, v);
    j["notified"] = std::move(m);
  }
  if (s.Place) j["place"] = *s.Place;
  if (s.Candles) j["candles"] = *s.Candles;
  if (s.KeepShabbat) j["keepShabbat"] = true;
  return j;
}

Status fromJson(const Json& j, Person& p) {
  if (!j.is_object()) return j.is_null() ? Status{} : std::unexpected(invalidData());
  return ObjectReader(j)
      .field("id", p.ID)
      .field("name", p.Name)
      .field("kind", p.Kind)
      .field("day", p.Day)
      .field("month", p.Month)
      .field("year", p.Year)
      .field("greg", p.Greg)
      .field("sunset", p.Sunset)
      .field("adar", p.Adar)
      .field("note", p.Note)
      .field("girl", p.Girl)
      .status();
}

Status readPeople(const Json& j, std::optional<std::vector<Person>>& out) {
  if (j.is_null()) return {};
  if (!j.is_array()) return std::unexpected(invalidData());
  std::vector<Person> list;
  list.reserve(j.size());
  for (const auto& e : j) {
    Person p;
    if (auto st = fromJson(e, p); !st) return st;
    list.push_back(std::move(p));
  }
  out = std::move(list);
  return {};
}

Status fromJson(const Json& j, Settings& s) {
  if (!j.is_object()) return std::unexpected(invalidData());
  return ObjectReader(j)
      .field("accepted", s.Accepted)
      .field("people", [&](const Json& v) { return readPeople(v, s.People); })
      .field("days", s.Days)
      .field("hour", s.Hour)
      .field("notified", s.Notified)
      // Optional keys of later versions: a value of another type is dropped, never fatal.
      .field("place",
             [&](const Json& v) -> Status {
               if (v.is_string()) s.Place = v.get<std::string>();
               return {};
             })
      .field("candles",
             [&](const Json& v) -> Status {
               if (v.is_boolean()) s.Candles = v.get<bool>();
               return {};
             })
      .field("keepShabbat",
             [&](const Json& v) -> Status {
               if (v.is_boolean()) s.KeepShabbat = v.get<bool>();
               return {};
             })
      .status();
}

}  // namespace korvalen
