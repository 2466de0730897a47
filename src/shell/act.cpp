#include "shell/act.hpp"

namespace shell {

// Filled in when the action dispatcher and the projects requests land.
void run_tray_action(const engine::Shared&, TrayAction) {}

std::expected<void, std::string> act(const engine::Shared&, const json::Value&) {
  return std::unexpected(std::string("actions are not available"));
}

std::expected<std::string, std::string> blocks(const engine::Shared&, const std::string&) {
  return std::unexpected(std::string("not-connected"));
}

}  // namespace shell
