#include "shell/page_channel.hpp"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cstdint>
#include <memory>
#include <optional>

#include "common/json.hpp"
#include "shell/assets.hpp"
#include "shell/commands.hpp"
#include "shell/navigation.hpp"
#include "url/url.hpp"

namespace shell {

namespace {

// Each call carries an id of the door's own; the answer names it, so calls
// may be answered in any order.
constexpr std::string_view kDoorScript = R"JS((() => {
  const channel = window.chrome && window.chrome.webview;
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
  const post = (command, args) => new Promise((resolve, reject) => {
    const id = nextCall++;
    waiting.set(id, { resolve, reject });
    channel.postMessage(JSON.stringify({ id, command, args: args === undefined ? {} : args }));
  });
  channel.addEventListener('message', (e) => {
    let m = e.data;
    if (typeof m === 'string') { try { m = JSON.parse(m); } catch (_) { return; } }
    if (!m || typeof m !== 'object') return;
    if (typeof m.event === 'string') { emit(m.event, m.payload); return; }
    const w = waiting.get(m.id);
    if (!w) return;
    waiting.delete(m.id);
    if ('error' in m) w.reject(new Error(String(m.error))); else w.resolve(m.value);
  });
  Object.defineProperty(window, 'vemlo', {
    value: Object.freeze({
      invoke: (command, args) => post(String(command), args),
      listen: (event, handler) => {
        const id = nextHandler++;
        if (!handlers.has(event)) handlers.set(event, new Map());
        handlers.get(event).set(id, handler);
        return Promise.resolve(() => { const l = handlers.get(event); if (l) l.delete(id); });
      },
      startDragging: () => { post('plugin:window|start_dragging', {}).catch(() => {}); },
    }),
  });
})();)JS";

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

std::string response_headers(const PageResponse& response) {
  if (response.status != 200) return {};
  return "Content-Type: " + response.content_type + "\r\nContent-Security-Policy: " + response.csp +
         "\r\nCache-Control: no-store";
}

std::string message_door_script() {
  // The view runs it in every document; only the page's own gets the door.
  std::string pattern = page_address_pattern();
  std::string script = "if (window.location.origin === ";
  json::write_string(script, std::string_view(pattern).substr(0, pattern.size() - 2));
  script += ") ";
  script += kDoorScript;
  return script;
}

void handle_page_message(App& app, std::string_view source, std::string_view message,
                         const std::function<void()>& start_drag, std::function<void(std::string)> post) {
  if (!is_page_address(source)) return;
  json::Document doc;
  const auto root = doc.parse(message);
  if (!root || !(*root)->IsObject()) return;
  const json::Value& m = **root;
  std::uint64_t id = 0;
  const auto id_member = m.FindMember("id");
  if (id_member == m.MemberEnd() || !json::read_value(id_member->value, id)) return;
  std::string command;
  const auto command_member = m.FindMember("command");
  if (command_member == m.MemberEnd() || !json::read_value(command_member->value, command)) {
    post(reply_text(id, std::unexpected(std::string("invalid message"))));
    return;
  }
  if (command == kStartDragging) {
    start_drag();
    post(reply_text(id, std::string("null")));
    return;
  }
  const auto args_member = m.FindMember("args");
  Call call{command, args_member == m.MemberEnd() ? std::string() : serialised(args_member->value),
            [id, post](Answer answer) { post(reply_text(id, answer)); }};
  if (!invoke_handler(app, call)) post(reply_text(id, std::unexpected(unknown_command(call.command))));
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
