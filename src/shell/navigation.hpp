// Keeps the web view on the program's own page. The page's door reaches the
// tracker's state and actions, so no other document may ever be shown in the
// view: not a page a link points at, not a file dropped on the window, not a
// page that asks for a window of its own. Web addresses that ask for a new
// window go to the system's browser instead, as the page's own links do.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace shell {

// Whether the address is a document of the page's origin (scheme, host and no
// port exactly as the shell serves them).
[[nodiscard]] bool is_page_address(std::string_view address);

// The pattern of the page's documents, for the web view's script allow-list:
// "vemlo://localhost/*".
[[nodiscard]] std::string page_address_pattern();

enum class Navigation {
  allow,            // a document of the page's origin, in the view itself
  refuse,           // anything else: the view stays where it is
  open_in_browser,  // an http or https address asked for a new window
};

// What becomes of a navigation of the view to `address`; `new_window` when the
// document asked for the address in a window of its own.
[[nodiscard]] Navigation decide_navigation(std::string_view address, bool new_window);

// The address the page's view is built at. A view let go while the window
// rested is built again where the page was: the page keeps the user's place
// (tab, day, what it revealed) in its address, so the new page takes it up.
// Only a document of the page's origin is returned to; anything else starts
// the page afresh.
class PageAddress {
 public:
  explicit PageAddress(std::string start) : start_(std::move(start)), next_(start_) {}

  // What the view showed as it was let go; nothing when it could not say,
  // which keeps the address it was built at.
  void left_at(std::optional<std::string_view> address);
  const std::string& next() const { return next_; }

 private:
  std::string start_;
  std::string next_;
};

}  // namespace shell
