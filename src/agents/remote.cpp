// Remote URLs reduced to host "/" path, so that the many ways of naming one
// repository (ssh, https, scp-like short form) meet in one text.
#include <curl/curl.h>

#include <memory>

#include "agents/agents.hpp"
#include "text/text.hpp"

namespace agents {
namespace {

// Azure DevOps serves ssh under "ssh." plus its web host and puts "v3/" in
// front of ssh paths; both are dropped so ssh and https remotes agree.
constexpr std::string_view kAzureHost = "dev.azure.com";

struct UrlDeleter {
  void operator()(CURLU* u) const { curl_url_cleanup(u); }
};
struct PartDeleter {
  void operator()(char* p) const { curl_free(p); }
};

std::optional<std::string> url_part(CURLU* url, CURLUPart part) {
  char* raw = nullptr;
  if (curl_url_get(url, part, &raw, 0) != CURLUE_OK || raw == nullptr) return std::nullopt;
  const std::unique_ptr<char, PartDeleter> owned(raw);
  return std::string(raw);
}

// Schemes whose hosts are case-insensitive names, written lower-cased as a
// standard URL serialiser would.
bool lower_cases_host(std::string_view scheme) {
  return scheme == "http" || scheme == "https" || scheme == "ws" || scheme == "wss" || scheme == "ftp";
}

// host + path of a full URL; none without a host or for local files.
std::optional<std::string> url_host_path(const std::string& s) {
  const std::unique_ptr<CURLU, UrlDeleter> url(curl_url());
  if (!url) return std::nullopt;
  if (curl_url_set(url.get(), CURLUPART_URL, s.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK) return std::nullopt;
  const auto scheme = url_part(url.get(), CURLUPART_SCHEME);
  if (!scheme || text::ascii_lower(*scheme) == "file") return std::nullopt;
  auto host = url_part(url.get(), CURLUPART_HOST);
  if (!host || host->empty()) return std::nullopt;
  if (lower_cases_host(text::ascii_lower(*scheme))) *host = text::ascii_lower(*host);
  auto path = url_part(url.get(), CURLUPART_PATH).value_or("/");
  if (path.empty() || path.front() != '/') path.insert(0, "/");
  return *host + path;
}

}  // namespace

std::optional<std::string> normalize_remote(std::string_view remote) {
  const std::string_view t = text::trim(remote);
  std::string result;
  const std::size_t colon = t.find(':');
  const std::string_view before = colon == std::string_view::npos ? t : t.substr(0, colon);
  const std::string_view after = colon == std::string_view::npos ? std::string_view() : t.substr(colon + 1);
  if (colon != std::string_view::npos && before.find('@') != std::string_view::npos &&
      before.find('/') == std::string_view::npos && !after.starts_with("//")) {
    // The scp-like short form user@host:path.
    result = std::string(before.substr(before.rfind('@') + 1)) + "/" + std::string(after);
  } else {
    auto full = url_host_path(std::string(t));
    if (!full) return std::nullopt;
    result = std::move(*full);
  }
  if (result.size() > 3 && result.starts_with("ssh.")) result.erase(0, 4);
  while (!result.empty() && result.back() == '/') result.pop_back();
  if (result.ends_with(".git")) result.resize(result.size() - 4);
  const std::string azure_v3 = std::string(kAzureHost) + "/v3/";
  if (result.starts_with(azure_v3)) result = std::string(kAzureHost) + "/" + result.substr(azure_v3.size());
  if (result.empty()) return std::nullopt;
  return clip(result, kRemoteMaxUnits);
}

}  // namespace agents
