// The real program in a desktop session of its own: a private Xvfb with
// openbox and trayer, the session bus this test runs in (CTest starts it
// under dbus-run-session) with an unlocked keyring, a temporary home and XDG
// folders, and VEMLO_BASE_URL at a local server. The page is driven through
// WebKitWebDriver; the tray through xdotool. Screenshots land in
// <build>/shell-screenshots.
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <rapidjson/document.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <iostream>
#include <regex>
#include <sstream>

#include <netinet/in.h>
#include <sys/socket.h>

#include "common/version.hpp"
#include "support/process.hpp"
#include "support/test_server.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using support::Child;
using support::eventually;
using support::spawn;
using support::stop_child;
using Env = std::map<std::string, std::string>;

// Generous: with the whole suite running beside it, starting a web view can
// take many seconds.
template <class Pred>
bool settle(Pred pred) {
  return eventually(pred, 30s);
}

fs::path build_dir() { return VEMLO_BUILD_DIR; }
fs::path program() { return build_dir() / "vemlo-desktop"; }

fs::path make_temp_dir(const char* stem) {
  std::string pattern = (fs::temp_directory_path() / (std::string(stem) + "-XXXXXX")).string();
  if (!mkdtemp(pattern.data())) return {};
  return pattern;
}

std::string read_all(int fd) {
  std::string out;
  char buf[4096];
  for (;;) {
    const auto n = read(fd, buf, sizeof buf);
    if (n <= 0) break;
    out.append(buf, static_cast<std::size_t>(n));
  }
  return out;
}

// The whole standard output of a short command.
std::string output_of(const std::vector<std::string>& argv, const Env& env, const fs::path& log) {
  Child c = spawn(argv, env, log, true);
  if (c.pid <= 0) return {};
  std::string out = read_all(c.out);
  support::wait_exit(c.pid, 10s);
  close(c.out);
  return out;
}

// ---- the session shared by every test: X server, window manager, tray host, keyring

struct Session {
  fs::path dir;
  support::Xvfb xvfb;
  Child wm, tray;
  Env env;
};
Session* session = nullptr;

class Desktop : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (std::getenv("DBUS_SESSION_BUS_ADDRESS") == nullptr) return;  // not under dbus-run-session
    auto s = std::make_unique<Session>();
    s->dir = make_temp_dir("vemlo-desktop-session");
    auto x = support::start_xvfb(s->dir / "xvfb.log", "1280x800x24");
    if (!x) return;
    s->xvfb = *x;
    // Without a runtime folder each keyring daemon picks a control socket of
    // its own, so the one that unlocks and the one that starts the secrets
    // race for the bus name, and a locked one asks for a password.
    s->env = {{"DISPLAY", s->xvfb.display},
              {"HOME", (s->dir / "home").string()},
              {"XDG_RUNTIME_DIR", (s->dir / "run").string()},
              {"NO_AT_BRIDGE", "1"}};
    fs::create_directories(s->dir / "home");
    fs::create_directory(s->dir / "run");
    fs::permissions(s->dir / "run", fs::perms::owner_all, fs::perm_options::replace);
    const fs::path ready = s->dir / "wm-ready";
    s->wm = spawn({"openbox", "--startup", "touch " + ready.string()}, s->env, s->dir / "openbox.log");
    settle([&] { return fs::exists(ready); });
    s->tray = spawn({"trayer", "--edge", "top", "--align", "right", "--widthtype", "pixel", "--width", "200",
                     "--height", "32", "--SetDockType", "false", "--transparent", "false"},
                    s->env, s->dir / "trayer.log");
    // A locked keyring would open a prompt and hang the credential store.
    support::run_command({"sh", "-c", "printf pw | gnome-keyring-daemon --unlock --components=secrets"}, s->env,
                         s->dir / "keyring.log");
    support::run_command({"gnome-keyring-daemon", "--start", "--components=secrets"}, s->env, s->dir / "keyring.log");
    session = s.release();
  }

  static void TearDownTestSuite() {
    if (!session) return;
    stop_child(session->tray);
    stop_child(session->wm);
    stop_child(session->xvfb.child);
    std::error_code ec;
    fs::remove_all(session->dir, ec);
    delete session;
    session = nullptr;
  }

  void SetUp() override {
    if (!session) GTEST_SKIP() << "needs dbus-run-session, Xvfb, openbox and trayer (scripts/setup installs them)";
    dir_ = make_temp_dir("vemlo-desktop-test");
    env_ = session->env;
    env_["XDG_DATA_HOME"] = (dir_ / "data").string();
    env_["XDG_CONFIG_HOME"] = (dir_ / "config").string();
    env_["XDG_CACHE_HOME"] = (dir_ / "cache").string();
    server_.Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard lock(requests_mutex_);
      requests_.push_back(req.path);
      res.status = 404;
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    server_thread_ = std::thread([this] { server_.listen_after_bind(); });
    env_["VEMLO_BASE_URL"] = "http://127.0.0.1:" + std::to_string(port_);
    // The update check at start stays on this machine: https goes to a closed local port.
    env_["https_proxy"] = "http://127.0.0.1:9";
  }

  void TearDown() override {
    for (auto& c : children_) stop_child(c);
    server_.stop();
    if (server_thread_.joinable()) server_thread_.join();
    if (HasFailure()) {
      std::cerr << "logs kept in " << dir_ << "\n";
    } else if (!dir_.empty()) {
      std::error_code ec;
      fs::remove_all(dir_, ec);
    }
  }

  Child& start(std::vector<std::string> args = {}, const Env& extra = {}) {
    args.insert(args.begin(), program().string());
    Env env = env_;
    for (const auto& [k, v] : extra) env[k] = v;
    children_.push_back(spawn(args, env, dir_ / "program.log"));
    return children_.back();
  }

  std::string x(const std::vector<std::string>& argv) { return output_of(argv, env_, dir_ / "x.log"); }
  bool xdotool(std::vector<std::string> args) {
    args.insert(args.begin(), "xdotool");
    return support::run_command(args, env_, dir_ / "x.log");
  }

  // The main window's id, once it exists. A loaded machine (the whole suite
  // at once) can take many seconds to start a web view.
  std::string main_window() {
    std::string id;
    settle([&] {
      std::smatch m;
      const std::string all = x({"xwininfo", "-root", "-tree"});
      static const std::regex line(R"re((0x[0-9a-f]+) "vemlo": \("vemlo-desktop")re");
      if (std::regex_search(all, m, line)) id = m[1];
      return !id.empty();
    });
    return id;
  }
  std::string info(const std::string& id) { return x({"xwininfo", "-id", id}); }
  static int field(const std::string& info, const std::string& name) {
    std::smatch m;
    const std::regex re(name + R"(:\s+(-?\d+))");
    return std::regex_search(info, m, re) ? std::stoi(m[1]) : -1;
  }
  std::string wm_state(const std::string& id) { return x({"xprop", "-id", id, "WM_STATE"}); }

  // The tray icon's centre on the screen, once it is embedded.
  std::optional<std::pair<int, int>> tray_icon() {
    std::optional<std::pair<int, int>> at;
    settle([&] {
      const std::string all = x({"xwininfo", "-root", "-tree"});
      std::smatch m;
      static const std::regex line(R"re("vemlo · [^"]*": \([^)]*\)\s+(\d+)x(\d+)\+-?\d+\+-?\d+\s+\+(\d+)\+(\d+))re");
      if (std::regex_search(all, m, line) && std::stoi(m[3]) > 0) {
        at = std::make_pair(std::stoi(m[3]) + std::stoi(m[1]) / 2, std::stoi(m[4]) + std::stoi(m[2]) / 2);
      }
      return at.has_value();
    });
    return at;
  }

  void screenshot(const std::string& name) {
    const fs::path out = build_dir() / "shell-screenshots" / (name + ".png");
    fs::create_directories(out.parent_path());
    support::run_command({(build_dir() / "tests" / "shell" / "x11_shot").string(), out.string()}, env_,
                         dir_ / "x.log");
  }

  fs::path data() const { return dir_ / "data" / "com.plimsode.vemlo-desktop" / "data"; }
  std::string state_json() const {
    std::ifstream in(data() / "state.json");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::vector<std::string> requests() {
    std::lock_guard lock(requests_mutex_);
    return requests_;
  }

  fs::path dir_;
  Env env_;
  std::vector<Child> children_;
  httplib::Server server_;
  std::thread server_thread_;
  int port_ = 0;
  std::mutex requests_mutex_;
  std::vector<std::string> requests_;
};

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
  const auto icon = tray_icon();
  ASSERT_TRUE(icon);
  ASSERT_TRUE(xdotool({"mousemove", std::to_string(icon->first), std::to_string(icon->second), "click", "1"}));
  std::this_thread::sleep_for(500ms);
  screenshot("tray-menu");
  // Keyboard order skips the two disabled lines: log in, open, pause, quit.
  ASSERT_TRUE(xdotool({"key", "Down", "Down", "Down", "Down", "Return"}));
  int status = -1;
  ASSERT_TRUE(support::wait_exit(app.pid, 10s, &status));
  app.pid = -1;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_NE(state_json().find(R"("tracker":{"open":null)"), std::string::npos) << state_json();
}

TEST_F(Desktop, TrayPausePausesTracking) {
  start();
  ASSERT_FALSE(main_window().empty());
  const auto icon = tray_icon();
  ASSERT_TRUE(icon);
  ASSERT_TRUE(xdotool({"mousemove", std::to_string(icon->first), std::to_string(icon->second), "click", "1"}));
  std::this_thread::sleep_for(500ms);
  ASSERT_TRUE(xdotool({"key", "Down", "Down", "Down", "Return"}));
  EXPECT_TRUE(settle([&] { return state_json().find(R"("paused":true)") != std::string::npos; })) << state_json();
  // The menu follows: "Resume tracking" in place of "Pause tracking".
  EXPECT_TRUE(settle([&] { return x({"xwininfo", "-root", "-tree"}).find("\"vemlo · Paused\"") != std::string::npos; }));
  ASSERT_TRUE(xdotool({"mousemove", std::to_string(icon->first), std::to_string(icon->second), "click", "1"}));
  std::this_thread::sleep_for(500ms);
  screenshot("tray-paused");
  ASSERT_TRUE(xdotool({"key", "Escape"}));
}

TEST_F(Desktop, ClosingTheWindowEndsTheProgram) {
  Child& app = start();
  const std::string id = main_window();
  ASSERT_FALSE(id.empty());
  ASSERT_TRUE(settle([&] { return info(id).find("IsViewable") != std::string::npos; }));
  ASSERT_TRUE(xdotool({"windowactivate", "--sync", id, "key", "--clearmodifiers", "alt+F4"}));
  int status = -1;
  ASSERT_TRUE(support::wait_exit(app.pid, 10s, &status));
  app.pid = -1;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_NE(state_json().find(R"("tracker":{"open":null)"), std::string::npos) << state_json();
}

// A span counts once it lasted 20 s, so this one waits that long.
TEST_F(Desktop, QuitEndsTheRunningSpanIntoItsDayFile) {
  start();
  ASSERT_FALSE(main_window().empty());
  const fs::path editor = dir_ / "bin" / "editor";
  fs::create_directories(editor.parent_path());
  fs::copy_file(VEMLO_TEST_WINDOW, editor);
  Child& other = children_.emplace_back(spawn({editor.string(), "--net-name", "notes.txt - Editor"}, env_,
                                              dir_ / "editor.log", true));
  const auto other_id = support::read_line(other.out, 10s);
  ASSERT_TRUE(other_id);
  ASSERT_TRUE(xdotool({"windowactivate", "--sync", *other_id}));
  std::this_thread::sleep_for(21s);
  const auto icon = tray_icon();
  ASSERT_TRUE(icon);
  ASSERT_TRUE(xdotool({"mousemove", std::to_string(icon->first), std::to_string(icon->second), "click", "1"}));
  std::this_thread::sleep_for(500ms);
  ASSERT_TRUE(xdotool({"key", "Down", "Down", "Down", "Down", "Return"}));
  Child& app = children_.front();
  ASSERT_TRUE(support::wait_exit(app.pid, 10s));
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

// ---- the page through WebKitWebDriver

int free_port() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  int port = 0;
  if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0) {
    port = ntohs(a.sin_port);
  }
  close(fd);
  return port;
}

std::string json_text(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') out += '\\';
    if (c == '\n') {
      out += "\\n";
      continue;
    }
    out += c;
  }
  return out + "\"";
}

// The system's default handler for web addresses, as the test's own XDG
// folders name it: a stand-in browser that writes the address it was given
// into the returned file, after its environment into browser-env.txt beside it.
fs::path install_stand_in_browser(const fs::path& dir) {
  const fs::path opened = dir / "opened.txt";
  const fs::path environment = dir / "browser-env.txt";
  fs::create_directories(dir / "data" / "applications");
  std::ofstream(dir / "data" / "applications" / "stand-in-browser.desktop")
      << "[Desktop Entry]\nType=Application\nName=Stand-in browser\n"
      << "Exec=sh -c 'env > " << environment.string() << "; printf %%s \"$1\" > " << opened.string()
      << "' sh %u\n"
      << "MimeType=x-scheme-handler/http;x-scheme-handler/https;\n";
  fs::create_directories(dir / "config");
  std::ofstream(dir / "config" / "mimeapps.list")
      << "[Default Applications]\nx-scheme-handler/http=stand-in-browser.desktop\n"
      << "x-scheme-handler/https=stand-in-browser.desktop\n";
  return opened;
}

class Page : public Desktop {
 protected:
  void SetUp() override {
    Desktop::SetUp();
    if (IsSkipped()) return;
    const int port = free_port();
    Env env = env_;
    env["VEMLO_AUTOMATION"] = "1";
    children_.push_back(spawn({"WebKitWebDriver", "--port=" + std::to_string(port)}, env, dir_ / "driver.log"));
    client_ = std::make_unique<httplib::Client>("127.0.0.1", port);
    client_->set_read_timeout(20, 0);
    ASSERT_TRUE(settle([&] { return static_cast<bool>(client_->Get("/status")); })) << "WebKitWebDriver did not start";
    const auto& created = post("/session", R"({"capabilities":{"alwaysMatch":{"webkitgtk:browserOptions":{"binary":)" +
                                              json_text(program().string()) + R"(,"args":[]}}}})");
    ASSERT_TRUE(created.IsObject() && created.HasMember("sessionId")) << last_;
    session_ = created["sessionId"].GetString();
    if (created.HasMember("capabilities") && created["capabilities"].IsObject()) {
      const auto& caps = created["capabilities"];
      if (caps.HasMember("browserVersion") && caps["browserVersion"].IsString()) browser_version_ = caps["browserVersion"].GetString();
    }
  }

  void TearDown() override {
    if (!session_.empty()) client_->Delete("/session/" + session_);
    Desktop::TearDown();
  }

  // The "value" of a WebDriver answer (kept in doc_).
  const rapidjson::Value& post(const std::string& path, const std::string& body) {
    auto r = client_->Post(path, body, "application/json");
    last_ = r ? r->body : std::string("(no answer)");
    doc_.Parse(last_.c_str());
    static const rapidjson::Value none;
    if (!doc_.IsObject() || !doc_.HasMember("value")) return none;
    return doc_["value"];
  }

  // Runs an async script in the page; it ends by calling done(text).
  std::string run(const std::string& body) {
    const std::string script = "const done = arguments[arguments.length - 1];\n" + body;
    const auto& v = post("/session/" + session_ + "/execute/async", R"({"script":)" + json_text(script) + R"(,"args":[]})");
    return v.IsString() ? v.GetString() : "(not a string: " + last_ + ")";
  }

  std::unique_ptr<httplib::Client> client_;
  std::string session_;
  std::string browser_version_;  // what the driver was told the program's version is
  std::string last_;
  rapidjson::Document doc_;
};

std::string file_text(const fs::path& file) {
  std::ifstream in(file);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Linking an account as a user does it, in the real program with the
// session's keyring: the page's button, the pairing page in the default
// browser, the approval, and the way back out.
class Linking : public Page {
 protected:
  static constexpr const char* kToken = "dt_linked_7f3a9c";
  static constexpr const char* kCode = "WXYZ-2345";

  void SetUp() override {
    // The account server's answers, ahead of the fixture's catch-all.
    const std::string root = "/api/v1";
    server_.Post(root + "/pairings", [this](const httplib::Request& req, httplib::Response& res) {
      seen(req);
      res.status = 201;
      res.set_content(R"({"pairingId":"pair-1","userCode":")" + std::string(kCode) + R"(","verificationUrl":")" +
                          verification_url() + R"(","pollSecret":"poll-1","expiresAt":"2099-01-01T00:00:00Z",)"
                          R"("intervalSeconds":1})",
                      "application/json");
    });
    // Pending until the test confirms, as the user would in the browser.
    server_.Post(root + "/pairings/pair-1/exchange", [this](const httplib::Request& req, httplib::Response& res) {
      seen(req);
      if (!approved_) {
        res.set_content(R"({"status":"pending"})", "application/json");
        return;
      }
      res.set_content(R"({"status":"approved","token":")" + std::string(kToken) +
                          R"(","device":{"id":"d1","kind":"desktop","name":"Desk","createdAt":"2026-12-17"}})",
                      "application/json");
    });
    server_.Get(root + "/me", [this](const httplib::Request& req, httplib::Response& res) {
      seen(req);
      if (req.get_header_value("Authorization") != std::string("Bearer ") + kToken) {
        res.status = 401;
        res.set_content(R"({"error":{"code":"unauthorized","message":"Unknown token"}})", "application/json");
        return;
      }
      res.set_content(R"({"user":{"name":"Ada Lovelace"},"device":{"id":"d1","kind":"desktop","name":"Ada's desk",)"
                      R"("createdAt":"2026-12-17"},"settings":{"privateDomains":[],"flushIntervalSeconds":600,)"
                      R"("idleTimeoutSeconds":300,"sessionGapSeconds":600}})",
                      "application/json");
    });
    server_.Delete(root + "/me/device", [this](const httplib::Request& req, httplib::Response& res) {
      seen(req);
      res.status = 204;
    });
    Page::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    opened_ = install_stand_in_browser(dir_);
  }

  std::string verification_url() const {
    return "http://127.0.0.1:" + std::to_string(port_) + "/device?code=" + kCode;
  }

  // "METHOD path" and the bearer token, "" without one, of each account request.
  struct Seen {
    std::string request;
    std::string token;
  };
  void seen(const httplib::Request& req) {
    const std::string auth = req.get_header_value("Authorization");
    std::lock_guard lock(requests_mutex_);
    account_.push_back({req.method + " " + req.path, auth.starts_with("Bearer ") ? auth.substr(7) : ""});
  }
  std::vector<Seen> account() {
    std::lock_guard lock(requests_mutex_);
    return account_;
  }
  bool saw(const std::string& request, const std::string& token) {
    for (const auto& s : account())
      if (s.request == request && s.token == token) return true;
    return false;
  }

  // The device token as the keyring holds it; "" without an entry.
  std::string keyring_token() {
    return x({"secret-tool", "lookup", "service", "vemlo Desktop", "username", "device-token"});
  }

  // Clicks the first element that the XPath finds.
  bool click(const std::string& xpath) {
    const auto& found = post("/session/" + session_ + "/element", R"({"using":"xpath","value":)" + json_text(xpath) + "}");
    if (!found.IsObject() || found.MemberCount() != 1 || !found.MemberBegin()->value.IsString()) return false;
    const std::string element = found.MemberBegin()->value.GetString();
    post("/session/" + session_ + "/element/" + element + "/click", "{}");
    return doc_.IsObject() && doc_.HasMember("value") && doc_["value"].IsNull();
  }
  std::string page_text() { return run("done(document.body.innerText);"); }

  fs::path opened_;
  std::atomic<bool> approved_ = false;
  std::vector<Seen> account_;
};

TEST_F(Linking, ConnectFromThePageThenDisconnect) {
  ASSERT_EQ(keyring_token(), "") << "the session's keyring is not empty";
  post("/session/" + session_ + "/url", R"({"url":"vemlo://localhost/index.html"})");
  ASSERT_TRUE(settle([&] { return page_text().find("Log in to vemlo") != std::string::npos; })) << page_text();
  ASSERT_TRUE(click("//button[contains(., 'Log in to vemlo')]")) << last_;

  // The pairing page reaches the default browser, and the page shows the code.
  ASSERT_TRUE(settle([&] { return !file_text(opened_).empty(); })) << "nothing reached the browser";
  EXPECT_EQ(file_text(opened_), verification_url());
  EXPECT_TRUE(settle([&] { return page_text().find(kCode) != std::string::npos; })) << page_text();
  EXPECT_TRUE(settle([&] { return saw("POST /api/v1/pairings/pair-1/exchange", ""); })) << "no poll";
  EXPECT_EQ(keyring_token(), "");
  approved_ = true;

  // Approved: the token is in the keyring, the account was asked for with it,
  // and the page shows the account.
  ASSERT_TRUE(settle([&] { return keyring_token() == kToken; })) << "keyring: '" << keyring_token() << "'";
  EXPECT_TRUE(settle([&] { return saw("GET /api/v1/me", kToken); }));
  ASSERT_TRUE(click("//*[@role='tab' and contains(., 'Settings')]")) << last_;
  EXPECT_TRUE(settle([&] { return page_text().find("Connected as Ada Lovelace") != std::string::npos; }))
      << page_text();
  EXPECT_NE(page_text().find("Ada's desk"), std::string::npos) << page_text();
  EXPECT_EQ(page_text().find("keychain"), std::string::npos) << page_text();
  EXPECT_FALSE(saw("DELETE /api/v1/me/device", kToken)) << "the new token was revoked";
  std::this_thread::sleep_for(500ms);  // the page paints
  screenshot("linked");
  const auto first = account();
  ASSERT_GE(first.size(), 3u);
  EXPECT_EQ(first[0].request, "POST /api/v1/pairings");
  EXPECT_EQ(first[0].token, "");
  EXPECT_EQ(first[1].request, "POST /api/v1/pairings/pair-1/exchange");

  // Disconnect: the server forgets the device, the keyring entry goes, the page
  // offers to connect again.
  ASSERT_TRUE(click("//button[contains(., 'Disconnect')]")) << last_;
  EXPECT_TRUE(settle([&] { return saw("DELETE /api/v1/me/device", kToken); }));
  EXPECT_TRUE(settle([&] { return keyring_token().empty(); })) << "keyring: '" << keyring_token() << "'";
  EXPECT_TRUE(settle([&] { return page_text().find("Connect to vemlo") != std::string::npos; })) << page_text();
  EXPECT_EQ(state_json().find(kToken), std::string::npos) << "the token reached a file";
  std::this_thread::sleep_for(500ms);
  screenshot("unlinked");
}

TEST_F(Page, StateAnswersThroughTheBridge) {
  post("/session/" + session_ + "/url", R"({"url":"vemlo://localhost/index.html"})");
  const std::string state = run("window.vemlo.invoke('state').then((s) => done(JSON.stringify(s)), (e) => done('error: ' + e));");
  EXPECT_TRUE(state.starts_with(R"({"version":")" + std::string(kVersion) + R"(","platform":"linux","prefs":{)")) << state;
  // The driver leaves out trailing zero parts ("2.3" for 2.3.0).
  std::string reported = browser_version_;
  while (!reported.empty() && std::count(reported.begin(), reported.end(), '.') < 2) reported += ".0";
  EXPECT_EQ(reported, kVersion) << browser_version_;
  EXPECT_EQ(run("window.vemlo.invoke('day', {date: '2000-13-01'}).then((s) => done(JSON.stringify(s)), (e) => done('error: ' + e));"), "[]");
  EXPECT_EQ(run("window.vemlo.invoke('open_url', {url: 'x'}).then(() => done('answered'), (e) => done(String(e.message || e)));"),
            "command open_url not found");
  EXPECT_EQ(run("window.vemlo.invoke('day', {}).then(() => done('answered'), (e) => done(String(e.message || e)));"),
            "command day missing required key date");
  EXPECT_EQ(run("window.vemlo.listen('vemlo:changed', () => {}).then((off) => done(typeof off));"), "function");
  // An action's change comes back as the event; an unlistened handler hears nothing.
  EXPECT_EQ(run(R"JS(
    let heard = 0, gone = 0;
    window.vemlo.listen('vemlo:changed', (payload) => { if (payload === null) heard++; });
    window.vemlo.listen('vemlo:changed', () => { gone++; }).then((off) => {
      off();
      return window.vemlo.invoke('act', {action: {type: 'set-paused', paused: true}});
    }).then((answer) => setTimeout(() => done(`${answer}/${heard > 0}/${gone}`), 500));
  )JS"), "null/true/0");
  EXPECT_EQ(run("done(String(window.vemlo.startDragging()));"), "undefined");
  // Start at login follows its preference: the autostart entry goes and comes back.
  const fs::path entry = dir_ / "config" / "autostart" / "com.plimsode.vemlo-desktop.desktop";
  EXPECT_TRUE(settle([&] { return fs::exists(entry); }));
  const std::string set = "window.vemlo.invoke('act', {action: {type: 'set-launch-at-login', enabled: %s}}).then(() => done('ok'));";
  EXPECT_EQ(run(std::regex_replace(set, std::regex("%s"), "false")), "ok");
  EXPECT_TRUE(settle([&] { return !fs::exists(entry); }));
  EXPECT_EQ(run(std::regex_replace(set, std::regex("%s"), "true")), "ok");
  EXPECT_TRUE(settle([&] { return fs::exists(entry); }));
  std::this_thread::sleep_for(500ms);
  screenshot("page");
}

// The system's default handler for web addresses opens them: here a stand-in
// browser registered for http in the test's own XDG folders.
TEST_F(Page, OpenVemloHandsTheAddressToTheDefaultBrowser) {
  const fs::path opened = install_stand_in_browser(dir_);
  post("/session/" + session_ + "/url", R"({"url":"vemlo://localhost/index.html"})");
  EXPECT_EQ(run("window.vemlo.invoke('act', {action: {type: 'open-vemlo'}}).then(() => done('ok'));"), "ok");
  EXPECT_TRUE(settle([&] { return fs::exists(opened) && fs::file_size(opened) > 0; }));
  std::ifstream in(opened);
  const std::string url(std::istreambuf_iterator<char>(in), {});
  EXPECT_TRUE(url.starts_with("http://127.0.0.1:" + std::to_string(port_))) << url;
  // What the program set for its web engine stays with it.
  const std::string environment = "\n" + file_text(dir_ / "browser-env.txt");
  EXPECT_NE(environment.find("\nHOME="), std::string::npos) << environment;
  for (const char* name : {"WEBKIT_DISABLE_MEMORY_PRESSURE_MONITOR=", "JSC_numberOfGCMarkers="}) {
    EXPECT_EQ(environment.find("\n" + std::string(name)), std::string::npos) << name;
  }
}

TEST_F(Page, PolicyRefusesInlineScriptEvalAndOutsideFetches) {
  post("/session/" + session_ + "/url", R"({"url":"vemlo://localhost/index.html"})");
  const std::string script = R"JS(
    const seen = [];
    document.addEventListener('securitypolicyviolation', (e) => seen.push(e.effectiveDirective || e.violatedDirective));
    window.__inline = 0;
    const s = document.createElement('script');
    s.textContent = 'window.__inline = 1;';
    document.body.appendChild(s);
    let evaluated = 'refused';
    try { eval('1'); evaluated = 'ran'; } catch (e) {}
    const styled = document.createElement('div');
    styled.setAttribute('style', 'color: rgb(1, 2, 3)');
    document.body.appendChild(styled);
    const style = getComputedStyle(styled).color;
    fetch('http://127.0.0.1:PORT/ping').then(() => 'fetched', () => 'refused').then((fetched) => {
      setTimeout(() => done(JSON.stringify({inline: window.__inline, evaluated, style, fetched,
                                             violations: seen.length})), 300);
    });
  )JS";
  const std::string got = run(std::regex_replace(script, std::regex("PORT"), std::to_string(port_)));
  EXPECT_NE(got.find(R"("inline":0)"), std::string::npos) << got;
  EXPECT_NE(got.find(R"("evaluated":"refused")"), std::string::npos) << got;
  EXPECT_NE(got.find(R"x("style":"rgb(1, 2, 3)")x"), std::string::npos) << got;
  EXPECT_NE(got.find(R"("fetched":"refused")"), std::string::npos) << got;
  EXPECT_EQ(got.find(R"("violations":0)"), std::string::npos) << got;
  for (const auto& path : requests()) EXPECT_NE(path, "/ping");
}

// ---- the view keeps to the program's page

// Another local origin with a page of its own, and a page on disk: the view
// must show neither, whatever asks it to.
class Navigation : public Page {
 protected:
  static constexpr const char* kPage = "vemlo://localhost/index.html";

  void SetUp() override {
    Page::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    std::ofstream(dir_ / "elsewhere.html") << "<!doctype html><title>elsewhere</title><p>a file</p>";
  }

  std::string elsewhere() const { return elsewhere_.base_url() + "/elsewhere"; }
  std::string file_page() const { return "file://" + (dir_ / "elsewhere.html").string(); }
  // What reached the other origin: nothing, when the view kept to its page.
  std::string elsewhere_reached() const {
    std::string out;
    for (const auto& r : elsewhere_.requests()) out += r.method + " " + r.target + "\n";
    return out;
  }

  void open_page() { post("/session/" + session_ + "/url", std::string(R"({"url":")") + kPage + "\"}"); }
  // The address WebDriver sees the view at.
  std::string where() {
    auto r = client_->Get("/session/" + session_ + "/url");
    rapidjson::Document d;
    d.Parse(r ? r->body.c_str() : "");
    return d.IsObject() && d.HasMember("value") && d["value"].IsString() ? d["value"].GetString() : "(none)";
  }
  // The document's address and what its door answers.
  std::string page_and_door() {
    return run("window.vemlo.invoke('state').then((s) => done(location.href + ' ' + s.version),"
               " (e) => done(location.href + ' error: ' + e));");
  }
  std::string page_with_door() const { return std::string(kPage) + " " + std::string(kVersion); }

  support::TestServer elsewhere_{[](const support::SeenRequest&) {
    return support::Reply{.body = "<!doctype html><title>elsewhere</title><p>elsewhere</p>",
                          .content_type = "text/html"};
  }};
};

TEST_F(Navigation, TheDocumentCannotTakeTheViewElsewhere) {
  open_page();
  ASSERT_EQ(page_and_door(), page_with_door());
  struct Way {
    const char* name;
    const char* script;
  };
  const Way ways[] = {
      {"location", "location.href = TARGET;"},
      {"link", "const a = document.createElement('a'); a.href = TARGET; document.body.appendChild(a); a.click();"},
      {"form", "const f = document.createElement('form'); f.method = 'get'; f.action = TARGET;"
               " document.body.appendChild(f); f.submit();"},
  };
  for (const std::string& target :
       {elsewhere(), file_page(), std::string("vemlo://localhost:1/index.html"), std::string("about:blank")}) {
    for (const auto& way : ways) {
      open_page();  // each way from the page itself, even after a failure
      const std::string script = std::regex_replace(way.script, std::regex("TARGET"), json_text(target)) +
                                 " setTimeout(() => done(location.href + ' ' + typeof window.vemlo), 1000);";
      EXPECT_EQ(run(script), std::string(kPage) + " object") << way.name << " to " << target;
    }
  }
  EXPECT_EQ(where(), kPage);
  EXPECT_EQ(page_and_door(), page_with_door());
  EXPECT_EQ(elsewhere_reached(), "");
  screenshot("navigation-refused");
}

TEST_F(Navigation, WebDriverCannotTakeTheViewElsewhereEither) {
  open_page();
  post("/session/" + session_ + "/timeouts", R"({"pageLoad":5000})");
  for (const std::string& target : {elsewhere(), file_page()}) {
    post("/session/" + session_ + "/url", R"({"url":)" + json_text(target) + "}");
    EXPECT_EQ(where(), kPage) << target << ": " << last_;
    EXPECT_EQ(page_and_door(), page_with_door()) << target;
  }
  EXPECT_EQ(elsewhere_reached(), "");
}

TEST_F(Navigation, ANewWindowForAWebAddressGoesToTheBrowser) {
  const fs::path opened = install_stand_in_browser(dir_);
  open_page();
  const std::string links = R"JS(
    for (const [id, href] of [['web', WEB], ['file', FILE]]) {
      const a = document.createElement('a');
      a.id = id; a.href = href; a.target = '_blank'; a.textContent = id;
      a.style.cssText = 'position:fixed;left:20px;z-index:99999;font-size:30px;background:#fff;top:' +
                        (id === 'web' ? 60 : 120) + 'px';
      document.body.appendChild(a);
    }
    done('ok');
  )JS";
  const std::string web = elsewhere() + "?in=browser";
  ASSERT_EQ(run(std::regex_replace(std::regex_replace(links, std::regex("WEB"), json_text(web)), std::regex("FILE"),
                                   json_text(file_page()))),
            "ok");
  // A click as a person makes it: WebDriver's element click.
  const auto click = [&](const char* id) {
    const auto& found = post("/session/" + session_ + "/element",
                             std::string(R"({"using":"css selector","value":"#)") + id + "\"}");
    ASSERT_TRUE(found.IsObject() && found.MemberBegin() != found.MemberEnd()) << last_;
    const std::string element = found.MemberBegin()->value.GetString();
    post("/session/" + session_ + "/element/" + element + "/click", "{}");
  };
  click("file");
  std::this_thread::sleep_for(1s);
  EXPECT_FALSE(fs::exists(opened)) << "a file address reached the browser";
  click("web");
  EXPECT_TRUE(settle([&] { return fs::exists(opened) && fs::file_size(opened) > 0; }));
  std::ifstream in(opened);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), web);
  auto handles = client_->Get("/session/" + session_ + "/window/handles");
  ASSERT_TRUE(handles);
  rapidjson::Document d;
  d.Parse(handles->body.c_str());
  ASSERT_TRUE(d.IsObject() && d.HasMember("value") && d["value"].IsArray()) << handles->body;
  EXPECT_EQ(d["value"].Size(), 1u) << handles->body;
  EXPECT_EQ(page_and_door(), page_with_door());
  EXPECT_EQ(elsewhere_reached(), "");
}

// WebDriver itself can still show an empty document (about:blank): the one
// document besides the page the view can hold. It has no door, and the
// bridge gives it nothing: no state, no action.
TEST_F(Navigation, ADocumentThatIsNotThePageHasNoDoorAndTheBridgeRefusesIt) {
  post("/session/" + session_ + "/url", R"({"url":"about:blank"})");
  ASSERT_EQ(where(), "about:blank");
  EXPECT_EQ(run("done(typeof window.vemlo + ' ' + typeof window.__vemloReceive)"), "undefined undefined");
  const std::string post_to_bridge =
      "window.webkit.messageHandlers.bridge.postMessage(MESSAGE)"
      ".then((t) => done('answered ' + t), (e) => done('refused: ' + (e.message || e)));";
  for (const char* message : {R"({command: 'state', args: {}})",
                              R"({command: 'act', args: {action: {type: 'set-paused', paused: true}}})",
                              R"({command: 'plugin:window|start_dragging', args: {}})", "'state'"}) {
    EXPECT_EQ(run(std::regex_replace(post_to_bridge, std::regex("MESSAGE"), message)),
              "refused: the bridge answers the program's page only")
        << message;
  }
  open_page();
  EXPECT_EQ(page_and_door(), page_with_door());
  EXPECT_EQ(run("window.vemlo.invoke('state').then((s) => done(String(s.prefs.paused)));"), "false");
  EXPECT_EQ(state_json().find(R"("paused":true)"), std::string::npos) << state_json();
}

// A file dragged from another program and dropped on the window, as from a
// file manager: a real drag over X between two processes.
TEST_F(Navigation, AFileDroppedOnTheWindowLeavesThePage) {
  open_page();
  ASSERT_EQ(run("window.__dragged = 0; document.addEventListener('dragenter', () => { window.__dragged++; });"
                " done('ok');"),
            "ok");
  const std::string id = main_window();
  ASSERT_FALSE(id.empty());
  ASSERT_TRUE(xdotool({"windowmove", "--sync", id, "20", "40"}));
  const std::string i = info(id);
  const int to_x = field(i, "Absolute upper-left X") + field(i, "Width") / 2;
  const int to_y = field(i, "Absolute upper-left Y") + field(i, "Height") / 2;

  Child& source = children_.emplace_back(spawn({(build_dir() / "tests" / "shell" / "x11_drag_source").string(),
                                                (dir_ / "elsewhere.html").string()},
                                               env_, dir_ / "drag.log", true));
  const auto source_id = support::read_line(source.out, 10s);
  ASSERT_TRUE(source_id) << "the drag source did not start";
  ASSERT_TRUE(xdotool({"windowmove", "--sync", *source_id, "800", "300"}));
  ASSERT_TRUE(settle([&] { return info(*source_id).find("IsViewable") != std::string::npos; }));
  const std::string s = info(*source_id);
  const int from_x = field(s, "Absolute upper-left X") + field(s, "Width") / 2;
  const int from_y = field(s, "Absolute upper-left Y") + field(s, "Height") / 2;

  ASSERT_TRUE(xdotool({"mousemove", "--sync", std::to_string(from_x), std::to_string(from_y)}));
  ASSERT_TRUE(xdotool({"mousedown", "1"}));
  constexpr int kSteps = 20;
  for (int step = 1; step <= kSteps; ++step) {
    const int px = from_x + (to_x - from_x) * step / kSteps;
    const int py = from_y + (to_y - from_y) * step / kSteps;
    xdotool({"mousemove", std::to_string(px), std::to_string(py)});
    std::this_thread::sleep_for(50ms);
  }
  std::this_thread::sleep_for(500ms);
  ASSERT_TRUE(xdotool({"mouseup", "1"}));
  std::this_thread::sleep_for(1500ms);
  // The drag reached the page, and the page is still there with its door.
  EXPECT_EQ(run("done(location.href + ' ' + (window.__dragged > 0))"), std::string(kPage) + " true");
  EXPECT_EQ(page_and_door(), page_with_door());
  screenshot("dropped-file");
}

// ---- the page let go while the window stays minimized

// The names of the program's child processes (the kernel's short names).
std::vector<std::string> child_names(pid_t pid) {
  std::vector<std::string> out;
  std::error_code ec;
  for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
    std::ifstream children(task.path() / "children");
    pid_t child = 0;
    while (children >> child) {
      std::ifstream comm("/proc/" + std::to_string(child) + "/comm");
      std::string name;
      std::getline(comm, name);
      out.push_back(name);
    }
  }
  return out;
}

int processes_named(pid_t pid, std::string_view prefix) {
  return static_cast<int>(
      std::ranges::count_if(child_names(pid), [&](const std::string& n) { return n.starts_with(prefix); }));
}

int web_processes(pid_t pid) { return processes_named(pid, "WebKitWebProces"); }
// WebKit's web and network processes alike.
int engine_processes(pid_t pid) { return processes_named(pid, "WebKit"); }

// Whether the process has a GL driver mapped (the dispatchers alone are small).
bool maps_gl_driver(pid_t pid) {
  std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
  std::string line;
  while (std::getline(maps, line)) {
    for (std::string_view driver : {"/dri/", "libEGL_mesa", "libGLX_mesa", "libLLVM", "libgallium"}) {
      if (line.find(driver) != std::string::npos) return true;
    }
  }
  return false;
}

class Resting : public Desktop {
 protected:
  // The window's own pixels, as PNG bytes: equal bytes, equal pictures.
  std::string window_picture(const std::string& id, const std::string& name) {
    const fs::path out = dir_ / (name + ".png");
    support::run_command({(build_dir() / "tests" / "shell" / "x11_shot").string(), out.string(), id}, env_,
                         dir_ / "x.log");
    fs::create_directories(build_dir() / "shell-screenshots");
    std::error_code ec;
    fs::copy_file(out, build_dir() / "shell-screenshots" / (name + ".png"), fs::copy_options::overwrite_existing, ec);
    return file_text(out);
  }

  // The page's first paint in the window, within the probe's limit.
  bool painted() {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(now).count();
    return support::run_command({(build_dir() / "bench" / "shell_paint_probe").string(), std::to_string(ns), "30"},
                                env_, dir_ / "paint.log");
  }

  // The window's picture once the page has stopped moving (a tab's marker
  // slides), taken again until two in a row are alike.
  std::string still_picture(const std::string& id, const std::string& name) {
    std::string last = window_picture(id, name);
    for (int i = 0; i < 20; ++i) {
      std::this_thread::sleep_for(300ms);
      std::string next = window_picture(id, name);
      if (next == last) return next;
      last = std::move(next);
    }
    return {};
  }

  // Whether two of those pictures show the same: of one size, and no colour
  // more than a shade apart anywhere (a shadow's blur is not drawn alike to
  // the last bit every time).
  bool alike(const std::string& name, const std::string& other) {
    GdkPixbuf* a = gdk_pixbuf_new_from_file((dir_ / (name + ".png")).c_str(), nullptr);
    GdkPixbuf* b = gdk_pixbuf_new_from_file((dir_ / (other + ".png")).c_str(), nullptr);
    bool same = a && b && gdk_pixbuf_get_width(a) == gdk_pixbuf_get_width(b) &&
                gdk_pixbuf_get_height(a) == gdk_pixbuf_get_height(b) &&
                gdk_pixbuf_get_rowstride(a) == gdk_pixbuf_get_rowstride(b) &&
                gdk_pixbuf_get_n_channels(a) == gdk_pixbuf_get_n_channels(b);
    if (same) {
      const guint8* pa = gdk_pixbuf_read_pixels(a);
      const guint8* pb = gdk_pixbuf_read_pixels(b);
      const auto row = static_cast<std::size_t>(gdk_pixbuf_get_width(a) * gdk_pixbuf_get_n_channels(a));
      for (int y = 0; same && y < gdk_pixbuf_get_height(a); ++y) {
        const auto at = static_cast<std::size_t>(y * gdk_pixbuf_get_rowstride(a));
        for (std::size_t i = 0; same && i < row; ++i) same = std::abs(pa[at + i] - pb[at + i]) <= 2;
      }
    }
    if (a) g_object_unref(a);
    if (b) g_object_unref(b);
    return same;
  }

  // Clicks at a point of the page, then takes the pointer out of the window,
  // so that nothing on the page is drawn as hovered.
  bool click_page(const std::string& id, int x, int y) {
    if (!xdotool({"mousemove", "--window", id, std::to_string(x), std::to_string(y), "click", "1"})) return false;
    const std::string i = info(id);
    const int right = field(i, "Absolute upper-left X") + field(i, "Width");
    const int beside = right + 20 < 1000 ? right + 20 : field(i, "Absolute upper-left X") - 20;
    return xdotool({"mousemove", std::to_string(beside), std::to_string(field(i, "Absolute upper-left Y") + 300)});
  }

  // Minimized until the page is let go, then shown from the taskbar and painted.
  void rest_and_show(const std::string& id, pid_t pid) {
    ASSERT_TRUE(xdotool({"windowminimize", id}));
    ASSERT_TRUE(settle([&] { return wm_state(id).find("Iconic") != std::string::npos; }));
    ASSERT_TRUE(eventually([&] { return engine_processes(pid) == 0; }, 90s)) << testing::PrintToString(child_names(pid));
    xdotool({"windowactivate", id});
    ASSERT_TRUE(settle([&] { return wm_state(id).find("Normal") != std::string::npos; }));
    ASSERT_TRUE(settle([&] { return web_processes(pid) == 1; }));
    ASSERT_TRUE(painted());
  }

  bool paused_on_the_tray() {
    const auto icon = tray_icon();
    if (!icon) return false;
    xdotool({"mousemove", std::to_string(icon->first), std::to_string(icon->second), "click", "1"});
    std::this_thread::sleep_for(500ms);
    xdotool({"key", "Down", "Down", "Down", "Return"});
    return settle([&] { return state_json().find(R"("paused":true)") != std::string::npos; });
  }
};

// Minimized for longer than the program waits, the page's web process ends,
// and the network process with it;
// shown again (from the taskbar, or by a second start), the page is back,
// painted as it was, and it still hears the program.
TEST_F(Resting, AMinimizedWindowLetsThePageGoAndShowingItBringsItBack) {
  const pid_t pid = start().pid;  // children_ grows below: keep no reference into it
  const std::string id = main_window();
  ASSERT_FALSE(id.empty());
  ASSERT_TRUE(settle([&] { return info(id).find("IsViewable") != std::string::npos; }));
  ASSERT_TRUE(painted());
  ASSERT_TRUE(settle([&] { return web_processes(pid) == 1; })) << testing::PrintToString(child_names(pid));
  std::this_thread::sleep_for(1s);
  const std::string before = window_picture(id, "resting-before");
  ASSERT_FALSE(before.empty());
  // The web process paints; the program's own process keeps no GL driver.
  EXPECT_FALSE(maps_gl_driver(pid));

  const std::vector<std::pair<std::string, std::function<void()>>> ways = {
      {"taskbar", [&] { xdotool({"windowactivate", id}); }},
      {"second-start", [&] { start(); }},
  };
  for (const auto& [way, show] : ways) {
    ASSERT_TRUE(xdotool({"windowminimize", id}));
    ASSERT_TRUE(settle([&] { return wm_state(id).find("Iconic") != std::string::npos; }));
    // Not at once: a quick look elsewhere keeps the page.
    std::this_thread::sleep_for(2s);
    EXPECT_EQ(web_processes(pid), 1) << way;
    EXPECT_TRUE(eventually([&] { return engine_processes(pid) == 0; }, 90s))
        << way << ": " << testing::PrintToString(child_names(pid));
    show();
    ASSERT_TRUE(settle([&] { return wm_state(id).find("Normal") != std::string::npos; })) << way;
    EXPECT_TRUE(settle([&] { return web_processes(pid) == 1; })) << way;
    EXPECT_TRUE(painted()) << way;
    // The page asked the program for its state again and shows it as before.
    EXPECT_TRUE(settle([&] { return window_picture(id, "resting-" + way) == before; })) << way;
    EXPECT_FALSE(maps_gl_driver(pid)) << way;
  }
  // Still answering: a change made from the tray reaches the page, which redraws.
  ASSERT_TRUE(paused_on_the_tray());
  xdotool({"key", "Escape"});
  EXPECT_TRUE(settle([&] { return window_picture(id, "resting-paused") != before; }));
  EXPECT_FALSE(support::wait_exit(pid, 0ms)) << "the program ended";
}

// Where the page's Settings tab is drawn in a window of the configured size.
constexpr int kSettingsTabX = 318;
constexpr int kSettingsTabY = 85;

// Minimized on Settings until the page is let go, and shown again: the page
// built anew is on Settings, drawn as it was before the rest.
TEST_F(Resting, ThePageBuiltAgainOpensWhereTheUserWas) {
  const pid_t pid = start().pid;
  const std::string id = main_window();
  ASSERT_FALSE(id.empty());
  ASSERT_TRUE(settle([&] { return info(id).find("IsViewable") != std::string::npos; }));
  ASSERT_TRUE(painted());
  ASSERT_TRUE(settle([&] { return web_processes(pid) == 1; }));
  std::this_thread::sleep_for(1s);
  ASSERT_FALSE(still_picture(id, "resting-view-activity").empty());

  ASSERT_TRUE(click_page(id, kSettingsTabX, kSettingsTabY));
  ASSERT_TRUE(settle([&] {
    return !still_picture(id, "resting-view-settings").empty() && !alike("resting-view-settings", "resting-view-activity");
  })) << "the Settings tab did not open";

  rest_and_show(id, pid);
  EXPECT_TRUE(settle([&] {
    return !still_picture(id, "resting-view-shown").empty() && alike("resting-view-shown", "resting-view-settings");
  })) << (alike("resting-view-shown", "resting-view-activity") ? "shown again on Activity"
                                                                : "shown again, neither on Settings nor on Activity");
  EXPECT_FALSE(support::wait_exit(pid, 0ms)) << "the program ended";
}

}  // namespace
