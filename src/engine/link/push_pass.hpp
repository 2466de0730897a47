// The pure half of the upload: cutting the outbox into the batches of one
// pass, splitting a session too large for any batch by its spans, shrinking
// the limits after a refusal, and trimming the outbox by the server's answer.
// No lock, no clock, no network: the callers in push.cpp hold the lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "api/push_payload.hpp"
#include "store/records.hpp"

namespace engine {

inline constexpr std::uint64_t kSessionLimit = 200;
inline constexpr std::uint64_t kByteLimit = 800'000;
// Below this a single refused session is skipped instead of halved again.
inline constexpr std::uint64_t kSmallestByteLimit = 32'000;
// The counter starts this far ahead of the record bytes: {"sessions":[ and ]}
// take 15, and it counts a comma after every record, one more than travel.
inline constexpr std::uint64_t kBodyOverhead = 20;

struct PushLimits {
  std::uint64_t session_limit = kSessionLimit;
  std::uint64_t byte_limit = kByteLimit;
  bool operator==(const PushLimits&) const = default;
};

// One batch is one POST: its records already written, so what was counted
// is what is sent.
using PushBatch = std::vector<std::string>;

struct PushPass {
  std::vector<PushBatch> batches;
  std::vector<Session> sent;  // copies of the outbox sessions the pass takes
  std::size_t outbox_len = 0;
};

// Walks the outbox from the front within the limits.
[[nodiscard]] PushPass build_push_pass(std::span<const Session> outbox, const PushLimits& limits);

// Pieces of an oversized record: each the whole record with a run of
// consecutive spans, at least one span each.
[[nodiscard]] std::vector<api::PushSession> split_by_spans(const api::PushSession& p, std::uint64_t byte_limit);

// After a refusal of a pass that took `taken` sessions: halves the sessions,
// else the bytes; false when neither can shrink and the session is to be skipped.
[[nodiscard]] bool shrink(PushLimits& limits, std::size_t taken);

// Removes what the server has: every session refused for good, whatever it
// holds now, and every session still equal to a sent copy the server took.
// A session changed since it was sent, or put off as "in_future", stays.
// True when anything was removed.
bool remove_pushed(std::vector<Session>& outbox, const std::vector<Session>& sent,
                   const std::set<std::string>& in_future_ids, const std::set<std::string>& refused_ids);

}  // namespace engine
