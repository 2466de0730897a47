// The shell's calls into the action dispatcher and the day-blocks request:
// the one file that knows the Action record.
#pragma once

#include <expected>
#include <string>

#include "common/json.hpp"
#include "engine/core/shared.hpp"

namespace shell {

enum class TrayAction { connect, pause, resume, open_vemlo };

// The tray's actions: "connect", "set-paused" true/false, "open-vemlo".
void run_tray_action(const engine::Shared& shared, TrayAction action);

struct ActFailure {
  bool unreadable;  // the action could not be read: the dispatcher was not called
  std::string text;
};

// Reads the `act` command's action and runs the dispatcher, waiting for it.
// An unreadable action gives the reader's message and reaches no dispatcher;
// a dispatcher that ends abnormally gives that failure's text.
[[nodiscard]] std::expected<void, ActFailure> act(const engine::Shared& shared, const json::Value& action);

// The server's time blocks of one day as JSON text, or the request's error text.
[[nodiscard]] std::expected<std::string, std::string> blocks(const engine::Shared& shared, const std::string& date);

}  // namespace shell
