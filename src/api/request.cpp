// The request steps and the response rules that every call shares.
#include <string>

#include "api/api.hpp"
#include "common/json_value.hpp"

namespace api {

namespace {

ApiError http_error(std::uint16_t status) {
  return ApiError{.code = "internal", .message = "HTTP " + std::to_string(status), .status = status, .token = {}};
}

const json::Value* member(const json::Value& object, std::string_view name) {
  const auto m = object.FindMember(rapidjson::StringRef(name.data(), name.size()));
  return m == object.MemberEnd() ? nullptr : &m->value;
}

std::string string_or(const json::Value* v, std::string fallback) {
  if (v != nullptr && v->IsString()) return std::string(json::as_view(*v));
  return fallback;
}

}  // namespace

std::string_view method_name(Method m) {
  switch (m) {
    case Method::get: return "GET";
    case Method::post: return "POST";
    case Method::del: return "DELETE";
  }
  return "GET";
}

std::string JsonValue::text() const { return json::compact(*root_); }

Request with_accept_json(Request request) {
  request.headers.emplace_back("accept: application/json");
  return request;
}

Request with_client_header(Request request, const Api& api) {
  request.headers.push_back("x-vemlo-client: " + api.client_header);
  return request;
}

Request build_request(const Api& api, Method method, std::string_view path, const std::optional<std::string>& body) {
  Request r;
  r.method = method;
  r.url = api.api_root + std::string(path);
  r = with_client_header(with_accept_json(std::move(r)), api);
  if (api.token) r.headers.push_back("authorization: Bearer " + *api.token);
  if (body) {
    r.headers.emplace_back("content-type: application/json");
    r.body = *body;
  }
  return r;
}

ApiError error_from_answer(const Answer& answer) {
  json::Document doc;
  const auto root = doc.parse(answer.body);
  if (!root || !(*root)->IsObject()) return http_error(answer.status);
  const json::Value* e = member(**root, "error");
  if (e == nullptr || !e->IsObject()) return http_error(answer.status);

  ApiError out = http_error(answer.status);
  out.message = string_or(member(*e, "message"), out.message);
  if (const json::Value* issues = member(*e, "issues"); issues != nullptr && issues->IsArray() && !issues->Empty()) {
    const json::Value& first = (*issues)[0];
    const bool object = first.IsObject();
    const std::string path = object ? string_or(member(first, "path"), "") : "";
    const std::string detail = object ? string_or(member(first, "message"), "") : "";
    out.message += " (" + path + ": " + detail + ")";
  }
  out.code = string_or(member(*e, "code"), out.code);
  return out;
}

namespace detail {

ApiError unexpected_answer(std::uint16_t status, const json::Error& e) {
  return ApiError{
      .code = "internal", .message = "Unexpected answer from vemlo: " + e.message, .status = status, .token = {}};
}

std::expected<const json::Value*, ApiError> parse_success(json::Document& doc, std::uint16_t status,
                                                          std::string_view body) {
  auto root = doc.parse(body.empty() ? std::string_view("{}") : body);
  if (!root) return std::unexpected(unexpected_answer(status, root.error()));
  return *root;
}

ApiError sent_with(ApiError e, const Api& api) {
  e.token = api.token;
  return e;
}

}  // namespace detail

std::expected<JsonValue, ApiError> read_json_answer(std::uint16_t status, std::string_view body) {
  auto doc = std::make_shared<json::Document>();
  auto root = detail::parse_success(*doc, status, body);
  if (!root) return std::unexpected(std::move(root.error()));
  return JsonValue(std::move(doc), **root);
}

std::expected<JsonValue, ApiError> request_json(const Api& api, Method method, std::string_view path,
                                                const std::optional<std::string>& body) {
  auto answer = send(api, build_request(api, method, path, body));
  if (!answer) return std::unexpected(std::move(answer.error()));
  if (!is_success(answer->status)) return std::unexpected(detail::sent_with(error_from_answer(*answer), api));
  auto value = read_json_answer(answer->status, answer->body);
  if (!value) return std::unexpected(detail::sent_with(std::move(value.error()), api));
  return value;
}

std::expected<void, ApiError> forget_device(const Api& api) {
  auto r = request_json(api, Method::del, "/me/device");
  if (!r) return std::unexpected(std::move(r.error()));
  return {};
}

std::expected<MeResponse, ApiError> me(const Api& api) { return request<MeResponse>(api, Method::get, "/me"); }

}  // namespace api
