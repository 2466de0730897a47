// The JSON form of the `state` command's answer: fifteen keys in a fixed
// order, the nested records written by the stored files' own writers.
#pragma once

#include <string>

namespace engine {
struct Snapshot;
}
namespace json {
class Writer;
}

namespace shell {

[[nodiscard]] std::string state_answer(const engine::Snapshot& snapshot);

// The `projects` member; written only when the snapshot holds a projects view.
void write_projects(const engine::Snapshot& snapshot, json::Writer& w);

}  // namespace shell
