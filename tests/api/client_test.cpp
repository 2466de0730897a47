/*
 * Runs the API client against a local test server and checks how the root address is built, which
 * headers go out, and how answers and error bodies become values or ApiError. It also covers time
 * and size limits, redirect handling and proxy choice. Each test builds a client with api::client,
 * sends through request_json or a typed call such as me or forget_device, and compares the result
 * with the requests the server recorded. Handlers can be swapped and the record cleared, so one
 * server serves a whole table. The proxy tests change the process environment and put it back by
 * hand.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "api/api.hpp"
#include "common/version.hpp"
#include "support/env.hpp"
#include "support/fixed_proxies.hpp"
#include "support/test_server.hpp"

namespace {

using support::Reply;
using support::SeenRequest;
using support::TestServer;

// Uses the default device name and the program's version. The token is optional, and without one
// no Authorization header is sent.
Api client_for(const TestServer& server, std::optional<std::string> token = std::nullopt) {
  return api::client(server.base_url(), std::move(token), "vemlo Desktop", kVersion);
}

TEST(ApiClient, BuildsTheRootFromTheBaseAddress) {
  struct Case {
    std::string base;
    std::string root;
  } cases[] = {
      {"https://vemlo.example", "https://vemlo.example/api/v1"},
      {"https://vemlo.example/", "https://vemlo.example/api/v1"},
      {"https://vemlo.example///", "https://vemlo.example/api/v1"},
      {"https://vemlo.example/team/", "https://vemlo.example/team/api/v1"},
      {"vemlo.example", "vemlo.example/api/v1"},  // not checked here
      {"", "/api/v1"},
  };
  // Trailing slashes are trimmed and /api/v1 is appended. A base with no scheme, or an empty one,
  // is accepted as text here and fails only when sent, as NoAnswerIsANetworkError shows.
  for (const auto& c : cases) {
    const Api api = api::client(c.base, std::nullopt, "vemlo Desktop", "2.3.0");
    EXPECT_EQ(api.api_root, c.root) << c.base;
    EXPECT_EQ(api.client_header, "desktop/2.3.0");
    EXPECT_EQ(api.http_client.timeout, std::chrono::seconds(20));
  }
}

// kVersion must equal the VEMLO_PROJECT_VERSION macro.
TEST(ApiClient, VersionComesFromTheProject) { EXPECT_EQ(kVersion, VEMLO_PROJECT_VERSION); }

// What the server sees of each request.
TEST(ApiClient, SendsTheHeadersOfEveryRequest) {
  // The token containing a space, a slash and ü checks that it follows Bearer exactly as given.
  struct Case {
    const char* name;
    std::optional<std::string> token;
    api::Method method;
    std::optional<std::string> body;
    const char* method_text;
  } cases[] = {
      {"get without token", std::nullopt, api::Method::get, std::nullopt, "GET"},
      {"get with token", "tok en/ü", api::Method::get, std::nullopt, "GET"},
      {"post with body", "t", api::Method::post, R"({"a":[1,2],"b":"x y"})", "POST"},
      {"post without body", std::nullopt, api::Method::post, std::nullopt, "POST"},
      {"delete", "t", api::Method::del, std::nullopt, "DELETE"},
  };
  // One server serves all rows; clear() empties its record, so each row sees exactly one request.
  TestServer server;
  for (const auto& c : cases) {
    server.clear();
    const Api api = client_for(server, c.token);
    // The query string after the path is passed through unchanged below /api/v1.
    ASSERT_TRUE(api::request_json(api, c.method, "/me?x=1", c.body)) << c.name;
    const auto seen = server.requests();
    ASSERT_EQ(seen.size(), 1u) << c.name;
    const SeenRequest& r = seen[0];
    EXPECT_EQ(r.method, c.method_text) << c.name;
    EXPECT_EQ(r.target, "/api/v1/me?x=1") << c.name;
    EXPECT_EQ(r.header("accept"), "application/json") << c.name;
    EXPECT_EQ(r.count("accept"), 1u) << c.name;
    EXPECT_EQ(r.header("x-vemlo-client"), "desktop/" + std::string(kVersion)) << c.name;
    EXPECT_FALSE(r.has("user-agent")) << c.name;
    EXPECT_FALSE(r.has("cookie")) << c.name;
    EXPECT_FALSE(r.has("expect")) << c.name;
    if (c.token) {
      EXPECT_EQ(r.header("authorization"), "Bearer " + *c.token) << c.name;
    } else {
      EXPECT_FALSE(r.has("authorization")) << c.name;
    }
    // Content-Type is sent only with a body; a POST without a body sends neither.
    if (c.body) {
      EXPECT_EQ(r.header("content-type"), "application/json") << c.name;
      EXPECT_EQ(r.body, *c.body) << c.name;
    } else {
      EXPECT_FALSE(r.has("content-type")) << c.name;
      EXPECT_EQ(r.body, "") << c.name;
    }
  }
}

// Flattens a result into comparable fields: value holds the compact JSON text on success, and the
// other fields hold the error.
struct Outcome {
  std::optional<std::string> value;  // compact JSON on success
  std::string code;
  std::string message;
  std::uint16_t status = 0;
};

Outcome outcome(const std::expected<api::JsonValue, ApiError>& r) {
  if (r) return {.value = r->text()};
  return {.code = r.error().code, .message = r.error().message, .status = r.error().status};
}

// The response rules, one row per answer the server can give.
TEST(ApiClient, ReadsAnswersByTheResponseRules) {
  // An empty 2xx body reads as {}. JSON inside whitespace comes back compact. Trailing text or two
  // documents are refused as internal, with the parse problem after a fixed prefix. On other
  // statuses only an object holding an error object with a string code counts: that code is kept
  // (teapot, even an empty one), the message falls back to HTTP <status>, and the first issue is
  // appended as (path: message). Anything else gives internal and HTTP <status>.
  struct Case {
    int status;
    std::string body;
    std::optional<std::string> value;
    std::string code;
    std::string message;
  } cases[] = {
      {204, "", "{}", "", ""},
      {200, "", "{}", "", ""},
      {200, "null", "null", "", ""},
      {200, " \n{\"b\":1,\"a\":[true,null,-2,1.5]}\r\n\t", R"({"b":1,"a":[true,null,-2,1.5]})", "", ""},
      {201, R"({"a":1} x)", std::nullopt, "internal", "Unexpected answer from vemlo: "},
      {200, R"({"a":1}{"a":2})", std::nullopt, "internal", "Unexpected answer from vemlo: "},
      {200, "<html></html>", std::nullopt, "internal", "Unexpected answer from vemlo: "},
      {500, "<html><body>Oops</body></html>", std::nullopt, "internal", "HTTP 500"},
      {502, "", std::nullopt, "internal", "HTTP 502"},
      {404, R"({"message":"Not found"})", std::nullopt, "internal", "HTTP 404"},
      {500, R"({"error":"boom"})", std::nullopt, "internal", "HTTP 500"},
      {500, R"([{"error":{"code":"x","message":"y"}}])", std::nullopt, "internal", "HTTP 500"},
      {401, R"({"error":{"code":"unauthorized","message":"Token revoked"},"extra":1})", std::nullopt, "unauthorized",
       "Token revoked"},
      {422,
       R"({"error":{"code":"invalid","message":"Invalid input","issues":[{"path":"pattern","message":"Too long"},{"path":"x","message":"y"}]}})",
       std::nullopt, "invalid", "Invalid input (pattern: Too long)"},
      {422, R"({"error":{"code":"invalid","message":"Invalid input","issues":[{"message":"Too long"}]}})", std::nullopt,
       "invalid", "Invalid input (: Too long)"},
      {422, R"({"error":{"code":"invalid","message":"Invalid input","issues":[]}})", std::nullopt, "invalid",
       "Invalid input"},
      {422, R"({"error":{"code":"invalid","message":"Invalid input","issues":[7]}})", std::nullopt, "invalid",
       "Invalid input (: )"},
      {400, R"({"error":{"code":7,"message":8,"issues":[{"path":"a","message":"b"}]}})", std::nullopt, "internal",
       "HTTP 400 (a: b)"},
      {409, R"({"error":{"code":"","message":""}})", std::nullopt, "", ""},
      {403, R"({"error":{}})", std::nullopt, "internal", "HTTP 403"},
      {418, R"({"error":{"code":"teapot"}})", std::nullopt, "teapot", "HTTP 418"},
  };
  TestServer server;
  const Api api = client_for(server, "t");
  for (const auto& c : cases) {
    // The handler captures the row by reference and is replaced before each request, so it always
    // answers with the row being checked.
    server.set_handler([&](const SeenRequest&) { return Reply{.status = c.status, .body = c.body}; });
    const Outcome got = outcome(api::request_json(api, api::Method::get, "/x"));
    const std::string row = std::to_string(c.status) + " " + c.body;
    EXPECT_EQ(got.value, c.value) << row;
    if (c.value) continue;
    EXPECT_EQ(got.code, c.code) << row;
    EXPECT_EQ(got.status, c.status) << row;
    // A message ending in ": " is only a prefix; the parser's own text follows, and the test
    // checks just that it is not empty.
    if (c.message.ends_with(": ")) {
      EXPECT_TRUE(got.message.starts_with(c.message)) << row << " -> " << got.message;
      EXPECT_GT(got.message.size(), c.message.size()) << row;
    } else {
      EXPECT_EQ(got.message, c.message) << row;
    }
  }
}

TEST(ApiClient, TypedRequestNamesTheFirstMissingKeyOfAnEmptyAnswer) {
  TestServer server([](const SeenRequest&) { return Reply{.status = 204, .body = ""}; });
  // The empty 204 becomes {}, and the typed read then names its first missing key, user, in the
  // message.
  const auto me = api::me(client_for(server, "t"));
  ASSERT_FALSE(me);
  EXPECT_EQ(me.error().code, "internal");
  EXPECT_EQ(me.error().status, 204);
  EXPECT_TRUE(me.error().message.starts_with("Unexpected answer from vemlo: ")) << me.error().message;
  EXPECT_NE(me.error().message.find("\"user\""), std::string::npos) << me.error().message;
}

TEST(ApiClient, TypedRequestRefusesNull) {
  TestServer server([](const SeenRequest&) { return Reply{.status = 200, .body = "null"}; });
  // null parses as JSON but is not an object, so the typed read refuses it and keeps status 200.
  const auto me = api::me(client_for(server, "t"));
  ASSERT_FALSE(me);
  EXPECT_EQ(me.error().code, "internal");
  EXPECT_EQ(me.error().status, 200);
}

TEST(ApiClient, MeReadsTheAccount) {
  TestServer server([](const SeenRequest&) {
    return Reply{
        .body =
            R"({"user":{"name":"Ada","email":"a@x"},"device":{"id":"d1","kind":"desktop","name":"vemlo Desktop on pc","createdAt":"2026-01-01T00:00:00Z"},"settings":{"privateDomains":["bank.example"],"flushIntervalSeconds":60,"idleTimeoutSeconds":300}})"};
  });
  const auto me = api::me(client_for(server, "tok"));
  ASSERT_TRUE(me) << me.error().message;
  EXPECT_EQ(me->user.name, "Ada");
  EXPECT_EQ(me->device.id, "d1");
  EXPECT_EQ(me->settings.privateDomains, std::vector<std::string>{"bank.example"});
  // sessionGapSeconds is absent from the answer and reads as nullopt, so missing optional settings
  // do not fail the read.
  EXPECT_EQ(me->settings.sessionGapSeconds, std::nullopt);
  const auto seen = server.requests();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].method, "GET");
  EXPECT_EQ(seen[0].target, "/api/v1/me");
  EXPECT_EQ(seen[0].header("authorization"), "Bearer tok");
}

TEST(ApiClient, ErrorsKnowTheTokenTheyWereSentWith) {
  TestServer server(
      [](const SeenRequest&) { return Reply{.status = 401, .body = R"({"error":{"code":"u","message":"m"}})"}; });
  // The error keeps the token the request was sent with, or nullopt when none was sent.
  EXPECT_EQ(api::me(client_for(server, "old")).error().token, "old");
  EXPECT_EQ(api::request_json(client_for(server), api::Method::get, "/x").error().token, std::nullopt);
}

TEST(ApiClient, ForgetDeviceSendsDeleteAndDropsTheAnswer) {
  struct Case {
    int status;
    std::string body;
    bool ok;
  } cases[] = {
      {204, "", true}, {200, R"({"ok":true})", true}, {200, "[1]", true}, {200, "gone", false}, {404, "", false}};
  TestServer server;
  for (const auto& c : cases) {
    server.clear();
    server.set_handler([&](const SeenRequest&) { return Reply{.status = c.status, .body = c.body}; });
    // The body is dropped, so any JSON answer counts, even an array. A non-JSON 200 and a 404
    // fail.
    const auto r = api::forget_device(client_for(server, "tok"));
    EXPECT_EQ(r.has_value(), c.ok) << c.status << " " << c.body;
    const auto seen = server.requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, "DELETE");
    EXPECT_EQ(seen[0].target, "/api/v1/me/device");
    EXPECT_EQ(seen[0].header("authorization"), "Bearer tok");
  }
}

TEST(ApiClient, BaseAddressesReachTheServer) {
  TestServer server;
  for (const std::string suffix : {"", "/", "///"}) {
    server.clear();
    ASSERT_TRUE(api::request_json(api::client(server.base_url() + suffix, std::nullopt, "d", "2.3.0"), api::Method::get,
                                  "/me"));
    EXPECT_EQ(server.requests().at(0).target, "/api/v1/me") << suffix;
  }
  server.clear();
  // Only the trailing slashes are trimmed, so /team// becomes /team and the target is
  // /team/api/v1/me.
  ASSERT_TRUE(api::request_json(api::client(server.base_url() + "/team//", std::nullopt, "d", "2.3.0"),
                                api::Method::get, "/me"));
  EXPECT_EQ(server.requests().at(0).target, "/team/api/v1/me");
}

// Network errors carry status 0 and a non-empty message on a single line.
void expect_network(const std::expected<api::JsonValue, ApiError>& r, const char* what) {
  ASSERT_FALSE(r) << what;
  EXPECT_EQ(r.error().code, "network") << what;
  EXPECT_EQ(r.error().status, 0) << what;
  EXPECT_FALSE(r.error().message.empty()) << what;
  EXPECT_EQ(r.error().message.find('\n'), std::string::npos) << what;
}

TEST(ApiClient, NoAnswerIsANetworkError) {
  int closed_port = 0;
  {
    TestServer gone;
    // The server is destroyed when the block ends, so nothing listens on its port any more and
    // connecting is expected to fail.
    closed_port = gone.port();
  }
  const std::string refused = "http://127.0.0.1:" + std::to_string(closed_port);
  expect_network(api::request_json(api::client(refused, "t", "d", "2.3.0"), api::Method::get, "/me"), "refused");
  // A base with no scheme fails as a network error, as do an ftp base and an empty base.
  expect_network(api::request_json(api::client(refused.substr(7), "t", "d", "2.3.0"), api::Method::get, "/me"),
                 "no scheme");
  expect_network(api::request_json(api::client("ftp://127.0.0.1:1", "t", "d", "2.3.0"), api::Method::get, "/me"),
                 "other scheme");
  expect_network(api::request_json(api::client("", "t", "d", "2.3.0"), api::Method::get, "/me"), "empty base");
}

TEST(ApiClient, TimeLimitBeforeTheHeadIsANetworkError) {
  // The server would answer only after a minute; the limit ends the wait
  // long before, however slowly a loaded machine gets there.
  TestServer server([](const SeenRequest&) { return Reply{.delay = std::chrono::seconds(60)}; });
  Api api = client_for(server, "t");
  // A 300 ms limit against a 60 s delay. The 30 s bound leaves room for a slow machine while still
  // proving the wait was cut short.
  api.http_client.timeout = std::chrono::milliseconds(300);
  const auto start = std::chrono::steady_clock::now();
  expect_network(api::request_json(api, api::Method::get, "/me"), "timeout");
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
}

// The time limit covers the request and its redirects together.
TEST(ApiClient, TheTimeLimitCoversTheRedirectsToo) {
  TestServer server([](const SeenRequest& r) {
    // The hop number is the target's last character, so /api/v1/hop0 gives 0.
    const int hop = r.target.back() - '0';
    if (hop < 3) {
      return Reply{.status = 307,
                   .headers = {{"Location", "/api/v1/hop" + std::to_string(hop + 1)}},
                   .delay = std::chrono::milliseconds(400)};
    }
    return Reply{.body = R"({"ok":true})"};
  });
  Api api = client_for(server, "t");
  // Each of hops 0, 1 and 2 waits 400 ms before redirecting, 1200 ms in all before hop3, which is
  // past the 1000 ms limit.
  api.http_client.timeout = std::chrono::milliseconds(1000);  // more than any one hop takes
  expect_network(api::request_json(api, api::Method::get, "/hop0"), "three hops of 400 ms");
}

// A success whose body broke off is not an empty success; a failure whose
// body broke off stays the failure its status says.
TEST(ApiClient, BodyCutShortOfItsLength) {
  struct Case {
    const char* name;
    int status;
    Reply::Cut cut;
    std::string code;
    std::uint16_t error_status;
  } cases[] = {
      {"2xx stalls", 200, Reply::Cut::stall, "network", 0},
      {"2xx hangs up", 200, Reply::Cut::hang_up, "network", 0},
      {"500 stalls", 500, Reply::Cut::stall, "internal", 500},
      {"401 hangs up", 401, Reply::Cut::hang_up, "internal", 401},
  };
  for (const auto& c : cases) {
    // The server is built inside the loop, so each row has its own.
    TestServer server([&](const SeenRequest&) {
      return Reply{.status = c.status,
                   .body = R"({"error":{"code":"x","message":"y"},"pad":"......"})",
                   .cut = c.cut,
                   .cut_at = 5};
    });
    Api api = client_for(server, "t");
    // Ends the stalled bodies, long after the head has come on a loaded machine.
    api.http_client.timeout = std::chrono::seconds(3);
    const auto r = api::request_json(api, api::Method::get, "/blocks?day=2026-12-17");
    ASSERT_FALSE(r) << c.name;
    EXPECT_EQ(r.error().code, c.code) << c.name;
    EXPECT_EQ(r.error().status, c.error_status) << c.name;
    // A non-2xx status survives the cut body: code internal and message HTTP <status>, because the
    // error body cannot be read. A cut 2xx is instead a network error with status 0.
    if (c.error_status != 0) {
      EXPECT_EQ(r.error().message, "HTTP " + std::to_string(c.status)) << c.name;
    }
  }
}

TEST(ApiClient, AnswerOverTheSizeLimitIsRefused) {
  // kMaxAnswerBytes characters plus two quotes is two bytes over the limit. It is refused as
  // internal with status 200, and the message names 16 MiB.
  std::string big = "\"" + std::string(api::kMaxAnswerBytes, 'a') + "\"";
  TestServer server([&](const SeenRequest&) { return Reply{.body = big}; });
  const auto r = api::request_json(client_for(server, "t"), api::Method::get, "/x");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().code, "internal");
  EXPECT_EQ(r.error().status, 200);
  EXPECT_NE(r.error().message.find("16 MiB"), std::string::npos) << r.error().message;

  // Two fewer characters make the quoted string exactly kMaxAnswerBytes long, and that is
  // accepted, so the limit is inclusive.
  std::string fits = "\"" + std::string(api::kMaxAnswerBytes - 2, 'a') + "\"";
  server.set_handler([&](const SeenRequest&) { return Reply{.body = fits}; });
  const auto ok = api::request_json(client_for(server, "t"), api::Method::get, "/x");
  ASSERT_TRUE(ok) << ok.error().message;
  EXPECT_EQ(ok->get().GetStringLength(), api::kMaxAnswerBytes - 2);
}

// Redirects stay on the account server's origin, with the token.
TEST(ApiClient, RedirectsAreFollowedOnlyWithinTheOrigin) {
  TestServer other;
  TestServer server([&](const SeenRequest& r) {
    if (r.target == "/api/v1/here") return Reply{.status = 302, .headers = {{"Location", "/api/v1/there"}}};
    if (r.target == "/api/v1/away")
      return Reply{.status = 307, .headers = {{"Location", other.base_url() + "/stolen"}}};
    if (r.target == "/api/v1/ftp") return Reply{.status = 302, .headers = {{"Location", "ftp://127.0.0.1/x"}}};
    if (r.target == "/api/v1/file") return Reply{.status = 302, .headers = {{"Location", "file:///etc/passwd"}}};
    if (r.target == "/api/v1/loop") return Reply{.status = 302, .headers = {{"Location", "/api/v1/loop"}}};
    if (r.target == "/api/v1/nowhere") return Reply{.status = 302, .body = R"({"error":{"code":"x","message":"y"}})"};
    return Reply{.body = R"({"where":"here"})"};
  });
  const Api api = client_for(server, "secret");

  // A same-origin 302 is followed, and the second request still carries the Authorization header.
  ASSERT_TRUE(api::request_json(api, api::Method::get, "/here"));
  const auto seen = server.requests();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[1].target, "/api/v1/there");
  EXPECT_EQ(seen[1].header("authorization"), "Bearer secret");

  // The Location points at another test server, so the client gives a network error and the other
  // server receives nothing.
  expect_network(api::request_json(api, api::Method::get, "/away"), "another origin");
  EXPECT_TRUE(other.requests().empty());
  // ftp and file schemes are refused as well, even though the ftp host is the same.
  expect_network(api::request_json(api, api::Method::get, "/ftp"), "ftp");
  expect_network(api::request_json(api, api::Method::get, "/file"), "file");
  server.clear();
  // A self-redirect is followed ten times and then fails, so the server records eleven requests.
  expect_network(api::request_json(api, api::Method::get, "/loop"), "too many redirects");
  EXPECT_EQ(server.requests().size(), 11u);  // the request and ten redirects
  // A redirect status without a Location is an answer like any other.
  const auto r = api::request_json(api, api::Method::get, "/nowhere");
  // Without a Location, the 302 body's error object is read as for any non-2xx answer, giving
  // status 302 and message y.
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().status, 302);
  EXPECT_EQ(r.error().message, "y");
}

// The outbox's sessions never leave for another origin: not re-sent there by
// a 307 or 308, not turned into a GET there by a 302, and no answer from
// there counts as the account server's.
TEST(ApiClient, ARedirectToAnotherOriginSendsNothingThere) {
  TestServer server;
  TestServer other_port([](const SeenRequest&) { return Reply{.body = R"({"accepted":5,"rejected":[]})"}; });
  // The same port on another loopback address: only the host differs.
  TestServer other_host([](const SeenRequest&) { return Reply{.body = R"({"accepted":5,"rejected":[]})"}; },
                        "127.0.0.2", server.port());
  const std::string body = R"({"sessions":[{"id":"s1","title":"Secret plan"}]})";
  // Every redirect status is tried against both a different port and a different host. Each fails
  // as a network error naming "another origin" and the target base, keeps the token, and leaves
  // only the original request, with its body, on the account server.
  for (const int status : {301, 302, 303, 307, 308}) {
    for (const TestServer* elsewhere : {&other_port, &other_host}) {
      const std::string where = elsewhere->base_url() + "/api/v1/activity";
      server.clear();
      server.set_handler([&](const SeenRequest&) { return Reply{.status = status, .headers = {{"Location", where}}}; });
      const auto r = api::request_json(client_for(server, "secret"), api::Method::post, "/activity", body);
      const std::string name = std::to_string(status) + " to " + where;
      expect_network(r, name.c_str());
      EXPECT_NE(r.error().message.find("another origin"), std::string::npos) << r.error().message;
      EXPECT_NE(r.error().message.find(elsewhere->base_url()), std::string::npos) << r.error().message;
      EXPECT_EQ(r.error().token, "secret") << name;
      ASSERT_EQ(server.requests().size(), 1u) << name;
      EXPECT_EQ(server.requests()[0].body, body) << name;
    }
  }
  EXPECT_TRUE(other_port.requests().empty());
  EXPECT_TRUE(other_host.requests().empty());
}

// Within the origin, each redirect goes on as the request rules say: 301 and
// 302 after a POST, and 303 after anything but a GET, become a GET without a
// body; 307 and 308 repeat the request whole.
TEST(ApiClient, RedirectsWithinTheOriginKeepOrChangeTheMethod) {
  struct Case {
    int status;
    api::Method method;
    const char* method_after;
    bool body_after;
  } cases[] = {
      {301, api::Method::post, "GET", false}, {302, api::Method::post, "GET", false},
      {303, api::Method::post, "GET", false}, {307, api::Method::post, "POST", true},
      {308, api::Method::post, "POST", true}, {302, api::Method::del, "DELETE", false},
      {303, api::Method::del, "GET", false},  {307, api::Method::del, "DELETE", false},
      {301, api::Method::get, "GET", false},  {303, api::Method::get, "GET", false},
  };
  const std::string body = R"({"sessions":[]})";
  TestServer server;
  for (const auto& c : cases) {
    const std::string name = std::to_string(c.status) + " after " + std::string(api::method_name(c.method));
    server.clear();
    server.set_handler([&](const SeenRequest& r) {
      if (r.target == "/api/v1/old") return Reply{.status = c.status, .headers = {{"Location", "/api/v1/new"}}};
      return Reply{.body = R"({"ok":true})"};
    });
    // Only POST rows send a body, so DELETE and GET rows expect no body after the hop, even for a
    // 307.
    const std::optional<std::string> sent = c.method == api::Method::post ? std::optional(body) : std::nullopt;
    const auto r = api::request_json(client_for(server, "secret"), c.method, "/old", sent);
    ASSERT_TRUE(r) << name << ": " << r.error().message;
    EXPECT_EQ(r->text(), R"({"ok":true})") << name;
    const auto seen = server.requests();
    ASSERT_EQ(seen.size(), 2u) << name;
    const SeenRequest& after = seen[1];
    EXPECT_EQ(after.target, "/api/v1/new") << name;
    EXPECT_EQ(after.method, c.method_after) << name;
    // The hop repeats every header of the first request, Authorization included.
    EXPECT_EQ(after.header("authorization"), "Bearer secret") << name;
    EXPECT_EQ(after.header("x-vemlo-client"), "desktop/" + std::string(kVersion)) << name;
    EXPECT_EQ(after.header("accept"), "application/json") << name;
    EXPECT_EQ(after.body, c.body_after ? body : std::string()) << name;
    EXPECT_EQ(after.has("content-type"), c.body_after) << name;
  }
}

TEST(ApiClient, RequestsOfOneHandleShareItsConnection) {
  TestServer server;
  const Api api = client_for(server, "t");
  // Two requests through one Api value; the test asserts only that both reach the server.
  ASSERT_TRUE(api::request_json(api, api::Method::get, "/projects"));
  ASSERT_TRUE(api::request_json(api, api::Method::get, "/rules"));
  EXPECT_EQ(server.requests().size(), 2u);
}

}  // namespace

namespace {

// Proxies come from the environment, as libcurl reads them, when no proxy
// port was given.
TEST(ApiClient, GoesThroughTheProxyTheEnvironmentNames) {
  // The proxy answers every request itself, so seeing its body proves the request went through it.
  TestServer proxy([](const SeenRequest&) { return Reply{.body = R"({"via":"proxy"})"}; });
  support::set_env("http_proxy", proxy.base_url());
  support::unset_env("no_proxy");
  // A .invalid host never resolves, so a success can only come by way of the proxy.
  const auto r = api::request_json(api::client("http://vemlo.invalid", "t", "d", "2.3.0"), api::Method::get, "/me");
  support::unset_env("http_proxy");
  // Puts back the no_proxy value that the test server sets.
  support::set_env("no_proxy", "127.0.0.1,localhost");
  ASSERT_TRUE(r) << r.error().message;
  EXPECT_EQ(r->text(), R"({"via":"proxy"})");
  const auto seen = proxy.requests();
  ASSERT_EQ(seen.size(), 1u);
  // Through a proxy, the request target is the absolute URL.
  EXPECT_EQ(seen[0].target, "http://vemlo.invalid/api/v1/me");
  EXPECT_EQ(seen[0].header("authorization"), "Bearer t");
}

using support::FixedProxies;

// With a proxy port the settings decide, not the environment: its proxy is
// used where the environment says "no proxy", and its "direct" goes straight
// past the proxy the environment names. Each redirect is asked about anew.
TEST(ApiClient, TheProxyPortDecidesForEveryRequest) {
  TestServer account([](const SeenRequest& r) {
    if (r.target == "/api/v1/old") return Reply{.status = 308, .headers = {{"Location", "/api/v1/me"}}};
    return Reply{.body = R"({"via":"account"})"};
  });
  TestServer proxy([](const SeenRequest&) { return Reply{.body = R"({"via":"proxy"})"}; });

  // The test server put 127.0.0.1 in no_proxy.
  auto through = std::make_shared<FixedProxies>(net::Route{.proxy = proxy.base_url()});
  Api api = client_for(account, "t");
  api.http_client.proxies = through;
  const auto r = api::request_json(api, api::Method::get, "/me");
  ASSERT_TRUE(r) << r.error().message;
  EXPECT_EQ(r->text(), R"({"via":"proxy"})");
  ASSERT_EQ(proxy.requests().size(), 1u);
  EXPECT_EQ(proxy.requests()[0].target, account.base_url() + "/api/v1/me");
  EXPECT_TRUE(account.requests().empty());
  // asked() records each URL the lookup was consulted for; here there is just one.
  EXPECT_EQ(through->asked(), std::vector<std::string>{account.base_url() + "/api/v1/me"});

  support::set_env("http_proxy", proxy.base_url());
  support::unset_env("no_proxy");
  // An empty Route means direct: http_proxy in the environment is ignored.
  auto direct = std::make_shared<FixedProxies>(net::Route{});
  api.http_client.proxies = direct;
  const auto d = api::request_json(api, api::Method::get, "/old");
  support::unset_env("http_proxy");
  support::set_env("no_proxy", "127.0.0.1,localhost");
  ASSERT_TRUE(d) << d.error().message;
  EXPECT_EQ(d->text(), R"({"via":"account"})");
  EXPECT_EQ(proxy.requests().size(), 1u);
  EXPECT_EQ(account.requests().size(), 2u);
  // The 308 hop is looked up again, so two URLs are recorded, and both requests reach the account
  // server directly.
  EXPECT_EQ(direct->asked(),
            (std::vector<std::string>{account.base_url() + "/api/v1/old", account.base_url() + "/api/v1/me"}));
}

// Settings that cannot be read stop the request before anything is sent.
TEST(ApiClient, AProxyLookupThatFailsIsANetworkError) {
  TestServer account;
  Api api = client_for(account, "t");
  // The lookup returns an error string. The request fails before anything is sent, and the message
  // includes that string.
  api.http_client.proxies = std::make_shared<FixedProxies>(std::unexpected(std::string("no settings today")));
  const auto r = api::request_json(api, api::Method::get, "/me");
  expect_network(r, "lookup fails");
  EXPECT_NE(r.error().message.find("no settings today"), std::string::npos) << r.error().message;
  EXPECT_TRUE(account.requests().empty());
}

}  // namespace
