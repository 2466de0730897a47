#include "shell/page_channel.hpp"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>

#include "common/json.hpp"
#include "shell/assets.hpp"
#include "shell/commands.hpp"
#include "shell/navigation.hpp"
#include "url/url.hpp"

namespace shell {

namespace {

// The door over a channel: post(text) sends a call, and may give back a
// promise of its answer; receive(deliver) is handed the function that takes
// every text (or object) the shell sends. Each call carries an id of the
// door's own; the answer names it, so calls may be answered in any order.
constexpr std::string_view kDoor = R"JS((channel, dragCommand) => {
  if (!channel) return;
  const handlers = new Map();
  const waiting = new Map();
  let nextHandler = 1;
  let nextCall = 1;
  const emit = (event, payload) => {
    const list = handlers.get(event);
    if (!list) return;
    for (const h of Array.from(list.values())) {
      try { h(payload); } catch (e) { console.error(e); }
    }
  };
  const settle = (m) => {
    const w = waiting.get(m.id);
    if (!w) return;
    waiting.delete(m.id);
    if ('error' in m) w.reject(new Error(String(m.error))); else w.resolve(m.value);
  };
  const deliver = (data) => {
    let m = data;
    if (typeof m === 'string') { try { m = JSON.parse(m); } catch (_) { return; } }
    if (!m || typeof m !== 'object') return;
    if (typeof m.event === 'string') emit(m.event, m.payload); else settle(m);
  };
  channel.receive(deliver);
  const call = (command, args) => new Promise((resolve, reject) => {
    const id = nextCall++;
    waiting.set(id, { resolve, reject });
    const reply = channel.post(JSON.stringify({ id, command, args: args === undefined ? {} : args }));
    if (reply) reply.then(deliver, (e) => settle({ id, error: e && e.message !== undefined ? e.message : e }));
  });
  Object.defineProperty(window, 'vemlo', {
    value: Object.freeze({
      invoke: (command, args) => call(String(command), args),
      listen: (event, handler) => {
        const id = nextHandler++;
        if (!handlers.has(event)) handlers.set(event, new Map());
        handlers.get(event).set(id, handler);
        return Promise.resolve(() => { const l = handlers.get(event); if (l) l.delete(id); });
      },
      startDragging: () => { call(dragCommand, {}).catch(() => {}); },
    }),
  });
})JS";

constexpr std::string_view kWebMessages = R"JS(() => {
  const view = window.chrome && window.chrome.webview;
  return view && {
    post: (text) => { view.postMessage(text); },
    receive: (deliver) => view.addEventListener('message', (e) => deliver(e.data)),
  };
})JS";

// The receiver is a property of the page's window only the shell's scripts
// call; the page cannot replace it.
constexpr std::string_view kScriptMessages = R"JS((name, receiver) => {
  const handlers = window.webkit && window.webkit.messageHandlers;
  const bridge = handlers && handlers[name];
  return bridge && {
    post: (text) => bridge.postMessage(text),
    receive: (deliver) => Object.defineProperty(window, receiver, { value: deliver }),
  };
})JS";

constexpr std::string_view kReceiver = "__vemloReceive";

// `(function)(arguments...)`, the arguments as JavaScript strings.
std::string applied(std::string_view function, std::initializer_list<std::string_view> arguments) {
  std::string out = "(";
  out += function;
  out += ")(";
  for (std::string_view a : arguments) {
    if (out.back() != '(') out += ", ";
    json::write_string(out, a);
  }
  out += ')';
  return out;
}

std::string reply_text(std::uint64_t id, const Answer& answer) {
  std::string out;
  json::Writer w(out);
  w.begin_object();
  w.member_u64("id", id);
  if (answer) {
    w.key("value");
    w.raw(*answer);
  } else {
    w.member("error", std::string_view(answer.error()));
  }
  w.end_object();
  return out;
}

std::string serialised(const json::Value& v) {
  rapidjson::StringBuffer buffer;
  rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
  v.Accept(writer);
  return std::string(buffer.GetString(), buffer.GetSize());
}

}  // namespace

PageResponse serve_page_request(std::string_view address, std::string_view csp) {
  PageResponse response;
  if (!is_page_address(address)) return response;
  const auto u = url::parse(address);
  const Asset* asset = u ? find_asset(u->path) : nullptr;
  std::optional<std::string> body = asset ? decompress(*asset) : std::nullopt;
  if (!body) return response;
  response.status = 200;
  response.reason = "OK";
  response.content_type = asset->mime;
  response.body = std::move(*body);
  response.csp = std::string(csp);
  return response;
}

std::vector<std::pair<std::string, std::string>> response_headers(const PageResponse& response) {
  if (response.status != 200) return {};
  return {{"Content-Type", response.content_type},
          {"Content-Security-Policy", response.csp},
          {"Cache-Control", "no-store"}};
}

std::string response_header_lines(const PageResponse& response) {
  std::string out;
  for (const auto& [name, value] : response_headers(response)) {
    if (!out.empty()) out += "\r\n";
    out += name + ": " + value;
  }
  return out;
}

std::string door_script(DoorChannel channel) {
  // The view runs it in every document; only the page's own gets the door.
  std::string pattern = page_address_pattern();
  std::string script = "if (window.location.origin === ";
  json::write_string(script, std::string_view(pattern).substr(0, pattern.size() - 2));
  script += ") (";
  script += kDoor;
  script += ")(";
  script += channel == DoorChannel::web_messages ? applied(kWebMessages, {})
                                                 : applied(kScriptMessages, {kScriptMessageHandler, kReceiver});
  script += ", ";
  json::write_string(script, kStartDragging);
  script += ");";
  return script;
}

std::string delivery_script(std::string_view message) {
  std::string script = "window.";
  script += kReceiver;
  script += " && window.";
  script += kReceiver;
  script += '(';
  json::write_string(script, message);
  script += ')';
  return script;
}

bool handle_page_message(App& app, std::string_view source, std::string_view message,
                         const std::function<void()>& start_drag, std::function<void(std::string)> post) {
  if (!is_page_address(source)) return false;
  json::Document doc;
  const auto root = doc.parse(message);
  if (!root || !(*root)->IsObject()) return false;
  const json::Value& m = **root;
  std::uint64_t id = 0;
  const auto id_member = m.FindMember("id");
  if (id_member == m.MemberEnd() || !json::read_value(id_member->value, id)) return false;
  std::string command;
  const auto command_member = m.FindMember("command");
  if (command_member == m.MemberEnd() || !json::read_value(command_member->value, command)) {
    post(reply_text(id, std::unexpected(std::string("invalid message"))));
    return true;
  }
  if (command == kStartDragging) {
    start_drag();
    post(reply_text(id, std::string("null")));
    return true;
  }
  const auto args_member = m.FindMember("args");
  Call call{command, args_member == m.MemberEnd() ? std::string() : serialised(args_member->value),
            [id, post](Answer answer) { post(reply_text(id, answer)); }};
  if (!invoke_handler(app, call)) post(reply_text(id, std::unexpected(unknown_command(call.command))));
  return true;
}

std::string event_message(std::string_view event, std::string_view payload_json) {
  std::string out;
  json::Writer w(out);
  w.begin_object();
  w.member("event", event);
  w.key("payload");
  w.raw(payload_json);
  w.end_object();
  return out;
}

}  // namespace shell
