/*
 * Turns the tray's choices and the page's `act` and `blocks` commands into engine calls, and turns
 * every failure into error text instead of letting it escape. Tray choices map to Action records
 * and go straight to engine::act. `act` first reads the JSON into an Action. Both `act` and
 * `blocks` catch anything thrown and turn it into text through failure_text.
 */
#include "shell/action_calls.hpp"

#include <exception>

#include "engine/actions/action_reader.hpp"
#include "engine/actions/dispatcher.hpp"
#include "engine/actions/projects.hpp"

namespace shell {

namespace {

Action tray_action(TrayAction a) {
  switch (a) {
    case TrayAction::connect: return Action{Action::Connect{}};
    case TrayAction::pause: return Action{Action::SetPaused{true}};
    case TrayAction::resume: return Action{Action::SetPaused{false}};
    // open_vemlo, and any value outside the enum, falls through to the open action after the
    // switch.
    case TrayAction::open_vemlo: break;
  }
  return Action{Action::OpenVemlo{}};
}

// The text of a task that ended abnormally.
std::string failure_text(std::exception_ptr e) {
  // Rethrowing is how the exception behind an exception_ptr is reached: a std::exception gives its
  // what() text, anything else a fixed message.
  try {
    std::rethrow_exception(e);
  } catch (const std::exception& x) {
    return x.what();
  } catch (...) {
    return "the task ended abnormally";
  }
}

}  // namespace

void run_tray_action(const engine::Shared& shared, TrayAction action) { engine::act(shared, tray_action(action)); }

std::expected<void, ActFailure> act(const engine::Shared& shared, const json::Value& value) {
  auto action = read_action(value);
  // A failed read sets unreadable, so the caller can report an argument error and not a run
  // failure; the dispatcher is never reached.
  if (!action) return std::unexpected(ActFailure{true, std::move(action.error())});
  try {
    engine::act(shared, std::move(*action));
  } catch (...) {
    return std::unexpected(ActFailure{false, failure_text(std::current_exception())});
  }
  return {};
}

std::expected<std::string, std::string> blocks(const engine::Shared& shared, const std::string& date) {
  try {
    return fetch_blocks(shared, date);
  } catch (...) {
    return std::unexpected(failure_text(std::current_exception()));
  }
}

}  // namespace shell
