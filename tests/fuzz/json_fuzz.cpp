// libFuzzer harness for the JSON reader and writer. Whatever the bytes, the
// reader must not crash; what it reads, the writer must write as JSON that
// reads again and settles after one more round; a document that is one number
// must hold the C library's correctly rounded reading of it.
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "common/json.hpp"
#include "common/json_value.hpp"

namespace {

std::string rewrite(std::string_view text, json::KeyOrder order) {
  json::Document doc;
  const auto root = doc.parse(text);
  if (!root) std::abort();  // the writer wrote something the reader refuses
  return json::compact(**root, order);
}

void check_number(const std::string& text, const json::Value& root) {
  if (!root.IsDouble() || text.empty() || static_cast<unsigned char>(text[0]) == 0xEF) return;
  double want = std::strtod(text.c_str(), nullptr);
  if (std::isinf(want)) want = 0.0;
  if (std::bit_cast<std::uint64_t>(want) != std::bit_cast<std::uint64_t>(root.GetDouble())) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  json::Document doc;
  const auto root = doc.parse(text);
  if (!root) return 0;
  check_number(text, **root);
  for (const auto order : {json::KeyOrder::document, json::KeyOrder::sorted}) {
    // A negative zero written as "-0" reads back as the integer 0: the second
    // round is where the text must stop changing.
    const std::string once = rewrite(json::compact(**root, order), order);
    if (rewrite(once, order) != once) std::abort();
  }
  return 0;
}
