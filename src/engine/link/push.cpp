#include "engine/link/push.hpp"

#include <algorithm>

#include "api/api.hpp"
#include "api/push_payload.hpp"
#include "common/memory.hpp"
#include "engine/link/server_link.hpp"
#include "engine/link/link_time.hpp"
#include "engine/link/push_pass.hpp"
#include "engine/core/store_files.hpp"

namespace engine {

namespace {

constexpr int kMaxPasses = 30;

struct Answers {
  std::set<std::string> in_future_ids;
  std::set<std::string> refused_ids;
};

enum class Sent : std::uint8_t { answered, refused, failed, link_changed };

struct BatchOutcome {
  Sent sent = Sent::answered;
  std::optional<ApiError> error;
};

bool is_refusal(const ApiError& e) { return e.status == 400 || e.status == 413; }

// One POST with a handle of its own; none of it under the lock.
BatchOutcome send_batch(const Shared& shared, const PushBatch& batch, const std::optional<std::string>& token,
                        Answers& answers) {
  const Api api = api_context(shared, true);
  if (api.token != token) return {Sent::link_changed, std::nullopt};
  auto r = api::request<PushActivityResponse>(api, api::Method::post, "/activity", api::push_body(batch));
  if (!r) return {is_refusal(r.error()) ? Sent::refused : Sent::failed, std::move(r.error())};
  for (const auto& rejected : r->rejected) {
    (rejected.code == "in_future" ? answers.in_future_ids : answers.refused_ids).insert(rejected.id);
  }
  return {};
}

// Drops the one session the server keeps refusing, whatever it holds now.
bool skip_session(const Shared& shared, const std::string& id, const std::string& note,
                  const std::optional<std::string>& token) {
  auto g = shared.lock();
  if (g->device_token != token) {
    shared.emit_if_changed(std::move(g));
    return false;
  }
  std::erase_if(g->outbox, [&](const Session& s) { return s.id == id; });
  g->outbox_dirty = true;
  g->sync.lastError = note;
  g->sync.lastErrorAt = shared.now();
  g->state_dirty = true;
  store::save(*g);
  shared.emit(std::move(g));
  return true;
}

// A failure of a link that has ended meanwhile leaves nothing behind: the
// sync status then belongs to whatever link came after it.
void record_for_link(const Shared& shared, const ApiError& error, const std::optional<std::string>& token) {
  auto g = shared.lock();
  const bool same = g->device_token == token;
  shared.emit_if_changed(std::move(g));
  if (same) record_api_error(shared, error);
}

}  // namespace

void push_activity(const Shared& shared) {
  // A large outbox leaves its copies and request bodies freed but kept by
  // the allocator; the program then idles for hours at that size.
  struct GiveBack {
    bool sent = false;
    ~GiveBack() {
      if (sent) memory::give_back();
    }
  } give_back;
  PushLimits limits;
  std::optional<std::string> skip_note;
  for (int pass_no = 0; pass_no < kMaxPasses; ++pass_no) {
    auto g = shared.lock();
    const std::int64_t now = shared.now();
    PushPass pass;
    const std::optional<std::string> token = g->device_token;
    // Without a link nothing goes out: a request without a token would only
    // be refused, and the refusal would sign out a device already signed out.
    if (g->connected()) pass = build_push_pass(g->outbox, limits);
    g->next_flush_at = next_flush(g->settings, now);
    g->push_soon = false;
    shared.emit_if_changed(std::move(g));
    if (pass.sent.empty()) return;
    give_back.sent = true;

    Answers answers;
    BatchOutcome outcome;
    for (const auto& batch : pass.batches) {
      outcome = send_batch(shared, batch, token, answers);
      if (outcome.sent != Sent::answered) break;
    }
    switch (outcome.sent) {
      case Sent::link_changed: return;
      case Sent::failed: record_for_link(shared, *outcome.error, token); return;
      case Sent::refused:
        if (!shrink(limits, pass.sent.size())) {
          skip_note = std::string(kSkipMessagePrefix) + outcome.error->message;
          if (!skip_session(shared, pass.sent.front().id, *skip_note, token)) return;
          limits = PushLimits{};
        }
        continue;
      case Sent::answered: break;
    }
    if (!apply_push_result(shared, pass.sent, answers.in_future_ids, answers.refused_ids, skip_note, token)) return;
    if (pass.sent.size() >= pass.outbox_len) return;
    // Everything put off for the clock: another pass would send the same again.
    const bool all_put_off =
        std::ranges::all_of(pass.sent, [&](const Session& s) { return answers.in_future_ids.contains(s.id); });
    if (all_put_off) return;
  }
}

bool apply_push_result(const Shared& shared, const std::vector<Session>& sent,
                       const std::set<std::string>& in_future_ids, const std::set<std::string>& refused_ids,
                       const std::optional<std::string>& note, const std::optional<std::string>& token) {
  auto g = shared.lock();
  if (g->device_token != token) {
    shared.emit_if_changed(std::move(g));
    return false;
  }
  const std::int64_t now = shared.now();
  remove_pushed(g->outbox, sent, in_future_ids, refused_ids);
  g->outbox_dirty = true;
  const std::optional<std::string> message =
      in_future_ids.empty() ? note : std::optional<std::string>(std::string(kClockAheadMessage));
  g->sync.lastOkAt = now;
  g->sync.lastError = message;
  g->sync.lastErrorAt = message ? std::optional<std::int64_t>(now) : std::nullopt;
  g->state_dirty = true;
  store::save(*g);
  g->changed = true;
  shared.emit_if_changed(std::move(g));
  return true;
}

}  // namespace engine
