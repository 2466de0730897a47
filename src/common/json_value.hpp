// Any parsed JSON value written back as compact text, for answers that are
// handed on as they came (the day blocks) and for tools that print them.
#pragma once

#include <cstdint>
#include <string>

#include "common/json.hpp"

namespace json {

enum class KeyOrder : std::uint8_t {
  document,  // members as the document gave them
  sorted,    // members by their names' bytes; equal names keep their order
};

// Appends v to out. Iterative and without a depth limit, so any nesting the
// parser accepted is written back.
void write_value(const Value& v, std::string& out, KeyOrder order = KeyOrder::document);
[[nodiscard]] std::string compact(const Value& v, KeyOrder order = KeyOrder::document);

}  // namespace json
