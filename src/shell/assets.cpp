/*
 * Looks up the embedded page files by path and brotli-decompresses them on demand.
 */
#include "shell/assets.hpp"

#include <brotli/decode.h>

namespace shell {

const Asset* find_asset(std::string_view path) {
  for (const auto& a : kAssets) {
    if (path == a.path) return &a;
  }
  return nullptr;
}

std::optional<std::string> decompress(const Asset& asset) {
  // The buffer is sized to the expected served size; output that fails to decode, overflows it or
  // comes out shorter gives no result.
  std::string out(asset.served_size, '\0');
  std::size_t size = out.size();
  if (BrotliDecoderDecompress(asset.size, asset.data, &size, reinterpret_cast<uint8_t*>(out.data())) !=
          BROTLI_DECODER_RESULT_SUCCESS ||
      size != asset.served_size) {
    return std::nullopt;
  }
  return out;
}

}  // namespace shell
