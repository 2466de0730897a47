#include "api/pairing.hpp"

#include "api/rfc3339.hpp"
#include "common/json.hpp"

namespace api {

bool pairing_is_live(const Pairing& pairing, std::int64_t now) {
  if (pairing.error) return false;
  const auto expires = parse_rfc3339_ms(pairing.expiresAt);
  return !expires || *expires >= now;
}

std::string pairing_request_body(std::string_view device_name, std::string_view version) {
  std::string out;
  json::Writer w(out);
  w.begin_object();
  w.key("client");
  w.begin_object();
  w.member("kind", std::string_view("desktop"));
  w.member("name", device_name);
  w.member("version", version);
  w.end_object();
  w.end_object();
  return out;
}

std::string exchange_path(std::string_view pairing_id) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out = "/pairings/";
  for (const char c : pairing_id) {
    const auto b = static_cast<unsigned char>(c);
    const bool unreserved = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || c == '-' ||
                            c == '.' || c == '_' || c == '~';
    // A segment of only dots would name the parent or the same folder.
    if (unreserved && !(c == '.' && pairing_id.find_first_not_of('.') == std::string_view::npos)) {
      out += c;
    } else {
      out += '%';
      out += kHex[b >> 4];
      out += kHex[b & 0x0F];
    }
  }
  return out + "/exchange";
}

std::string exchange_body(std::string_view poll_secret) {
  std::string out;
  json::Writer w(out);
  w.begin_object();
  w.member("pollSecret", poll_secret);
  w.end_object();
  return out;
}

}  // namespace api
