// Reads a document as one of the stored file forms and writes it back canonically.
#pragma once

#include <string>
#include <string_view>

#include "common/json.hpp"

namespace tools {

enum class Form { state, outbox, day };

// The canonical bytes, or the reason the document does not read.
json::Result<std::string> roundtrip(Form form, std::string_view text);

}  // namespace tools
