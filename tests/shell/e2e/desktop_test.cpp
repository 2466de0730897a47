// The program as a desktop sees it: its window, tray, single instance, quit
// and proxy.
#include "shell/e2e/session.hpp"

namespace e2e {
namespace {

TEST_F(Desktop, WindowTrayAndMinimumSize) {
  Child& app = start();
  const std::string id = main_window();
  ASSERT_FALSE(id.empty());
  ASSERT_TRUE(settle([&] { return info(id).find("IsViewable") != std::string::npos; }));
  const std::string i = info(id);
  EXPECT_EQ(field(i, "Width"), 440);
  EXPECT_EQ(field(i, "Height"), 720);
  EXPECT_NE(x({"xprop", "-id", id, "WM_NAME"}).find("\"vemlo\""), std::string::npos);
  ASSERT_TRUE(tray_icon()) << "no tray icon";
  std::this_thread::sleep_for(1s);  // the page paints
  screenshot("window");
  ASSERT_TRUE(xdotool({"windowsize", id, "100", "100"}));
  EXPECT_TRUE(settle([&] {
    const std::string j = info(id);
    return field(j, "Width") == 380 && field(j, "Height") == 480;
  })) << info(id);
  EXPECT_TRUE(support::wait_exit(app.pid, 0ms) == false) << "the program ended";
  // Start at login is on by default: an autostart entry that starts the program hidden.
  std::ifstream entry(dir_ / "config" / "autostart" / "com.plimsode.vemlo-desktop.desktop");
  const std::string text(std::istreambuf_iterator<char>(entry), {});
  EXPECT_NE(text.find("\nExec=" + fs::canonical(program()).string() + " --hidden\n"), std::string::npos) << text;
}

TEST_F(Desktop, HiddenStartsMinimized) {
  // Options the program does not know are no reason to end.
  start({"--unknown", "--hidden", "--hidden=1"});
  const std::string id = main_window();
  ASSERT_FALSE(id.empty());
  EXPECT_TRUE(settle([&] { return wm_state(id).find("Iconic") != std::string::npos; })) << wm_state(id);
}

TEST_F(Desktop, SecondStartBringsTheFirstForwardAndEnds) {
  Child& first = start();
  const std::string id = main_window();
  ASSERT_FALSE(id.empty());
  ASSERT_TRUE(settle([&] { return info(id).find("IsViewable") != std::string::npos; }));
  ASSERT_TRUE(xdotool({"windowminimize", id}));
  ASSERT_TRUE(settle([&] { return wm_state(id).find("Iconic") != std::string::npos; }));
  Child& second = start();
  int status = -1;
  ASSERT_TRUE(support::wait_exit(second.pid, 30s, &status)) << "the second start did not end";
  second.pid = -1;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_TRUE(settle([&] { return wm_state(id).find("Normal") != std::string::npos; })) << wm_state(id);
  EXPECT_FALSE(support::wait_exit(first.pid, 0ms)) << "the first instance ended";
  std::this_thread::sleep_for(1s);  // the restored view paints again
  screenshot("second-start");
}

TEST_F(Desktop, TrayQuitEndsTheProgramAndSavesTheState) {
  Child& app = start();
  ASSERT_FALSE(main_window().empty());
  ASSERT_TRUE(open_tray_menu());
  screenshot("tray-menu");
  // Keyboard order skips the two disabled lines: log in, open, pause, quit.
  ASSERT_TRUE(xdotool({"key", "Down", "Down", "Down", "Down", "Return"}));
  int status = -1;
  ASSERT_TRUE(support::wait_exit(app.pid, 60s, &status));
  app.pid = -1;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_NE(state_json().find(R"("tracker":{"open":null)"), std::string::npos) << state_json();
}

TEST_F(Desktop, TrayPausePausesTracking) {
  start();
  ASSERT_FALSE(main_window().empty());
  ASSERT_TRUE(open_tray_menu());
  ASSERT_TRUE(xdotool({"key", "Down", "Down", "Down", "Return"}));
  EXPECT_TRUE(settle([&] { return state_json().find(R"("paused":true)") != std::string::npos; })) << state_json();
  // The menu follows: "Resume tracking" in place of "Pause tracking".
  EXPECT_TRUE(settle([&] {
    return x({"xwininfo", "-root", "-tree"}).find("\"vemlo · Paused\"") != std::string::npos;
  }));
  ASSERT_TRUE(open_tray_menu());
  screenshot("tray-paused");
  ASSERT_TRUE(xdotool({"key", "Escape"}));
}

// After the page has loaded, as a person closes it: nothing of the closing
// reaches the view the window took with it.
TEST_F(Desktop, ClosingTheWindowEndsTheProgram) {
  std::string id;
  ASSERT_GT(start_shown(id), 0);
  Child& app = children_.front();
  ASSERT_TRUE(xdotool({"windowactivate", "--sync", id, "key", "--clearmodifiers", "alt+F4"}));
  int status = -1;
  ASSERT_TRUE(support::wait_exit(app.pid, 60s, &status));
  app.pid = -1;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_NE(state_json().find(R"("tracker":{"open":null)"), std::string::npos) << state_json();
}

// A right click on the page opens no browser's menu of Back, Forward, Stop
// and Reload (what it offers on text: page_test.cpp).
TEST_F(Desktop, ARightClickOnThePageOffersNoBrowserMenu) {
  std::string id;
  ASSERT_GT(start_shown(id), 0);
  ASSERT_TRUE(click_window(id, 220, 420, 3));
  std::this_thread::sleep_for(1s);
  screenshot("right-click-on-the-page");
  EXPECT_TRUE(menus_shown().empty()) << testing::PrintToString(menus_shown());
  xdotool({"key", "Escape"});
}

// A span counts once it lasted 20 s, so this one waits that long.
TEST_F(Desktop, QuitEndsTheRunningSpanIntoItsDayFile) {
  start();
  ASSERT_FALSE(main_window().empty());
  const fs::path editor = dir_ / "bin" / "editor";
  fs::create_directories(editor.parent_path());
  fs::copy_file(VEMLO_TEST_WINDOW, editor);
  Child& other = children_.emplace_back(
      spawn({editor.string(), "--net-name", "notes.txt - Editor"}, env_, dir_ / "editor.log", true));
  const auto other_id = support::read_line(other.out, 30s);
  ASSERT_TRUE(other_id);
  ASSERT_TRUE(xdotool({"windowactivate", "--sync", *other_id}));
  // The span runs from when the program saw the editor in front, which a
  // loaded machine may take a while to do.
  static const std::regex editor_in_front(R"re("vemlo · Now: [^"]*[Ee]ditor)re");
  ASSERT_TRUE(settle([&] { return std::regex_search(x({"xwininfo", "-root", "-tree"}), editor_in_front); }));
  std::this_thread::sleep_for(21s);
  ASSERT_TRUE(open_tray_menu());
  ASSERT_TRUE(xdotool({"key", "Down", "Down", "Down", "Down", "Return"}));
  Child& app = children_.front();
  ASSERT_TRUE(support::wait_exit(app.pid, 60s));
  app.pid = -1;
  EXPECT_NE(state_json().find(R"("tracker":{"open":null)"), std::string::npos) << state_json();
  std::string days;
  for (const auto& f : fs::directory_iterator(data() / "history")) {
    std::ifstream in(f.path());
    days += std::string(std::istreambuf_iterator<char>(in), {});
  }
  EXPECT_NE(days.find("notes.txt - Editor"), std::string::npos) << days;
}

// ---- the desktop's proxy settings

// A proxy that only listens: it keeps the first line of every request (a
// CONNECT for https) and answers 502, so nothing leaves this machine.
class RecordingProxy {
 public:
  RecordingProxy() {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && listen(fd_, 16) == 0 &&
        getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) == 0) {
      port_ = ntohs(a.sin_port);
    }
    thread_ = std::thread([this] {
      while (true) {
        const int c = accept(fd_, nullptr, nullptr);
        if (c < 0 || stopping_) {
          if (c >= 0) close(c);
          return;
        }
        std::string head;
        char buf[1024];
        while (head.find("\r\n\r\n") == std::string::npos && head.size() < 8192) {
          const ssize_t n = recv(c, buf, sizeof buf, 0);
          if (n <= 0) break;
          head.append(buf, static_cast<std::size_t>(n));
        }
        {
          std::lock_guard lock(mutex_);
          lines_.push_back(head.substr(0, head.find("\r\n")));
        }
        const std::string answer = "HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
        (void)send(c, answer.data(), answer.size(), MSG_NOSIGNAL);
        close(c);
      }
    });
  }
  ~RecordingProxy() {
    stopping_ = true;
    shutdown(fd_, SHUT_RDWR);
    close(fd_);
    thread_.join();
  }
  RecordingProxy(const RecordingProxy&) = delete;
  RecordingProxy& operator=(const RecordingProxy&) = delete;

  int port() const { return port_; }
  std::vector<std::string> lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
  }

 private:
  int fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
  std::thread thread_;
};

// The desktop's settings name a proxy, the environment another: the update
// check at start goes where the desktop says.
TEST_F(Desktop, TheUpdateCheckGoesThroughTheDesktopsProxy) {
  RecordingProxy proxy;
  ASSERT_GT(proxy.port(), 0);
  Env desktop = env_;
  desktop["XDG_CURRENT_DESKTOP"] = "GNOME";
  desktop["GSETTINGS_BACKEND"] = "keyfile";  // under XDG_CONFIG_HOME, this test's own folder
  const std::string port = std::to_string(proxy.port());
  for (const std::vector<std::string>& set : std::vector<std::vector<std::string>>{
           {"org.gnome.system.proxy", "mode", "'manual'"},
           {"org.gnome.system.proxy.https", "host", "'127.0.0.1'"},
           {"org.gnome.system.proxy.https", "port", port},
       }) {
    std::vector<std::string> argv = {"gsettings", "set"};
    argv.insert(argv.end(), set.begin(), set.end());
    ASSERT_TRUE(support::run_command(argv, desktop, dir_ / "gsettings.log")) << set[1];
  }
  start({}, {{"XDG_CURRENT_DESKTOP", "GNOME"}, {"GSETTINGS_BACKEND", "keyfile"}});
  const auto asked = [&] {
    for (const auto& line : proxy.lines()) {
      if (line.starts_with("CONNECT releases.vemlo.app:443 ")) return true;
    }
    return false;
  };
  EXPECT_TRUE(settle(asked)) << "the proxy saw " << proxy.lines().size() << " requests";
}

}  // namespace
}  // namespace e2e
