// The page's side of a web view that hands the shell requests and text
// messages and takes answers back as text: the page served from memory, and
// the page's door over a message channel. The web view glue only carries the
// texts; every rule about them lives here, so each system's glue is thin.
#pragma once

#include <functional>
#include <string>
#include <string_view>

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

// The response's headers as one text, a "Name: value" line each.
[[nodiscard]] std::string response_headers(const PageResponse& response);

// The page's door (`window.vemlo`: invoke, listen, startDragging) for a web
// view whose page posts text messages to the shell and receives text
// messages from it; injected into every document before its scripts, it opens
// the door in the page's own documents only.
[[nodiscard]] std::string message_door_script();

// What the shell does with the door's start-dragging call.
inline constexpr std::string_view kStartDragging = "plugin:window|start_dragging";

// One message from a document at `source`: {"id", "command", "args"}. Each
// call with an id is answered exactly once through `post`, maybe from another
// thread: {"id", "value"} or {"id", "error"}. Messages from any document other
// than the page are ignored, as are messages without a usable id.
void handle_page_message(App& app, std::string_view source, std::string_view message,
                         const std::function<void()>& start_drag, std::function<void(std::string)> post);

// The message that carries an event to the page's listeners.
[[nodiscard]] std::string event_message(std::string_view event, std::string_view payload_json);

}  // namespace shell
