// The standard's basic URL parser for absolute URLs (no base URL, no state
// override), one state per step as the standard names them. It reads bytes:
// every character that steers it is ASCII, and everything else is copied or
// percent-encoded byte by byte, which is what encoding its UTF-8 gives.
#include <cstdint>
#include <vector>

#include "text/text.hpp"
#include "url/host.hpp"
#include "url/percent.hpp"
#include "url/scheme.hpp"
#include "url/url.hpp"

namespace url {

namespace {

enum class State {
  scheme,
  special_authority_slashes,
  special_authority_ignore_slashes,
  path_or_authority,
  authority,
  host,
  port,
  file,
  file_slash,
  file_host,
  path_start,
  path,
  opaque_path,
  query,
  fragment,
};

constexpr int kEof = -1;

bool is_alpha(int c) { return c >= 0 && (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }

// "C:" or "C|"; normalised only with ":".
bool windows_drive_letter(std::string_view s, bool normalized) {
  return s.size() == 2 && is_alpha(s[0]) && (s[1] == ':' || (!normalized && s[1] == '|'));
}

bool single_dot(std::string_view s) { return s == "." || text::iequals_ascii(s, "%2e"); }

bool double_dot(std::string_view s) {
  return s == ".." || text::iequals_ascii(s, ".%2e") || text::iequals_ascii(s, "%2e.") ||
         text::iequals_ascii(s, "%2e%2e");
}

class Parser {
 public:
  explicit Parser(std::string input) : in_(std::move(input)) {}

  std::optional<Url> run() {
    const auto scheme = leading_scheme(in_);
    if (!scheme) return std::nullopt;  // a relative reference: there is no base to resolve it against
    scheme_ = text::ascii_lower(*scheme);
    special_ = special_scheme(scheme_);
    p_ = static_cast<std::ptrdiff_t>(scheme->size());  // at the ":"
    after_scheme();
    for (++p_;; ++p_) {
      if (!step()) return std::nullopt;
      if (p_ >= size()) break;
    }
    return result();
  }

 private:
  std::ptrdiff_t size() const { return static_cast<std::ptrdiff_t>(in_.size()); }
  int at(std::ptrdiff_t i) const { return i >= 0 && i < size() ? static_cast<unsigned char>(in_[i]) : kEof; }
  int c() const { return at(p_); }
  bool remaining_starts_with(char ch) const { return at(p_ + 1) == ch; }
  // The characters that end a host, port or path segment; a backslash only in special URLs.
  bool ends_part(int ch) const { return ch == kEof || ch == '/' || ch == '?' || ch == '#' || (special_ && ch == '\\'); }
  bool slash(int ch) const { return ch == '/' || (special_ && ch == '\\'); }

  void after_scheme() {
    if (scheme_ == "file") {
      state_ = State::file;
    } else if (special_) {
      state_ = State::special_authority_slashes;
    } else if (remaining_starts_with('/')) {
      state_ = State::path_or_authority;
      ++p_;
    } else {
      opaque_ = true;
      state_ = State::opaque_path;
    }
  }

  // One run of the state machine on the character at p_; false on failure.
  bool step() {
    const int ch = c();
    switch (state_) {
      case State::scheme: return false;  // read before the machine starts
      case State::special_authority_slashes:
        state_ = State::special_authority_ignore_slashes;
        if (ch == '/' && remaining_starts_with('/'))
          ++p_;
        else
          --p_;
        return true;
      case State::special_authority_ignore_slashes:
        if (ch != '/' && ch != '\\') {
          state_ = State::authority;
          --p_;
        }
        return true;
      case State::path_or_authority: slash_leads_to(ch == '/', State::authority); return true;
      case State::authority: return authority(ch);
      case State::host: return host(ch);
      case State::port: return port(ch);
      case State::file:
        host_ = "";
        slash_leads_to(ch == '/' || ch == '\\', State::file_slash);
        return true;
      case State::file_slash: slash_leads_to(ch == '/' || ch == '\\', State::file_host); return true;
      case State::file_host: return file_host(ch);
      case State::path_start: path_start(ch); return true;
      case State::path: path(ch); return true;
      case State::opaque_path: opaque_path(ch); return true;
      case State::query: query(ch); return true;
      case State::fragment:
        if (ch != kEof) append_encoded(*fragment_, std::string_view(&in_[p_], 1), EncodeSet::fragment);
        return true;
    }
    return false;
  }

  // A slash moves on to the next state; anything else begins the path.
  void slash_leads_to(bool is_slash, State next) {
    if (is_slash) {
      state_ = next;
    } else {
      state_ = State::path;
      --p_;
    }
  }

  void start_query() {
    query_ = "";
    state_ = State::query;
  }

  void start_fragment() {
    fragment_ = "";
    state_ = State::fragment;
  }

  // User name and password are read past and dropped; the host starts after
  // the last "@".
  bool authority(int ch) {
    if (ch == '@') {
      at_sign_seen_ = true;
      buffer_.clear();
    } else if (ends_part(ch)) {
      if (at_sign_seen_ && buffer_.empty()) return false;
      p_ -= static_cast<std::ptrdiff_t>(buffer_.size()) + 1;
      buffer_.clear();
      state_ = State::host;
    } else {
      buffer_ += static_cast<char>(ch);
    }
    return true;
  }

  bool host(int ch) {
    if (ch == ':' && !inside_brackets_) {
      if (buffer_.empty()) return false;
      if (!take_host()) return false;
      state_ = State::port;
    } else if (ends_part(ch)) {
      --p_;
      if (special_ && buffer_.empty()) return false;
      if (!take_host()) return false;
      state_ = State::path_start;
    } else {
      if (ch == '[') inside_brackets_ = true;
      if (ch == ']') inside_brackets_ = false;
      buffer_ += static_cast<char>(ch);
    }
    return true;
  }

  bool take_host() {
    host_ = parse_host(buffer_, special_);
    buffer_.clear();
    return host_.has_value();
  }

  bool port(int ch) {
    if (ch >= '0' && ch <= '9') {
      port_digits_ = std::min<std::uint32_t>(port_digits_ * 10 + static_cast<std::uint32_t>(ch - '0'), 65536);
      port_seen_ = true;
      return true;
    }
    if (!ends_part(ch)) return false;
    if (port_seen_) {
      if (port_digits_ > 65535) return false;
      if (default_port(scheme_) != port_digits_) port_ = port_digits_;
    }
    state_ = State::path_start;
    --p_;
    return true;
  }

  bool file_host(int ch) {
    if (ch != kEof && ch != '/' && ch != '\\' && ch != '?' && ch != '#') {
      buffer_ += static_cast<char>(ch);
      return true;
    }
    --p_;
    if (windows_drive_letter(buffer_, false)) {
      // "file://C:/x" names a drive, not a host: the letter goes on as the
      // path's first segment, still in the buffer.
      state_ = State::path;
      return true;
    }
    if (!buffer_.empty()) {
      if (!take_host()) return false;
      if (*host_ == "localhost") host_ = "";
    }
    state_ = State::path_start;
    return true;
  }

  void path_start(int ch) {
    if (special_) {
      state_ = State::path;
      if (!slash(ch)) --p_;
    } else if (ch == '?') {
      start_query();
    } else if (ch == '#') {
      start_fragment();
    } else if (ch != kEof) {
      state_ = State::path;
      if (ch != '/') --p_;
    }
  }

  void path(int ch) {
    if (!ends_part(ch)) {
      append_encoded(buffer_, std::string_view(&in_[p_], 1), EncodeSet::path);
      return;
    }
    const bool more = slash(ch);  // another segment follows
    if (double_dot(buffer_)) {
      shorten_path();
      if (!more) segments_.emplace_back();
    } else if (single_dot(buffer_)) {
      if (!more) segments_.emplace_back();
    } else {
      if (scheme_ == "file" && segments_.empty() && windows_drive_letter(buffer_, false)) buffer_[1] = ':';
      segments_.push_back(buffer_);
    }
    buffer_.clear();
    if (ch == '?') start_query();
    if (ch == '#') start_fragment();
  }

  void shorten_path() {
    if (scheme_ == "file" && segments_.size() == 1 && windows_drive_letter(segments_[0], true)) return;
    if (!segments_.empty()) segments_.pop_back();
  }

  void opaque_path(int ch) {
    if (ch == '?') {
      start_query();
    } else if (ch == '#') {
      start_fragment();
    } else if (ch == ' ') {
      // A space before "?" or "#" is escaped so that the path never ends in
      // one when the query or fragment is left out.
      opaque_text_ += remaining_starts_with('?') || remaining_starts_with('#') ? "%20" : " ";
    } else if (ch != kEof) {
      append_encoded(opaque_text_, std::string_view(&in_[p_], 1), EncodeSet::c0_control);
    }
  }

  void query(int ch) {
    if (ch != '#' && ch != kEof) {
      buffer_ += static_cast<char>(ch);
      return;
    }
    append_encoded(*query_, buffer_, special_ ? EncodeSet::special_query : EncodeSet::query);
    buffer_.clear();
    if (ch == '#') start_fragment();
  }

  Url result() const {
    Url u;
    u.scheme = scheme_;
    u.has_host = host_.has_value();
    u.host = host_.value_or("");
    if (port_) u.port = std::to_string(*port_);
    if (opaque_) {
      u.path = opaque_text_;
    } else {
      for (const auto& s : segments_) {
        u.path += '/';
        u.path += s;
      }
    }
    u.query = query_;
    u.fragment = fragment_;
    return u;
  }

  std::string in_;
  std::ptrdiff_t p_ = 0;
  State state_ = State::scheme;
  std::string scheme_;
  bool special_ = false;
  std::string buffer_;
  bool at_sign_seen_ = false;
  bool inside_brackets_ = false;
  std::uint32_t port_digits_ = 0;
  bool port_seen_ = false;
  std::optional<std::string> host_;
  std::optional<std::uint32_t> port_;
  bool opaque_ = false;
  std::string opaque_text_;
  std::vector<std::string> segments_;
  std::optional<std::string> query_;
  std::optional<std::string> fragment_;
};

}  // namespace

std::optional<Url> parse(std::string_view text) {
  if (text.find('\0') != std::string_view::npos) return std::nullopt;
  return Parser(cleaned_input(text)).run();
}

}  // namespace url
