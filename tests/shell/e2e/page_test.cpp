// The page through WebKitWebDriver: its bridge, its policy, and linking an
// account from it.
#include "shell/e2e/session.hpp"

namespace e2e {
namespace {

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
                          verification_url() +
                          R"(","pollSecret":"poll-1","expiresAt":"2099-01-01T00:00:00Z",)"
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

  std::string verification_url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/device?code=" + kCode; }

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
  const std::string state =
      run("window.vemlo.invoke('state').then((s) => done(JSON.stringify(s)), (e) => done('error: ' + e));");
  EXPECT_TRUE(state.starts_with(R"({"version":")" + std::string(kVersion) + R"(","platform":"linux","prefs":{)"))
      << state;
  // The driver leaves out trailing zero parts ("2.3" for 2.3.0).
  std::string reported = browser_version_;
  while (!reported.empty() && std::count(reported.begin(), reported.end(), '.') < 2) reported += ".0";
  EXPECT_EQ(reported, kVersion) << browser_version_;
  EXPECT_EQ(run("window.vemlo.invoke('day', {date: '2000-13-01'}).then((s) => done(JSON.stringify(s)), (e) => "
                "done('error: ' + e));"),
            "[]");
  EXPECT_EQ(run("window.vemlo.invoke('open_url', {url: 'x'}).then(() => done('answered'), (e) => done(String(e.message "
                "|| e)));"),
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
    }).then((answer) => {
      // The change comes when the program gets to it; the unlistened handler
      // then has a while to hear it, were it still called.
      const end = Date.now() + 15000;
      const wait = () => heard > 0 || Date.now() > end
          ? setTimeout(() => done(`${answer}/${heard > 0}/${gone}`), 500) : setTimeout(wait, 50);
      wait();
    });
  )JS"),
            "null/true/0");
  EXPECT_EQ(run("done(String(window.vemlo.startDragging()));"), "undefined");
  // Start at login follows its preference: the autostart entry goes and comes back.
  const fs::path entry = dir_ / "config" / "autostart" / "com.plimsode.vemlo-desktop.desktop";
  EXPECT_TRUE(settle([&] { return fs::exists(entry); }));
  const std::string set =
      "window.vemlo.invoke('act', {action: {type: 'set-launch-at-login', enabled: %s}}).then(() => done('ok'));";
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

// A right click offers what a person can do with text, and nothing
// elsewhere (the page seen as a person sees it: desktop_test.cpp).
TEST_F(Page, ARightClickOffersOnlyWhatEditsText) {
  post("/session/" + session_ + "/url", R"({"url":"vemlo://localhost/index.html"})");
  // Words and a text field of the test's own, where it knows to click.
  ASSERT_EQ(run(R"JS(
    const put = (el, top) => {
      Object.assign(el.style, {position: 'fixed', left: '40px', top: `${top}px`, width: '300px', height: '40px',
                               margin: '0', zIndex: '10', background: '#fff', color: '#000', font: '16px sans-serif'});
      document.body.appendChild(el);
    };
    const words = document.createElement('p');
    words.id = 'words';
    words.textContent = 'Some words to copy';
    put(words, 400);
    const field = document.createElement('input');
    field.id = 'field';
    field.value = 'typed words';
    put(field, 500);
    done('ok');
  )JS"),
            "ok");
  const std::string id = main_window();
  ASSERT_FALSE(id.empty());
  struct Place {
    const char* name;
    int y;
    bool select;  // a word selected first, as a person does it: a double click
    bool menu;
  };
  const Place places[] = {
      {"page", 250, false, false},
      {"selection", 410, true, true},
      {"field", 520, false, true},
  };
  std::map<std::string, int> heights;
  for (const Place& p : places) {
    if (p.select) {
      ASSERT_TRUE(xdotool({"mousemove", "--window", id, "100", std::to_string(p.y), "click", "--repeat", "2", "1"}));
    }
    ASSERT_TRUE(click_window(id, 100, p.y, 3)) << p.name;
    // A menu is waited for; where none belongs, a second lets a wrong one show.
    if (p.menu) {
      EXPECT_TRUE(settle([&] { return !menus_shown().empty(); })) << p.name;
    } else {
      std::this_thread::sleep_for(1s);
    }
    screenshot(std::string("right-click-") + p.name);
    const auto shown = menus_shown();
    EXPECT_EQ(shown.size(), p.menu ? 1u : 0u) << p.name;
    if (!shown.empty()) heights[p.name] = shown.front();
    xdotool({"key", "Escape"});
    ASSERT_TRUE(settle([&] { return menus_shown().empty(); })) << p.name;
  }
  // Copy alone on a selection; cut, copy and paste in the field: three rows,
  // which with the menu's margins are more than two one-row menus and no
  // more than three.
  EXPECT_GT(heights["field"], 2 * heights["selection"]) << testing::PrintToString(heights);
  EXPECT_LE(heights["field"], 3 * heights["selection"]) << testing::PrintToString(heights);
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
}  // namespace
}  // namespace e2e
