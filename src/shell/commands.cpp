/*
 * Dispatches the page's four commands. invoke_handler claims a call by name, copies the managed
 * engine handle and hands App::spawn a task that parses the arguments and replies once. `state`
 * and `day` read the engine under its lock and pass the guard on to emit_if_changed; `act` and
 * `blocks` go through action_calls. Argument errors come back as text in the same wording for
 * every command.
 */
#include "shell/commands.hpp"

#include "engine/core/snapshot.hpp"
#include "engine/core/store_days.hpp"
#include "shell/action_calls.hpp"
#include "shell/app.hpp"
#include "shell/state_answer.hpp"
#include "store/record_json.hpp"

namespace shell {

namespace {

std::string missing_key(std::string_view command, std::string_view key) {
  return "command " + std::string(command) + " missing required key " + std::string(key);
}

std::string invalid_arg(std::string_view command, std::string_view key, std::string_view message) {
  return "invalid args `" + std::string(key) + "` for command `" + std::string(command) + "`: " + std::string(message);
}

std::string state_command(const engine::Shared& shared) {
  auto g = shared.lock();
  const auto snap = engine::snapshot(*g);
  // The guard is handed to emit_if_changed instead of being dropped here, after the snapshot has
  // been copied out.
  shared.emit_if_changed(std::move(g));
  return state_answer(snap);
}

std::string day_command(const engine::Shared& shared, const std::string& date) {
  auto g = shared.lock();
  const auto spans = store::day_spans(*g, date);
  shared.emit_if_changed(std::move(g));
  std::string out;
  json::Writer w(out);
  store::ser_spans(spans, w);
  return out;
}

// The string argument `key`, or the shell's refusal.
std::expected<std::string, std::string> string_arg(std::string_view command, const json::Value& args,
                                                   std::string_view key) {
  // StringRef wraps the key's bytes together with its length, so the string_view need not end in a
  // null.
  const auto m = args.FindMember(json::Value(rapidjson::StringRef(key.data(), key.size())));
  if (m == args.MemberEnd()) return std::unexpected(missing_key(command, key));
  if (!m->value.IsString()) return std::unexpected(invalid_arg(command, key, "invalid type: expected a string"));
  return std::string(json::as_view(m->value));
}

}  // namespace

std::string unknown_command(std::string_view command) { return "command " + std::string(command) + " not found"; }

bool invoke_handler(App& app, Call& call) {
  const std::string& name = call.command;
  // An unclaimed name returns before the reply is moved out, so the caller still holds it.
  if (name != "state" && name != "day" && name != "blocks" && name != "act") return false;

  // From here on, this function or its task answers exactly once on every path.
  Reply reply = std::move(call.reply);
  // Without managed state the call is answered at once and no task is spawned.
  if (!app.shared()) {
    reply(std::unexpected(std::string("state not managed for field `shared` on command `" + name + "`")));
    return true;
  }
  engine::Shared shared = *app.shared();
  // No arguments at all, or null, count as an empty argument object.
  std::string args = call.args_json.empty() || call.args_json == "null" ? "{}" : call.args_json;

  // Everything the task needs is captured by value, since it runs on its own thread after this
  // call returns.
  app.spawn([name, shared = std::move(shared), args = std::move(args), reply = std::move(reply)] {
    json::Document doc;
    auto root = doc.parse(args);
    // Arguments that are not valid JSON, or not an object (for example [1]), are refused before
    // any command runs.
    if (!root || !(*root)->IsObject()) {
      reply(std::unexpected(invalid_arg(name, "args", "expected an object")));
      return;
    }
    const json::Value& a = **root;
    if (name == "state") {
      reply(state_command(shared));
      return;
    }
    if (name == "act") {
      const auto m = a.FindMember("action");
      if (m == a.MemberEnd()) {
        reply(std::unexpected(missing_key(name, "action")));
        return;
      }
      auto done = act(shared, m->value);
      if (!done) {
        // An unreadable action is reported as an invalid argument; a dispatcher failure passes its
        // own text unchanged.
        reply(std::unexpected(done.error().unreadable ? invalid_arg(name, "action", done.error().text)
                                                      : std::move(done.error().text)));
      } else {
        reply(std::string("null"));
      }
      return;
    }
    // Only `day` and `blocks` are left at this point, and both need a string date.
    auto date = string_arg(name, a, "date");
    if (!date) {
      reply(std::unexpected(std::move(date.error())));
    } else if (name == "day") {
      reply(day_command(shared, *date));
    } else {
      reply(blocks(shared, *date));
    }
  });
  return true;
}

}  // namespace shell
