// The page's four commands: `state`, `day`, `blocks` and `act`.
#pragma once

#include <expected>
#include <functional>
#include <string>
#include <string_view>

namespace shell {

class App;

// A JSON answer, or an error text the page's promise rejects with.
using Answer = std::expected<std::string, std::string>;
using Reply = std::function<void(Answer)>;

struct Call {
  std::string command;
  std::string args_json;  // the argument object; empty counts as {}
  Reply reply;
};

// Claims the four commands by their exact names: each runs as a task of its
// own and answers through the reply. Any other name is not claimed and the
// reply is left untouched (see refuse).
[[nodiscard]] bool invoke_handler(App& app, Call& call);

// The shell's own answer to a call no handler claimed.
[[nodiscard]] std::string unknown_command(std::string_view command);

}  // namespace shell
