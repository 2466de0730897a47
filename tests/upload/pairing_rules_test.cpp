// The pairing's rules that need no server: liveness by expiry, the request
// bodies and path, and the backfill of the last seven days after approval.
#include <gtest/gtest.h>

#include <algorithm>

#include "api/pairing.hpp"
#include "engine/link/backfill.hpp"
#include "store/days.hpp"
#include "support/engine.hpp"
#include "support/spans.hpp"
#include "support/temp_dir.hpp"
#include "support/time_zone.hpp"

namespace {

using support::utc_ms;

// Only the expiry and the error vary between pairings; every other field is fixed.
Pairing pairing(std::string expires, std::optional<std::string> error = {}) {
  return Pairing{.pairingId = "p1",
                 .pollSecret = "secret",
                 .userCode = "ABCD",
                 .verificationUrl = "https://vemlo.test/pair",
                 .expiresAt = std::move(expires),
                 .intervalSeconds = 5,
                 .error = std::move(error)};
}

TEST(PairingIsLive, UntilItsExpiryOrAnError) {
  const std::int64_t exp = utc_ms(2026, 12, 17, 4, 0, 0);
  // Live at exp but not one millisecond later, so the bound is inclusive; fractional seconds
  // count, so .999 keeps it live at exp + 999; an offset is converted, so the +01:00 form one hour
  // later names the same instant; an expiry that does not parse and has no error stays live
  // however late; any error ends it even with a far expiry.
  EXPECT_TRUE(api::pairing_is_live(pairing("2026-12-17T04:00:00Z"), exp));
  EXPECT_FALSE(api::pairing_is_live(pairing("2026-12-17T04:00:00Z"), exp + 1));
  EXPECT_TRUE(api::pairing_is_live(pairing("2026-12-17T04:00:00.999Z"), exp + 999));
  EXPECT_TRUE(api::pairing_is_live(pairing("2026-12-17T05:00:00+01:00"), exp));
  EXPECT_TRUE(api::pairing_is_live(pairing("in ten minutes"), exp + 1'000'000'000));
  EXPECT_FALSE(api::pairing_is_live(pairing("2099-01-01T00:00:00Z", "The code expired. Start again."), exp));
  EXPECT_FALSE(api::pairing_is_live(pairing("not a time", "failed"), exp));
}

TEST(PairingRequests, BodiesAndPathAreExact) {
  // Quotes and backslashes in the name and the secret are escaped as JSON.
  EXPECT_EQ(api::pairing_request_body("Desk \"1\"", "2.3.0"),
            R"({"client":{"kind":"desktop","name":"Desk \"1\"","version":"2.3.0"}})");
  EXPECT_EQ(api::exchange_body("s\\x"), R"({"pollSecret":"s\\x"})");
  const struct {
    const char* id;
    const char* path;
  } cases[] = {
      {"pr_01H-x.y~z", "/pairings/pr_01H-x.y~z/exchange"},
      {"a/b", "/pairings/a%2Fb/exchange"},
      {"../../me/device", "/pairings/..%2F..%2Fme%2Fdevice/exchange"},
      {"..", "/pairings/%2E%2E/exchange"},
      {"a b?c#d%e", "/pairings/a%20b%3Fc%23d%25e/exchange"},
      {"\xc3\xa9", "/pairings/%C3%A9/exchange"},
  };
  // The id is percent-encoded as one path segment in upper-case hex: letters, digits and -._~
  // stay, while /, ?, #, %, space and each non-ASCII byte are encoded; a bare ".." becomes %2E%2E
  // so it cannot act as a dot segment, though the dots inside "x.y" stay.
  for (const auto& c : cases) EXPECT_EQ(api::exchange_path(c.id), c.path) << c.id;
}

class Backfill : public ::testing::Test {
 protected:
  // The zone is pinned to UTC so that day_key splits days at UTC midnight and the day each span is
  // filed under is fixed.
  support::ScopedTimeZone tz{"UTC"};
  support::TempDir dir;
  engine::Engine e = support::engine_in(dir.path());
  const std::int64_t now = utc_ms(2026, 12, 17, 1, 0, 0);

  // Files a span under the day it started, which decides whether backfill reads it.
  void file(Span s) { e.days[store::day_key(s.startedAt)].push_back(std::move(s)); }

  std::vector<std::string> outbox_span_ids() const {
    std::vector<std::string> ids;
    for (const auto& s : e.outbox)
      for (const auto& p : s.spans) ids.push_back(p.spanId);
    // Sorted, so the tests do not depend on how backfill groups or orders sessions.
    std::ranges::sort(ids);
    return ids;
  }
};

TEST_F(Backfill, TakesTheSpansThatEndedInTheLastSevenDays) {
  // A span ending exactly at the cut is kept and one ending a millisecond before it is dropped, so
  // the bound is inclusive.
  const std::int64_t cut = now - engine::kBackfillMs;
  file(support::span("kept-at-cut", cut - 60'000, cut, "a.exe"));
  file(support::span("dropped-before-cut", cut - 60'001, cut - 1, "b.exe"));
  // Filed on the day eight days back, though it ended after the cut: that
  // day's file is not read.
  file(support::span("older-day", utc_ms(2026, 12, 9, 23, 30), utc_ms(2026, 12, 10, 1, 30), "c.exe"));
  file(support::span("yesterday", now - 86'400'000, now - 86'000'000, "a.exe"));
  e.connection = Connection{};
  e.device_token = "t";
  engine::backfill_outbox(e, now);
  EXPECT_EQ(outbox_span_ids(), (std::vector<std::string>{"kept-at-cut", "yesterday"}));
  // Filling the outbox marks it dirty.
  EXPECT_TRUE(e.outbox_dirty);
  // Sessions whose last span is older than the gap were closed as stale.
  ASSERT_EQ(e.sessions.open.size(), 0u);
}

TEST_F(Backfill, TheRunningSpanCountsOnceItIsLongEnough) {
  file(support::span("r", now - 100'000, now - 50'000, "a.exe"));  // an older copy of the running span
  // Same id as the filed copy but a later end: the outbox holds it once, with the running end.
  e.tracker.open = support::span("r", now - 100'000, now - 10'000, "a.exe");
  engine::backfill_outbox(e, now);
  ASSERT_EQ(e.outbox.size(), 1u);
  ASSERT_EQ(e.outbox[0].spans.size(), 1u);
  EXPECT_EQ(e.outbox[0].spans[0].endedAt, now - 10'000);
  ASSERT_EQ(e.sessions.open.size(), 1u);  // the running span keeps its session open

  e.outbox.clear();
  e.tracker.open = support::span("short", now - 15'000, now - 1'000, "b.exe");
  engine::backfill_outbox(e, now);
  // After the outbox is cleared, the running span of 14 seconds is left out, while the filed copy
  // of r is taken again.
  EXPECT_EQ(outbox_span_ids(), (std::vector<std::string>{"r"}));
}

TEST_F(Backfill, AHugeSessionGapFromTheAccountDoesNotOverflow) {
  // Turning this gap into milliseconds would pass the uint64 range; the two spans, 100 seconds
  // apart, must still land in one session of two spans.
  e.settings = TrackerSettings{.privateDomains = {},
                               .flushIntervalSeconds = 60,
                               .idleTimeoutSeconds = 300,
                               .sessionGapSeconds = std::numeric_limits<std::uint64_t>::max()};
  file(support::span("x", now - 500'000, now - 400'000, "a.exe"));
  file(support::span("y", now - 300'000, now - 200'000, "a.exe"));
  engine::backfill_outbox(e, now);
  ASSERT_EQ(e.outbox.size(), 1u);
  EXPECT_EQ(e.outbox[0].spans.size(), 2u);
}

}  // namespace
