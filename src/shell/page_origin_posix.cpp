#include "shell/config.hpp"

namespace shell {

const std::string_view kPageScheme = "vemlo";
const std::string_view kPageHost = "localhost";

}  // namespace shell
