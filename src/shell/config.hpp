// The application configuration: the one constant record the shell starts
// with. Built into the program; nothing of it is read from a file or changed
// while the program runs.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace shell {

struct WindowConfig {
  std::string label;
  std::string page;  // the app asset the window shows
  std::string title;
  int width = 0;
  int height = 0;
  int min_width = 0;
  int min_height = 0;
  std::uint32_t background_rgb = 0;  // opaque
  bool visible = false;              // the start-up code shows it
  bool resizable = true;
  bool decorations = true;
  bool focus = true;
  bool drag_drop = true;
};

// The origin the shell serves the page from, and the only one the web view
// may show: the page's door and bridge belong to it alone. WebView2 answers
// requests from memory only for addresses it would otherwise fetch, so there
// the page lives at an https origin of its own on the .localhost domain, which
// never leaves the computer.
// Each system's pair is in a file of its own, picked in CMake:
// page_origin_posix.cpp ("vemlo", "localhost") and page_origin_windows.cpp
// ("https", "vemlo-desktop.localhost").
extern const std::string_view kPageScheme;
extern const std::string_view kPageHost;

// The window's page at that origin: "vemlo://localhost/index.html" (on
// Windows "https://vemlo-desktop.localhost/index.html").
[[nodiscard]] std::string page_url(const WindowConfig& window);

struct CspDirective {
  std::string name;
  std::vector<std::string> sources;
};

struct UpdaterConfig {
  std::vector<std::string> endpoints;  // "{{target}}" and "{{arch}}" replaced by the updater
  std::string public_key;              // base64 of a minisign public key file
  std::string windows_install_mode;
};

struct Context {
  std::string product_name;
  std::string version;
  std::string identifier;
  std::string description;
  std::string package_name;
  std::string author;
  WindowConfig window;
  std::vector<CspDirective> csp;
  UpdaterConfig updater;
  // Hash sources the script policy gains when the page is served: one for
  // the served renderer.js; none for index.html, which has no inline script.
  std::vector<std::string> script_hashes;
};

// Builds the whole record. The start-up code runs it once, on a thread of its
// own (see build_context).
[[nodiscard]] Context generate_context();

// generate_context on a thread with an 8 MiB stack, waited for.
[[nodiscard]] Context build_context();

// The Content-Security-Policy header: the directives in order, the script
// hash sources appended to script-src.
[[nodiscard]] std::string content_security_policy(const Context& ctx);

}  // namespace shell
