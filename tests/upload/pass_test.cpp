// Cutting the outbox into passes and batches, splitting an oversized session,
// shrinking after refusals and trimming the outbox by the answer: pure rules.
#include <gtest/gtest.h>

#include "api/push_payload.hpp"
#include "engine/link/push_pass.hpp"
#include "support/spans.hpp"

namespace {

using engine::PushLimits;

// Ids, starts and ends differ by i, and the title length sets the record's size; for i below 10
// the ids have one digit, so those records are equal in size.
Session numbered(int i, std::size_t title_len = 10) {
  Session s = support::session("s" + std::to_string(i), 1'700'000'000'000 + i, 1'700'000'060'000 + i);
  s.spans[0].title = std::string(title_len, 't');
  return s;
}

// n sessions, s0 to s(n-1), in that order.
std::vector<Session> outbox_of(int n, std::size_t title_len = 10) {
  std::vector<Session> out;
  for (int i = 0; i < n; ++i) out.push_back(numbered(i, title_len));
  return out;
}

// The exact byte count of one session's upload record.
std::uint64_t record_size(const Session& s) { return api::payload_size(api::push_payload(s)); }

TEST(PushPass, TakesAtMostTheSessionLimitFromTheFront) {
  auto outbox = outbox_of(450);
  std::vector<std::size_t> taken;
  while (!outbox.empty()) {
    // Each pass takes from the front of what is left: with default limits 450 sessions go as 200,
    // 200 and 50, each pass in one batch, and outbox_len gives the outbox's size before the pass.
    const auto pass = engine::build_push_pass(outbox, PushLimits{});
    ASSERT_EQ(pass.batches.size(), 1u);
    ASSERT_EQ(pass.batches[0].size(), pass.sent.size());
    EXPECT_EQ(pass.outbox_len, outbox.size());
    EXPECT_EQ(pass.sent.front().id, outbox.front().id);
    taken.push_back(pass.sent.size());
    // Removing every sent session, with no ids in the other lists, moves the front along for the
    // next pass.
    engine::remove_pushed(outbox, pass.sent, {}, {});
  }
  EXPECT_EQ(taken, (std::vector<std::size_t>{200, 200, 50}));
}

TEST(PushPass, TheBodyIsTheBatchAndTheCounterRunsSixBytesAhead) {
  const auto outbox = outbox_of(3);
  const auto pass = engine::build_push_pass(outbox, PushLimits{});
  ASSERT_EQ(pass.batches.size(), 1u);
  const auto body = api::push_body(pass.batches[0]);
  std::string want = R"({"sessions":[)";
  // The counter adds each record plus one byte for its separator on top of kBodyOverhead; the body
  // is 13 opening bytes, the records, n - 1 commas and 2 closing bytes, so counter = body + 6
  // holds only when kBodyOverhead is 20.
  std::uint64_t counter = engine::kBodyOverhead;
  for (const auto& s : outbox) {
    const auto record = api::push_session_json(api::push_payload(s));
    want += record + ",";
    counter += record.size() + 1;
  }
  want.back() = ']';
  want += "}";
  EXPECT_EQ(body, want);
  EXPECT_EQ(counter, body.size() + 6);
  EXPECT_EQ(api::push_body({}), R"({"sessions":[]})");
}

TEST(PushPass, StopsWhereTheNextRecordWouldPassTheByteLimit) {
  const auto outbox = outbox_of(10);
  const std::uint64_t n = record_size(outbox[0]);  // all records are the same size
  for (std::size_t k = 1; k <= 4; ++k) {
    // exact is the counter after k records; a limit of exact admits k, exact + n still admits k
    // because a further record needs n + 1 more, and exact - 1 admits only k - 1, so a record
    // enters while the counter stays at or under the limit.
    const std::uint64_t exact = engine::kBodyOverhead + k * (n + 1);
    // A counter landing exactly on the limit still takes the record.
    EXPECT_EQ(engine::build_push_pass(outbox, PushLimits{200, exact}).sent.size(), k) << k;
    EXPECT_EQ(engine::build_push_pass(outbox, PushLimits{200, exact + n}).sent.size(), k) << k;
    if (k > 1) {
      EXPECT_EQ(engine::build_push_pass(outbox, PushLimits{200, exact - 1}).sent.size(), k - 1) << k;
    }
  }
}

TEST(PushPass, ARecordBelowTheLimitAlwaysEntersAnEmptyBatch) {
  const auto outbox = outbox_of(2);
  const std::uint64_t n = record_size(outbox[0]);
  // n + 1 lies below kBodyOverhead + n + 1, the counter after one record, yet the first record
  // still enters the batch that holds nothing; the second does not.
  const auto pass = engine::build_push_pass(outbox, PushLimits{200, n + 1});
  ASSERT_EQ(pass.sent.size(), 1u);
  EXPECT_EQ(pass.batches, (std::vector<engine::PushBatch>{{api::push_session_json(api::push_payload(outbox[0]))}}));
}

// count spans of 500 ms each, starting a second apart, each with a 60-character title.
Session with_spans(std::string id, int count) {
  Session s = support::session(std::move(id));
  s.spans.clear();
  for (int i = 0; i < count; ++i)
    s.spans.push_back(SessionSpan{.spanId = "x" + std::to_string(i),
                                  .startedAt = 1'700'000'000'000 + i * 1000,
                                  .endedAt = 1'700'000'000'500 + i * 1000,
                                  .title = std::string(60, 'w')});
  return s;
}

TEST(PushPass, AnOversizedSessionGoesAloneInPiecesOfConsecutiveSpans) {
  const Session big = with_spans("big", 2000);
  const auto p = api::push_payload(big);
  const std::uint64_t size = api::payload_size(p);
  ASSERT_GT(size, 240'000u);
  ASSERT_LT(size, 300'000u);

  const std::vector<Session> outbox = {big, numbered(1)};
  // At 100,000 bytes the big session cannot fit one batch, so the pass sends it alone, leaving s1,
  // and spreads it over three batches of one piece each.
  const auto pass = engine::build_push_pass(outbox, PushLimits{200, 100'000});
  ASSERT_EQ(pass.sent.size(), 1u);
  EXPECT_EQ(pass.sent[0], big);
  ASSERT_EQ(pass.batches.size(), 3u);
  std::size_t next_span = 0;
  for (const auto& batch : pass.batches) {
    ASSERT_EQ(batch.size(), 1u);
    EXPECT_LE(api::push_body(batch).size(), 100'000u);
  }
  // The pieces from split_by_spans match the batches in order; each holds the next run of
  // consecutive spans and equals the whole record in every other field, and together they cover
  // every span once.
  const auto pieces = engine::split_by_spans(p, 100'000);
  ASSERT_EQ(pieces.size(), 3u);
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    EXPECT_EQ(pass.batches[i][0], api::push_session_json(pieces[i]));
    auto shell = pieces[i];
    shell.spans = p.spans;
    shell.spans.erase(shell.spans.begin(), shell.spans.begin() + static_cast<std::ptrdiff_t>(next_span));
    shell.spans.resize(pieces[i].spans.size());
    EXPECT_EQ(pieces[i].spans, shell.spans) << "piece " << i << " holds the next run of spans";
    auto whole = pieces[i];
    whole.spans = p.spans;
    EXPECT_EQ(whole, p) << "piece " << i << " carries the whole record";
    next_span += pieces[i].spans.size();
  }
  EXPECT_EQ(next_span, p.spans.size());
}

TEST(PushPass, AnOversizedSessionBehindOthersWaitsForItsOwnPass) {
  std::vector<Session> outbox = {numbered(1), with_spans("big", 2000), numbered(2)};
  const PushLimits small{200, 100'000};
  // The smaller session ahead of the oversized one goes alone in the first pass; the big one gets
  // the second pass to itself, and s2 is left for a later pass.
  const auto pass = engine::build_push_pass(outbox, small);
  ASSERT_EQ(pass.sent.size(), 1u);
  EXPECT_EQ(pass.sent[0].id, "s1");
  engine::remove_pushed(outbox, pass.sent, {}, {});
  const auto second = engine::build_push_pass(outbox, small);
  ASSERT_EQ(second.sent.size(), 1u);
  EXPECT_EQ(second.sent[0].id, "big");
  EXPECT_EQ(second.batches.size(), 3u);
}

TEST(PushPass, ASpanLargerThanTheLimitStillMakesAPiece) {
  Session s = with_spans("huge", 3);
  s.spans[1].title = std::string(250, 'z');  // clipped to 300 units: alone it passes a tiny limit
  // Each of the three spans becomes its own piece at a 100-byte limit, even where one span alone
  // passes the limit.
  const auto pieces = engine::split_by_spans(api::push_payload(s), 100);
  ASSERT_EQ(pieces.size(), 3u);
  for (const auto& piece : pieces) EXPECT_EQ(piece.spans.size(), 1u);
}

TEST(PushPass, AnEmptyOutboxMakesAnEmptyPass) {
  // No sessions give no sent sessions and no batches.
  const auto pass = engine::build_push_pass({}, PushLimits{});
  EXPECT_TRUE(pass.sent.empty());
  EXPECT_TRUE(pass.batches.empty());
}

TEST(Shrink, HalvesSessionsThenBytesThenGivesUp) {
  PushLimits limits;
  std::size_t taken = 200;
  std::vector<std::uint64_t> sessions;
  while (taken >= 2) {
    // While two or more sessions were taken, shrink halves the session limit from the count taken,
    // rounding down: 200 goes to 100, 50, 25, 12, 6, 3 and 1.
    ASSERT_TRUE(engine::shrink(limits, taken));
    sessions.push_back(limits.session_limit);
    taken = limits.session_limit;
  }
  EXPECT_EQ(sessions, (std::vector<std::uint64_t>{100, 50, 25, 12, 6, 3, 1}));
  std::vector<std::uint64_t> bytes;
  while (engine::shrink(limits, 1)) bytes.push_back(limits.byte_limit);
  EXPECT_EQ(bytes, (std::vector<std::uint64_t>{400'000, 200'000, 100'000, 50'000, 25'000}));
  EXPECT_EQ(limits.byte_limit, 25'000u);
}

TEST(RemovePushed, TakesWhatTheServerHasAndKeepsTheRest) {
  std::vector<Session> outbox = outbox_of(6);
  const std::vector<Session> sent(outbox.begin(), outbox.begin() + 5);
  outbox[1].spans[0].endedAt += 1000;    // changed while the upload was under way
  outbox[3].spans[0].title = "renamed";  // refused for good, whatever it holds now
  // s0 and s4 went as sent and are removed; s1 stays because it changed after being sent, s2 stays
  // because it is named in the third list, s3 goes because it is named in the fourth although it
  // changed, and s5 was never sent; true reports that something was removed.
  EXPECT_TRUE(engine::remove_pushed(outbox, sent, {"s2"}, {"s3"}));
  std::vector<std::string> left;
  for (const auto& s : outbox) left.push_back(s.id);
  EXPECT_EQ(left, (std::vector<std::string>{"s1", "s2", "s5"}));
  // With nothing sent or named, nothing is removed and it returns false.
  EXPECT_FALSE(engine::remove_pushed(outbox, {}, {}, {}));
}

}  // namespace
