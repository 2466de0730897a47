// Saving the engine record to the data folder, and the start-up steps that
// work on it. Run under the engine lock, which makes the saver the only writer.
//
// These store operations live in the engine's folder because they work on
// the engine record (engine::Engine), which src/store, a lower layer, cannot
// name; they keep the store:: names the rest of the program knows them by.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "engine/core/engine.hpp"
#include "store/files.hpp"

namespace store {

// Writes what is dirty: state.json, outbox.json, then the dirty days that are
// in the cache. A file whose write failed (a full disk, a folder gone) stays
// marked, so the next save, the tick's periodic one at the latest, writes it
// once it can: a span filed or ended while the disk was full would otherwise
// reach the disk only if its day or the state happened to change again.
void save(engine::Engine& e);

// outbox.json as a list of sessions; a file in the older form (a list of
// spans) is regrouped into sessions with the loaded state's session gap.
// Anything else gives an empty outbox, and a file of neither form is kept as a
// copy made at `now`. Sessions without spans are dropped.
std::vector<Session> load_outbox(const std::filesystem::path& data_dir, const State& state, std::int64_t now);

// Keeps in the day cache only today and the days still waiting to be written.
void trim_days(engine::Engine& e, std::int64_t now);

// Deletes every day file (with the temporary files and kept copies) and
// empties the day cache; the running span, the sessions and the outbox stay
// as they are, and nothing is saved. Files the program did not write stay,
// and a history folder that is a link stays one: its files go where it leads.
void clear_history(engine::Engine& e);

}  // namespace store
