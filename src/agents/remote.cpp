// Remote URLs reduced to host "/" path, so that the many ways of naming one
// repository (ssh, https, scp-like short form) meet in one text.
#include "agents/agents.hpp"
#include "text/text.hpp"
#include "url/url.hpp"

namespace agents {
namespace {

// Azure DevOps serves ssh under "ssh." plus its web host and puts "v3/" in
// front of ssh paths; both are dropped so ssh and https remotes agree.
constexpr std::string_view kAzureHost = "dev.azure.com";

// host + path of a full URL; none without a host or for local files.
std::optional<std::string> url_host_path(std::string_view s) {
  const auto u = url::parse(s);
  if (!u || u->scheme == "file" || u->host.empty()) return std::nullopt;
  return u->host + (u->path.starts_with('/') ? u->path : "/" + u->path);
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
    auto full = url_host_path(t);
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
