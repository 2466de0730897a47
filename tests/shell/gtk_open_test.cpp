// The Linux shell's opener hands only web addresses to the system: GIO would
// start whatever program the user's settings name for any other scheme.
#include <gtk/gtk.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "shell/gtk/platform.hpp"
#include "support/needs.hpp"
#include "support/process.hpp"
#include "support/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string file_text(const fs::path& file) {
  std::ifstream in(file);
  std::stringstream out;
  out << in.rdbuf();
  return out.str();
}

// The default handler of every scheme below, as the test's own XDG folders
// name it: it adds each address it was given to `opened` as a line.
void install_stand_in_handler(const fs::path& dir, const fs::path& opened) {
  const std::string schemes[] = {"http", "https", "mailto", "ms-settings"};
  fs::create_directories(dir / "data" / "applications");
  std::ofstream entry(dir / "data" / "applications" / "stand-in.desktop");
  entry << "[Desktop Entry]\nType=Application\nName=Stand-in\n"
        << "Exec=sh -c 'echo \"$1\" >> " << opened.string() << "' sh %u\nMimeType=";
  for (const auto& s : schemes) entry << "x-scheme-handler/" << s << ';';
  entry << '\n';
  fs::create_directories(dir / "config");
  std::ofstream list(dir / "config" / "mimeapps.list");
  list << "[Default Applications]\n";
  for (const auto& s : schemes) list << "x-scheme-handler/" << s << "=stand-in.desktop\n";
}

TEST(GtkOpener, OnlyWebAddressesReachTheSystemsHandler) {
  support::TempDir dir("vemlo-open-");
  auto xvfb = support::start_xvfb(dir / "xvfb.log");
  if (!xvfb) VEMLO_NEEDS("an X server (Xvfb; scripts/setup installs it)");
  const fs::path opened = dir / "opened.txt";
  install_stand_in_handler(dir.path(), opened);
  // Read by GIO on its first look at the desktop's applications, below.
  setenv("DISPLAY", xvfb->display.c_str(), 1);
  setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
  ASSERT_TRUE(gtk_init_check(nullptr, nullptr));

  {
    shell::gtk::GtkPlatform platform(nullptr, "com.example.open-test", "Open test");
    // Nobody runs the main loop here, so each opening happens within the call.
    for (const char* refused : {"mailto:someone@example.com", "ms-settings:privacy"}) {
      platform.open_url(refused);
    }
    platform.open_url("https://vemlo.example/app/today");
  }
  ASSERT_TRUE(support::eventually([&] { return !file_text(opened).empty(); }, 20s)) << "nothing was opened";
  // Time for a refused address's handler, had one started, to write as well.
  std::this_thread::sleep_for(1s);
  EXPECT_EQ(file_text(opened), "https://vemlo.example/app/today\n");
  support::stop_child(xvfb->child);
}

}  // namespace
