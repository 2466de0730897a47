/*
 * Describes a browser page in two steps: detect hands its address and title to the calling
 * thread's script host and gets JSON text back, and parse_detected reads that text against a table
 * of four required fields.
 */
#include "webpage/webpage.hpp"

#include "store/record_json.hpp"
#include "webpage/script_host.hpp"

namespace webpage {
namespace {

using json::Field;
using json::Presence;

// The page description is required here, so null does not stand for none.
json::Result<void> read_context(const json::Value& v, Detected& d) {
  // de_web_context's own error is passed on as it is, and its empty answer becomes a failure here.
  auto context = store::de_web_context(v);
  if (!context) return std::unexpected(std::move(context.error()));
  if (!*context) return json::fail("expected an object");
  d.context = std::move(**context);
  return {};
}

const Field<Detected> kDetectedFields[] = {
    {"host", Presence::required, json::plain<Detected, &Detected::host>},
    {"context", Presence::required, read_context},
    {"sessionKey", Presence::required, json::plain<Detected, &Detected::sessionKey>},
    {"label", Presence::required, json::plain<Detected, &Detected::label>},
};

}  // namespace

// Every failure inside the host, the engine's or the script's, comes back as none.
std::optional<std::string> detect(std::string_view url, std::string_view title) {
  return thread_host().detect(url, title);
}

json::Result<Detected> parse_detected(std::string_view text) {
  json::Document doc;
  auto root = doc.parse(text);
  if (!root) return std::unexpected(std::move(root.error()));
  return json::read_record(**root, "Detected", kDetectedFields);
}

}  // namespace webpage
