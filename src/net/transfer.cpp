#include "net/transfer.hpp"

#include <memory>
#include <optional>

#include "text/text.hpp"

namespace net {

namespace {

struct UrlDeleter {
  void operator()(CURLU* u) const noexcept { curl_url_cleanup(u); }
};
struct TextDeleter {
  void operator()(char* p) const noexcept { curl_free(p); }
};

std::optional<std::string> part(CURLU* u, CURLUPart which, unsigned flags) {
  char* raw = nullptr;
  if (curl_url_get(u, which, &raw, flags) != CURLUE_OK || raw == nullptr) return std::nullopt;
  const std::unique_ptr<char, TextDeleter> owned(raw);
  return std::string(raw);
}

bool becomes_get(long status, std::string_view method) {
  if (method == "GET") return false;
  return status == 303 || ((status == 301 || status == 302) && method == "POST");
}

}  // namespace

bool is_followed_redirect(long status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

std::optional<std::string> origin_of(const std::string& url) {
  const std::unique_ptr<CURLU, UrlDeleter> u(curl_url());
  if (!u || curl_url_set(u.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) return std::nullopt;
  const auto scheme = part(u.get(), CURLUPART_SCHEME, 0);
  const auto host = part(u.get(), CURLUPART_HOST, 0);
  const auto port = part(u.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT);
  if (!scheme || !host || !port) return std::nullopt;
  return text::ascii_lower(*scheme) + "://" + text::ascii_lower(*host) + ":" + *port;
}

Outcome perform(CURL* handle, const std::string& url, std::string_view method, Redirects redirects,
                const ProxyResolver* proxies, const PrepareHop& prepare) {
  const std::optional<std::string> origin = origin_of(url);
  Hop hop{.url = url};
  for (long followed = 0;; ++followed) {
    curl_easy_reset(handle);
    prepare(handle, hop);
    char error_text[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(handle, CURLOPT_URL, hop.url.c_str());
    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, error_text);
    if (auto routed = use_proxy(handle, proxies, hop.url); !routed) {
      return Outcome{.code = CURLE_COULDNT_RESOLVE_PROXY, .error = "proxy settings: " + routed.error()};
    }
    const CURLcode rc = curl_easy_perform(handle);
    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, nullptr);
    if (rc != CURLE_OK)
      return Outcome{.code = rc, .error = error_text[0] != '\0' ? error_text : curl_easy_strerror(rc)};

    long status = 0;
    char* location = nullptr;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_getinfo(handle, CURLINFO_REDIRECT_URL, &location);
    if (!is_followed_redirect(status) || location == nullptr) return Outcome{};
    std::string next(location);
    if (followed == kMaxRedirects) {
      return Outcome{.code = CURLE_TOO_MANY_REDIRECTS,
                     .error = "Maximum (" + std::to_string(kMaxRedirects) + ") redirects followed"};
    }
    if (redirects == Redirects::same_origin) {
      const std::optional<std::string> there = origin_of(next);
      if (!origin || there != origin) {
        return Outcome{.error = "Refused a redirect to another origin (" + there.value_or(next) + ")", .refused = true};
      }
    }
    hop = Hop{.url = std::move(next), .as_get = hop.as_get || becomes_get(status, hop.as_get ? "GET" : method)};
  }
}

}  // namespace net
