/*
 * Tests grouping activity spans into sessions: add_span files a span into the open session for its
 * subject or closes that session and opens a new one, deciding by the idle gap, the length cap,
 * the span-count cap and overlaps. When a session closes, the carry map records the last span id
 * and end per subject, so a span that comes back later continues from there instead of repeating
 * time. close_stale closes sessions idle past the gap unless a running span continues them, and
 * rebuild replays a span list as if each span had been added in start order. enqueue keeps one
 * outbox entry per session at its latest change, within kOutboxLimit, and a session without spans
 * is treated as a broken invariant.
 */
#include "sessions/sessions.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "store/limits.hpp"

namespace {

// Ten minutes in ms, passed as the gap to every call unless a test needs another.
constexpr std::int64_t kGap = 600'000;
constexpr std::int64_t kT = 1'767'225'600'000;  // an arbitrary start instant

// Every span defaults to subject "app:x", which becomes the session key and the carry key that the
// tests look up.
Span span(std::string id, std::int64_t start, std::int64_t end, std::string subject = "app:x") {
  Span s;
  s.id = std::move(id);
  s.subject = std::move(subject);
  s.app = "X";
  s.bundleId = "x.exe";
  s.title = "T " + s.id;
  s.startedAt = start;
  s.endedAt = end;
  return s;
}

std::vector<std::string> ids_of(const std::vector<Session>& list) {
  std::vector<std::string> out;
  for (const auto& s : list) out.push_back(s.id);
  return out;
}

// start_after_end is the new start minus the previous end (kT + 60'000). Gaps of 0 and exactly
// kGap join, kGap + 1 splits, and -1, an overlap, also splits.
TEST(AddSpan, GapRuleAtTheBoundary) {
  struct Case {
    std::int64_t start_after_end;
    bool joins;
  } cases[] = {{0, true}, {kGap, true}, {kGap + 1, false}, {-1, false} /* overlap */};
  for (const auto& c : cases) {
    Sessions ss;
    auto first = sessions::add_span(ss, span("a", kT, kT + 60'000), kGap);
    ASSERT_EQ(first.size(), 1u);
    const auto start = kT + 60'000 + c.start_after_end;
    auto r = sessions::add_span(ss, span("b", start, start + 60'000), kGap);
    if (c.joins) {
      ASSERT_EQ(r.size(), 1u);
      EXPECT_EQ(r[0].id, first[0].id);
      EXPECT_EQ(r[0].spans.size(), 2u);
      // Joining leaves no carry entry; a split closes the first session and records ("a", kT +
      // 60'000) for the subject.
      EXPECT_TRUE(ss.carry.empty());
    } else {
      ASSERT_EQ(r.size(), 2u) << c.start_after_end;
      EXPECT_EQ(r[0].id, first[0].id);  // closed first, then the new one
      EXPECT_EQ(r[0].spans.size(), 1u);
      EXPECT_NE(r[1].id, first[0].id);
      ASSERT_EQ(ss.open.size(), 1u);
      EXPECT_EQ(ss.open[0].id, r[1].id);
      EXPECT_EQ(ss.carry.at("app:x"), (CarryEntry{"a", kT + 60'000}));
    }
  }
}

// The gap is set to a thousand times kGap so only the cap decides: a span ending exactly
// kMaxSpanMs after the session's start at kT joins, and one ms more opens a second session.
TEST(AddSpan, LengthCapAtTheBoundary) {
  for (std::int64_t extra : {0, 1}) {
    Sessions ss;
    sessions::add_span(ss, span("a", kT, kT + 60'000), kGap);
    const auto end = kT + limits::kMaxSpanMs + extra;
    auto r = sessions::add_span(ss, span("b", end - 60'000, end), kGap * 1000);
    EXPECT_EQ(r.size(), extra == 0 ? 1u : 2u) << extra;
  }
}

// Spans 5 ms long, 10 ms apart, so the gap never splits them; span number kMaxSessionSpans + 1
// must start a new session.
TEST(AddSpan, SpanCountCap) {
  Sessions ss;
  std::int64_t t = kT;
  for (std::size_t i = 0; i < limits::kMaxSessionSpans; ++i, t += 10) {
    auto r = sessions::add_span(ss, span("s" + std::to_string(i), t, t + 5), kGap);
    ASSERT_EQ(r.size(), 1u) << i;
  }
  EXPECT_EQ(ss.open[0].spans.size(), limits::kMaxSessionSpans);
  auto r = sessions::add_span(ss, span("last", t, t + 5), kGap);
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0].spans.size(), limits::kMaxSessionSpans);
  EXPECT_EQ(r[1].spans.size(), 1u);
}

// Adding a span id already in the session updates that part in place instead of adding a second
// part.
TEST(AddSpan, SameSpanAgainGrowsItsPart) {
  Sessions ss;
  auto s = span("run", kT, kT + 20'000);
  sessions::add_span(ss, s, kGap);

  s.endedAt = kT + 30'000;
  s.title.reset();  // an absent title keeps the stored one
  auto r = sessions::add_span(ss, s, kGap);
  ASSERT_EQ(r.size(), 1u);
  ASSERT_EQ(r[0].spans.size(), 1u);
  EXPECT_EQ(r[0].spans[0].endedAt, kT + 30'000);
  EXPECT_EQ(r[0].spans[0].title, "T run");

  s.endedAt = kT + 25'000;  // an end never moves back
  s.title = "new";
  r = sessions::add_span(ss, s, kGap);
  EXPECT_EQ(r[0].spans[0].endedAt, kT + 30'000);
  EXPECT_EQ(r[0].spans[0].title, "new");

  // A private update drops the stored title and marks the whole session private.
  s.is_private = true;
  r = sessions::add_span(ss, s, kGap);
  EXPECT_FALSE(r[0].spans[0].title.has_value());
  EXPECT_TRUE(r[0].is_private);
}

// a is extended to kT + 50'000, but b starts at kT + 30'000, so a's part is clipped there to keep
// parts from overlapping.
TEST(AddSpan, MiddlePartStopsAtTheNextPart) {
  Sessions ss;
  auto a = span("a", kT, kT + 20'000);
  sessions::add_span(ss, a, kGap);
  sessions::add_span(ss, span("b", kT + 30'000, kT + 60'000), kGap);
  a.endedAt = kT + 50'000;
  auto r = sessions::add_span(ss, a, kGap);
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].spans[0].endedAt, kT + 30'000);
}

// The span grows past the cap measured from kT: the old session closes with its part cut at cap,
// and the remaining 5'000 ms open a new session starting at cap.
TEST(AddSpan, ReturningSpanPastTheLengthCapContinuesInANewSession) {
  Sessions ss;
  auto s = span("long", kT, kT + 60'000);
  auto first = sessions::add_span(ss, s, kGap);
  const auto cap = kT + limits::kMaxSpanMs;
  s.endedAt = cap + 5'000;
  auto r = sessions::add_span(ss, s, kGap);
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0].id, first[0].id);
  EXPECT_EQ(r[0].spans[0].endedAt, cap);
  EXPECT_EQ(r[1].spans[0].startedAt, cap);  // the rest starts where the closed one stopped
  EXPECT_EQ(r[1].spans[0].endedAt, cap + 5'000);
  EXPECT_EQ(ss.carry.at("app:x"), (CarryEntry{"long", cap}));

  // After the continuation closes too, the same span with no later end adds nothing.
  sessions::close_at(ss, 0);
  // Carry is set to the long span at the cap, so re-adding it with an end at cap has nothing new
  // to file.
  ss.carry["app:x"] = CarryEntry{"long", cap};
  s.endedAt = cap;
  EXPECT_TRUE(sessions::add_span(ss, s, kGap).empty());
  EXPECT_TRUE(ss.open.empty());
  // A carry entry for another span id is ignored.
  auto other = span("other", kT, kT + 30'000);
  // The carry entry names "long", so "other" starts at its own start and is not cut.
  auto fresh = sessions::add_span(ss, other, kGap);
  ASSERT_EQ(fresh.size(), 1u);
  EXPECT_EQ(fresh[0].spans[0].startedAt, kT);
}

TEST(AddSpan, NewSessionCopiesTheSpanAndUpdatesFromLaterOnes) {
  Sessions ss;
  auto a = span("a", kT, kT + 20'000);
  a.kind = SpanKind::web;
  a.browser = true;
  a.context.category = "code";
  auto r = sessions::add_span(ss, a, kGap);
  ASSERT_EQ(r.size(), 1u);
  const Session& s = r[0];
  // 36 characters with '4' at index 14 is the layout of a random (version 4) UUID.
  EXPECT_EQ(s.id.size(), 36u);
  EXPECT_EQ(s.id[14], '4');
  EXPECT_EQ(s.key, "app:x");
  EXPECT_EQ(s.kind, SpanKind::web);
  EXPECT_TRUE(s.browser);
  EXPECT_EQ(s.context.category, "code");

  // A later span updates the session's app and privacy, but bundleId, kind and browser stay as the
  // opening span set them.
  auto b = span("b", kT + 30'000, kT + 50'000);
  b.app = "X2";
  b.bundleId = "other.exe";
  b.kind = SpanKind::app;
  b.browser = false;
  b.is_private = true;
  r = sessions::add_span(ss, b, kGap);
  EXPECT_EQ(r[0].app, "X2");
  EXPECT_EQ(r[0].bundleId, "x.exe");  // kept from the opening span
  EXPECT_EQ(r[0].kind, SpanKind::web);
  EXPECT_TRUE(r[0].browser);
  EXPECT_TRUE(r[0].is_private);
  EXPECT_FALSE(r[0].spans[1].title.has_value());  // private parts carry no title
}

// Merging in another context: a page without a label clears the label, a repository brings its own
// label, and a category alone changes only the category.
TEST(Merge, LabelFollowsPageAndRepository) {
  auto ctx = [](std::optional<std::string> cat, bool web, bool code, std::optional<std::string> label) {
    AppContext c;
    c.category = std::move(cat);
    if (web) c.web = WebContext{.url = "https://x"};
    if (code) c.code = CodeInfo{.repo = "r"};
    c.label = std::move(label);
    return c;
  };
  struct Case {
    const char* name;
    AppContext other;
    std::optional<std::string> category;
    std::optional<std::string> label;
  } cases[] = {
      {"web without label clears the label", ctx(std::nullopt, true, false, std::nullopt), "design", std::nullopt},
      {"code brings its label", ctx(std::nullopt, false, true, "repo"), "design", "repo"},
      {"category only keeps the label", ctx("code", false, false, "ignored"), "code", "old"},
      {"nothing keeps everything", AppContext{}, "design", "old"},
  };
  for (const auto& c : cases) {
    // self starts with category "design", a page and the label "old"; its page is never removed by
    // a merge.
    AppContext self = ctx("design", true, false, "old");
    self.merge(c.other);
    EXPECT_EQ(self.category, c.category) << c.name;
    EXPECT_EQ(self.label, c.label) << c.name;
    EXPECT_TRUE(self.web.has_value()) << c.name;  // never cleared
  }
}

// The session ends at end. A running span keeps it open when it is the same span, or starts in
// (end, end + kGap] with the same subject; otherwise the distance to now decides.
TEST(CloseStale, GapAndRunningSpan) {
  const std::int64_t end = kT + 60'000;
  struct Case {
    const char* name;
    std::int64_t now;
    std::optional<Span> running;
    bool closes;
  } cases[] = {
      {"exactly the gap stays", end + kGap, std::nullopt, false},
      {"one ms more closes", end + kGap + 1, std::nullopt, true},
      {"running span with the last part's id keeps it", end + 10 * kGap, span("a", kT, end), false},
      {"running span starting within the gap keeps it", end + 10 * kGap, span("r", end + kGap, end + kGap + 1), false},
      {"running span starting after the gap does not", end + 10 * kGap, span("r", end + kGap + 1, end + kGap + 2),
       true},
      {"running span starting before the end does not", end + 10 * kGap, span("r", end - 1, end + 5), true},
      {"running span of another subject does not", end + 10 * kGap, span("a", kT, end, "app:other"), true},
  };
  for (const auto& c : cases) {
    Sessions ss;
    sessions::add_span(ss, span("a", kT, end), kGap);
    auto closed = sessions::close_stale(ss, c.now, kGap, c.running ? &*c.running : nullptr);
    EXPECT_EQ(closed.size(), c.closes ? 1u : 0u) << c.name;
    EXPECT_EQ(ss.open.size(), c.closes ? 0u : 1u) << c.name;
    if (c.closes) {
      EXPECT_EQ(ss.carry.at("app:x"), (CarryEntry{"a", end})) << c.name;
    }
  }
}

// At now = kT + 1000 + kGap + 1, k1 and k2 are 1 ms past the gap and close, while k3 ended at kT +
// kGap, only 1001 ms ago; closing k1 must not skip k2 in the walk.
TEST(CloseStale, WalkContinuesAfterARemoval) {
  Sessions ss;
  sessions::add_span(ss, span("a", kT, kT + 1000, "k1"), kGap);
  sessions::add_span(ss, span("b", kT, kT + 1000, "k2"), kGap);
  sessions::add_span(ss, span("c", kT, kT + kGap, "k3"), kGap);
  auto closed = sessions::close_stale(ss, kT + 1000 + kGap + 1, kGap, nullptr);
  ASSERT_EQ(closed.size(), 2u);
  EXPECT_EQ(closed[0].key, "k1");
  EXPECT_EQ(closed[1].key, "k2");
  ASSERT_EQ(ss.open.size(), 1u);
  EXPECT_EQ(ss.open[0].key, "k3");
}

// Open sessions come from state.json, so their times may be anything a file
// can hold; the rules still decide by the true distances.
TEST(ExtremeStoredTimes, RulesDecideByTheTrueDistance) {
  // Distances such as kT - kMin do not fit in an int64, yet each rule must still see a session at
  // kMin as far past and one near kMax as far from any cap.
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  const auto stored = [](std::int64_t start, std::int64_t end) {
    Sessions ss;
    sessions::add_span(ss, span("old", start, end), kGap);
    return ss;
  };

  // Ended at the far past: far more than the gap ago.
  Sessions past = stored(kMin, kMin);
  EXPECT_EQ(sessions::close_stale(past, kT, kGap, nullptr).size(), 1u);
  past = stored(kMin, kMin);
  const Span late = span("r", kT, kT + 1000);
  EXPECT_EQ(sessions::close_stale(past, kT, kGap, &late).size(), 1u);
  past = stored(kMin, kMin);
  EXPECT_EQ(sessions::add_span(past, span("new", kT, kT + 60'000), kGap).size(), 2u);  // closed, then new

  // Started at the far future: the length cap lies beyond any time.
  Sessions future = stored(kMax - 10, kMax - 5);
  auto again = sessions::add_span(future, span("old", kMax - 10, kMax - 1), kGap);
  ASSERT_EQ(again.size(), 1u);
  EXPECT_EQ(again[0].spans.back().endedAt, kMax - 1);
  EXPECT_TRUE(future.carry.empty());

  // A span from the far past against a session at the far future.
  future = stored(kMax - 10, kMax - 5);
  EXPECT_EQ(sessions::add_span(future, span("new", kMin, kMin + 1), kGap).size(), 2u);  // overlaps: a new session
}

// Spans are given out of start order. Filed in order, a and b join, o opens its own session, and c
// comes 1'240'000 ms after b ends, so it closes a+b and opens a third session.
TEST(Rebuild, GroupsAsIfFiledInOrderAndListsEachSessionOnce) {
  std::vector<Span> spans = {
      span("c", kT + 2 * kGap + 100'000, kT + 2 * kGap + 200'000),  // after a long gap
      span("b", kT + 30'000, kT + 60'000),
      span("a", kT, kT + 20'000),
      span("o", kT + 10'000, kT + 15'000, "app:other"),
  };
  auto rebuilt = sessions::rebuild(spans, kGap);
  ASSERT_EQ(rebuilt.changed.size(), 3u);
  EXPECT_EQ(rebuilt.changed[0].key, "app:x");
  ASSERT_EQ(rebuilt.changed[0].spans.size(), 2u);  // its last form
  EXPECT_EQ(rebuilt.changed[0].spans[0].spanId, "a");
  EXPECT_EQ(rebuilt.changed[1].key, "app:other");
  EXPECT_EQ(rebuilt.changed[2].spans[0].spanId, "c");
  // Only the sessions of o and c stay open; the a+b session was closed, leaving carry ("b", kT +
  // 60'000).
  EXPECT_EQ(ids_of(rebuilt.sessions.open), (std::vector<std::string>{rebuilt.changed[1].id, rebuilt.changed[2].id}));
  EXPECT_EQ(rebuilt.sessions.carry.at("app:x"), (CarryEntry{"b", kT + 60'000}));
}

// An empty list reports no change. Re-enqueueing id "10" moves it to the end with the new data
// without adding an entry; a brand-new id drops the oldest, "0", so "1" becomes the front.
TEST(Outbox, ReplacesMovesAndKeepsTheNewest) {
  std::vector<Session> outbox;
  EXPECT_FALSE(sessions::enqueue(outbox, {}));
  std::vector<Session> batch;
  for (std::size_t i = 0; i < limits::kOutboxLimit; ++i) batch.push_back(Session{.id = std::to_string(i)});
  EXPECT_TRUE(sessions::enqueue(outbox, batch));
  ASSERT_EQ(outbox.size(), limits::kOutboxLimit);

  Session again{.id = "10", .app = "newer"};
  sessions::enqueue(outbox, {again});
  ASSERT_EQ(outbox.size(), limits::kOutboxLimit);
  EXPECT_EQ(outbox.back().app, "newer");
  EXPECT_EQ(std::count_if(outbox.begin(), outbox.end(), [](const Session& s) { return s.id == "10"; }), 1);

  sessions::enqueue(outbox, {Session{.id = "fresh"}});
  ASSERT_EQ(outbox.size(), limits::kOutboxLimit);  // 5000 stay, not 4999
  EXPECT_EQ(outbox.front().id, "1");
  EXPECT_EQ(outbox.back().id, "fresh");
}

// Ids already in the outbox are replaced with the list's version and moved to the end in the
// list's order; an entry that is already last stays in place.
TEST(Outbox, EachSessionKeepsOneEntryAtItsLatestChange) {
  struct Case {
    std::vector<std::string> outbox, list, want;
  } cases[] = {
      {{}, {"a", "b"}, {"a", "b"}},
      {{"a", "b", "c"}, {"c"}, {"a", "b", "c"}},       // the newest, replaced where it stands
      {{"a", "b", "c"}, {"a"}, {"b", "c", "a"}},       // an older one moves to the end
      {{"a", "b", "c"}, {"c", "a"}, {"b", "c", "a"}},  // in the list's order
      {{"a", "b", "c"}, {"b", "c", "d"}, {"a", "b", "c", "d"}},
      {{"a", "b"}, {"x", "b", "a"}, {"x", "b", "a"}},
  };
  for (const auto& c : cases) {
    std::vector<Session> outbox;
    for (const auto& id : c.outbox) outbox.push_back(Session{.id = id, .app = "old"});
    std::vector<Session> list;
    for (const auto& id : c.list) list.push_back(Session{.id = id, .app = "new"});
    EXPECT_TRUE(sessions::enqueue(outbox, list));
    std::vector<std::string> ids;
    for (const auto& s : outbox) {
      ids.push_back(s.id);
      const bool listed = std::find(c.list.begin(), c.list.end(), s.id) != c.list.end();
      EXPECT_EQ(s.app, listed ? "new" : "old") << s.id;
    }
    EXPECT_EQ(ids, c.want);
  }
}

// An open session with no spans trips the check in both add_span and close_at; the first death
// test also matches the check's message.
TEST(SessionsDeathTest, SessionWithoutSpansIsABrokenInvariant) {
  Sessions ss;
  ss.open.push_back(Session{.id = "s", .key = "app:x"});
  EXPECT_DEATH(sessions::add_span(ss, span("a", kT, kT + 1), kGap), "a session has spans");
  EXPECT_DEATH(sessions::close_at(ss, 3), "");
}

}  // namespace
