#include "common/json.hpp"

#include <charconv>
#include <string_view>
#include <vector>

#include <rapidjson/error/en.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>

#include "common/json_number.hpp"

namespace json {

std::unexpected<Error> fail(std::string message) { return std::unexpected(Error{std::move(message)}); }

namespace {

// RapidJSON refuses a high surrogate escape without its partner but turns a
// lone low one ("\udc00") into bytes that are no UTF-8. Such text must not get
// in: written back into a file, it would make the whole file unreadable.
// The input was validated, so the bytes 0xED 0xA0-0xBF can only come from it.
bool holds_surrogate(const Value& s) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.GetString());
  const std::size_t n = s.GetStringLength();
  for (std::size_t i = 0; i + 1 < n; ++i)
    if (p[i] == 0xED && p[i + 1] >= 0xA0) return true;
  return false;
}

// Only text with an escape of the surrogate range needs the walk.
bool may_escape_low_surrogate(std::string_view text) {
  for (std::size_t i = text.find("\\u"); i != std::string_view::npos; i = text.find("\\u", i + 1)) {
    if (i + 3 >= text.size()) break;
    const char a = text[i + 2], b = text[i + 3];
    if ((a == 'd' || a == 'D') && ((b >= 'c' && b <= 'f') || (b >= 'C' && b <= 'F'))) return true;
  }
  return false;
}

// Iterative, like the parse, so that no nesting depth can exhaust the stack.
bool tree_holds_surrogate(const Value& root) {
  std::vector<const Value*> pending{&root};
  while (!pending.empty()) {
    const Value& v = *pending.back();
    pending.pop_back();
    if (v.IsString()) {
      if (holds_surrogate(v)) return true;
    } else if (v.IsArray()) {
      for (const auto& e : v.GetArray()) pending.push_back(&e);
    } else if (v.IsObject()) {
      for (auto m = v.MemberBegin(); m != v.MemberEnd(); ++m) {
        if (holds_surrogate(m->name)) return true;
        pending.push_back(&m->value);
      }
    }
  }
  return false;
}

// Hands every event on to the document being built, except that numbers
// arrive as their text and are read here. With masked numbers, the texts
// they stood for are read in their place, in the same order.
class Builder {
 public:
  Builder(rapidjson::Document& doc, const std::vector<std::string_view>* masked) : doc_(doc), masked_(masked) {}

  bool RawNumber(const char* text, rapidjson::SizeType length, bool) {
    if (masked_ == nullptr) return number::put(doc_, {text, length});
    return next_ < masked_->size() && number::put(doc_, (*masked_)[next_++]);
  }
  bool Null() { return doc_.Null(); }
  bool Bool(bool b) { return doc_.Bool(b); }
  // Numbers come only as text; these complete the parser's handler.
  bool Int(int n) { return doc_.Int(n); }
  bool Uint(unsigned n) { return doc_.Uint(n); }
  bool Int64(std::int64_t n) { return doc_.Int64(n); }
  bool Uint64(std::uint64_t n) { return doc_.Uint64(n); }
  bool Double(double d) { return doc_.Double(d); }
  bool String(const char* s, rapidjson::SizeType length, bool copy) { return doc_.String(s, length, copy); }
  bool Key(const char* s, rapidjson::SizeType length, bool copy) { return doc_.Key(s, length, copy); }
  bool StartObject() { return doc_.StartObject(); }
  bool EndObject(rapidjson::SizeType members) { return doc_.EndObject(members); }
  bool StartArray() { return doc_.StartArray(); }
  bool EndArray(rapidjson::SizeType elements) { return doc_.EndArray(elements); }

 private:
  rapidjson::Document& doc_;
  const std::vector<std::string_view>* masked_;
  std::size_t next_ = 0;
};

// Iterative parsing keeps deep nesting off the call stack; the pool allocator
// frees the tree without walking it, so destruction cannot recurse either.
// The parser's own reading of numbers is never used: its full-precision path
// reads past the end of a table on some long numbers, and its quick path
// can miss the nearest double.
rapidjson::ParseResult build(rapidjson::Document& doc, std::string_view text,
                             const std::vector<std::string_view>* masked = nullptr) {
  constexpr unsigned kFlags =
      rapidjson::kParseValidateEncodingFlag | rapidjson::kParseIterativeFlag | rapidjson::kParseNumbersAsStringsFlag;
  rapidjson::ParseResult result;
  auto generate = [&](rapidjson::Document& target) {
    // The bytes as they are: the parser's encoded stream would skip any of
    // the three bytes of a byte-order mark, each on its own.
    rapidjson::MemoryStream bytes(text.data(), text.size());
    Builder builder(target, masked);
    rapidjson::Reader reader;
    result = reader.Parse<kFlags>(bytes, builder);
    return !result.IsError();
  };
  doc.Populate(generate);
  return result;
}

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

}  // namespace

Result<const Value*> Document::parse(std::string_view text) {
  // The parser takes a NUL byte for the end of the text, so whatever follows
  // one would pass unseen; no valid JSON text holds a raw NUL anywhere.
  if (const auto nul = text.find('\0'); nul != std::string_view::npos)
    return fail("NUL byte at offset " + std::to_string(nul));
  // A whole byte-order mark may come first; offsets still count its bytes.
  const std::size_t skipped = text.starts_with(kByteOrderMark) ? kByteOrderMark.size() : 0;
  const std::string_view body = text.substr(skipped);
  auto result = build(doc_, body);
  if (result.Code() == rapidjson::kParseErrorNumberTooBig) {
    const number::Masked masked = number::mask(body);
    result = build(doc_, masked.text, &masked.numbers);
  }
  if (result.IsError()) {
    return fail(std::string("malformed JSON at offset ") + std::to_string(skipped + result.Offset()) + ": " +
                rapidjson::GetParseError_En(result.Code()));
  }
  if (may_escape_low_surrogate(body) && tree_holds_surrogate(doc_)) return fail("lone surrogate escape in a string");
  return static_cast<const Value*>(&doc_);
}

std::string_view as_view(const Value& v) { return {v.GetString(), v.GetStringLength()}; }

bool read_value(const Value& v, std::string& out) {
  if (!v.IsString()) return false;
  out.assign(v.GetString(), v.GetStringLength());
  return true;
}

// RapidJSON keeps a number with a fraction or an exponent, and an integer out of
// the 64-bit ranges, as a double; only its integer forms are accepted here.
bool read_value(const Value& v, std::int64_t& out) {
  if (!v.IsInt64() || v.IsDouble()) return false;
  out = v.GetInt64();
  return true;
}

bool read_value(const Value& v, std::uint64_t& out) {
  if (!v.IsUint64() || v.IsDouble()) return false;
  out = v.GetUint64();
  return true;
}

bool read_value(const Value& v, bool& out) {
  if (!v.IsBool()) return false;
  out = v.GetBool();
  return true;
}

bool read_value(const Value& v, std::vector<std::string>& out) {
  if (!v.IsArray()) return false;
  out.clear();
  out.reserve(v.Size());
  for (const auto& e : v.GetArray()) {
    if (!e.IsString()) return false;
    out.emplace_back(e.GetString(), e.GetStringLength());
  }
  return true;
}

namespace detail {
std::unexpected<Error> member_error(std::string_view record, std::string_view key, const Error& inner) {
  return fail(std::string(record) + "." + std::string(key) + ": " + inner.message);
}
std::unexpected<Error> type_error(std::string_view record, std::string_view what) {
  return fail(std::string(record) + ": expected " + std::string(what));
}
}  // namespace detail

// ---- writing -------------------------------------------------------------

void write_string(std::string& out, std::string_view s) {
  static constexpr char hex[] = "0123456789abcdef";
  out.push_back('"');
  std::size_t run = 0;  // start of the pending run that needs no escape
  for (std::size_t i = 0; i < s.size(); ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out.append(s.data() + run, i - run);
    run = i + 1;
    switch (c) {
      case '"': out.append("\\\""); break;
      case '\\': out.append("\\\\"); break;
      case '\b': out.append("\\b"); break;
      case '\t': out.append("\\t"); break;
      case '\n': out.append("\\n"); break;
      case '\f': out.append("\\f"); break;
      case '\r': out.append("\\r"); break;
      default: {
        const char esc[6] = {'\\', 'u', '0', '0', hex[c >> 4], hex[c & 0xf]};
        out.append(esc, 6);
      }
    }
  }
  out.append(s.data() + run, s.size() - run);
  out.push_back('"');
}

void Writer::before_value() {
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (depth_ == 0) return;
  const std::uint64_t bit = std::uint64_t{1} << (depth_ - 1);
  if (has_value_ & bit) out_.push_back(',');
  has_value_ |= bit;
}

void Writer::begin_object() {
  before_value();
  out_.push_back('{');
  ++depth_;
  has_value_ &= ~(std::uint64_t{1} << (depth_ - 1));
}

void Writer::end_object() {
  --depth_;
  out_.push_back('}');
}

void Writer::begin_array() {
  before_value();
  out_.push_back('[');
  ++depth_;
  has_value_ &= ~(std::uint64_t{1} << (depth_ - 1));
}

void Writer::end_array() {
  --depth_;
  out_.push_back(']');
}

void Writer::key(std::string_view name) {
  before_value();
  write_string(out_, name);
  out_.push_back(':');
  after_key_ = true;
}

void Writer::string(std::string_view s) {
  before_value();
  write_string(out_, s);
}

void Writer::i64(std::int64_t n) {
  before_value();
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, n);
  out_.append(buf, r.ptr);
}

void Writer::u64(std::uint64_t n) {
  before_value();
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, n);
  out_.append(buf, r.ptr);
}

void Writer::boolean(bool b) {
  before_value();
  out_.append(b ? "true" : "false");
}

void Writer::null() {
  before_value();
  out_.append("null");
}

void Writer::raw(std::string_view json) {
  before_value();
  out_.append(json);
}

void Writer::string_list(std::string_view name, const std::vector<std::string>& list) {
  key(name);
  begin_array();
  for (const auto& s : list) string(s);
  end_array();
}

}  // namespace json
