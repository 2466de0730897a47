// Pairing against the fake account server: the create request, the opened
// page, polls at the interval, approval with the token stored and the last
// seven days queued, refusals and expiry, and answers that arrive after the
// user cancelled or started again.
#include <gtest/gtest.h>

#include <limits>

#include "api/rfc3339.hpp"
#include "common/clock.hpp"
#include "engine/core/store_days.hpp"
#include "engine/link/pairing.hpp"
#include "link/link_fixture.hpp"
#include "store/days.hpp"
#include "store/files.hpp"

namespace {

using support::Reply;
using support::SeenRequest;
using test::Link;

// An expiry that the test clock never reaches, so pairings built with it stay live unless a test
// passes another time.
const std::string kFarFuture = "2099-01-01T00:00:00Z";

// Builds the server's JSON answer to a create request. The poll secret is "sec-" plus the id, so
// "p1" gives "sec-p1" and a test can tell the stored secret came from this answer. The interval is
// written as a bare number, so any uint64, including 0 and the maximum, can be sent.
std::string create_answer(std::string id = "p1", std::uint64_t interval = 5, std::string expires = kFarFuture,
                          std::string url = "https://vemlo.test/pair?code=ABCD") {
  return R"({"pairingId":")" + id + R"(","userCode":"ABCD","verificationUrl":")" + url + R"(","pollSecret":"sec-)" +
         id + R"(","expiresAt":")" + expires + R"(","intervalSeconds":)" + std::to_string(interval) + "}";
}

// An approved exchange answer whose device id, d9, differs from the d1 that the approval test
// expects after the account is fetched. This lets a test tell which answer set the connection's
// device.
const char* kApproved =
    R"({"status":"approved","token":"new-token","device":{"id":"d9","kind":"desktop","name":"Laptop","createdAt":"2026-12-17"},"settings":{"ignored":true}})";

// A pairing still waiting on the user, with secret "sec" and a 5 s interval. Tests compare
// pairings with ==, so waiting("p2") equals any other waiting("p2").
Pairing waiting(std::string id = "p1", std::string expires = kFarFuture) {
  return Pairing{.pairingId = std::move(id),
                 .pollSecret = "sec",
                 .userCode = "ABCD",
                 .verificationUrl = "https://vemlo.test/pair",
                 .expiresAt = std::move(expires),
                 .intervalSeconds = 5};
}

// Collects, in call order, the URLs the host was asked to open, skipping its other calls.
std::vector<std::string> opened(const fake::Host& host) {
  std::vector<std::string> urls;
  for (const auto& c : host.calls())
    if (c.op == fake::HostOp::open_url) urls.push_back(c.url);
  return urls;
}

// Starts disconnected, but plants a stale connection and token to show that creating a pairing
// ignores both. The request goes to the account server's base URL with no authorization header.
TEST(Connect, CreatesAPairingWithoutATokenAndOpensItsPage) {
  Link link({}, /*connected=*/false);
  {
    auto g = link.shared.lock();
    // A stored connection's address is not where pairings are made.
    g->connection = Connection{.baseUrl = "http://127.0.0.1:1"};
    g->device_token = "old";
  }
  link.account.on_pairing = [](const SeenRequest&) { return test::ok(create_answer("p1", 5)); };
  engine::connect(link.shared);
  const auto requests = link.account.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].target, "/api/v1/pairings");
  // The client block carries the kind, plus the device name and version that the fixture set on
  // the engine.
  EXPECT_EQ(requests[0].body, R"({"client":{"kind":"desktop","name":"vemlo Desktop on test","version":"2.3.0"}})");
  EXPECT_FALSE(requests[0].has("authorization"));
  EXPECT_EQ(opened(*link.host), std::vector<std::string>{"https://vemlo.test/pair?code=ABCD"});
  auto g = link.shared.lock();
  ASSERT_TRUE(g->pairing);
  EXPECT_EQ(g->pairing->pairingId, "p1");
  EXPECT_EQ(g->pairing->pollSecret, "sec-p1");
  EXPECT_EQ(g->pairing->intervalSeconds, 5u);
  EXPECT_FALSE(g->pairing->error);
  // The first poll is one interval after the clock: kStart + 5 × 1000 ms.
  EXPECT_EQ(g->next_poll_at, test::kStart + 5000);
  // Saved, without its secret: a restart drops the pairing.
  EXPECT_FALSE(store::load_state(link.dir.path() / "data", now_ms()).pairing);
}

// An unexpired pairing without an error is reused. Only its page is opened again.
TEST(Connect, ALivePairingReopensItsPageWithoutARequest) {
  Link link({}, false);
  link.shared.lock()->pairing = waiting();
  engine::connect(link.shared);
  EXPECT_TRUE(link.account.requests().empty());
  EXPECT_EQ(opened(*link.host), std::vector<std::string>{"https://vemlo.test/pair"});
}

// Two stale cases: one whose expiresAt is already past, and one marked with an error. Each leads
// to a fresh create request.
TEST(Connect, AFailedOrExpiredPairingIsReplaced) {
  for (const auto& old :
       {waiting("old", "2000-01-01T00:00:00Z"),
        Pairing{.pairingId = "old", .expiresAt = kFarFuture, .error = "The connection was denied."}}) {
    Link link({}, false);
    link.shared.lock()->pairing = old;
    // An interval of 0 checks the lower bound applied to the stored interval and to the first poll
    // time.
    link.account.on_pairing = [](const SeenRequest&) { return test::ok(create_answer("p2", 0)); };
    engine::connect(link.shared);
    auto g = link.shared.lock();
    ASSERT_TRUE(g->pairing);
    EXPECT_EQ(g->pairing->pairingId, "p2");
    EXPECT_EQ(g->pairing->intervalSeconds, 1u);  // stored as at least 1 ...
    EXPECT_EQ(g->next_poll_at, test::kStart);    // ... but the first poll is due at once
  }
}

// A failed create is reported in the sync status as "Could not reach vemlo:" plus the server's
// message. The previous pairing stays exactly as it was, and no page opens.
TEST(Connect, AFailureShowsInTheSyncStatusAndKeepsThePairing) {
  Link link({}, false);
  const Pairing old{.pairingId = "old", .expiresAt = kFarFuture, .error = "The code expired. Start again."};
  link.shared.lock()->pairing = old;
  link.account.on_pairing = [](const SeenRequest&) { return test::refuse(503, "busy", "Busy"); };
  engine::connect(link.shared);
  auto g = link.shared.lock();
  EXPECT_EQ(g->sync.lastError, "Could not reach vemlo: Busy");
  EXPECT_TRUE(g->sync.lastErrorAt);
  EXPECT_EQ(g->pairing, old);
  EXPECT_TRUE(opened(*link.host).empty());
}

// A verification URL with a non-web scheme is not opened. The pairing is still stored, so polling
// can go on.
TEST(Connect, OnlyWebAddressesAreOpened) {
  Link link({}, false);
  link.account.on_pairing = [](const SeenRequest&) {
    return test::ok(create_answer("p1", 5, kFarFuture, "file:///etc/passwd"));
  };
  engine::connect(link.shared);
  EXPECT_TRUE(opened(*link.host).empty());
  EXPECT_TRUE(link.shared.lock()->pairing);
}

// The interval in ms overflows int64 here. next_poll_at is clamped to the int64 maximum instead of
// wrapping.
TEST(Connect, AHugeIntervalSaturates) {
  Link link({}, false);
  link.account.on_pairing = [](const SeenRequest&) {
    return test::ok(create_answer("p1", std::numeric_limits<std::uint64_t>::max()));
  };
  engine::connect(link.shared);
  EXPECT_EQ(link.shared.lock()->next_poll_at, std::numeric_limits<std::int64_t>::max());
}

// ---- polling

struct PollCase {
  // Label added to each failure message, so a failing row can be found.
  const char* name;
  Reply reply;
  std::optional<std::string> error;  // none: still waiting, polled again after the interval
};

// Pending, 503 and an unknown status keep the pairing waiting, with the next poll 5000 ms later.
// 403 and 410 mark it with a user-facing error, and so does a 404 with an empty body. No row
// touches sync.lastError.
TEST(Poll, EachAnswerLeavesThePairingAsItShould) {
  const PollCase cases[] = {
      {"pending", test::ok(R"({"status":"pending"})"), std::nullopt},
      {"server error", test::refuse(503, "busy", "Busy"), std::nullopt},
      {"unreadable", test::ok(R"({"status":"later"})"), std::nullopt},
      {"denied", test::refuse(403, "pairing_denied", "No"), "The connection was denied."},
      {"gone", test::refuse(410, "pairing_expired", "Gone"), "The code expired. Start again."},
      {"not found without a body", Reply{.status = 404, .body = ""}, "The code expired. Start again."},
  };
  for (const auto& c : cases) {
    Link link({}, false);
    // The slash in "p/1" checks that the id is percent-encoded into the path, as p%2F1.
    link.shared.lock()->pairing = waiting("p/1");
    link.account.on_exchange = [&](const SeenRequest&) { return c.reply; };
    engine::poll_pairing(link.shared);
    const auto requests = link.account.requests();
    ASSERT_EQ(requests.size(), 1u) << c.name;
    EXPECT_EQ(requests[0].target, "/api/v1/pairings/p%2F1/exchange") << c.name;
    EXPECT_EQ(requests[0].body, R"({"pollSecret":"sec"})") << c.name;
    EXPECT_FALSE(requests[0].has("authorization")) << c.name;
    auto g = link.shared.lock();
    ASSERT_TRUE(g->pairing) << c.name;
    EXPECT_EQ(g->pairing->error, c.error) << c.name;
    if (!c.error) {
      EXPECT_EQ(g->next_poll_at, test::kStart + 5000) << c.name;
    }
    EXPECT_FALSE(g->sync.lastError) << c.name;
  }
}

// The expiry is one ms before the clock, so the pairing fails locally without contacting the
// server.
TEST(Poll, AnExpiredPairingFailsWithoutARequest) {
  Link link({}, false);
  link.shared.lock()->pairing = waiting("p1", api::rfc3339_utc(test::kStart - 1));
  engine::poll_pairing(link.shared);
  EXPECT_TRUE(link.account.requests().empty());
  EXPECT_EQ(link.shared.lock()->pairing->error, "The code expired. Start again.");
}

// The handler clears the pairing before answering. No reply, not even an approval, may bring the
// pairing back or store a token anywhere.
TEST(Poll, AnAnswerAfterTheUserCancelledChangesNothing) {
  const Reply replies[] = {test::ok(R"({"status":"pending"})"), test::refuse(403, "pairing_denied", "No"),
                           test::ok(kApproved)};
  for (const auto& reply : replies) {
    Link link({}, false);
    link.shared.lock()->pairing = waiting();
    link.account.on_exchange = [&](const SeenRequest&) {
      link.shared.lock()->pairing.reset();  // the user cancelled while the poll ran
      return reply;
    };
    engine::poll_pairing(link.shared);
    auto g = link.shared.lock();
    EXPECT_FALSE(g->pairing) << reply.body;
    EXPECT_FALSE(g->device_token) << reply.body;
    EXPECT_FALSE(link.credentials->secret()) << reply.body;
  }
}

// Replacing p1 with p2 mid-request checks that the denial is applied only when the id still
// matches.
TEST(Poll, AnAnswerForAnEarlierPairingLeavesTheNewOneAlone) {
  Link link({}, false);
  link.shared.lock()->pairing = waiting("p1");
  link.account.on_exchange = [&](const SeenRequest&) {
    link.shared.lock()->pairing = waiting("p2");  // "connect" again while the poll ran
    return test::refuse(403, "pairing_denied", "No");
  };
  engine::poll_pairing(link.shared);
  EXPECT_EQ(link.shared.lock()->pairing, waiting("p2"));
}

// ---- approval

class Approval : public ::testing::Test {
 protected:
  // A disconnected link, so approval has no earlier token to replace.
  Link link{{}, false};
  const std::int64_t now = test::kStart;

  // Seeds one span two days before the clock and one nine days before. Approval should queue only
  // the recent one.
  void SetUp() override {
    auto g = link.shared.lock();
    g->pairing = waiting();
    // Recorded activity: two days ago and nine days ago.
    for (const auto& s : {support::span("recent", now - 2 * 86'400'000LL, now - 2 * 86'400'000LL + 60'000),
                          support::span("old", now - 9 * 86'400'000LL, now - 9 * 86'400'000LL + 60'000)}) {
      // Each span goes into the day bucket keyed by its start time.
      store::day(*g, store::day_key(s.startedAt)).push_back(s);
    }
    link.account.on_exchange = [](const SeenRequest&) { return test::ok(kApproved); };
  }
};

// Approval makes a second request to /api/v1/me with the new token. It stores that token in state
// and in the credential store, and builds the connection from the account answer. It clears the
// pairing and the sync status, and sets next_flush_at to 0. The next refresh lands one hour on
// (now + 3,600,000 ms). It queues only the recent span and saves the connection and outbox to
// disk.
TEST_F(Approval, StoresTheTokenFetchesTheAccountAndQueuesTheLastWeek) {
  engine::poll_pairing(link.shared);
  const auto requests = link.account.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1].target, "/api/v1/me");
  EXPECT_EQ(requests[1].header("authorization"), "Bearer new-token");
  EXPECT_EQ(link.credentials->secret(), "new-token");
  auto g = link.shared.lock();
  EXPECT_EQ(g->device_token, "new-token");
  ASSERT_TRUE(g->connection);
  EXPECT_EQ(g->connection->baseUrl, link.account.base_url());
  EXPECT_EQ(g->connection->userName, "Ada");
  EXPECT_EQ(g->connection->device.id, "d1");  // the account's answer, not the exchange's
  ASSERT_TRUE(g->settings);
  EXPECT_EQ(g->settings->flushIntervalSeconds, 120u);
  EXPECT_FALSE(g->pairing);
  EXPECT_EQ(g->sync, SyncStatus{});
  EXPECT_EQ(g->next_flush_at, 0);  // the next pass uploads
  EXPECT_EQ(g->next_refresh_at, now + 3'600'000);
  ASSERT_EQ(g->outbox.size(), 1u);
  EXPECT_EQ(g->outbox[0].spans[0].spanId, "recent");
  const auto saved = store::load_state(link.dir.path() / "data", now_ms());
  EXPECT_EQ(saved.connection, g->connection);
  EXPECT_EQ(link.outbox_on_disk().size(), 1u);
}

// When /me fails, the device still connects with the exchange's device d9 and an empty user name,
// and no settings are stored. next_refresh_at is 0, so the next pass asks again. The failure is
// not shown in the sync status.
TEST_F(Approval, WithoutTheAccountTheDeviceConnectsWithTheExchangeDevice) {
  link.account.on_me = [](const SeenRequest&) { return test::refuse(500, "boom", "Boom"); };
  engine::poll_pairing(link.shared);
  auto g = link.shared.lock();
  EXPECT_EQ(g->device_token, "new-token");
  ASSERT_TRUE(g->connection);
  EXPECT_EQ(g->connection->device.id, "d9");
  EXPECT_EQ(g->connection->userName, "");
  EXPECT_FALSE(g->settings);
  EXPECT_EQ(g->next_refresh_at, 0);  // the next pass refreshes
  EXPECT_FALSE(g->sync.lastError);
}

// Covers an unavailable credential store and a refused write, each with its own message. Either
// way the new token is revoked with DELETE /api/v1/me/device. No token or connection is kept, and
// the pairing keeps the error.
TEST_F(Approval, AKeychainFailureRevokesTheTokenAndFailsThePairing) {
  struct Case {
    bool available;
    std::string message;
  } cases[] = {{false, "The system keychain is not available."},
               {true, "Could not store the token in the keychain: write refused"}};
  for (const auto& c : cases) {
    Link fresh({}, false);
    fresh.credentials->available = c.available;
    fresh.credentials->fail_writes = true;
    fresh.shared.lock()->pairing = waiting();
    fresh.account.on_exchange = [](const SeenRequest&) { return test::ok(kApproved); };
    engine::poll_pairing(fresh.shared);
    const auto requests = fresh.account.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].method, "DELETE");
    EXPECT_EQ(requests[1].target, "/api/v1/me/device");
    EXPECT_EQ(requests[1].header("authorization"), "Bearer new-token");
    auto g = fresh.shared.lock();
    EXPECT_FALSE(g->device_token);
    EXPECT_FALSE(g->connection);
    ASSERT_TRUE(g->pairing);
    EXPECT_EQ(g->pairing->error, c.message);
  }
}

// The credential call swaps in pairing p2. The keychain error belongs to the polled p1, so p2 must
// stay untouched.
TEST_F(Approval, AKeychainFailureMarksOnlyThePolledPairing) {
  link.credentials->fail_writes = true;
  link.credentials->on_call = [&] { link.shared.lock()->pairing = waiting("p2"); };  // "connect" again meanwhile
  engine::poll_pairing(link.shared);
  EXPECT_EQ(link.shared.lock()->pairing, waiting("p2"));
}

// An existing link with "old-token" is in place when the user cancels during /me. The old token
// stays in state and in the credential store, and the new token is revoked.
TEST_F(Approval, CancelledWhileTheAccountWasAskedForKeepsTheOldLink) {
  {
    auto g = link.shared.lock();
    g->connection = Connection{.baseUrl = link.account.base_url()};
    g->device_token = "old-token";
  }
  link.credentials->put("old-token");
  link.account.on_me = [&](const SeenRequest&) {
    link.shared.lock()->pairing.reset();
    return test::ok(test::kMeBody);
  };
  engine::poll_pairing(link.shared);
  auto g = link.shared.lock();
  EXPECT_EQ(g->device_token, "old-token");
  EXPECT_EQ(link.credentials->secret(), "old-token");
  EXPECT_EQ(link.account.requests().back().method, "DELETE");  // the new token is revoked
}

}  // namespace
