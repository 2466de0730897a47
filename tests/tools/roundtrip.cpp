/*
 * Reads text as one of the three stored forms and writes it back with the writers a save uses. It
 * returns the canonical bytes, or the read error unchanged; state uses parse_state and ser_state,
 * while outbox and day are lists read by read_stored.
 */
#include "tools/roundtrip.hpp"

#include "store/files.hpp"
#include "store/record_json.hpp"
#include "store/state_json.hpp"

namespace tools {

// Written back with the writers a save uses.
json::Result<std::string> roundtrip(Form form, std::string_view text) {
  if (form == Form::state) {
    auto st = store::parse_state(text);
    if (!st) return std::unexpected(st.error());
    std::string out;
    json::Writer w(out);
    store::ser_state(*st, w);
    return out;
  }
  if (form == Form::outbox) {
    auto list = store::read_stored(text, store::de_sessions);
    if (!list) return std::unexpected(list.error());
    return store::write_sessions(*list);
  }
  // Form::day, and any value that is neither state nor outbox, reads as a list of spans.
  auto list = store::read_stored(text, store::de_spans);
  if (!list) return std::unexpected(list.error());
  return store::write_spans(*list);
}

}  // namespace tools
