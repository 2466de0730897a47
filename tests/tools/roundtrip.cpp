#include "tools/roundtrip.hpp"

#include "store/files.hpp"
#include "store/record_json.hpp"
#include "store/state_json.hpp"

namespace tools {

json::Result<std::string> roundtrip(Form form, std::string_view text) {
  std::string out;
  json::Writer w(out);
  if (form == Form::state) {
    auto st = store::parse_state(text);
    if (!st) return std::unexpected(st.error());
    store::ser_state(*st, w);
    return out;
  }
  json::Document doc;
  auto root = store::parse_stored(doc, text);
  if (!root) return std::unexpected(root.error());
  if (form == Form::outbox) {
    auto list = store::de_sessions(**root);
    if (!list) return std::unexpected(list.error());
    store::ser_sessions(*list, w);
  } else {
    auto list = store::de_spans(**root);
    if (!list) return std::unexpected(list.error());
    store::ser_spans(*list, w);
  }
  return out;
}

}  // namespace tools
