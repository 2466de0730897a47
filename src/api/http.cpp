// The HTTP client under every request: one libcurl easy handle per Api,
// blocking, with one time limit over each exchange. Proxies come from the
// handle's proxy port when the shell gave one, else from the environment as
// libcurl reads it; TLS and certificates from the system. Redirects stay on
// the account server's origin: a session or a token sent anywhere else would
// be out of the user's hands.
#include <curl/curl.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <mutex>

#include "api/api.hpp"
#include "common/panic.hpp"
#include "net/transfer.hpp"
#include "text/text.hpp"

namespace api {

void detail::CurlDeleter::operator()(void* handle) const noexcept { curl_easy_cleanup(static_cast<CURL*>(handle)); }

namespace {

constexpr const char* kProtocols = "http,https";

// What the callbacks learn while one request runs.
struct Exchange {
  std::string body;
  bool too_large = false;
  std::uint16_t status = 0;  // of the latest answer head
  bool head_done = false;    // that head arrived whole
  bool has_location = false;
};

// `prefix` in lower case.
bool starts_with_ci(std::string_view s, std::string_view prefix) {
  return text::ascii_lower(s.substr(0, prefix.size())) == prefix;
}

std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
  auto& ex = *static_cast<Exchange*>(user);
  const std::string_view line(data, size * count);
  if (line.starts_with("HTTP/")) {
    const auto space = line.find(' ');
    unsigned code = 0;
    if (space != std::string_view::npos) std::from_chars(line.data() + space + 1, line.data() + line.size(), code);
    ex.status = static_cast<std::uint16_t>(code);
    ex.head_done = false;
    ex.has_location = false;
  } else if (line == "\r\n" || line == "\n") {
    ex.head_done = ex.status >= 200;  // an interim 1xx head is followed by the real one
  } else if (starts_with_ci(line, "location:")) {
    ex.has_location = true;
  }
  return size * count;
}

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto& ex = *static_cast<Exchange*>(user);
  const std::size_t n = size * count;
  if (ex.body.size() + n > kMaxAnswerBytes) {
    ex.too_large = true;
    return 0;  // libcurl ends the transfer with a write error
  }
  ex.body.append(data, n);
  return n;
}

ApiError network_error(std::string message) {
  return ApiError{.code = "network", .message = std::move(message), .status = 0, .token = {}};
}

struct SlistDeleter {
  void operator()(curl_slist* l) const noexcept { curl_slist_free_all(l); }
};

// libcurl would guess "http://" for an address without a scheme; such an
// address is refused before anything is sent.
std::optional<std::string> url_problem(const std::string& url) {
  CURLU* u = curl_url();
  if (u == nullptr) panic("http client");
  const CURLUcode rc = curl_url_set(u, CURLUPART_URL, url.c_str(), 0);
  curl_url_cleanup(u);
  if (rc == CURLUE_OK) return std::nullopt;
  return std::string("invalid URL ") + url + ": " + curl_url_strerror(rc);
}

}  // namespace

Api client(std::string_view base_url, std::optional<std::string> token, std::string_view device_name,
           std::string_view version) {
  static std::once_flag once;
  std::call_once(once, [] {
    if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) panic("http client");
  });
  CURL* handle = curl_easy_init();
  if (handle == nullptr) panic("http client");

  std::string_view base = base_url;
  while (base.ends_with('/')) base.remove_suffix(1);
  Api api;
  api.api_root = std::string(base) + "/api/v1";
  api.client_header = "desktop/" + std::string(version);
  api.device_name = device_name;
  api.version = version;
  api.token = std::move(token);
  api.http_client = HttpClient{
      .handle = std::unique_ptr<void, detail::CurlDeleter>(handle), .timeout = kRequestTimeout, .proxies = {}};
  return api;
}

std::expected<Answer, ApiError> send(const Api& api, const Request& request) {
  if (auto problem = url_problem(request.url)) return std::unexpected(detail::sent_with(network_error(*problem), api));
  CURL* h = static_cast<CURL*>(api.http_client.handle.get());
  Exchange ex;
  std::unique_ptr<curl_slist, SlistDeleter> headers;
  // One time limit over the request and its redirects together.
  const auto deadline = std::chrono::steady_clock::now() + api.http_client.timeout;
  const auto prepare = [&](CURL* handle, const net::Hop& hop) {
    ex = Exchange{};
    headers.reset();
    const auto add_header = [&](const std::string& line) {
      curl_slist* next = curl_slist_append(headers.get(), line.c_str());
      if (next == nullptr) panic("http client");
      (void)headers.release();
      headers.reset(next);
    };
    const bool with_body = request.body.has_value() && !hop.as_get;
    for (const auto& line : request.headers) {
      if (!with_body && starts_with_ci(line, "content-type:")) continue;
      add_header(line);
    }
    // No "Expect: 100-continue" round trip before a large body.
    add_header("Expect:");
    if (!with_body) add_header("Content-Type:");  // libcurl's form type for a bodiless POST

    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, std::max(1L, static_cast<long>(left.count())));
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, kProtocols);
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, on_header);
    curl_easy_setopt(handle, CURLOPT_HEADERDATA, &ex);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, on_body);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &ex);
    if (api.http_client.ca_file) curl_easy_setopt(handle, CURLOPT_CAINFO, api.http_client.ca_file->c_str());
    if (hop.as_get) return;
    if (with_body) {
      curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body->size()));
      curl_easy_setopt(handle, CURLOPT_POSTFIELDS, request.body->data());
    } else if (request.method == Method::post) {
      curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t{0});
      curl_easy_setopt(handle, CURLOPT_POSTFIELDS, "");
    }
    // GET without a body and POST need nothing more; libcurl copies the text.
    if (request.method == Method::del || (request.method == Method::get && request.body))
      curl_easy_setopt(handle, CURLOPT_CUSTOMREQUEST, std::string(method_name(request.method)).c_str());
  };

  const net::Outcome outcome = net::perform(h, request.url, method_name(request.method), net::Redirects::same_origin,
                                            api.http_client.proxies.get(), prepare);
  if (outcome.refused) return std::unexpected(detail::sent_with(network_error(outcome.error), api));
  if (outcome.code == CURLE_OK) return Answer{.status = ex.status, .body = std::move(ex.body)};

  // A head that arrived whole, and that was not a redirect about to be
  // followed, makes this an answer whose body broke off.
  const bool answered = ex.head_done && !(net::is_followed_redirect(ex.status) && ex.has_location);
  if (!answered) return std::unexpected(detail::sent_with(network_error(outcome.error), api));
  if (ex.too_large) {
    return std::unexpected(detail::sent_with(ApiError{.code = "internal",
                                                      .message = "The answer from vemlo is larger than 16 MiB.",
                                                      .status = ex.status,
                                                      .token = {}},
                                             api));
  }
  // Half a success must not pass for a whole one: an empty day or a
  // revocation counted as done.
  if (is_success(ex.status)) return std::unexpected(detail::sent_with(network_error(outcome.error), api));
  return Answer{.status = ex.status, .body = {}};
}

}  // namespace api
