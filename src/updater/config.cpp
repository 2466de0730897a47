/*
 * Builds both release endpoints from the configured host, leaving the target and arch placeholders
 * for fill_endpoint.
 */
#include "updater/config.hpp"

namespace updater {

std::string stable_endpoint() {
  return "https://" + std::string(kReleaseHost) + "/vemlo/desktop/releases/v2/{{target}}/{{arch}}/latest.json";
}

std::string beta_endpoint() {
  return "https://" + std::string(kReleaseHost) + "/vemlo/desktop/releases/v2/beta/{{target}}/{{arch}}/latest.json";
}

// Chosen at compile time; any other processor fails the build.
std::string_view build_arch() {
#if defined(__x86_64__) || defined(_M_X64)
  return "x86_64";
#elif defined(__aarch64__) || defined(_M_ARM64)
  return "aarch64";
#else
#error "no update packages are built for this processor"
#endif
}

}  // namespace updater
