// The page's two files, embedded brotli-compressed at build time and
// decompressed when served.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace shell {

struct Asset {
  const char* path;  // "/index.html", "/renderer.js"
  const char* mime;
  const unsigned char* data;
  std::size_t size;
  std::size_t served_size;
};

// Defined by the generated source.
extern const Asset kAssets[2];
extern const char* const kRendererHashSource;
// The tray icon, a 32×32 PNG.
extern const unsigned char kTrayIconPng[];
extern const unsigned kTrayIconPngSize;

// The asset for a path, from the fixed two-entry table.
[[nodiscard]] const Asset* find_asset(std::string_view path);
// The served bytes; none when the stored bytes are not valid brotli.
[[nodiscard]] std::optional<std::string> decompress(const Asset& asset);

}  // namespace shell
