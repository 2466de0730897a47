// The arms that start a pairing and sync at once, on the server link's own
// operations.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "engine/actions/dispatcher.hpp"
#include "server_fixture.hpp"
#include "support/eventually.hpp"

namespace {

using A = Action;
using support::Reply;

class UploadActions : public actions_test::ServerTest {};

TEST_F(UploadActions, ConnectAsksForAPairingWithoutTheTokenAndOpensItsPage) {
  {
    auto g = shared_.lock();
    g->connection.reset();
    g->device_token.reset();
    // With no link, Connect starts the pairing at the engine's base_url, here the local server.
    g->base_url = server_.base_url();
  }
  const std::string page = server_.base_url() + "/device?code=AB-CD";
  // The verification page points back at the local server, so the opened URL can be compared
  // exactly.
  route("POST /api/v1/pairings",
        Reply{.status = 201,
              .body = R"({"pairingId":"pr1","userCode":"AB-CD","verificationUrl":")" + page +
                      R"(","pollSecret":"s","expiresAt":"2999-01-01T00:00:00.000Z","intervalSeconds":5})"});
  engine::act(shared_, Action{A::Connect{}});
  ASSERT_EQ(sent(), std::vector<std::string>{"POST /api/v1/pairings"});
  // No device token exists yet, so the pairing request goes without an authorization header.
  EXPECT_FALSE(server_.requests()[0].has("authorization"));
  auto g = shared_.lock();
  ASSERT_TRUE(g->pairing);
  EXPECT_EQ(g->pairing->pairingId, "pr1");
  g.unlock();
  const auto calls = host_->calls();
  ASSERT_FALSE(calls.empty());
  // Opening the page is the last host call the action makes.
  EXPECT_EQ(calls.back(), (fake::HostCall{.op = fake::HostOp::open_url, .url = page}));
}

TEST_F(UploadActions, SyncNowRefreshesTheAccountThenUploads) {
  routes(
      {{"GET /api/v1/me",
        Reply{
            .body =
                R"({"user":{"name":"Ada"},"device":{"id":"d1","kind":"desktop","name":"pc","createdAt":"2026-01-01T00:00:00Z"},)"
                R"("settings":{"privateDomains":[],"flushIntervalSeconds":60,"idleTimeoutSeconds":300}})"}},
       {"POST /api/v1/activity", Reply{.body = R"({"accepted":1,"rejected":[]})"}}});
  {
    auto g = shared_.lock();
    Session s;
    s.id = "00000000-0000-4000-8000-00000000000a";
    s.key = "app:code.exe";
    s.app = "Code";
    s.bundleId = "code.exe";
    s.spans = {SessionSpan{.spanId = "00000000-0000-4000-8000-00000000000b",
                           .startedAt = 1'773'000'000'000,
                           .endedAt = 1'773'000'060'000}};
    // One session in the outbox gives the sync an upload to send after the account refresh.
    g->outbox = {s};
  }
  engine::act(shared_, Action{A::SyncNow{}});
  const auto reqs = sent();
  // At least these two, in this order: the /me refresh comes before the upload.
  ASSERT_GE(reqs.size(), 2u);
  EXPECT_EQ(reqs[0], "GET /api/v1/me");
  EXPECT_EQ(reqs[1], "POST /api/v1/activity");
  auto g = shared_.lock();
  EXPECT_TRUE(g->connected());
  // The user name is taken from the /me answer.
  EXPECT_EQ(g->connection->userName, "Ada");
}

TEST_F(UploadActions, PauseGoesThroughWhileASyncWaitsForTheServer) {
  std::atomic<bool> paused = false;
  // With two actions running, try_lock can fail because the other action holds the lock, so the
  // fixture's host check is switched off.
  host_->on_call = nullptr;  // two actions at once: the lock may be the other one's
  server_.set_handler([&](const support::SeenRequest& r) {
    // Holds the sync's /me request until the pause is done; if the sync kept the engine lock
    // across the request, the pause could not finish and the wait fails.
    if (r.target == "/api/v1/me") {
      EXPECT_TRUE(support::eventually([&] { return paused.load(); }))
          << "the pause could not run during the sync's request";
    }
    return Reply{.status = 503, .body = ""};
  });
  shared_.lock()->tracker.open = Span{.id = "s",
                                      .subject = "code.exe",
                                      .bundleId = "code.exe",
                                      .startedAt = clock_.now() - 60'000,
                                      .endedAt = clock_.now() - 59'000};
  std::thread sync([&] { engine::act(shared_, Action{A::SyncNow{}}); });
  while (server_.requests().empty()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  engine::act(shared_, Action{A::SetPaused{true}});
  paused = true;
  sync.join();
  auto g = shared_.lock();
  EXPECT_TRUE(g->prefs.paused);
  // Pausing finished the open span while the sync was waiting.
  EXPECT_FALSE(g->tracker.open);
  EXPECT_TRUE(g->connected());
  // A 503 is recorded as the sync error without signing out.
  EXPECT_EQ(g->sync.lastError, "HTTP 503");
}

}  // namespace
