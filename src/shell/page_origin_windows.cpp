#include "shell/config.hpp"

namespace shell {

const std::string_view kPageScheme = "https";
const std::string_view kPageHost = "vemlo-desktop.localhost";

}  // namespace shell
