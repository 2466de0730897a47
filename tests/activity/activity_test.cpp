// Sequences of activities through record_activity: the running span, the
// recent span, filed spans, sessions and when the page is told.
#include "engine/core/activity.hpp"

#include <gtest/gtest.h>

#include "engine/core/store_days.hpp"
#include "store/days.hpp"
#include "store/files.hpp"
#include "store/limits.hpp"
#include "support/engine.hpp"
#include "support/temp_dir.hpp"
#include "support/time_zone.hpp"

namespace {

constexpr std::int64_t kT0 = 1'773'000'000'000;  // 2026-03-08T19:20:00Z

engine::Activity activity(std::string id, std::optional<std::string> title = std::nullopt) {
  engine::Activity a;
  a.app = id;
  a.bundleId = id;
  a.subject = id;
  a.title = std::move(title);
  return a;
}

class ActivityTest : public ::testing::Test {
 protected:
  ActivityTest() : tz_("UTC"), e_(support::engine_in(dir_.path())) {}

  // Feeds one sample and reports whether it asked for a notification.
  bool feed(engine::Activity a, std::int64_t at) {
    e_.changed = false;
    engine::record_activity(e_, std::move(a), at);
    return e_.changed;
  }
  // The same subject once a second from `from` to `to`, both included; the
  // number of samples that asked for a notification.
  int feed_every_second(const std::string& id, std::int64_t from, std::int64_t to) {
    int notified = 0;
    for (std::int64_t t = from; t <= to; t += 1000) notified += feed(activity(id), t) ? 1 : 0;
    return notified;
  }
  std::vector<Span> filed() { return store::day(e_, store::day_key(kT0)); }

  support::TempDir dir_;
  support::ScopedTimeZone tz_;
  engine::Engine e_;
};

TEST_F(ActivityTest, OneSubjectNotifiesAtStartAndAtTwentySeconds) {
  EXPECT_EQ(feed_every_second("code.exe", kT0, kT0 + 25'000), 2);
  ASSERT_TRUE(e_.tracker.open);
  EXPECT_EQ(e_.tracker.open->startedAt, kT0);
  EXPECT_EQ(e_.tracker.open->endedAt, kT0 + 25'000);
  EXPECT_EQ(e_.tracker.open->id.size(), 36u);
  EXPECT_TRUE(filed().empty());
  // Visible since 20 s: its open session holds it.
  ASSERT_EQ(e_.sessions.open.size(), 1u);
  EXPECT_EQ(e_.sessions.open[0].spans[0].endedAt, kT0 + 25'000);
  EXPECT_TRUE(e_.state_dirty);
}

TEST_F(ActivityTest, SwitchFilesTheOldSpanAndKeepsItAsRecent) {
  feed_every_second("a.exe", kT0, kT0 + 30'000);
  const std::string a_id = e_.tracker.open->id;
  EXPECT_TRUE(feed(activity("b.exe"), kT0 + 31'000));
  ASSERT_EQ(filed().size(), 1u);
  EXPECT_EQ(filed()[0].id, a_id);
  EXPECT_EQ(filed()[0].endedAt, kT0 + 31'000);  // ends at now
  ASSERT_TRUE(e_.tracker.recent);
  EXPECT_EQ(e_.tracker.recent->id, a_id);
  EXPECT_EQ(e_.tracker.open->subject, "b.exe");

  // Back to A while B is short: B is dropped and A resumes, the time on B counting to A.
  feed_every_second("b.exe", kT0 + 32'000, kT0 + 40'000);
  EXPECT_TRUE(feed(activity("a.exe"), kT0 + 41'000));
  EXPECT_EQ(e_.tracker.open->id, a_id);
  EXPECT_EQ(e_.tracker.open->startedAt, kT0);
  EXPECT_EQ(e_.tracker.open->endedAt, kT0 + 41'000);
  EXPECT_FALSE(e_.tracker.recent);
  // Filed again later under the same id: one copy in the day.
  feed_every_second("b.exe", kT0 + 42'000, kT0 + 70'000);
  const auto day = filed();
  EXPECT_EQ(std::count_if(day.begin(), day.end(), [&](const Span& s) { return s.id == a_id; }), 1);
  EXPECT_EQ(day.back().endedAt, kT0 + 42'000);
}

TEST_F(ActivityTest, SwitchSkipsResumingTheRecentSpanOfTheNewSubject) {
  feed_every_second("b.exe", kT0, kT0 + 25'000);
  feed_every_second("a.exe", kT0 + 26'000, kT0 + 60'000);  // B filed, recent = B
  const std::string b_id = e_.tracker.recent->id;
  feed(activity("b.exe"), kT0 + 61'000);  // A is filed and replaces recent: B is not resumed
  EXPECT_NE(e_.tracker.open->id, b_id);
  EXPECT_EQ(e_.tracker.open->startedAt, kT0 + 61'000);
  EXPECT_EQ(e_.tracker.recent->subject, "a.exe");
}

TEST_F(ActivityTest, BoundariesOfExtensionAndResumption) {
  const std::int64_t limit = limits::kDefaultIdleLimitMs;
  struct Case {
    const char* name;
    std::int64_t gap;  // between the running span's last sample and now
    bool extends;
  } extension[] = {{"exactly the idle limit extends", limit, true}, {"one ms more finishes", limit + 1, false}};
  for (const auto& c : extension) {
    e_.tracker = {};
    feed_every_second("a.exe", kT0, kT0 + 30'000);
    const std::string id = e_.tracker.open->id;
    feed(activity("a.exe"), kT0 + 30'000 + c.gap);
    EXPECT_EQ(e_.tracker.open->id == id, c.extends) << c.name;
  }

  struct Resume {
    const char* name;
    std::int64_t after_end;
    bool resumes;
  } resume[] = {
      {"120000 resumes", 120'000, true}, {"120001 does not", 120'001, false}, {"before the end does not", -1, false}};
  for (const auto& c : resume) {
    e_.tracker = {};
    e_.tracker.recent = Span{.id = "recent", .subject = "a.exe", .startedAt = kT0, .endedAt = kT0 + 60'000};
    feed(activity("a.exe"), kT0 + 60'000 + c.after_end);
    EXPECT_EQ(e_.tracker.open->id == "recent", c.resumes) << c.name;
  }
}

TEST_F(ActivityTest, LengthCapStartsANewSpanOfTheSameSubject) {
  e_.tracker.open =
      Span{.id = "long", .subject = "a.exe", .startedAt = kT0, .endedAt = kT0 + limits::kMaxSpanMs - 1000};
  feed(activity("a.exe"), kT0 + limits::kMaxSpanMs);
  EXPECT_EQ(e_.tracker.open->id, "long");
  EXPECT_TRUE(feed(activity("a.exe"), kT0 + limits::kMaxSpanMs + 1));
  EXPECT_NE(e_.tracker.open->id, "long");
  EXPECT_EQ(e_.tracker.open->startedAt, kT0 + limits::kMaxSpanMs + 1);
}

TEST_F(ActivityTest, StoredTimesAtTheEndsOfTheRangeAreNeverExtendedOrResumed) {
  // A span read back from a damaged state file may hold any time: its length
  // counts as endless, not as a wrapped-around small number.
  e_.tracker.open = Span{.id = "ancient", .subject = "a.exe", .startedAt = INT64_MIN, .endedAt = kT0 - 1000};
  feed(activity("a.exe"), kT0);
  EXPECT_NE(e_.tracker.open->id, "ancient");
  EXPECT_EQ(e_.tracker.open->startedAt, kT0);

  e_.tracker.open.reset();
  e_.tracker.recent = Span{.id = "ancient", .subject = "a.exe", .startedAt = INT64_MIN, .endedAt = kT0 - 1000};
  feed(activity("a.exe"), kT0);
  EXPECT_NE(e_.tracker.open->id, "ancient");
}

TEST_F(ActivityTest, ClockGoingBackDropsAShortSpanAndClearsRecent) {
  e_.tracker.recent = Span{.id = "recent", .subject = "a.exe", .startedAt = kT0 - 90'000, .endedAt = kT0 - 60'000};
  feed_every_second("a.exe", kT0, kT0 + 15'000);
  EXPECT_EQ(e_.tracker.open->id, "recent");  // resumed within two minutes
  e_.tracker.recent.reset();
  e_.tracker.open = Span{.id = "short", .subject = "a.exe", .startedAt = kT0, .endedAt = kT0 + 15'000};
  e_.tracker.recent = Span{.id = "other", .subject = "b.exe", .startedAt = kT0 - 50'000, .endedAt = kT0 - 1};
  EXPECT_TRUE(feed(activity("a.exe"), kT0 + 15'000 - 60'000));
  EXPECT_NE(e_.tracker.open->id, "short");
  EXPECT_EQ(e_.tracker.open->startedAt, kT0 + 15'000 - 60'000);
  EXPECT_FALSE(e_.tracker.recent);
  EXPECT_TRUE(filed().empty());

  // A span long enough to keep is filed unchanged.
  e_.tracker.open = Span{.id = "kept", .subject = "a.exe", .startedAt = kT0, .endedAt = kT0 + 25'000};
  feed(activity("a.exe"), kT0);
  ASSERT_EQ(filed().size(), 1u);
  EXPECT_EQ(filed()[0].endedAt, kT0 + 25'000);
}

TEST_F(ActivityTest, PrivateAppsKeepOnlyTheApplication) {
  e_.prefs.privateApps = {"chrome.exe"};
  engine::Activity web = activity("chrome.exe", "Inbox");
  web.subject = "chrome.exe|web|mail.example";
  web.kind = SpanKind::web;
  web.browser = true;
  web.context = AppContext{.category = "email", .web = WebContext{.url = "https://mail.example/"}, .label = "Mail"};
  feed(web, kT0);
  const Span& s = *e_.tracker.open;
  EXPECT_EQ(s.subject, "chrome.exe");
  EXPECT_EQ(s.kind, SpanKind::app);
  EXPECT_FALSE(s.title);
  EXPECT_TRUE(s.context.empty());
  EXPECT_TRUE(s.is_private);
  EXPECT_TRUE(s.browser);

  e_.tracker = {};
  engine::Activity code = activity("chrome.exe", "t");
  code.subject = "chrome.exe|code|repo";
  code.kind = SpanKind::code;
  code.context = AppContext{.category = "code", .label = "repo", .code = CodeInfo{.repo = "repo"}};
  feed(code, kT0);
  EXPECT_EQ(e_.tracker.open->context, (AppContext{.category = "code"}));

  // A meeting keeps its subject and context, but no title.
  e_.tracker = {};
  e_.prefs.privateApps = {"zoom.exe"};
  engine::Activity meeting = activity("zoom.exe", "Standup");
  meeting.subject = "zoom.exe|meeting";
  meeting.kind = SpanKind::meeting;
  meeting.context.category = "meeting";
  feed(meeting, kT0);
  EXPECT_EQ(e_.tracker.open->subject, "zoom.exe|meeting");
  EXPECT_EQ(e_.tracker.open->context.category, "meeting");
  EXPECT_FALSE(e_.tracker.open->title);
}

TEST_F(ActivityTest, TitleAndContextFollowTheLatestSample) {
  feed(activity("a.exe", "first"), kT0);
  feed(activity("a.exe"), kT0 + 1000);
  EXPECT_EQ(e_.tracker.open->title, "first");  // an absent title keeps the old one
  engine::Activity next = activity("a.exe", "second");
  next.context.category = "code";
  feed(next, kT0 + 2000);
  EXPECT_EQ(e_.tracker.open->title, "second");
  EXPECT_EQ(e_.tracker.open->context.category, "code");
}

TEST_F(ActivityTest, SessionsReachTheOutboxOnlyWhileConnected) {
  feed_every_second("a.exe", kT0, kT0 + 20'000);
  EXPECT_TRUE(e_.outbox.empty());
  e_.connection = Connection{.baseUrl = "https://example.test"};
  e_.device_token = "token";
  feed(activity("a.exe"), kT0 + 21'000);
  ASSERT_EQ(e_.outbox.size(), 1u);
  EXPECT_EQ(e_.outbox[0].spans[0].endedAt, kT0 + 21'000);
}

}  // namespace
