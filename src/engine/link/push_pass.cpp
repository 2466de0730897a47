#include "engine/link/push_pass.hpp"

#include <unordered_map>

namespace engine {

namespace {

PushBatch split_batch_records(const api::PushSession& p, std::uint64_t byte_limit) {
  PushBatch out;
  for (const auto& piece : split_by_spans(p, byte_limit)) out.push_back(api::push_session_json(piece));
  return out;
}

}  // namespace

PushPass build_push_pass(std::span<const Session> outbox, const PushLimits& limits) {
  PushPass pass;
  pass.outbox_len = outbox.size();
  PushBatch batch;
  std::uint64_t counter = kBodyOverhead;
  for (const auto& s : outbox) {
    const api::PushSession p = api::push_payload(s);
    std::string record = api::push_session_json(p);
    const std::uint64_t n = record.size();
    if (n < limits.byte_limit) {
      if (counter + n + 1 > limits.byte_limit && !batch.empty()) break;
      counter += n + 1;
      batch.push_back(std::move(record));
      pass.sent.push_back(s);
      if (batch.size() >= limits.session_limit) break;
      continue;
    }
    if (!batch.empty()) break;
    // Each piece goes alone, so every batch of this pass is one record.
    for (auto& piece : split_batch_records(p, limits.byte_limit)) pass.batches.push_back({std::move(piece)});
    pass.sent.push_back(s);
    return pass;
  }
  if (!batch.empty()) pass.batches.push_back(std::move(batch));
  return pass;
}

std::vector<api::PushSession> split_by_spans(const api::PushSession& p, std::uint64_t byte_limit) {
  api::PushSession shell = p;
  shell.spans.clear();
  const std::uint64_t base = api::payload_size(shell) + kBodyOverhead;
  std::vector<api::PushSession> pieces;
  api::PushSession current = shell;
  std::uint64_t counter = base;
  for (const auto& span : p.spans) {
    const std::uint64_t m = api::push_span_json(span).size() + 1;
    counter += m;
    if (!current.spans.empty() && counter > byte_limit) {
      pieces.push_back(std::move(current));
      current = shell;
      counter = base + m;
    }
    current.spans.push_back(span);
  }
  pieces.push_back(std::move(current));
  return pieces;
}

bool shrink(PushLimits& limits, std::size_t taken) {
  if (taken >= 2) {
    limits.session_limit = taken / 2;
    return true;
  }
  if (limits.byte_limit > kSmallestByteLimit) {
    limits.byte_limit /= 2;
    return true;
  }
  return false;
}

bool remove_pushed(std::vector<Session>& outbox, const std::vector<Session>& sent,
                   const std::set<std::string>& in_future_ids, const std::set<std::string>& refused_ids) {
  std::unordered_multimap<std::string_view, const Session*> done;
  done.reserve(sent.size());
  for (const auto& s : sent) {
    if (!in_future_ids.contains(s.id)) done.emplace(s.id, &s);
  }
  const auto taken = [&](const Session& s) {
    if (refused_ids.contains(s.id)) return true;
    auto [lo, hi] = done.equal_range(s.id);
    for (; lo != hi; ++lo) {
      if (*lo->second == s) return true;
    }
    return false;
  };
  const auto before = outbox.size();
  std::erase_if(outbox, taken);
  return outbox.size() != before;
}

}  // namespace engine
