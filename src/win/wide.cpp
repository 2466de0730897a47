/*
 * Converts between the program's UTF-8 and the system's UTF-16. Widening calls MultiByteToWideChar
 * twice, once for the length and once to fill. Narrowing goes through the shared UTF-16 to UTF-8
 * routine. The strict forms refuse text that would not convert exactly.
 */
#include "win/wide.hpp"

#include <limits>

#include "text/unicode.hpp"
#include "win/windows.hpp"

namespace win {
namespace {

static_assert(sizeof(wchar_t) == 2, "the system's text is UTF-16");

std::optional<std::wstring> convert(std::string_view text, DWORD flags) {
  if (text.empty()) return std::wstring();
  // The system takes the length as an int, so longer text cannot be converted.
  if (text.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) return std::nullopt;
  const int size = static_cast<int>(text.size());
  const int n = MultiByteToWideChar(CP_UTF8, flags, text.data(), size, nullptr, 0);
  // With MB_ERR_INVALID_CHARS, ill-formed input fails here and widen_strict gets none.
  if (n <= 0) return std::nullopt;
  std::wstring out(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, flags, text.data(), size, out.data(), n);
  return out;
}

// A high surrogate followed by a low one is a pair and is skipped: D83D DE00 passes, while a lone
// DC00 or a final D83D is unpaired.
bool has_unpaired_surrogate(std::wstring_view units) {
  for (std::size_t i = 0; i < units.size(); ++i) {
    const char16_t unit = static_cast<char16_t>(units[i]);
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < units.size()) {
      const char16_t next = static_cast<char16_t>(units[i + 1]);
      if (next >= 0xDC00 && next <= 0xDFFF) {
        ++i;
        continue;
      }
    }
    if (unit >= 0xD800 && unit <= 0xDFFF) return true;
  }
  return false;
}

}  // namespace

std::wstring widen(std::string_view text) { return convert(text, 0).value_or(std::wstring()); }

std::optional<std::wstring> widen_strict(std::string_view text) { return convert(text, MB_ERR_INVALID_CHARS); }

std::string narrow(std::wstring_view units) { return unicode::utf16_to_utf8(units.data(), units.size()); }

std::optional<std::string> narrow_strict(std::wstring_view units) {
  if (has_unpaired_surrogate(units)) return std::nullopt;
  return narrow(units);
}

}  // namespace win
