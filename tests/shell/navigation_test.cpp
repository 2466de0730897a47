#include <gtest/gtest.h>

#include <string>

#include "shell/config.hpp"
#include "shell/navigation.hpp"

namespace {

using shell::Navigation;

// Each system's web view takes the page from an origin of its own kind.
#ifdef _WIN32
const std::string kOrigin = "https://vemlo-desktop.localhost";
const std::string kOriginUpperScheme = "HTTPS://vemlo-desktop.localhost";
// Another port or host of the page's https origin is an ordinary web address.
constexpr Navigation kNearbyInNewWindow = Navigation::open_in_browser;
#else
const std::string kOrigin = "vemlo://localhost";
const std::string kOriginUpperScheme = "VEMLO://localhost";
constexpr Navigation kNearbyInNewWindow = Navigation::refuse;
#endif

TEST(Navigation, PageAddressIsTheWindowsPageAtThePagesOrigin) {
  const auto c = shell::generate_context();
  EXPECT_EQ(shell::page_url(c.window), kOrigin + "/index.html");
  EXPECT_TRUE(shell::is_page_address(shell::page_url(c.window)));
  EXPECT_EQ(shell::page_address_pattern(), kOrigin + "/*");
}

struct Case {
  std::string address;
  Navigation in_view;     // the view itself goes there
  Navigation new_window;  // the document asks for a window of its own
};

TEST(Navigation, OnlyThePagesOriginStaysInTheViewAndOnlyWebAddressesGoToTheBrowser) {
  const Case cases[] = {
      {kOrigin + "/index.html", Navigation::allow, Navigation::refuse},
      {kOrigin + "/index.html#today", Navigation::allow, Navigation::refuse},
      {kOrigin + "/", Navigation::allow, Navigation::refuse},
      {kOriginUpperScheme + "/index.html", Navigation::allow, Navigation::refuse},
      // Another port or host is another origin, and the shell serves neither.
      {kOrigin + ":8080/index.html", Navigation::refuse, kNearbyInNewWindow},
      {kOrigin + ".evil/index.html", Navigation::refuse, kNearbyInNewWindow},
      {"vemlo://127.0.0.1/index.html", Navigation::refuse, Navigation::refuse},
      {"vemlo:///index.html", Navigation::refuse, Navigation::refuse},
      {"vemlo:index.html", Navigation::refuse, Navigation::refuse},
      {"https://127.0.0.1/index.html", Navigation::refuse, Navigation::open_in_browser},
      {"http://localhost/index.html", Navigation::refuse, Navigation::open_in_browser},
      {"http://127.0.0.1:8123/x", Navigation::refuse, Navigation::open_in_browser},
      {"HTTPS://vemlo.app/day/2026-12-17", Navigation::refuse, Navigation::open_in_browser},
      {"file:///etc/passwd", Navigation::refuse, Navigation::refuse},
      {"file:///tmp/dropped.html", Navigation::refuse, Navigation::refuse},
      {"about:blank", Navigation::refuse, Navigation::refuse},
      {"data:text/html,<p>x</p>", Navigation::refuse, Navigation::refuse},
      {"blob:" + kOrigin + "/5f0c", Navigation::refuse, Navigation::refuse},
      {"javascript:alert(1)", Navigation::refuse, Navigation::refuse},
      {"mailto:someone@example.com", Navigation::refuse, Navigation::refuse},
      {"ftp://example.com/x", Navigation::refuse, Navigation::refuse},
      {"", Navigation::refuse, Navigation::refuse},
      {"index.html", Navigation::refuse, Navigation::refuse},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(shell::decide_navigation(c.address, false), c.in_view) << c.address;
    EXPECT_EQ(shell::decide_navigation(c.address, true), c.new_window) << c.address;
    EXPECT_EQ(shell::is_page_address(c.address), c.in_view == Navigation::allow) << c.address;
  }
}

}  // namespace
