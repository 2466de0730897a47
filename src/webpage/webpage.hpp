// The web-page detector: describes a browser page (site, workspace, project,
// item) with the embedded detection script.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "common/json.hpp"
#include "store/records.hpp"

namespace webpage {

// The detector's answer for one page.
struct Detected {
  std::string host;    // lower-case, without a leading "www."
  WebContext context;  // never carries a url; the caller fills it in
  std::string sessionKey;
  std::string label;
  bool operator==(const Detected&) const = default;
};

// The JSON text the script gives for a page, or none when it gives nothing
// usable. Runs the calling thread's engine, creating it on the first call.
std::optional<std::string> detect(std::string_view url, std::string_view title);

// Reads that text: host, sessionKey and label strings and a context object,
// each exactly once; other keys are ignored.
json::Result<Detected> parse_detected(std::string_view text);

}  // namespace webpage
