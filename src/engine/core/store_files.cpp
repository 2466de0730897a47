/*
 * Writes the engine record's dirty parts to disk and prepares or empties the data it works from.
 * save drains the three dirty markers, load_outbox reads the outbox before the engine record
 * exists, trim_days drops clean cached days, and clear_history removes day files and resets the
 * cache.
 */
#include "engine/core/store_files.hpp"

#include <set>

#include "sessions/sessions.hpp"
#include "store/platform.hpp"
#include "store/record_json.hpp"
#include "store/span_closing.hpp"
#include "store/state_json.hpp"
#include "store/unreadable.hpp"

namespace store {

namespace fs = std::filesystem;

void save(engine::Engine& e) {
  if (e.state_dirty) e.state_dirty = !write_json_file(e.data_dir / kStateFile, write_state(e.state()));
  if (e.outbox_dirty) e.outbox_dirty = !write_json_file(e.data_dir / kOutboxFile, write_sessions(e.outbox));
  // The set is taken and emptied before writing, so a key put back after a failed write lands in a
  // fresh set rather than the one being walked.
  const std::set<std::string> keys = std::exchange(e.dirty_days, {});
  for (const auto& key : keys) {
    auto it = e.days.find(key);
    // A dirty day that is not in the cache is skipped, and since the set was emptied above it is
    // no longer marked.
    if (it == e.days.end()) continue;
    if (!write_json_file(day_file(e.history_dir, key), write_spans(it->second))) e.dirty_days.insert(key);
  }
}

std::vector<Session> load_outbox(const fs::path& data_dir, const State& state, std::int64_t now) {
  const fs::path file = data_dir / kOutboxFile;
  std::vector<Session> outbox;
  if (const auto text = read_file(file)) {
    // The current form is tried first; only text that is not a session list is read as spans.
    if (auto sessions = read_stored(*text, de_sessions))
      outbox = std::move(*sessions);
    else if (auto spans = parse_spans(*text))
      outbox = sessions::rebuild(*spans, session_gap(state.settings)).changed;
    else
      keep_unreadable(file, *text, now);
  }
  std::erase_if(outbox, [](const Session& s) { return s.spans.empty(); });
  return outbox;
}

void trim_days(engine::Engine& e, std::int64_t now) {
  const std::string today = day_key(now);
  // Example: a cache holding today, yesterday (dirty) and the day before (clean) keeps today and
  // yesterday.
  std::erase_if(e.days, [&](const auto& entry) { return entry.first != today && !e.dirty_days.contains(entry.first); });
}

void clear_history(engine::Engine& e) {
  // Only the program's files go, also where a link at `history` leads (the
  // user put the history there and asked to delete it); the link, and
  // whatever else the user keeps in the folder, stays.
  platform::remove_regular_files(e.history_dir,
                                 [](const std::string& name) { return day_of_history_entry(name).has_value(); });
  (void)platform::create_private_folders(e.history_dir);
  // The cache and the dirty set are emptied after the files go, so no later save writes a removed
  // day back.
  e.days.clear();
  e.dirty_days.clear();
}

}  // namespace store
