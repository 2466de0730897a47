// Where the program's files live on Windows: the user's roaming application
// data folder, then the application identifier.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace shell::win32 {

// None when the system cannot name the roaming folder.
[[nodiscard]] std::optional<std::filesystem::path> roaming_app_data_dir(std::string_view identifier);
// The same under the local (not roaming) folder, for what stays on this
// computer: the web view's data.
[[nodiscard]] std::optional<std::filesystem::path> local_app_data_dir(std::string_view identifier);

}  // namespace shell::win32
