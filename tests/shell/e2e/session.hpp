// The real program in a desktop session of its own: a private Xvfb with
// openbox and trayer, the session bus this test runs in (CTest starts it
// under dbus-run-session) with an unlocked keyring, a temporary home and XDG
// folders, and VEMLO_BASE_URL at a local server. The page is driven through
// WebKitWebDriver; the tray through xdotool. Screenshots land in
// <build>/shell-screenshots.
#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <rapidjson/document.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <fstream>
#include <iostream>
#include <regex>
#include <sstream>

#include <netinet/in.h>
#include <sys/socket.h>

#include "common/version.hpp"
#include "support/needs.hpp"
#include "support/process.hpp"
#include "support/test_server.hpp"

namespace e2e {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using support::Child;
using support::eventually;
using support::processes_named;
using support::spawn;
using support::stop_child;
using Env = std::map<std::string, std::string>;

// Generous: with the whole suite running beside it, starting a web view can
// take many seconds.
template <class Pred>
inline bool settle(Pred pred) {
  return eventually(pred, 30s);
}

inline fs::path build_dir() { return VEMLO_BUILD_DIR; }
inline fs::path program() { return build_dir() / "vemlo-desktop"; }

inline fs::path make_temp_dir(const char* stem) {
  std::string pattern = (fs::temp_directory_path() / (std::string(stem) + "-XXXXXX")).string();
  if (!mkdtemp(pattern.data())) return {};
  return pattern;
}

inline std::string read_all(int fd) {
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
inline std::string output_of(const std::vector<std::string>& argv, const Env& env, const fs::path& log) {
  Child c = spawn(argv, env, log, true);
  if (c.pid <= 0) return {};
  std::string out = read_all(c.out);
  support::wait_exit(c.pid, 10s);
  close(c.out);
  return out;
}

inline std::string file_text(const fs::path& file) {
  std::ifstream in(file);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// ---- the program's processes

inline std::vector<std::string> child_names(pid_t pid) {
  std::vector<std::string> out;
  for (auto& [child, name] : support::children_of(pid)) out.push_back(std::move(name));
  return out;
}

// The page's web processes.
inline std::vector<pid_t> web_process_ids(pid_t pid) { return processes_named(pid, "WebKitWebProces"); }
inline int web_processes(pid_t pid) { return static_cast<int>(web_process_ids(pid).size()); }
// WebKit's web and network processes alike.
inline int engine_processes(pid_t pid) { return static_cast<int>(processes_named(pid, "WebKit").size()); }

// Where the page's Settings tab is drawn in a window of the configured size.
inline constexpr int kSettingsTabX = 318;
inline constexpr int kActivityTabX = 120;
inline constexpr int kSettingsTabY = 85;

// ---- the session shared by every test: X server, window manager, tray host, keyring

struct Session {
  fs::path dir;
  support::Xvfb xvfb;
  Child wm, tray;
  Env env;
};
inline Session* session = nullptr;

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
    if (!session) VEMLO_NEEDS("dbus-run-session, Xvfb, openbox and trayer (scripts/setup installs them)");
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
    expect_no_criticals();
    server_.stop();
    if (server_thread_.joinable()) server_thread_.join();
    if (HasFailure()) {
      std::cerr << "logs kept in " << dir_ << "\n";
    } else if (!dir_.empty()) {
      std::error_code ec;
      fs::remove_all(dir_, ec);
    }
  }

  // GLib's CRITICAL is a call the toolkit refused: a widget or view used
  // after it was gone, a state it did not expect. None may appear while the
  // program starts, rests, brings its page back or closes; the program's own
  // output goes to program.log, or through WebKitWebDriver to driver.log.
  // WebKit's own processes write there too, and what they refuse inside
  // themselves while they are ended (seen only on a loaded machine) is not a
  // call of the program's: those lines are shown, not counted.
  void expect_no_criticals() {
    for (const char* log : {"program.log", "driver.log"}) {
      std::istringstream lines(file_text(dir_ / log));
      for (std::string line; std::getline(lines, line);) {
        if (line.find("CRITICAL") == std::string::npos) continue;
        if (line.starts_with("(WebKitWebProcess:") || line.starts_with("(WebKitNetworkProcess:"))
          std::cerr << "WebKit's own, not counted: " << line << "\n";
        else
          ADD_FAILURE() << log << ": " << line;
      }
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
    support::run_command({(build_dir() / "tests" / "shell" / "x11_shot").string(), out.string()}, env_, dir_ / "x.log");
  }

  // The window's own pixels, as PNG bytes (equal bytes, equal pictures), kept
  // in the test's folder and among the screenshots.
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

  // Clicks at a point of the window, then takes the pointer out of it, so
  // that nothing on the page is drawn as hovered.
  bool click_window(const std::string& id, int x, int y, int button = 1) {
    if (!xdotool({"mousemove", "--window", id, std::to_string(x), std::to_string(y), "click", std::to_string(button)}))
      return false;
    return pointer_away(id);
  }
  bool pointer_away(const std::string& id) {
    const std::string i = info(id);
    const int right = field(i, "Absolute upper-left X") + field(i, "Width");
    const int beside = right + 20 < 1000 ? right + 20 : field(i, "Absolute upper-left X") - 20;
    return xdotool({"mousemove", std::to_string(beside), std::to_string(field(i, "Absolute upper-left Y") + 300)});
  }

  // The program started, its window shown and its page painted by one web
  // process: the program's id, and the window's in `id`; -1 when it did not
  // get there.
  pid_t start_shown(std::string& id) {
    const pid_t pid = start().pid;  // children_ grows later: keep no reference into it
    id = main_window();
    if (id.empty()) return -1;
    if (!settle([&] { return info(id).find("IsViewable") != std::string::npos; }) || !painted()) return -1;
    if (!settle([&] { return web_processes(pid) == 1; })) {
      ADD_FAILURE() << "web processes: " << testing::PrintToString(child_names(pid));
      return -1;
    }
    std::this_thread::sleep_for(1s);
    return pid;
  }

  // Opens the page's Settings tab: the pictures `<prefix>-activity` before and
  // `<prefix>-settings` after.
  bool open_settings(const std::string& id, const std::string& prefix) {
    const std::string activity = prefix + "-activity", settings = prefix + "-settings";
    if (still_picture(id, activity).empty() || !click_window(id, kSettingsTabX, kSettingsTabY)) return false;
    return settle([&] { return !still_picture(id, settings).empty() && !alike(settings, activity); });
  }

  // The heights of the program's menus on screen: the page's right-click menu
  // is a window of the program's own above the others.
  std::vector<int> menus_shown() {
    std::vector<int> heights;
    std::istringstream lines(x({"xwininfo", "-root", "-children"}));
    static const std::regex menu(R"re(^\s*(0x[0-9a-f]+) "vemlo Desktop": \("vemlo-desktop")re");
    for (std::string line; std::getline(lines, line);) {
      std::smatch m;
      if (!std::regex_search(line, m, menu)) continue;
      const std::string i = info(m[1]);
      if (i.find("IsViewable") != std::string::npos && field(i, "Width") > 20) heights.push_back(field(i, "Height"));
    }
    return heights;
  }

  // Opens the tray icon's menu: true once it is on screen and takes keys.
  bool open_tray_menu() {
    const auto icon = tray_icon();
    if (!icon || !xdotool({"mousemove", std::to_string(icon->first), std::to_string(icon->second), "click", "1"}))
      return false;
    return settle([&] { return !menus_shown().empty(); });
  }

  // The tray menu's item `n` in keyboard order, which skips the two disabled
  // lines: log in, open, pause, quit.
  bool choose_from_tray(int n) {
    if (!open_tray_menu()) return false;
    std::vector<std::string> keys = {"key"};
    keys.insert(keys.end(), n, "Down");
    keys.push_back("Return");
    return xdotool(keys);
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

// ---- the page through WebKitWebDriver

inline int free_port() {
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

inline std::string json_text(const std::string& s) {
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
inline fs::path install_stand_in_browser(const fs::path& dir) {
  const fs::path opened = dir / "opened.txt";
  const fs::path environment = dir / "browser-env.txt";
  fs::create_directories(dir / "data" / "applications");
  std::ofstream(dir / "data" / "applications" / "stand-in-browser.desktop")
      << "[Desktop Entry]\nType=Application\nName=Stand-in browser\n"
      << "Exec=sh -c 'env > " << environment.string() << "; printf %%s \"$1\" > " << opened.string() << "' sh %u\n"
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
    client_->set_read_timeout(60, 0);  // starting the program under load takes a while
    ASSERT_TRUE(settle([&] { return static_cast<bool>(client_->Get("/status")); })) << "WebKitWebDriver did not start";
    const auto& created = post("/session", R"({"capabilities":{"alwaysMatch":{"webkitgtk:browserOptions":{"binary":)" +
                                               json_text(program().string()) + R"(,"args":[]}}}})");
    ASSERT_TRUE(created.IsObject() && created.HasMember("sessionId")) << last_;
    session_ = created["sessionId"].GetString();
    if (created.HasMember("capabilities") && created["capabilities"].IsObject()) {
      const auto& caps = created["capabilities"];
      if (caps.HasMember("browserVersion") && caps["browserVersion"].IsString())
        browser_version_ = caps["browserVersion"].GetString();
    }
  }

  void TearDown() override {
    const pid_t program = program_pid();
    if (!session_.empty()) client_->Delete("/session/" + session_);
    // The program ends with its window; until it has, its last words (those
    // at close) are not all in the driver's log.
    if (program > 0 && !eventually([&] { return ended(program); })) kill(program, SIGTERM);
    Desktop::TearDown();
  }

  // Whether a process that is not this one's child has ended.
  static bool ended(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return true;
    const auto close = line.rfind(')');
    return close == std::string::npos || close + 2 >= line.size() || line[close + 2] == 'Z';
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
    const auto& v =
        post("/session/" + session_ + "/execute/async", R"({"script":)" + json_text(script) + R"(,"args":[]})");
    return v.IsString() ? v.GetString() : "(not a string: " + last_ + ")";
  }

  // Clicks the first element that the XPath finds.
  bool click(const std::string& xpath) {
    const auto& found =
        post("/session/" + session_ + "/element", R"({"using":"xpath","value":)" + json_text(xpath) + "}");
    if (!found.IsObject() || found.MemberCount() != 1 || !found.MemberBegin()->value.IsString()) return false;
    const std::string element = found.MemberBegin()->value.GetString();
    post("/session/" + session_ + "/element/" + element + "/click", "{}");
    return doc_.IsObject() && doc_.HasMember("value") && doc_["value"].IsNull();
  }
  std::string page_text() { return run("done(document.body.innerText);"); }

  // The program the driver started; -1 before it runs.
  pid_t program_pid() {
    const auto ids = processes_named(children_.front().pid, program().filename().string().substr(0, 15));
    return ids.empty() ? -1 : ids.front();
  }

  std::unique_ptr<httplib::Client> client_;
  std::string session_;
  std::string browser_version_;  // what the driver was told the program's version is
  std::string last_;
  rapidjson::Document doc_;
};

}  // namespace e2e
