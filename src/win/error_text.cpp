#include "win/error_text.hpp"

#include "win/memory.hpp"
#include "win/wide.hpp"

namespace win {

std::string error_text(DWORD code) {
  wchar_t* raw = nullptr;
  const DWORD n =
      FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                     nullptr, code, 0, reinterpret_cast<wchar_t*>(&raw), 0, nullptr);
  // Freed even when the call fails, in case it allocated anyway.
  const LocalMemory<wchar_t> text(raw);
  std::string out = n > 0 && text ? narrow({text.get(), n}) : std::string();
  for (char& c : out)
    if (c == '\r' || c == '\n') c = ' ';
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

}  // namespace win
