// Ending the running span and filing finished spans: under the local day they
// started on, into the sessions of their subject, and, while connected, into
// the outbox. Everything runs under the engine lock held by the caller.
//
// These store operations live in the engine's folder because they work on
// the engine record (engine::Engine), which src/store, a lower layer, cannot
// name; they keep the store:: names the rest of the program knows them by.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/engine.hpp"
#include "store/span_closing.hpp"

namespace store {

// Ends the running span by the idle rules, files it, saves and marks the
// record changed; the caller notifies after unlocking.
void end_open_span(engine::Engine& e, bool idle, std::int64_t now);

// Files a finished span: its day list (a span filed again replaces its older
// copy), the sessions, the outbox while connected, an early upload, a save.
void record_span(engine::Engine& e, Span span, std::int64_t now);

// Puts a span into its day's list, which is in start order: its older copies
// (same id, same start) go, and it follows every span that started no later.
void file_in_day(std::vector<Span>& list, const Span& span);

// Sessions that changed: the state is dirty; the outbox takes them only while
// connected (the backfill after pairing rebuilds the rest from the day files).
void queue_sessions(engine::Engine& e, std::vector<Session> list);

// Puts the newest form of each session at the end of the outbox, which keeps
// the newest 5000.
void enqueue_outbox(engine::Engine& e, std::vector<Session> list);

}  // namespace store
