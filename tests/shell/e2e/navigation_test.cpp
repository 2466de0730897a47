// Where the view may go: only the page, whatever a document, WebDriver or a
// dropped file asks.
#include "shell/e2e/session.hpp"

namespace e2e {
namespace {

// Keeps the view on kPage and checks that no request reaches the second origin. Page supplies the
// WebDriver session, run() and the bridge checks; this fixture adds a second local server and a
// file on disk as places the view must never reach.
class Navigation : public Page {
 protected:
  static constexpr const char* kPage = "vemlo://localhost/index.html";

  void SetUp() override {
    Page::SetUp();
    // Page::SetUp may skip or fail fatally, and then dir_ cannot be relied on, so no file is
    // written.
    if (IsSkipped() || HasFatalFailure()) return;
    // Writing the file gives file_page() a real document, so a refusal cannot come from the file
    // being absent.
    std::ofstream(dir_ / "elsewhere.html") << "<!doctype html><title>elsewhere</title><p>a file</p>";
  }

  std::string elsewhere() const { return elsewhere_.base_url() + "/elsewhere"; }
  std::string file_page() const { return "file://" + (dir_ / "elsewhere.html").string(); }
  // What reached the other origin: nothing, when the view kept to its page.
  std::string elsewhere_reached() const {
    std::string out;
    // Each request the other server saw becomes one line, "METHOD target". An empty string
    // therefore means not even a prefetch or a favicon request got through.
    for (const auto& r : elsewhere_.requests()) out += r.method + " " + r.target + "\n";
    return out;
  }

  void open_page() { post("/session/" + session_ + "/url", std::string(R"({"url":")") + kPage + "\"}"); }
  // The address WebDriver sees the view at.
  std::string where() {
    auto r = client_->Get("/session/" + session_ + "/url");
    rapidjson::Document d;
    // A failed GET parses "", which leaves d as no object, so where() returns "(none)" instead of
    // reading a missing member.
    d.Parse(r ? r->body.c_str() : "");
    return d.IsObject() && d.HasMember("value") && d["value"].IsString() ? d["value"].GetString() : "(none)";
  }
  // The document's address and what its door answers.
  std::string page_and_door() {
    // Gives "href version" when the bridge answers and "href error: …" when it refuses, so one
    // comparison checks both the address and the bridge.
    return run(
        "window.vemlo.invoke('state').then((s) => done(location.href + ' ' + s.version),"
        " (e) => done(location.href + ' error: ' + e));");
  }
  std::string page_with_door() const { return std::string(kPage) + " " + std::string(kVersion); }

  // Every path gets the same HTML, so an allowed navigation would load a page. elsewhere_reached()
  // lists every request this server records.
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
      {"form",
       "const f = document.createElement('form'); f.method = 'get'; f.action = TARGET;"
       " document.body.appendChild(f); f.submit();"},
  };
  // The targets are another origin, a local file, the program's scheme on another port (so another
  // origin), and about:blank.
  for (const std::string& target :
       {elsewhere(), file_page(), std::string("vemlo://localhost:1/index.html"), std::string("about:blank")}) {
    for (const auto& way : ways) {
      // Reopening the page before each attempt means a navigation that got through cannot make the
      // later attempts start from the wrong document.
      open_page();  // each way from the page itself, even after a failure
      // json_text turns the target into a quoted JS literal that replaces TARGET. The one-second
      // timer lets a navigation take effect before the script reports where it is and whether
      // window.vemlo still exists.
      const std::string script = std::regex_replace(way.script, std::regex("TARGET"), json_text(target)) +
                                 " setTimeout(() => done(location.href + ' ' + typeof window.vemlo), 1000);";
      // "kPage object" means the document is still the page and the bridge object survived.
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
  // A five-second page-load timeout makes a refused /url command return. last_ then holds its
  // reply for the failure message.
  post("/session/" + session_ + "/timeouts", R"({"pageLoad":5000})");
  for (const std::string& target : {elsewhere(), file_page()}) {
    post("/session/" + session_ + "/url", R"({"url":)" + json_text(target) + "}");
    EXPECT_EQ(where(), kPage) << target << ": " << last_;
    EXPECT_EQ(page_and_door(), page_with_door()) << target;
  }
  EXPECT_EQ(elsewhere_reached(), "");
}

TEST_F(Navigation, ANewWindowForAWebAddressGoesToTheBrowser) {
  // The returned path is the file that install_stand_in_browser's browser writes the address it
  // receives into. The file does not exist until that browser runs.
  const fs::path opened = install_stand_in_browser(dir_);
  open_page();
  // The links are fixed and stacked at 60 and 120 px above everything else, so WebDriver's click
  // lands on them and not on the page beneath.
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
    const auto& found =
        post("/session/" + session_ + "/element", std::string(R"({"using":"css selector","value":"#)") + id + "\"}");
    // An element reference is an object with a single member whose value is the element id. The
    // first member is therefore taken without knowing its name.
    ASSERT_TRUE(found.IsObject() && found.MemberBegin() != found.MemberEnd()) << last_;
    const std::string element = found.MemberBegin()->value.GetString();
    post("/session/" + session_ + "/element/" + element + "/click", "{}");
  };
  click("file");
  // Nothing can be polled to prove a file address was not handed on, so the test waits a fixed
  // second before checking.
  std::this_thread::sleep_for(1s);
  EXPECT_FALSE(fs::exists(opened)) << "a file address reached the browser";
  click("web");
  EXPECT_TRUE(settle([&] { return fs::exists(opened) && fs::file_size(opened) > 0; }));
  std::ifstream in(opened);
  // The browser must get exactly the link's address, query included.
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), web);
  auto handles = client_->Get("/session/" + session_ + "/window/handles");
  ASSERT_TRUE(handles);
  rapidjson::Document d;
  d.Parse(handles->body.c_str());
  ASSERT_TRUE(d.IsObject() && d.HasMember("value") && d["value"].IsArray()) << handles->body;
  // A single window handle shows the view opened no window of its own for the _blank link.
  EXPECT_EQ(d["value"].Size(), 1u) << handles->body;
  EXPECT_EQ(page_and_door(), page_with_door());
  EXPECT_EQ(elsewhere_reached(), "");
}

// WebDriver itself can still show an empty document (about:blank): the one
// document besides the page the view can hold. It has no door, and the
// bridge gives it nothing: no state, no action.
TEST_F(Navigation, ADocumentThatIsNotThePageHasNoDoorAndTheBridgeRefusesIt) {
  post("/session/" + session_ + "/url", R"({"url":"about:blank"})");
  // about:blank is the one address other than the page that the view accepts from WebDriver, so
  // this assertion must hold before the bridge is tried.
  ASSERT_EQ(where(), "about:blank");
  EXPECT_EQ(run("done(typeof window.vemlo + ' ' + typeof window.__vemloReceive)"), "undefined undefined");
  const std::string post_to_bridge =
      "window.webkit.messageHandlers.bridge.postMessage(MESSAGE)"
      ".then((t) => done('answered ' + t), (e) => done('refused: ' + (e.message || e)));";
  // The messages are a read, a state-changing action, a window plugin command, and a bare string
  // without the command shape. Each must get the same refusal.
  for (const char* message :
       {R"({command: 'state', args: {}})", R"({command: 'act', args: {action: {type: 'set-paused', paused: true}}})",
        R"({command: 'plugin:window|start_dragging', args: {}})", "'state'"}) {
    EXPECT_EQ(run(std::regex_replace(post_to_bridge, std::regex("MESSAGE"), message)),
              "refused: the bridge answers the program's page only")
        << message;
  }
  open_page();
  EXPECT_EQ(page_and_door(), page_with_door());
  // Back on the page, paused is still false, and the state file shows it too, so the refused
  // set-paused took no effect anywhere.
  EXPECT_EQ(run("window.vemlo.invoke('state').then((s) => done(String(s.prefs.paused)));"), "false");
  EXPECT_EQ(state_json().find(R"("paused":true)"), std::string::npos) << state_json();
}

// A file dragged from another program and dropped on the window, as from a
// file manager: a real drag over X between two processes.
TEST_F(Navigation, AFileDroppedOnTheWindowLeavesThePage) {
  open_page();
  // The counter lets the test tell apart a drag the page never saw and a drop it saw and kept.
  ASSERT_EQ(run("window.__dragged = 0; document.addEventListener('dragenter', () => { window.__dragged++; });"
                " done('ok');"),
            "ok");
  const std::string id = main_window();
  ASSERT_FALSE(id.empty());
  // Moving the window with --sync makes its geometry settle before info() is read. The target is
  // the window's center, from its upper-left corner plus half its size.
  ASSERT_TRUE(xdotool({"windowmove", "--sync", id, "20", "40"}));
  const std::string i = info(id);
  const int to_x = field(i, "Absolute upper-left X") + field(i, "Width") / 2;
  const int to_y = field(i, "Absolute upper-left Y") + field(i, "Height") / 2;

  Child& source = children_.emplace_back(
      spawn({(build_dir() / "tests" / "shell" / "x11_drag_source").string(), (dir_ / "elsewhere.html").string()}, env_,
            dir_ / "drag.log", true));
  // The drag source prints its X window id on one line. Waiting up to 30 s for it covers a slow
  // start.
  const auto source_id = support::read_line(source.out, 30s);
  ASSERT_TRUE(source_id) << "the drag source did not start";
  ASSERT_TRUE(xdotool({"windowmove", "--sync", *source_id, "800", "300"}));
  // The source must be mapped (IsViewable) before its geometry is read, or the press would miss
  // it.
  ASSERT_TRUE(settle([&] { return info(*source_id).find("IsViewable") != std::string::npos; }));
  const std::string s = info(*source_id);
  const int from_x = field(s, "Absolute upper-left X") + field(s, "Width") / 2;
  const int from_y = field(s, "Absolute upper-left Y") + field(s, "Height") / 2;

  ASSERT_TRUE(xdotool({"mousemove", "--sync", std::to_string(from_x), std::to_string(from_y)}));
  ASSERT_TRUE(xdotool({"mousedown", "1"}));
  constexpr int kSteps = 20;
  // Twenty equal steps with integer division move from source to target. For example, from x 900
  // to 300, step 10 gives 900 + (-600)*10/20 = 600, and step 20 lands exactly on to_x. The 50 ms
  // pauses let the drag follow each move.
  for (int step = 1; step <= kSteps; ++step) {
    const int px = from_x + (to_x - from_x) * step / kSteps;
    const int py = from_y + (to_y - from_y) * step / kSteps;
    xdotool({"mousemove", std::to_string(px), std::to_string(py)});
    std::this_thread::sleep_for(50ms);
  }
  // The drag reached the page before the drop; the drop then has its time to
  // lead elsewhere, and the page is still there with its door.
  EXPECT_TRUE(settle([&] { return run("done(String(window.__dragged > 0))") == "true"; }));
  std::this_thread::sleep_for(500ms);
  ASSERT_TRUE(xdotool({"mouseup", "1"}));
  // The 1.5 s after release gives any navigation the drop starts time to happen before the page is
  // checked.
  std::this_thread::sleep_for(1500ms);
  EXPECT_EQ(run("done(location.href + ' ' + (window.__dragged > 0))"), std::string(kPage) + " true");
  EXPECT_EQ(page_and_door(), page_with_door());
  screenshot("dropped-file");
}

}  // namespace
}  // namespace e2e
