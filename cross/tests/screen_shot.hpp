// Test helper: saves the screen, or a part of it, as a PNG file, through
// GDI alone. The image data is stored uncompressed (deflate's stored
// blocks), which every PNG reader accepts.
#pragma once

#include <windows.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace support {

namespace png_detail {

// Standard CRC-32, as PNG chunks need it, over the bytes from index from to the end. The table is
// built once, on the first call.
inline std::uint32_t crc32(const std::string& bytes, std::size_t from) {
  static const auto table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t n = 0; n < 256; ++n) {
      std::uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  std::uint32_t c = 0xFFFFFFFFu;
  for (std::size_t i = from; i < bytes.size(); ++i)
    c = table[(c ^ static_cast<unsigned char>(bytes[i])) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

// Appends v highest byte first, PNG's byte order; 13 becomes 00 00 00 0D.
inline void be32(std::string& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((v >> shift) & 0xFF);
}

// The CRC starts at start, after the length, so it covers only the type and the data.
inline void chunk(std::string& out, const char* type, const std::string& data) {
  be32(out, static_cast<std::uint32_t>(data.size()));
  const std::size_t start = out.size();
  out += type;
  out += data;
  be32(out, crc32(out, start));
}

// Rows of RGB bytes, each preceded by filter type 0.
inline std::string encode(int width, int height, const std::string& rows) {
  std::string png = "\x89PNG\r\n\x1a\n";
  std::string header;
  be32(header, static_cast<std::uint32_t>(width));
  be32(header, static_cast<std::uint32_t>(height));
  header += std::string("\x08\x02\x00\x00\x00", 5);  // 8-bit RGB, no interlace
  chunk(png, "IHDR", header);
  std::string z = "\x78\x01";
  constexpr std::size_t kBlock = 65535;
  // Rows are split into stored blocks of at most 65535 bytes, the most a 16-bit length holds. For
  // example, 100000 bytes give 65535 plus a final 34465. The at == 0 test still makes one final,
  // empty block when rows is empty.
  for (std::size_t at = 0; at < rows.size() || at == 0; at += kBlock) {
    const std::size_t n = std::min(kBlock, rows.size() - at);
    const bool last = at + n >= rows.size();
    // Each block header is a byte whose low bit marks the last block, then the length, lowest byte
    // first, and its ones' complement.
    z += static_cast<char>(last ? 1 : 0);
    z += static_cast<char>(n & 0xFF);
    z += static_cast<char>(n >> 8);
    z += static_cast<char>(~n & 0xFF);
    z += static_cast<char>((~n >> 8) & 0xFF);
    z.append(rows, at, n);
    if (last) break;
  }
  // Adler-32 of the uncompressed rows closes the stream, with b in the upper 16 bits and a in the
  // lower.
  std::uint32_t a = 1, b = 0;
  for (unsigned char c : rows) {
    a = (a + c) % 65521;
    b = (b + a) % 65521;
  }
  be32(z, (b << 16) | a);
  chunk(png, "IDAT", z);
  chunk(png, "IEND", "");
  return png;
}

}  // namespace png_detail

// The screen area in screen coordinates; the whole screen without one.
inline bool save_screen(const std::filesystem::path& out, std::optional<RECT> area = std::nullopt) {
  // Without an area, the primary screen from its top-left corner is used. An empty or inverted
  // area fails before any GDI object is made.
  const RECT r = area ? *area : RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  const int w = r.right - r.left, h = r.bottom - r.top;
  if (w <= 0 || h <= 0) return false;
  HDC screen = GetDC(nullptr);
  HDC mem = CreateCompatibleDC(screen);
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = w;
  bi.bmiHeader.biHeight = -h;  // top-down
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP dib = CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  bool ok = dib && bits;
  if (ok) {
    HGDIOBJ old = SelectObject(mem, dib);
    ok = BitBlt(mem, 0, 0, w, h, screen, r.left, r.top, SRCCOPY);
    // The copy must be finished before the pixels are read. The old bitmap is selected back so the
    // DIB can be deleted below.
    GdiFlush();
    SelectObject(mem, old);
  }
  std::string rows;
  if (ok) {
    const auto* px = static_cast<const unsigned char*>(bits);
    // Each row is one filter byte plus three bytes per pixel: 100 by 50 pixels take 50 × 301 =
    // 15050 bytes.
    rows.reserve(static_cast<std::size_t>(h) * (1 + 3 * static_cast<std::size_t>(w)));
    for (int y = 0; y < h; ++y) {
      rows += '\0';
      for (int x = 0; x < w; ++x) {
        const unsigned char* p = px + (static_cast<std::size_t>(y) * w + x) * 4;  // B, G, R, unused
        rows += static_cast<char>(p[2]);
        rows += static_cast<char>(p[1]);
        rows += static_cast<char>(p[0]);
      }
    }
  }
  if (dib) DeleteObject(dib);
  DeleteDC(mem);
  ReleaseDC(nullptr, screen);
  if (!ok) return false;
  std::error_code ec;
  // An error making the parent folder is ignored here. If the folder is missing, the stream fails
  // to open and the result below is false.
  std::filesystem::create_directories(out.parent_path(), ec);
  std::ofstream file(out, std::ios::binary | std::ios::trunc);
  const std::string png = png_detail::encode(w, h, rows);
  file.write(png.data(), static_cast<std::streamsize>(png.size()));
  // The stream's state after the write is returned, so a failed open or a failed write gives
  // false.
  return static_cast<bool>(file);
}

}  // namespace support
