#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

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

// The page built again after a rest opens where it was, and only ever on the
// page's own origin: what the view showed last decides, or the start address.
TEST(Navigation, APageBuiltAgainOpensWhereThePageWasOnItsOwnOriginOnly) {
  const std::string start = kOrigin + "/index.html";
  const std::string settings = kOrigin + "/index.html#tab=settings&day=-1&beta=1";
  struct Step {
    std::optional<std::string> left_at;  // nothing: the view could not say
    std::string next;
  };
  const std::vector<std::vector<Step>> runs = {
      {{settings, settings}},
      {{start, start}},
      {{kOrigin + "/index.html#tab=settings", kOrigin + "/index.html#tab=settings"}},
      // A view that could not say keeps the address it was built at.
      {{std::nullopt, start}},
      {{settings, settings}, {std::nullopt, settings}},
      // Anything but the page's origin starts the page afresh, even after it was elsewhere on it.
      {{settings, settings}, {"about:blank", start}},
      {{kOrigin + ":8080/index.html#tab=settings", start}},
      {{kOrigin + ".evil/index.html#tab=settings", start}},
      {{"https://example.com/index.html#tab=settings", start}},
      {{"file:///tmp/index.html#tab=settings", start}},
      {{"", start}},
      // Back on the page's origin, its place is taken up again.
      {{"about:blank", start}, {settings, settings}},
  };
  for (const auto& run : runs) {
    shell::PageAddress address(start);
    EXPECT_EQ(address.next(), start);
    for (const auto& step : run) {
      address.left_at(step.left_at);
      EXPECT_EQ(address.next(), step.next) << step.left_at.value_or("(nothing)");
    }
  }
}

}  // namespace
