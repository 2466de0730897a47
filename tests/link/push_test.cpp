// Uploading the outbox against the fake account server: batches and their
// exact bodies, refusals that shrink the batches down to a skip, partial
// acceptance, answers that belong to an older link, and the lock left free
// while a request runs.
#include <gtest/gtest.h>

#include <algorithm>

#include "api/push_payload.hpp"
#include "engine/link/push.hpp"
#include "engine/link/server_link.hpp"
#include "link/link_fixture.hpp"
#include "sessions/sessions.hpp"

namespace {

using test::Link;
using test::Upload;

// The record the engine should send for one session, built through the same api helpers, so the
// upload bodies can be compared byte for byte.
std::string record_of(const Session& s) { return api::push_session_json(api::push_payload(s)); }

// The number of session ids in each upload, in the order they were sent.
std::vector<std::size_t> batch_sizes(const std::vector<Upload>& uploads) {
  std::vector<std::size_t> out;
  for (const auto& u : uploads) out.push_back(u.ids.size());
  return out;
}

// An empty outbox clears push_soon and schedules the next flush 60,000 ms on, without any request.
TEST(Push, AnEmptyOutboxSchedulesTheNextUploadAndSendsNothing) {
  Link link;
  {
    auto g = link.shared.lock();
    g->push_soon = true;
  }
  engine::push_activity(link.shared);
  auto g = link.shared.lock();
  EXPECT_TRUE(link.account.requests().empty());
  EXPECT_FALSE(g->push_soon);
  EXPECT_EQ(g->next_flush_at, test::kStart + 60'000);  // no settings: a minute
}

// Covers no connection, and a connection with no token. Neither sends anything, the three sessions
// stay queued and the sync status is untouched.
TEST(Push, WithoutALinkNothingIsSent) {
  for (const bool has_connection : {false, true}) {
    Link link(test::sessions(3), false);
    {
      auto g = link.shared.lock();
      if (has_connection) g->connection = Connection{.baseUrl = link.account.base_url()};  // but no token
    }
    engine::push_activity(link.shared);
    EXPECT_TRUE(link.account.requests().empty()) << has_connection;
    auto g = link.shared.lock();
    EXPECT_EQ(g->outbox.size(), 3u);
    EXPECT_EQ(g->sync, SyncStatus{});  // in particular, no "Signed out by vemlo"
  }
}

// 450 queued sessions go out in passes of at most 200 (200, 200, 50), in queue order. Each body
// equals push_body over the records of the next sessions in the queue.
TEST(Push, PassesOf200OldestFirstWithExactBodies) {
  const auto queued = test::sessions(450);
  Link link(queued);
  link.account.on_activity = [&](const Upload&) {
    // try_lock succeeding inside the handler shows the engine lock is released while the request
    // runs.
    EXPECT_TRUE(link.shared.try_lock().has_value()) << "the engine lock is free during the request";
    return test::accepted(0);
  };
  engine::push_activity(link.shared);
  const auto uploads = link.account.uploads();
  ASSERT_EQ(batch_sizes(uploads), (std::vector<std::size_t>{200, 200, 50}));
  std::size_t next = 0;
  for (const auto& u : uploads) {
    std::vector<std::string> records;
    for (std::size_t i = 0; i < u.ids.size(); ++i) records.push_back(record_of(queued[next++]));
    EXPECT_EQ(u.body, api::push_body(records));
    EXPECT_EQ(u.token, test::kToken);
  }
  for (const auto& r : link.account.requests()) {
    EXPECT_EQ(r.target, "/api/v1/activity");
    EXPECT_EQ(r.header("content-type"), "application/json");
  }
  // Everything was accepted, so the outbox is empty both in memory and in outbox.json.
  EXPECT_TRUE(link.outbox_ids().empty());
  EXPECT_TRUE(link.outbox_on_disk().empty());
  auto g = link.shared.lock();
  EXPECT_TRUE(g->sync.lastOkAt.has_value());
  EXPECT_FALSE(g->sync.lastError.has_value());
  EXPECT_FALSE(g->sync.lastErrorAt.has_value());
}

TEST(Push, RefusalsHalveTheBatchThenTheBytesThenSkipTheSession) {
  for (const int status : {400, 413}) {
    SCOPED_TRACE(status);
    Link link(test::sessions(200));
    // The server refuses every request that holds s0, with a detailed message.
    link.account.on_activity = [status](const Upload& u) {
      // Any request without s0 is fully accepted, with a count equal to its size.
      if (std::ranges::find(u.ids, "s0") == u.ids.end()) return test::accepted(u.ids.size());
      return support::Reply{
          .status = status,
          .body =
              R"({"error":{"code":"too_large","message":"Too large","issues":[{"path":"sessions","message":"Over the limit"}]}})"};
    };
    engine::push_activity(link.shared);
    const auto uploads = link.account.uploads();
    // 200 .. 1 by sessions, then one session under 400,000 .. 25,000 bytes,
    // then the skip; the limits start afresh: the other 199 go at once.
    EXPECT_EQ(batch_sizes(uploads), (std::vector<std::size_t>{200, 100, 50, 25, 12, 6, 3, 1, 1, 1, 1, 1, 1, 199}));
    EXPECT_TRUE(link.outbox_ids().empty());
    EXPECT_FALSE(link.account.held("s0"));
    EXPECT_EQ(link.account.held_count(), 199u);
    auto g = link.shared.lock();
    // The note joins the server message with each issue written as "path: message".
    const std::string note = "vemlo did not accept one session, it was skipped: Too large (sessions: Over the limit)";
    EXPECT_EQ(g->sync.lastError, note);  // repeated by the pass that succeeded after the skip
    EXPECT_TRUE(g->sync.lastOkAt.has_value());
    EXPECT_TRUE(g->sync.lastErrorAt.has_value());
  }
}

// A session with count spans, each carrying a 60-character title. With 2000 spans it outgrows the
// byte limits the push uses.
Session with_spans(std::string id, int count) {
  Session s = support::session(std::move(id));
  s.spans.clear();
  for (int i = 0; i < count; ++i)
    s.spans.push_back(SessionSpan{.spanId = "x" + std::to_string(i),
                                  .startedAt = 1'780'000'000'000 + i * 1000LL,
                                  .endedAt = 1'780'000'000'500 + i * 1000LL,
                                  .title = std::string(60, 'w')});
  return s;
}

// Three refusals bring the byte limit down to 100,000. The session then goes in three pieces of at
// most 100,000 bytes each. It stays queued until the last piece is accepted, and the pieces' spans
// add up to the whole payload.
TEST(Push, AnOversizedSessionGoesInPiecesAndLeavesTheOutboxAfterTheLast) {
  const Session big = with_spans("big", 2000);
  Link link({big});
  std::size_t seen = 0;
  link.account.on_activity = [&](const Upload& u) {
    ++seen;
    if (seen <= 3) return test::refuse(413);  // 800,000 -> 400,000 -> 200,000 -> 100,000 bytes
    auto g = link.shared.lock();
    EXPECT_EQ(g->outbox.size(), 1u) << "still queued while piece " << seen - 3 << " is sent";
    return test::accepted(u.ids.size());
  };
  engine::push_activity(link.shared);
  const auto uploads = link.account.uploads();
  ASSERT_EQ(uploads.size(), 6u);
  const auto p = api::push_payload(big);
  std::size_t spans = 0;
  for (std::size_t i = 3; i < 6; ++i) {
    ASSERT_EQ(uploads[i].ids, std::vector<std::string>{"big"});
    EXPECT_LE(uploads[i].body.size(), 100'000u);
    json::Document doc;
    // Each piece holds one record; its spans are counted to check that nothing is lost or doubled.
    auto root = doc.parse(uploads[i].records[0]);
    ASSERT_TRUE(root);
    spans += (**root)["spans"].Size();
  }
  EXPECT_EQ(spans, p.spans.size());
  EXPECT_TRUE(link.outbox_ids().empty());
}

// Of four sessions, two are accepted, s1 is put off as in_future and s2 is refused as invalid.
// Only s1 stays queued. The clock message is recorded, with lastErrorAt equal to lastOkAt.
TEST(Push, PartialAcceptanceKeepsWhatWasPutOffAndDropsWhatWasRefused) {
  Link link(test::sessions(4));
  link.account.on_activity = [](const Upload&) { return test::accepted(2, {{"s1", "in_future"}, {"s2", "invalid"}}); };
  engine::push_activity(link.shared);
  // The pass took the whole outbox, so the call ends there.
  EXPECT_EQ(batch_sizes(link.account.uploads()), std::vector<std::size_t>{4});
  EXPECT_EQ(link.outbox_ids(), std::vector<std::string>{"s1"});
  auto g = link.shared.lock();
  EXPECT_EQ(g->sync.lastError,
            "The clock on this computer is ahead. vemlo takes the newest sessions once it catches up.");
  EXPECT_TRUE(g->sync.lastOkAt.has_value());
  EXPECT_EQ(g->sync.lastErrorAt, g->sync.lastOkAt);
}

// When every session in the pass is put off for the clock, pushing stops after the first 200. All
// 250 stay queued.
TEST(Push, APassPutOffWholeForTheClockEndsTheCall) {
  Link link(test::sessions(250));
  link.account.on_activity = [](const Upload& u) {
    std::vector<std::pair<std::string, std::string>> later;
    for (const auto& id : u.ids) later.emplace_back(id, "in_future");
    return test::accepted(0, later);
  };
  engine::push_activity(link.shared);
  EXPECT_EQ(batch_sizes(link.account.uploads()), std::vector<std::size_t>{200});
  EXPECT_EQ(link.outbox_ids().size(), 250u);
}

// A newer copy of s1 is queued during the upload. Accepting the older s1 must not remove it, so s1
// stays and the next call sends it alone. The server then holds the newer record.
TEST(Push, ASessionChangedDuringTheUploadStaysForTheNext) {
  Link link(test::sessions(3));
  Session newer = test::sessions(3)[1];
  newer.spans.push_back(SessionSpan{.spanId = "later", .startedAt = 1'790'000'000'000, .endedAt = 1'790'000'060'000});
  link.account.on_activity = [&](const Upload& u) {
    auto g = link.shared.lock();
    (void)sessions::enqueue(g->outbox, {newer});  // as the tick queues a newer copy
    return test::accepted(u.ids.size());
  };
  engine::push_activity(link.shared);
  EXPECT_EQ(link.outbox_ids(), std::vector<std::string>{"s1"});
  link.account.on_activity = nullptr;
  engine::push_activity(link.shared);  // the next upload sends the newer copy
  EXPECT_EQ(batch_sizes(link.account.uploads()), (std::vector<std::size_t>{3, 1}));
  EXPECT_EQ(link.account.held("s1"), record_of(newer));
  EXPECT_TRUE(link.outbox_ids().empty());
}

// The token changes while the request runs, so the answer is discarded. The outbox keeps all three
// sessions and the sync status stays empty.
TEST(Push, AnAnswerForAnOlderLinkChangesNothing) {
  Link link(test::sessions(3));
  link.account.on_activity = [&](const Upload& u) {
    auto g = link.shared.lock();
    g->device_token = "newer";  // paired anew while the request ran
    return test::accepted(u.ids.size());
  };
  engine::push_activity(link.shared);
  EXPECT_EQ(link.outbox_ids().size(), 3u);
  auto g = link.shared.lock();
  EXPECT_EQ(g->sync, SyncStatus{});
}

// The device is disconnected and the outbox cleared while the request runs. The 503 that follows
// is not recorded.
TEST(Push, AFailureAfterADisconnectLeavesNoMessage) {
  Link link(test::sessions(3));
  link.account.on_activity = [&](const Upload&) {
    auto g = link.shared.lock();
    g->device_token.reset();
    g->connection.reset();
    g->outbox.clear();
    return test::refuse(503, "unavailable", "Try later");
  };
  engine::push_activity(link.shared);
  auto g = link.shared.lock();
  EXPECT_EQ(g->sync, SyncStatus{});
}

// A server error shows the server's message. A non-JSON 502 shows "HTTP 502". A 200 with an
// unreadable body shows a message starting "Unexpected answer from vemlo: ". Each ends the call
// after one upload, keeps the outbox and leaves lastOkAt at 42.
TEST(Push, OtherErrorsAreRecordedAndEndTheCall) {
  struct Case {
    const char* name;
    support::Reply reply;
    std::string message;
  };
  const Case cases[] = {
      {"server error", test::refuse(500, "boom", "Server broke"), "Server broke"},
      {"no error body", support::Reply{.status = 502, .body = "<html>"}, "HTTP 502"},
      {"unreadable answer", test::ok(R"({"accepted":[1]})"), ""},
  };
  for (const auto& c : cases) {
    Link link(test::sessions(3));
    {
      auto g = link.shared.lock();
      g->sync.lastOkAt = 42;
    }
    link.account.on_activity = [&](const Upload&) { return c.reply; };
    engine::push_activity(link.shared);
    EXPECT_EQ(link.account.uploads().size(), 1u) << c.name;
    EXPECT_EQ(link.outbox_ids().size(), 3u) << c.name;
    auto g = link.shared.lock();
    EXPECT_EQ(g->sync.lastOkAt, 42) << c.name;
    if (c.message.empty()) {
      EXPECT_TRUE(g->sync.lastError && g->sync.lastError->starts_with("Unexpected answer from vemlo: ")) << c.name;
    } else {
      EXPECT_EQ(g->sync.lastError, c.message) << c.name;
    }
  }
}

// A 401 clears the token, the connection and the outbox, and asks the user to connect again.
TEST(Push, A401SignsTheDeviceOut) {
  Link link(test::sessions(3));
  link.account.on_activity = [](const Upload&) { return test::refuse(401, "unauthorized", "Bad token"); };
  engine::push_activity(link.shared);
  auto g = link.shared.lock();
  EXPECT_FALSE(g->device_token);
  EXPECT_FALSE(g->connection);
  EXPECT_TRUE(g->outbox.empty());
  EXPECT_EQ(g->sync.lastError, "Signed out by vemlo. Connect again.");
}

// With no settings the interval is 60 s, and 10 s is raised to the 30 s floor. 30 s and 120 s are
// used as given. The uint64 maximum saturates next_flush_at at the int64 maximum.
TEST(Push, TheFlushIntervalComesFromTheSettingsAtLeast30Seconds) {
  const struct {
    std::optional<std::uint64_t> seconds;
    std::int64_t ms;
  } cases[] = {{std::nullopt, 60'000}, {10, 30'000}, {30, 30'000}, {120, 120'000}};
  for (const auto& c : cases) {
    Link link;
    {
      auto g = link.shared.lock();
      if (c.seconds) g->settings = TrackerSettings{.flushIntervalSeconds = *c.seconds};
    }
    engine::push_activity(link.shared);
    EXPECT_EQ(link.shared.lock()->next_flush_at, test::kStart + c.ms);
  }
  Link link;
  {
    auto g = link.shared.lock();
    g->settings = TrackerSettings{.flushIntervalSeconds = std::numeric_limits<std::uint64_t>::max()};
  }
  engine::push_activity(link.shared);
  EXPECT_EQ(link.shared.lock()->next_flush_at, std::numeric_limits<std::int64_t>::max());
}

}  // namespace
