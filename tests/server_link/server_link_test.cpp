// The engine's side of the server link against a local server, a fake host
// and an in-memory credential store: which handle an operation gets, what a
// failed call leaves for the page, sign-out and disconnect, and that none of
// them holds the engine lock while it talks to the server or the store.
#include <gtest/gtest.h>

#include <fstream>
#include <mutex>
#include <sstream>

#include "api/records.hpp"
#include "engine/core/projects_view.hpp"
#include "engine/link/server_link.hpp"
#include "support/engine.hpp"
#include "support/fake_credentials.hpp"
#include "support/fake_host.hpp"
#include "support/spans.hpp"
#include "support/temp_dir.hpp"
#include "support/test_server.hpp"

namespace {

using support::Reply;
using support::SeenRequest;

constexpr std::int64_t kNow = 1'765'900'000'000;

// A connected engine in a temporary folder, pointed at the test server.
struct Fixture {
  support::TempDir dir;
  support::TestServer server;
  std::shared_ptr<fake::Host> host = std::make_shared<fake::Host>();
  std::shared_ptr<fake::Credentials> credentials = std::make_shared<fake::Credentials>();
  engine::Shared shared;

  // With connected false the engine has no connection and no token, and the credential store stays
  // empty; tests then add just the pieces each case needs.
  explicit Fixture(bool connected = true) : shared(make(connected), host) {}

  // Fills in everything a sign-out must clear (token, connection, outbox, settings, projects) and
  // a sync status with an old error, so tests can tell what each call clears, keeps or replaces.
  engine::Engine make(bool connected) {
    engine::Engine e = support::engine_in(dir.path());
    e.base_url = "http://127.0.0.1:1";  // the application's address: never reached by these tests
    e.version = "2.3.0";
    e.device_name = "vemlo Desktop on test";
    e.credentials = credentials;
    e.ports.now = [] { return kNow; };
    if (connected) {
      // The connection points at the test server, while base_url above is unreachable, so any
      // request that arrives proves the connection's address was chosen.
      e.connection = Connection{.baseUrl = server.base_url() + "/", .device = Device{.id = "d1"}, .userName = "Ada"};
      e.device_token = "tok";
      credentials->put("tok");
    }
    e.outbox.push_back(support::session("s1"));
    e.settings =
        TrackerSettings{.privateDomains = {"bank.example"}, .flushIntervalSeconds = 60, .idleTimeoutSeconds = 300};
    // lastOkAt 1000 and lastError "old" are markers: a non-401 error keeps the first and replaces
    // the second, and a sign-out clears both.
    e.sync = SyncStatus{.lastOkAt = 1000, .lastError = "old", .lastErrorAt = 900};
    e.projects.emplace(
        ProjectsView{.fetchedAt = 5, .projects = {Project{.id = "p"}}, .rules = {}, .error = {}, .busy = false});
    return e;
  }

  // Reads state.json from the folder's data subfolder, to check what was actually written to disk
  // rather than what the engine holds in memory.
  std::string state_file() const {
    std::ifstream in(dir.path() / "data" / "state.json");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
};

// The state after a sign-out or disconnect; both dirty flags false show the result was also saved.
// Sync and pairing are not checked here because callers expect different things of them.
void expect_cleared(const engine::Engine& e) {
  EXPECT_EQ(e.device_token, std::nullopt);
  EXPECT_TRUE(e.outbox.empty());
  EXPECT_EQ(e.connection, std::nullopt);
  EXPECT_EQ(e.settings, std::nullopt);
  EXPECT_FALSE(e.projects);
  EXPECT_FALSE(e.state_dirty);  // saved
  EXPECT_FALSE(e.outbox_dirty);
}

// Root: the connection's baseUrl when there is one, else the engine's base_url, whose extra
// slashes still give ".../api/v1". Token: sent only when with_token is asked for and the engine
// has one, so the fourth case sends none.
TEST(ApiContext, ChoosesBaseAddressAndToken) {
  struct Case {
    const char* name;
    bool connection;
    bool token;
    bool with_token;
    const char* root;
    std::optional<std::string> sent;
  } cases[] = {
      {"connected, with token", true, true, true, "http://paired.example/api/v1", "tok"},
      {"connected, without token", true, true, false, "http://app.example/api/v1", std::nullopt},
      {"token, no connection", false, true, true, "http://app.example/api/v1", "tok"},
      {"connection, no token", true, false, true, "http://paired.example/api/v1", std::nullopt},
  };
  // A new folder and engine for each case, so no case sees another's connection or token.
  for (const auto& c : cases) {
    support::TempDir dir;
    engine::Engine e = support::engine_in(dir.path());
    e.base_url = "http://app.example//";
    e.version = "2.3.0";
    e.device_name = "vemlo Desktop on pc";
    if (c.connection) e.connection = Connection{.baseUrl = "http://paired.example/", .device = {}, .userName = "A"};
    if (c.token) e.device_token = "tok";
    auto host = std::make_shared<fake::Host>();
    engine::Shared shared(std::move(e), host);
    const Api api = engine::api_context(shared, c.with_token);
    EXPECT_EQ(api.api_root, c.root) << c.name;
    EXPECT_EQ(api.token, c.sent) << c.name;
    EXPECT_EQ(api.client_header, "desktop/2.3.0") << c.name;
    EXPECT_EQ(api.device_name, "vemlo Desktop on pc") << c.name;
    EXPECT_EQ(api.version, "2.3.0") << c.name;
    // api_context only reads the engine: no host call and, below, no dirty state.
    EXPECT_TRUE(host->calls().empty()) << c.name;  // nothing emitted
    auto g = shared.lock();
    EXPECT_FALSE(g->state_dirty) << c.name;
  }
}

// With a token but no connection the request goes to base_url, here the test server, and still
// carries the bearer token.
TEST(ApiContext, TokenWithoutConnectionGoesToTheApplicationAddress) {
  support::TestServer server;
  support::TempDir dir;
  engine::Engine e = support::engine_in(dir.path());
  e.base_url = server.base_url();
  e.version = "2.3.0";
  e.device_token = "tok";
  engine::Shared shared(std::move(e), std::make_shared<fake::Host>());
  ASSERT_TRUE(api::request_json(engine::api_context(shared, true), api::Method::get, "/projects"));
  ASSERT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(server.requests()[0].header("authorization"), "Bearer tok");
}

TEST(Disconnect, RevokesThenDeletesTheEntryThenClearsTheRecord) {
  Fixture f;
  // note is called both from the server's request handler and from the in-process callbacks, so
  // the shared order list is guarded.
  std::mutex order_mutex;
  std::vector<std::string> order;
  const auto note = [&](std::string what) {
    std::lock_guard lock(order_mutex);
    order.push_back(std::move(what));
  };
  // Each outside call finds the engine lock free and the link still in place.
  f.server.set_handler([&](const SeenRequest& r) {
    // try_lock succeeding proves disconnect does not hold the engine lock while it talks to the
    // server; the token still being "tok" proves the record is not cleared before the revoke.
    auto g = f.shared.try_lock();
    EXPECT_TRUE(g.has_value());
    if (g) {
      EXPECT_EQ((*g)->device_token, "tok");
    }
    note("server " + r.method + " " + r.target);
    // Disconnect goes on to clear everything even when the revoke fails.
    return Reply{.status = 500, .body = "down"};  // the outcome changes nothing
  });
  f.credentials->on_call = [&] {
    auto g = f.shared.try_lock();
    EXPECT_TRUE(g.has_value());
    if (g) {
      EXPECT_EQ((*g)->device_token, "tok");
    }
    note("store");
  };
  f.host->on_call = [&] {
    EXPECT_TRUE(f.shared.try_lock().has_value());
    note("host");
  };

  // true asks disconnect to notify the server, which is why the DELETE is sent.
  engine::disconnect(f.shared, true);

  // Revoke first while the token is still valid, then delete the stored secret, then tell the
  // host.
  EXPECT_EQ(order, (std::vector<std::string>{"server DELETE /api/v1/me/device", "store", "host"}));
  ASSERT_EQ(f.server.requests().size(), 1u);
  EXPECT_EQ(f.server.requests()[0].header("authorization"), "Bearer tok");
  EXPECT_EQ(f.credentials->secret(), std::nullopt);
  EXPECT_EQ(f.host->count(fake::HostOp::changed), 1u);  // emit, not only when changed
  auto g = f.shared.lock();
  expect_cleared(*g);
  EXPECT_EQ(g->sync, SyncStatus{});
  const std::string saved = f.state_file();
  // Checked in the saved file, so a restart would also come back signed out, and the token text
  // never reaches state.json.
  EXPECT_NE(saved.find(R"("connection":null)"), std::string::npos) << saved;
  EXPECT_NE(saved.find(R"("sync":{})"), std::string::npos) << saved;
  EXPECT_EQ(saved.find("tok"), std::string::npos) << saved;
}

// A request needs both a connection and a token and notify_server set; every case here lacks one,
// yet each still clears and emits one change.
TEST(Disconnect, WithoutALinkSendsNothingAndStillClears) {
  struct Case {
    const char* name;
    bool connection;
    bool token;
    bool notify_server;
  } cases[] = {
      {"not connected", false, false, true},
      {"connection without token", true, false, true},
      {"token without connection", false, true, true},
      {"connected, server not asked", true, true, false},
  };
  for (const auto& c : cases) {
    // The guard ends with the block so that disconnect can take the engine lock itself.
    Fixture f(false);
    {
      auto g = f.shared.lock();
      if (c.connection) g->connection = Connection{.baseUrl = f.server.base_url(), .device = {}, .userName = "A"};
      if (c.token) g->device_token = "tok";
    }
    engine::disconnect(f.shared, c.notify_server);
    EXPECT_TRUE(f.server.requests().empty()) << c.name;
    EXPECT_EQ(f.host->count(fake::HostOp::changed), 1u) << c.name;
    auto g = f.shared.lock();
    expect_cleared(*g);
  }
}

// A pairing in progress and the poll schedule are not part of the old link and survive it; run
// once with the credential store available and once without.
TEST(Disconnect, KeepsAPendingPairingAndGoesOnWithoutAStore) {
  for (const bool available : {true, false}) {
    Fixture f;
    f.credentials->available = available;
    {
      auto g = f.shared.lock();
      g->pairing = Pairing{.pairingId = "p1", .pollSecret = "s", .userCode = "ABCD"};
      g->push_soon = true;
      g->next_poll_at = 77;
    }
    engine::disconnect(f.shared, true);
    auto g = f.shared.lock();
    expect_cleared(*g);
    ASSERT_TRUE(g->pairing);
    EXPECT_EQ(g->pairing->pairingId, "p1");
    EXPECT_TRUE(g->push_soon);
    EXPECT_EQ(g->next_poll_at, 77);
    // With no store available nothing is deleted, so the fixture's "tok" stays in the store while
    // the engine itself is cleared.
    EXPECT_EQ(f.credentials->secret().has_value(), !available);
  }
}

// Status 0 stands for a failed connection ("network"); the token defaults to the fixture's current
// "tok", as if the request had been sent with the live link.
ApiError error(std::uint16_t status, std::string message, std::optional<std::string> token = "tok") {
  return ApiError{.code = status == 0 ? "network" : "internal",
                  .message = std::move(message),
                  .status = status,
                  .token = std::move(token)};
}

// 403 is in this list: only 401 signs out. lastErrorAt takes the fixed clock value, and the state
// is only marked dirty, not saved.
TEST(RecordApiError, OtherFailuresShowTheirMessage) {
  for (const auto& e : {error(500, "HTTP 500"), error(0, "Could not connect to server"), error(403, "Forbidden")}) {
    Fixture f;
    engine::record_api_error(f.shared, e);
    EXPECT_EQ(f.host->count(fake::HostOp::changed), 1u) << e.message;
    auto g = f.shared.lock();
    EXPECT_EQ(g->sync.lastError, e.message);
    EXPECT_EQ(g->sync.lastOkAt, 1000);  // stays
    EXPECT_EQ(g->sync.lastErrorAt, kNow);
    EXPECT_TRUE(g->state_dirty);  // left to the next save
    EXPECT_EQ(g->device_token, "tok");
    EXPECT_TRUE(f.server.requests().empty());
  }
}

// A 401 means the token is already dead, so no revoke is sent; the store is still cleared, with
// the engine lock free.
TEST(RecordApiError, UnauthorizedSignsOutWithoutAskingTheServer) {
  Fixture f;
  f.credentials->on_call = [&] { EXPECT_TRUE(f.shared.try_lock().has_value()); };
  engine::record_api_error(f.shared, error(401, "Token revoked"));
  EXPECT_TRUE(f.server.requests().empty());
  EXPECT_EQ(f.credentials->secret(), std::nullopt);
  // The sign-out's own notification, then the message's.
  EXPECT_EQ(f.host->count(fake::HostOp::changed), 2u);
  auto g = f.shared.lock();
  EXPECT_EQ(g->device_token, std::nullopt);
  EXPECT_TRUE(g->outbox.empty());
  EXPECT_EQ(g->connection, std::nullopt);
  EXPECT_EQ(g->settings, std::nullopt);
  EXPECT_FALSE(g->projects);
  EXPECT_EQ(g->sync.lastError, engine::kSignedOut);
  EXPECT_EQ(g->sync.lastError, "Signed out by vemlo. Connect again.");
  // The sign-out clears the old success time, unlike the ordinary error path above.
  EXPECT_EQ(g->sync.lastOkAt, std::nullopt);
  EXPECT_EQ(g->sync.lastErrorAt, kNow);
  EXPECT_TRUE(g->state_dirty);
}

// A 401 to a request sent with an older token arrives after a new pairing:
// the new link stays, and so does its stored token.
TEST(RecordApiError, StaleUnauthorizedLeavesTheNewerLink) {
  // The error carries "old" while the engine now holds "new", so record_api_error does nothing: no
  // sign-out, no message, no emit.
  Fixture f;
  {
    auto g = f.shared.lock();
    g->device_token = "new";
  }
  f.credentials->put("new");
  engine::record_api_error(f.shared, error(401, "Token revoked", "old"));
  EXPECT_EQ(f.credentials->secret(), "new");
  EXPECT_EQ(f.host->count(fake::HostOp::changed), 0u);
  auto g = f.shared.lock();
  EXPECT_EQ(g->device_token, "new");
  EXPECT_TRUE(g->connection.has_value());
  EXPECT_EQ(g->outbox.size(), 1u);
  EXPECT_EQ(g->sync.lastError, "old");
}

// The token changes while the sign-out is deleting the entry: the new token's
// entry and the new link survive.
TEST(RecordApiError, SignOutStopsWhenANewTokenArrivesMeanwhile) {
  // Runs inside the sign-out's credential call; clearing on_call first keeps put("new") from
  // calling this again, and taking the lock here also shows the sign-out is not holding it.
  Fixture f;
  f.credentials->on_call = [&] {
    f.credentials->on_call = nullptr;
    auto g = f.shared.lock();
    g->device_token = "new";
    f.credentials->put("new");
  };
  engine::record_api_error(f.shared, error(401, "Token revoked", "tok"));
  EXPECT_EQ(f.credentials->secret(), "new");
  auto g = f.shared.lock();
  EXPECT_EQ(g->device_token, "new");
  EXPECT_TRUE(g->connection.has_value());
  // The sign-out sees the token has changed when it comes back and leaves the new link and its
  // message alone.
  EXPECT_NE(g->sync.lastError, engine::kSignedOut);
}

// A real 401 from the server, end to end: the request's error carries the
// token it was sent with.
TEST(RecordApiError, UnauthorizedAnswerFromTheServer) {
  Fixture f;
  f.server.set_handler([](const SeenRequest&) {
    return Reply{.status = 401, .body = R"({"error":{"code":"unauthorized","message":"Token revoked"}})"};
  });
  // The 401 body's message is parsed into the error, and r.error() records the token the request
  // was sent with, which matches the engine's, so the sign-out proceeds.
  const auto r = api::request_json(engine::api_context(f.shared, true), api::Method::get, "/blocks?day=2026-12-17");
  ASSERT_FALSE(r);
  engine::record_api_error(f.shared, r.error());
  auto g = f.shared.lock();
  EXPECT_EQ(g->device_token, std::nullopt);
  EXPECT_EQ(g->sync.lastError, engine::kSignedOut);
}

// The opener asks the one rule (its table is url's) and hands the address on
// unchanged: server addresses with a lower-case scheme only, unless the caller
// reads the scheme in any case.
TEST(OpenWebUrl, OpensWhatTheRuleAcceptsUnchanged) {
  // Only an accepted address is passed to the host's open_url; rejected ones produce no host call
  // at all.
  struct Case {
    const char* url;
    std::optional<engine::SchemeCase> scheme_case;  // none: the default
    bool opens;
  } cases[] = {
      {"https://vemlo.example/app/today?day=2026-12-17", std::nullopt, true},
      {"HTTPS://vemlo.example/", std::nullopt, false},
      {"HTTPS://vemlo.example/", engine::SchemeCase::lower, false},
      {"HTTPS://vemlo.example/", engine::SchemeCase::any, true},
      {"file:///etc/passwd", engine::SchemeCase::any, false},
      {"javascript:alert(1)", std::nullopt, false},
  };
  // A separate fake host per case keeps each call list to a single case.
  for (const auto& c : cases) {
    fake::Host host;
    if (c.scheme_case)
      engine::open_web_url(host, c.url, *c.scheme_case);
    else
      engine::open_web_url(host, c.url);
    const auto calls = host.calls();
    if (c.opens) {
      ASSERT_EQ(calls.size(), 1u) << c.url;
      EXPECT_EQ(calls[0].op, fake::HostOp::open_url);
      EXPECT_EQ(calls[0].url, c.url);  // unchanged
    } else {
      EXPECT_TRUE(calls.empty()) << c.url;
    }
  }
}

}  // namespace

namespace {

// A change left pending by someone else is delivered when disconnect first
// lets go of the lock; disconnect's own change is always delivered.
TEST(Disconnect, DeliversAPendingChangeFirst) {
  // The pending flag was set by someone else before disconnect runs, so the expected order is host
  // (the pending change), server (the revoke), host (disconnect's own change).
  Fixture f;
  {
    auto g = f.shared.lock();
    g->changed = true;
  }
  std::vector<std::string> order;
  f.server.set_handler([&](const SeenRequest&) {
    order.push_back("server");
    return Reply{};
  });
  f.host->on_call = [&] { order.push_back("host"); };
  engine::disconnect(f.shared, true);
  EXPECT_EQ(order, (std::vector<std::string>{"host", "server", "host"}));
}

}  // namespace
