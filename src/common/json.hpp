// Strict JSON: a reader that maps a validated RapidJSON DOM onto records through
// one field table per record, and a compact writer with a fixed escape set.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <rapidjson/document.h>

namespace json {

using Value = rapidjson::Value;

struct Error {
  std::string message;
};

template <class T>
using Result = std::expected<T, Error>;

std::unexpected<Error> fail(std::string message);

// Parses a whole document: UTF-8 validated, nothing but white space after the
// root (a whole byte-order mark may come first), iterative so that no nesting
// depth can exhaust the stack. Numbers read as json_number.hpp says.
class Document {
 public:
  Result<const Value*> parse(std::string_view text);

 private:
  rapidjson::Document doc_;
};

// Follows a JSON text byte by byte to tell its strings (quotes included)
// from what stands between them, for scans that run before the parser.
class StringTracker {
 public:
  // True when c stands outside every string.
  bool outside(char c) {
    if (in_string_) {
      if (escaped_) {
        escaped_ = false;
      } else if (c == '\\') {
        escaped_ = true;
      } else if (c == '"') {
        in_string_ = false;
      }
      return false;
    }
    in_string_ = c == '"';
    return !in_string_;
  }

 private:
  bool in_string_ = false;
  bool escaped_ = false;
};

// ---- reading values ------------------------------------------------------

// Each read_value overload reads one JSON value into a field; false on a type
// mismatch. The optional forms are used only after null was handled.
bool read_value(const Value& v, std::string& out);
bool read_value(const Value& v, std::int64_t& out);
bool read_value(const Value& v, std::uint64_t& out);
bool read_value(const Value& v, bool& out);
bool read_value(const Value& v, std::vector<std::string>& out);

std::string_view as_view(const Value& string_value);

// ---- reading records -----------------------------------------------------

enum class Presence : std::uint8_t {
  required,   // missing fails; null fails
  optional,   // missing or null reads as none
  defaulted,  // missing keeps the default; null fails
};

template <class T>
struct Field {
  std::string_view name;
  Presence presence;
  // Reads the member's value into the record; a failure carries its reason.
  Result<void> (*read)(const Value& v, T& record);
};

namespace detail {
std::unexpected<Error> member_error(std::string_view record, std::string_view key, const Error& inner);
std::unexpected<Error> type_error(std::string_view record, std::string_view what);
}  // namespace detail

// Maps an object onto a record: members in document order, a field's name twice
// fails, names that are no field are skipped whatever they hold, and after the
// closing brace a required field without a value fails.
template <class T, std::size_t N>
Result<T> read_record(const Value& v, std::string_view record, const Field<T> (&fields)[N], T record_value = T{}) {
  static_assert(N <= 64);
  if (!v.IsObject()) return detail::type_error(record, "an object");
  std::uint64_t seen = 0;
  for (auto m = v.MemberBegin(); m != v.MemberEnd(); ++m) {
    const std::string_view name = as_view(m->name);
    for (std::size_t i = 0; i < N; ++i) {
      if (fields[i].name != name) continue;
      if (seen & (std::uint64_t{1} << i))
        return fail(std::string(record) + ": key \"" + std::string(name) + "\" given twice");
      seen |= std::uint64_t{1} << i;
      if (m->value.IsNull() && fields[i].presence == Presence::optional) break;
      if (auto r = fields[i].read(m->value, record_value); !r) return detail::member_error(record, name, r.error());
      break;
    }
  }
  for (std::size_t i = 0; i < N; ++i) {
    if (fields[i].presence == Presence::required && !(seen & (std::uint64_t{1} << i)))
      return fail(std::string(record) + ": missing \"" + std::string(fields[i].name) + "\"");
  }
  return record_value;
}

// A nested record that may be null: null reads as none.
template <class T, std::size_t N>
Result<std::optional<T>> read_optional_record(const Value& v, std::string_view record, const Field<T> (&fields)[N]) {
  if (v.IsNull()) return std::optional<T>{};
  auto r = read_record(v, record, fields);
  if (!r) return std::unexpected(std::move(r.error()));
  return std::optional<T>(std::move(*r));
}

// A plain value: string, i64, u64, bool or list of strings; null fails.
template <class V>
Result<void> read_plain(const Value& v, V& out) {
  if (!read_value(v, out)) return fail("wrong type");
  return {};
}

// An optional plain value: null reads as none.
template <class V>
Result<void> read_plain(const Value& v, std::optional<V>& out) {
  if (v.IsNull()) {
    out.reset();
    return {};
  }
  V value{};
  if (!read_value(v, value)) return fail("wrong type");
  out = std::move(value);
  return {};
}

// A list whose every element reads with `element`.
template <class E>
Result<std::vector<E>> read_list(const Value& v, Result<E> (*element)(const Value&)) {
  if (!v.IsArray()) return fail("expected an array");
  std::vector<E> out;
  out.reserve(v.Size());
  std::size_t index = 0;
  for (const auto& e : v.GetArray()) {
    auto r = element(e);
    if (!r) return fail("[" + std::to_string(index) + "] " + r.error().message);
    out.push_back(std::move(*r));
    ++index;
  }
  return out;
}

// Field readers for the tables: a plain member, or one read by a record reader.
template <class T, auto Member>
Result<void> plain(const Value& v, T& record) {
  return read_plain(v, record.*Member);
}

template <class T, auto Member, auto Reader>
Result<void> nested(const Value& v, T& record) {
  auto x = Reader(v);
  if (!x) return std::unexpected(std::move(x.error()));
  record.*Member = std::move(*x);
  return {};
}

// ---- writing -------------------------------------------------------------

// Compact writer: no white space; commas follow the members actually written.
class Writer {
 public:
  explicit Writer(std::string& out) : out_(out) {}

  void begin_object();
  void end_object();
  void begin_array();
  void end_array();
  void key(std::string_view name);

  void string(std::string_view s);
  void i64(std::int64_t n);
  void u64(std::uint64_t n);
  void boolean(bool b);
  void null();
  // Appends already serialised JSON as one value.
  void raw(std::string_view json);

  void member(std::string_view name, std::string_view s) {
    key(name);
    string(s);
  }
  void member(std::string_view name, std::int64_t n) {
    key(name);
    i64(n);
  }
  void member_u64(std::string_view name, std::uint64_t n) {
    key(name);
    u64(n);
  }
  void member(std::string_view name, bool b) {
    key(name);
    boolean(b);
  }
  void member(std::string_view name, const char* s) = delete;
  // Left out entirely when none.
  void member_opt(std::string_view name, const std::optional<std::string>& s) {
    if (s) member(name, std::string_view(*s));
  }
  void member_opt(std::string_view name, const std::optional<std::int64_t>& n) {
    if (n) member(name, *n);
  }
  void string_list(std::string_view name, const std::vector<std::string>& list);

  std::string& out() { return out_; }

 private:
  void before_value();

  std::string& out_;
  // One bit per open container: set once it holds a value, so the next needs a comma.
  std::uint64_t has_value_ = 0;
  int depth_ = 0;
  bool after_key_ = false;
};

// Appends s as a JSON string literal with the minimal escape set.
void write_string(std::string& out, std::string_view s);

}  // namespace json
