// UTF-8 inside the program, UTF-16 at every Windows call.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace win {

// Ill-formed input becomes U+FFFD rather than failing: for texts that are
// shown or handed on, never compared.
[[nodiscard]] std::wstring widen(std::string_view text);
// A lone surrogate, which no UTF-8 text can carry, becomes U+FFFD.
[[nodiscard]] std::string narrow(std::wstring_view units);

// None unless the text converts exactly: for names that must come back as
// they went out (files, registry keys).
[[nodiscard]] std::optional<std::wstring> widen_strict(std::string_view text);
[[nodiscard]] std::optional<std::string> narrow_strict(std::wstring_view units);

}  // namespace win
