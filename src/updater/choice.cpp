/*
 * Picks between the stable check result and a beta offer by comparing their parsed versions.
 */
#include "updater/choice.hpp"

#include "updater/semver.hpp"

namespace updater {

CheckResult choose(CheckResult stable, std::optional<Update> beta) {
  if (!beta) return stable;
  // A failed or empty stable check yields to any beta offer, even one whose version does not
  // parse.
  if (!stable || !*stable) return std::optional<Update>(std::move(*beta));
  const auto beta_version = parse_version(beta->version);
  const auto stable_version = parse_version((*stable)->version);
  if (beta_version && (!stable_version || total_order(*beta_version, *stable_version) > 0)) {
    return std::optional<Update>(std::move(*beta));
  }
  return stable;
}

}  // namespace updater
