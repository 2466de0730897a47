// UTF-8 inside the program, UTF-16 at every Windows call.
#pragma once

#include <string>
#include <string_view>

namespace shell::win32 {

// Invalid input turns into replacement characters rather than failing: these
// texts are shown or handed on, never compared.
[[nodiscard]] std::wstring widen(std::string_view text);
[[nodiscard]] std::string narrow(std::wstring_view text);

}  // namespace shell::win32
