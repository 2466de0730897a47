// The update flow: the periodic check, one check with its download, the
// restart prompt, installing the held update and the manual check.
//
// Threads: run_periodic on its own thread for the life of the process;
// check_now on a new thread per request; install_pending on the thread of a
// dialog answer or on the main loop (the tray). Dialogs go through the shell.
#pragma once

#include <optional>
#include <stop_token>
#include <string>

#include "updater/app.hpp"

namespace updater {

// How long the periodic thread waits between checks unless woken.
inline constexpr std::chrono::seconds kCheckInterval{21'600};

// Checks at once, then after every wait, unless an update is held; ends when
// a stop is asked for (the program itself never asks).
void run_periodic(const App& app, std::stop_token stop = {});

// One check: true when an update was downloaded, verified and is now held
// (the tray shows it and the restart prompt is up).
[[nodiscard]] Result<bool> check_and_download(const App& app);

// Asks whether to restart now; "Restart now" installs on the answer's thread.
void prompt_restart(const App& app, const std::string& version);

// Installs the held update: the engine's stop hook, the signature checked
// again, the install, the restart. A failure is told and tracking goes on.
void install_pending(const App& app);

// A check on the user's request, told in a dialog at the end.
void check_now(const App& app);

// The "Check for updates" message dialog; not waited for.
void show_message(const App& app, const std::string& text);

[[nodiscard]] std::optional<std::string> pending_version(const Pending& pending);

// The host's side of the flow. beta_changed: switching beta off drops a held
// pre-release (and the tray follows); either way the periodic thread wakes.
// check_updates: a held update is offered again, else a manual check starts
// on a new thread of its own.
void beta_changed(const App& app, bool enabled);
void check_updates(const App& app);

}  // namespace updater
