// The server loop: what one pass finds due, the order of its steps, the
// account refresh and its retry, and the thread that runs the passes.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "api/records.hpp"
#include "engine/core/projects_view.hpp"
#include "engine/core/store_days.hpp"
#include "engine/core/store_filing.hpp"
#include "engine/link/server_loop.hpp"
#include "link/link_fixture.hpp"
#include "support/eventually.hpp"

namespace {

using support::SeenRequest;
using test::Link;

std::vector<std::string> targets(const test::Account& account) {
  std::vector<std::string> out;
  for (const auto& r : account.requests()) out.push_back(r.method + " " + r.target);
  return out;
}

TEST(Due, TheThreeDecisions) {
  constexpr std::int64_t kNow = 1'000'000;
  const Pairing waiting{.pairingId = "p"};
  const Pairing failed{.pairingId = "p", .error = "x"};
  const struct {
    const char* name;
    bool connected;
    std::optional<Pairing> pairing;
    std::int64_t next_poll, next_refresh, next_flush;
    bool push_soon;
    std::int64_t push_soon_at;
    engine::Due due;
  } cases[] = {
      {"start-up, connected", true, {}, 0, 0, 0, false, 0, {false, true, true}},
      {"nothing due yet", true, {}, 0, kNow + 1, kNow + 1, false, 0, {false, false, false}},
      {"due exactly now", true, {}, 0, kNow, kNow, false, 0, {false, true, true}},
      {"a filed span asks early", true, {}, 0, kNow + 1, kNow + 50'000, true, kNow, {false, false, true}},
      {"a filed span, not yet", true, {}, 0, kNow + 1, kNow + 50'000, true, kNow + 1, {false, false, false}},
      {"not connected: only the pairing", false, waiting, kNow, 0, 0, true, 0, {true, false, false}},
      {"a pairing waits while connected", true, waiting, kNow, kNow + 1, kNow + 1, false, 0, {true, false, false}},
      {"a poll not yet due", false, waiting, kNow + 1, 0, 0, false, 0, {false, false, false}},
      {"a failed pairing is not polled", false, failed, 0, 0, 0, false, 0, {false, false, false}},
  };
  for (const auto& c : cases) {
    engine::Engine e;
    if (c.connected) {
      e.connection = Connection{};
      e.device_token = "t";
    }
    e.pairing = c.pairing;
    e.next_poll_at = c.next_poll;
    e.next_refresh_at = c.next_refresh;
    e.next_flush_at = c.next_flush;
    e.push_soon = c.push_soon;
    e.push_soon_at = c.push_soon_at;
    EXPECT_EQ(engine::due_at(e, kNow), c.due) << c.name;
  }
  engine::Engine token_only;  // a connection without its token counts as not connected
  token_only.connection = Connection{};
  EXPECT_EQ(engine::due_at(token_only, 0), engine::Due{});
}

TEST(Due, AFiledSpanMakesAnUploadDueFiveSecondsLater) {
  support::TempDir dir;
  engine::Engine e = support::engine_in(dir.path());
  e.connection = Connection{};
  e.device_token = "t";
  e.next_flush_at = std::numeric_limits<std::int64_t>::max();
  const std::int64_t t = 1'780'000'000'000;
  store::record_span(e, support::span("a", t - 60'000, t), t);
  EXPECT_FALSE(engine::due_at(e, t + 4999).upload);
  EXPECT_TRUE(engine::due_at(e, t + 5000).upload);
}

TEST(ServerPass, TheFirstPassRefreshesThenUploads) {
  Link link(test::sessions(3));
  engine::server_pass(link.shared);
  EXPECT_EQ(targets(link.account), (std::vector<std::string>{"GET /api/v1/me", "POST /api/v1/activity"}));
  auto g = link.shared.lock();
  EXPECT_EQ(g->connection->userName, "Ada");
  EXPECT_EQ(g->connection->device.name, "Desk");
  EXPECT_EQ(g->settings->sessionGapSeconds, 900u);
  EXPECT_EQ(g->next_refresh_at, test::kStart + 3'600'000);
  EXPECT_EQ(g->next_flush_at, test::kStart + 120'000);  // the interval the refresh just brought
  EXPECT_TRUE(g->outbox.empty());
}

TEST(ServerPass, AFailedRefreshIsRetriedAfterAMinute) {
  Link link;
  link.account.on_me = [](const SeenRequest&) { return support::Reply{.status = 500, .body = ""}; };
  engine::server_pass(link.shared);
  auto g = link.shared.lock();
  EXPECT_EQ(g->next_refresh_at, test::kStart + 60'000);
  EXPECT_EQ(g->sync.lastError, "HTTP 500");
  EXPECT_TRUE(g->connection);
}

TEST(ServerPass, A401OnTheRefreshSignsOutAndNothingIsUploaded) {
  Link link(test::sessions(3));
  link.shared.lock()->projects.emplace(ProjectsView{});
  link.account.on_me = [](const SeenRequest&) { return test::refuse(401, "unauthorized", "No"); };
  engine::server_pass(link.shared);
  EXPECT_EQ(targets(link.account), std::vector<std::string>{"GET /api/v1/me"});
  auto g = link.shared.lock();
  EXPECT_FALSE(g->connection);
  EXPECT_FALSE(g->device_token);
  EXPECT_FALSE(g->settings);
  EXPECT_TRUE(g->outbox.empty());
  EXPECT_FALSE(g->projects);
  EXPECT_EQ(g->sync.lastError, "Signed out by vemlo. Connect again.");
}

TEST(Refresh, AnAnswerAfterADisconnectIsDropped) {
  for (const bool fails : {false, true}) {
    Link link;
    link.account.on_me = [&](const SeenRequest&) {
      auto g = link.shared.lock();
      g->connection.reset();
      g->device_token.reset();
      return fails ? test::refuse(500, "boom", "Boom") : test::ok(test::kMeBody);
    };
    engine::refresh_account(link.shared);
    auto g = link.shared.lock();
    EXPECT_FALSE(g->settings) << fails;
    EXPECT_EQ(g->sync, SyncStatus{}) << fails;
    EXPECT_EQ(g->next_refresh_at, 0) << fails;
  }
}

TEST(Refresh, NotConnectedAsksNothing) {
  Link link({}, false);
  engine::refresh_account(link.shared);
  EXPECT_TRUE(link.account.requests().empty());
}

TEST(ServerPass, ACompletedPairingUploadsInTheNextPass) {
  Link link({}, false);
  {
    auto g = link.shared.lock();
    g->pairing =
        Pairing{.pairingId = "p1", .pollSecret = "s", .expiresAt = "2099-01-01T00:00:00Z", .intervalSeconds = 1};
    const auto t = test::kStart - 3'600'000;
    store::day(*g, store::day_key(t)).push_back(support::span("worked", t, t + 60'000));  // for the backfill
  }
  link.account.on_exchange = [](const SeenRequest&) {
    return test::ok(R"({"status":"approved","token":"t2","device":{"id":"d","kind":"k","name":"n","createdAt":"c"}})");
  };
  engine::server_pass(link.shared);
  EXPECT_EQ(targets(link.account), (std::vector<std::string>{"POST /api/v1/pairings/p1/exchange", "GET /api/v1/me"}));
  engine::server_pass(link.shared);
  EXPECT_EQ(targets(link.account).back(), "POST /api/v1/activity");
  EXPECT_EQ(targets(link.account).size(), 3u);  // the refresh is an hour away
}

TEST(ServerPass, TheScheduleAsTheClockMoves) {
  Link link(test::sessions(1));
  link.account.on_me = [](const SeenRequest&) { return support::Reply{.status = 503, .body = ""}; };
  const auto pass_at = [&](std::int64_t t) {
    link.clock->store(test::kStart + t);
    const auto before = link.account.requests().size();
    engine::server_pass(link.shared);
    std::vector<std::string> made;
    const auto all = targets(link.account);
    made.assign(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
    return made;
  };
  const std::vector<std::string> none;
  const std::vector<std::string> me = {"GET /api/v1/me"};
  const std::vector<std::string> upload = {"POST /api/v1/activity"};
  const std::vector<std::string> both = {"GET /api/v1/me", "POST /api/v1/activity"};

  EXPECT_EQ(pass_at(0), both);  // start-up: the refresh fails, the upload goes
  const auto queue = [&](std::int64_t t) {
    auto g = link.shared.lock();
    g->outbox.push_back(support::session("q" + std::to_string(t), test::kStart + t - 60'000, test::kStart + t));
  };
  queue(1000);
  EXPECT_EQ(pass_at(59'999), none);
  EXPECT_EQ(pass_at(60'000), both);  // the refresh a minute after it failed; no settings: a minute between uploads

  link.account.on_me = [](const SeenRequest&) { return test::ok(test::kMeBody); };  // 120 s between uploads
  queue(61'000);
  EXPECT_EQ(pass_at(120'000), both);
  queue(121'000);
  EXPECT_EQ(pass_at(239'999), none);
  EXPECT_EQ(pass_at(240'000), upload);  // 120 s after the last upload; the refresh is an hour away

  // A span filed at T makes the pass at T + 5 s upload, long before the flush.
  {
    auto g = link.shared.lock();
    store::record_span(*g, support::span("f", test::kStart + 200'000, test::kStart + 250'000), test::kStart + 250'000);
  }
  EXPECT_EQ(pass_at(254'999), none);
  EXPECT_EQ(pass_at(255'000), upload);
  EXPECT_EQ(pass_at(3'600'000 + 120'000), me);  // the hourly refresh; nothing is queued
}

TEST(ServerLoop, RunsPassesOnItsOwnThreadAndStopsWhenAsked) {
  Link link(test::sessions(2));
  link.account.on_activity = [&](const test::Upload& u) {
    EXPECT_TRUE(link.shared.try_lock().has_value()) << "no request holds the engine lock";
    return test::accepted(u.ids.size());
  };
  std::jthread loop([&](std::stop_token stop) { engine::server_loop(link.shared, stop); });
  // Once the pass has taken the answer, the loop is in its pause, or all but.
  ASSERT_TRUE(support::eventually([&] { return link.shared.lock()->sync.lastOkAt.has_value(); }));
  const auto asked = std::chrono::steady_clock::now();
  loop.request_stop();
  loop.join();
  EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::milliseconds(900));
  EXPECT_EQ(targets(link.account), (std::vector<std::string>{"GET /api/v1/me", "POST /api/v1/activity"}));
}

}  // namespace
