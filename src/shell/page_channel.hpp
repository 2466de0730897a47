// The page's side of a web view: the page served from memory, and the page's
// door over a channel of text messages. Both web views run the same door and
// the same dispatch; each one's glue only carries the texts between the
// runtime and these functions, so every rule about them lives here.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace shell {

class App;

struct PageResponse {
  int status = 404;
  std::string reason = "Not Found";
  std::string content_type;  // empty with no body
  std::string body;
  std::string csp;  // empty with no body
};

// The answer to a request for `address`: one of the two assets at the page's
// origin, decompressed, with its type and the page's policy; anything else 404.
[[nodiscard]] PageResponse serve_page_request(std::string_view address, std::string_view csp);

// The response's headers, name and value; none without a body. The content
// type is among them: a view that takes headers apart from it may drop it.
[[nodiscard]] std::vector<std::pair<std::string, std::string>> response_headers(const PageResponse& response);
// The same headers as one text, a "Name: value" line each.
[[nodiscard]] std::string response_header_lines(const PageResponse& response);

// How the door's texts travel between the page and the shell.
enum class DoorChannel {
  // WebView2's web messages, both ways: calls are posted, and answers and
  // events come back as messages.
  web_messages,
  // WebKit's script message handler kScriptMessageHandler, registered with
  // reply: each call is answered through its reply, so an answer reaches the
  // very document that asked; events come as the script of delivery_script.
  script_messages,
};

inline constexpr std::string_view kScriptMessageHandler = "bridge";

// The page's door (`window.vemlo`: invoke, listen, startDragging) over
// `channel`; injected into every document before its scripts, it opens the
// door in the page's own documents only.
[[nodiscard]] std::string door_script(DoorChannel channel);

// The script that hands `message` (an answer or an event) to the door of a
// script-messages channel.
[[nodiscard]] std::string delivery_script(std::string_view message);

// What the shell does with the door's start-dragging call.
inline constexpr std::string_view kStartDragging = "plugin:window|start_dragging";

// One message from a document at `source`: {"id", "command", "args"}. Each
// call with an id is answered exactly once through `post`, maybe from another
// thread: {"id", "value"} or {"id", "error"}. Messages from any document other
// than the page are ignored, as are messages without a usable id; false then.
bool handle_page_message(App& app, std::string_view source, std::string_view message,
                         const std::function<void()>& start_drag, std::function<void(std::string)> post);

// The message that carries an event to the page's listeners.
[[nodiscard]] std::string event_message(std::string_view event, std::string_view payload_json);

}  // namespace shell
