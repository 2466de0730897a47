// The account server's HTTP API as every operation uses it: the per-operation
// handle, the error of a call, and the one request path that all requests,
// generic or typed, go through.
//
//   Api api = api::client(base, token, device_name, version);
//   auto me = api::me(api);                                   // a typed request
//   auto blocks = api::request_json(api, api::Method::get, "/blocks?day=2026-12-17");
//   auto push = api::request<PushActivityResponse>(api, api::Method::post, "/activity", body);
//
// A handle is built for one operation and used on that operation's thread
// only; nothing of it is shared.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/records.hpp"
#include "common/json.hpp"
#include "net/proxy.hpp"

// The error of an API call.
struct ApiError {
  std::string code;          // the server's code unchanged, "network" (no answer) or "internal"
  std::string message;       // the text for the user; the error's whole text form
  std::uint16_t status = 0;  // the answer's HTTP status; 0 when no answer came
  // The token the failed request carried. Whoever applies the error checks it
  // against the engine's current token, so an answer to an older link never
  // acts on a newer one.
  std::optional<std::string> token;

  const std::string& text() const { return message; }
};

namespace api {

// The whole exchange, connecting to the last byte of the answer.
inline constexpr std::chrono::milliseconds kRequestTimeout{20'000};
// An answer body larger than this ends the request.
inline constexpr std::size_t kMaxAnswerBytes = std::size_t{16} << 20;

namespace detail {
struct CurlDeleter {
  void operator()(void* handle) const noexcept;
};
}  // namespace detail

// One HTTP client: a libcurl easy handle, so the requests of one handle share
// its connections.
struct HttpClient {
  std::unique_ptr<void, detail::CurlDeleter> handle;
  std::chrono::milliseconds timeout = kRequestTimeout;  // tests shorten it
  // The desktop's proxy settings when the shell gave them; none: the
  // environment's variables, as libcurl reads them.
  std::shared_ptr<const net::ProxyResolver> proxies;
  // A file of the certificate authorities to trust instead of the system's
  // (a test's own, for a server on this machine); none: the system's.
  std::optional<std::string> ca_file;
};

}  // namespace api

// The per-operation handle. Move-only: it owns its HTTP client.
struct Api {
  std::string api_root;       // base address without trailing "/", then "/api/v1"
  std::string client_header;  // "desktop/" + version
  std::string device_name;
  std::string version;
  std::optional<std::string> token;
  api::HttpClient http_client;
};

namespace api {

enum class Method : std::uint8_t { get, post, del };
std::string_view method_name(Method m);  // "GET", "POST", "DELETE"

// A request under construction.
struct Request {
  Method method = Method::get;
  std::string url;
  std::vector<std::string> headers;  // "name: value"
  std::optional<std::string> body;   // compact JSON text
};

// A parsed JSON answer, owning its document.
class JsonValue {
 public:
  JsonValue(std::shared_ptr<json::Document> doc, const json::Value& root) : doc_(std::move(doc)), root_(&root) {}
  const json::Value& get() const { return *root_; }
  // Compact JSON text of the value, members in the answer's order.
  std::string text() const;

 private:
  std::shared_ptr<json::Document> doc_;
  const json::Value* root_;
};

// Builds the handle. The base address is not checked: a bad one shows as a
// "network" error on the first request. Ends the program with "http client"
// when libcurl cannot make a handle.
[[nodiscard]] Api client(std::string_view base_url, std::optional<std::string> token, std::string_view device_name,
                         std::string_view version);

Request with_accept_json(Request request);
Request with_client_header(Request request, const Api& api);

// The request as every call sends it: URL, accept, client header, the bearer
// token when the handle has one, and the body with its content type.
[[nodiscard]] Request build_request(const Api& api, Method method, std::string_view path,
                                    const std::optional<std::string>& body);

// A received answer whose head arrived: its status and its whole body.
struct Answer {
  std::uint16_t status = 0;
  std::string body;
};

// Sends and waits. No answer at all, a 2xx answer whose body broke off, or a
// redirect to another origin (nothing is sent there) is a "network" error; an
// answer over kMaxAnswerBytes is "internal". Redirects within the origin are
// followed, at most 10.
[[nodiscard]] std::expected<Answer, ApiError> send(const Api& api, const Request& request);

// The error that a non-2xx answer stands for, read from the server's error body.
[[nodiscard]] ApiError error_from_answer(const Answer& answer);

// The response rules for a 2xx answer read as a JSON value or as a record.
[[nodiscard]] std::expected<JsonValue, ApiError> read_json_answer(std::uint16_t status, std::string_view body);

namespace detail {
// Parses a 2xx body (empty reads as "{}"); the root, or the "internal" error.
std::expected<const json::Value*, ApiError> parse_success(json::Document& doc, std::uint16_t status,
                                                          std::string_view body);
ApiError unexpected_answer(std::uint16_t status, const json::Error& e);
// The error marked with the token of the handle that received it.
ApiError sent_with(ApiError e, const Api& api);
}  // namespace detail

constexpr bool is_success(std::uint16_t status) { return status >= 200 && status <= 299; }

template <class T>
[[nodiscard]] std::expected<T, ApiError> read_record_answer(std::uint16_t status, std::string_view body) {
  json::Document doc;
  auto root = detail::parse_success(doc, status, body);
  if (!root) return std::unexpected(std::move(root.error()));
  auto record = read_answer<T>(**root);
  if (!record) return std::unexpected(detail::unexpected_answer(status, record.error()));
  return std::move(*record);
}

// The typed request: the common path, with the answer read as record T.
template <class T>
[[nodiscard]] std::expected<T, ApiError> request(const Api& api, Method method, std::string_view path,
                                                 const std::optional<std::string>& body = std::nullopt) {
  auto answer = send(api, build_request(api, method, path, body));
  if (!answer) return std::unexpected(std::move(answer.error()));
  if (!is_success(answer->status)) return std::unexpected(detail::sent_with(error_from_answer(*answer), api));
  auto r = read_record_answer<T>(answer->status, answer->body);
  if (!r) return std::unexpected(detail::sent_with(std::move(r.error()), api));
  return r;
}

// The generic request: the answer as a JSON value.
[[nodiscard]] std::expected<JsonValue, ApiError> request_json(const Api& api, Method method, std::string_view path,
                                                              const std::optional<std::string>& body = std::nullopt);

// Revokes the handle's token on the server (DELETE "/me/device"); a 2xx
// answer's value is dropped.
[[nodiscard]] std::expected<void, ApiError> forget_device(const Api& api);

// GET "/me": the user, this device and the account's tracker settings.
[[nodiscard]] std::expected<MeResponse, ApiError> me(const Api& api);

}  // namespace api
