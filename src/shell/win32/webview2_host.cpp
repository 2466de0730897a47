#include "shell/win32/webview2_host.hpp"

#include <shlwapi.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>

#include "shell/app.hpp"
#include "shell/config.hpp"
#include "shell/navigation.hpp"
#include "shell/page_channel.hpp"
#include "shell/win32/main_loop.hpp"
#include "shell/win32/webview2_api.hpp"
#include "shell/win32/webview2_runtime.hpp"
#include "win/com.hpp"
#include "win/memory.hpp"
#include "win/wide.hpp"

namespace shell::win32 {

namespace {

using namespace wv2;

// A handler object of ours: the interface (its table pointer) first, so the
// runtime's pointer to the interface is a pointer to the object.
template <class I, class Slots, const GUID& Iid, class... Args>
class Handler {
 public:
  using Function = std::function<HRESULT(Args...)>;
  // The caller holds the first reference; the runtime takes its own.
  static Ptr<I> make(Function f) { return adopt(&(new Handler(std::move(f)))->iface_); }

 private:
  explicit Handler(Function f) : iface_{&kTable}, function_(std::move(f)) {}
  static Handler* self(I* iface) { return reinterpret_cast<Handler*>(iface); }

  static HRESULT STDMETHODCALLTYPE QueryInterface(I* iface, REFIID iid, void** out) {
    if (!out) return E_POINTER;
    if (IsEqualIID(iid, kIidUnknown) || IsEqualIID(iid, Iid)) {
      *out = iface;
      AddRef(iface);
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  static ULONG STDMETHODCALLTYPE AddRef(I* iface) {
    return static_cast<ULONG>(InterlockedIncrement(&self(iface)->refs_));
  }
  static ULONG STDMETHODCALLTYPE Release(I* iface) {
    const LONG left = InterlockedDecrement(&self(iface)->refs_);
    if (left == 0) delete self(iface);
    return static_cast<ULONG>(left);
  }
  static HRESULT STDMETHODCALLTYPE Invoke(I* iface, Args... args) { return self(iface)->function_(args...); }

  static constexpr Slots kTable = {{&QueryInterface, &AddRef, &Release}, &Invoke};

  I iface_;
  LONG refs_ = 1;
  Function function_;
};

using EnvironmentDone = Handler<EnvironmentCompletedHandler, EnvironmentCompletedSlots, kIidEnvironmentCompletedHandler,
                                HRESULT, Environment*>;
using ControllerDone =
    Handler<ControllerCompletedHandler, ControllerCompletedSlots, kIidControllerCompletedHandler, HRESULT, Controller*>;
using ScriptAdded = Handler<ScriptAddedHandler, ScriptAddedSlots, kIidScriptAddedHandler, HRESULT, LPCWSTR>;
using OnNavigation = Handler<NavigationStartingHandler, NavigationStartingSlots, kIidNavigationStartingHandler,
                             WebView*, NavigationStartingArgs*>;
using OnNewWindow = Handler<NewWindowRequestedHandler, NewWindowRequestedSlots, kIidNewWindowRequestedHandler, WebView*,
                            NewWindowRequestedArgs*>;
using OnMessage = Handler<WebMessageReceivedHandler, WebMessageReceivedSlots, kIidWebMessageReceivedHandler, WebView*,
                          WebMessageReceivedArgs*>;
using OnRequest = Handler<WebResourceRequestedHandler, WebResourceRequestedSlots, kIidWebResourceRequestedHandler,
                          WebView*, WebResourceRequestedArgs*>;
using OnContent =
    Handler<ContentLoadingHandler, ContentLoadingSlots, kIidContentLoadingHandler, WebView*, ContentLoadingArgs*>;
using OnProcessFailed =
    Handler<ProcessFailedHandler, ProcessFailedSlots, kIidProcessFailedHandler, WebView*, ProcessFailedArgs*>;
using OnContextMenu = Handler<ContextMenuRequestedHandler, ContextMenuRequestedSlots, kIidContextMenuRequestedHandler,
                              WebView*, ContextMenuRequestedArgs*>;

// A text the runtime hands out through `get`, which the receiver frees.
template <class Get>
std::optional<std::string> take_text(Get get) {
  LPWSTR raw = nullptr;
  const HRESULT hr = get(&raw);
  const win::TaskMemory<wchar_t> text(raw);
  if (FAILED(hr) || !text) return std::nullopt;
  return win::narrow(text.get());
}

#ifdef NDEBUG
constexpr BOOL kDevTools = FALSE;
#else
constexpr BOOL kDevTools = TRUE;
#endif

// What the right-click menu keeps: what acts on the text under the pointer
// (copy a selection; cut, copy and paste in a text field). The rest (back,
// reload, save as, print, select all, ...) belongs to a browser, not to the
// page; a menu left with nothing is not shown.
constexpr std::array<std::string_view, 3> kMenuItemsKept = {"cut", "copy", "paste"};

bool kept_in_menu(std::string_view name) {
  return std::find(kMenuItemsKept.begin(), kMenuItemsKept.end(), name) != kMenuItemsKept.end();
}

// The name of the menu's item at `index`; none when it cannot be read.
std::optional<std::string> item_name(ContextMenuItems* items, UINT32 index) {
  ContextMenuItem* raw = nullptr;
  const HRESULT hr = items->vtbl->GetValueAtIndex(items, index, &raw);
  const auto item = adopt(raw);
  if (FAILED(hr) || !item) return std::nullopt;
  return take_text([&item](LPWSTR* text) { return item->vtbl->get_Name(item.get(), text); });
}

// Takes every item not kept out of the menu; how many are left, none when
// the menu cannot be read.
UINT32 cut_items(ContextMenuRequestedArgs* args) {
  ContextMenuItems* raw = nullptr;
  const HRESULT hr = args->vtbl->get_MenuItems(args, &raw);
  const auto items = adopt(raw);
  UINT32 count = 0;
  if (FAILED(hr) || !items || FAILED(items->vtbl->get_Count(items.get(), &count))) return count;
  for (UINT32 i = count; i-- > 0;) {
    const auto name = item_name(items.get(), i);
    if (!name || !kept_in_menu(*name)) items->vtbl->RemoveValueAtIndex(items.get(), i);
  }
  if (FAILED(items->vtbl->get_Count(items.get(), &count))) count = 0;
  return count;
}

void cut_down_menu(ContextMenuRequestedArgs* args) {
  // Handled with no command chosen: the view shows no menu of its own.
  if (cut_items(args) == 0) args->vtbl->put_Handled(args, TRUE);
}

}  // namespace

struct WebView2Host::Impl : std::enable_shared_from_this<Impl> {
  App& app;
  HWND parent;
  std::string start_address;  // the address the view navigates to
  Events events;
  std::string csp;
  // Let go of in the opposite order: the view, its controller, then the
  // environment.
  Ptr<Environment> environment;
  Ptr<Controller> controller;
  Ptr<WebView> view;
  bool over = false;  // failed, or closed
  // The document the view shows, counted: a new one with each document that
  // begins (ContentLoading, which comes before any of its scripts run, so
  // before it can ask anything), and when its process is lost. An answer is
  // posted only to the document it was asked by. A navigation that starts
  // changes nothing until its document begins: one cancelled or failed
  // leaves the old document, whose calls are still answered. An answer
  // posted while a new document takes the view, before it is counted,
  // reaches a door that has made no call yet, and a door drops an answer it
  // did not ask for.
  std::uint64_t document = 0;
  // Whether the view holds a document of the page to post to: not before
  // the first one loads, not after its process is lost, not on an error page.
  bool live = false;
  HostClock now;
  // The last report of a stuck render process with no sign of life since.
  std::optional<std::chrono::steady_clock::time_point> unresponsive;

  Impl(App& a, HWND p, std::string at, Events e, HostClock clock)
      : app(a),
        parent(p),
        start_address(std::move(at)),
        events(std::move(e)),
        csp(content_security_policy(a.context())),
        now(clock ? std::move(clock) : [] { return std::chrono::steady_clock::now(); }) {}

  ~Impl() {
    if (controller) controller->vtbl->Close(controller.get());  // before the window goes
  }

  void fail(RuntimeTrouble trouble = {RuntimeTrouble::Kind::failed, {}}) {
    if (over) return;
    over = true;
    live = false;
    if (controller) controller->vtbl->Close(controller.get());
    view.reset();
    controller.reset();
    if (events.failed) events.failed(trouble);
  }

  void begin(const win::ComApartment& apartment) {
    // A thread already in the other kind of apartment is left to the runtime
    // to refuse.
    if (FAILED(apartment.result()) && apartment.result() != RPC_E_CHANGED_MODE) return fail();
    wchar_t program[MAX_PATH]{};
    const DWORD n = GetModuleFileNameW(nullptr, program, MAX_PATH);
    const auto runtime = find_runtime(std::filesystem::path(std::wstring(program, n)).parent_path());
    const auto data_dir = web_view_data_dir(app.context().identifier);
    if (!runtime) return fail(runtime.error());
    if (!data_dir) return fail();
    std::weak_ptr<Impl> weak = weak_from_this();
    const auto done = EnvironmentDone::make([weak](HRESULT hr, Environment* env) -> HRESULT {
      if (auto self = weak.lock()) self->on_environment(hr, env);
      return S_OK;
    });
    if (!start_environment(*runtime, *data_dir, done.get())) fail();
  }

  void on_environment(HRESULT hr, Environment* env) {
    if (over) return;
    if (FAILED(hr) || !env) return fail();
    environment = keep(env);
    std::weak_ptr<Impl> weak = weak_from_this();
    const auto done = ControllerDone::make([weak](HRESULT result, Controller* c) -> HRESULT {
      auto self = weak.lock();
      if (self && !self->over) {
        self->on_controller(result, c);
      } else if (SUCCEEDED(result) && c) {
        // The host was let go while the view was being made (the window was
        // minimized again, or closed): the view is not wanted.
        c->vtbl->Close(c);
      }
      return S_OK;
    });
    if (FAILED(env->vtbl->CreateCoreWebView2Controller(env, parent, done.get()))) fail();
  }

  void on_controller(HRESULT hr, Controller* c) {
    if (over) return;
    if (FAILED(hr) || !c) return fail();
    controller = keep(c);
    WebView* raw = nullptr;
    const HRESULT got = c->vtbl->get_CoreWebView2(c, &raw);
    view = adopt(raw);
    if (FAILED(got) || !view) return fail();
    paint_ground();
    apply_settings();
    if (!connect() || !add_door()) return fail();
  }

  // The door reaches only documents created after the runtime has confirmed
  // the script, so the page is loaded only then; loaded earlier, it could
  // come up without its door, and show nothing.
  bool add_door() {
    std::weak_ptr<Impl> weak = weak_from_this();
    const auto added = ScriptAdded::make([weak](HRESULT hr, LPCWSTR) -> HRESULT {
      if (auto self = weak.lock()) self->on_door(hr);
      return S_OK;
    });
    const std::wstring door = win::widen(door_script(DoorChannel::web_messages));
    return SUCCEEDED(view->vtbl->AddScriptToExecuteOnDocumentCreated(view.get(), door.c_str(), added.get()));
  }

  void on_door(HRESULT hr) {
    if (over || !view) return;
    if (FAILED(hr)) return fail();
    RECT client{};
    GetClientRect(parent, &client);
    controller->vtbl->put_Bounds(controller.get(), client);
    controller->vtbl->put_IsVisible(controller.get(), TRUE);
    if (FAILED(view->vtbl->Navigate(view.get(), win::widen(start_address).c_str()))) return fail();
    if (events.ready) events.ready();
  }

  // The window's ground colour behind the view until the page paints.
  void paint_ground() {
    Controller* raw = nullptr;
    const HRESULT hr =
        controller->vtbl->unknown.QueryInterface(controller.get(), kIidController2, reinterpret_cast<void**>(&raw));
    const auto second = adopt(raw);
    if (FAILED(hr) || !second) return;  // an older runtime: its own white until the page paints
    const auto rgb = app.context().window.background_rgb;
    second->vtbl->put_DefaultBackgroundColor(
        second.get(), Colour{255, static_cast<BYTE>(rgb >> 16), static_cast<BYTE>(rgb >> 8), static_cast<BYTE>(rgb)});
  }

  // The view's settings; none when they cannot be had.
  Ptr<Settings> view_settings() {
    Settings* raw = nullptr;
    const HRESULT hr = view->vtbl->get_Settings(view.get(), &raw);
    auto owned = adopt(raw);
    if (FAILED(hr)) owned.reset();
    return owned;
  }

  void apply_settings() {
    const auto settings = view_settings();
    if (!settings) return;
    settings->vtbl->put_IsZoomControlEnabled(settings.get(), FALSE);
    settings->vtbl->put_AreDevToolsEnabled(settings.get(), kDevTools);
    settings->vtbl->put_AreHostObjectsAllowed(settings.get(), FALSE);
  }

  bool connect() {
    std::weak_ptr<Impl> weak = weak_from_this();
    EventToken token{};
    bool ok = SUCCEEDED(view->vtbl->AddWebResourceRequestedFilter(
        view.get(), win::widen(page_address_pattern()).c_str(), kResourceContextAll));
    const auto requested = OnRequest::make([weak](WebView*, WebResourceRequestedArgs* args) -> HRESULT {
      if (auto self = weak.lock()) self->on_request(args);
      return S_OK;
    });
    ok = ok && SUCCEEDED(view->vtbl->add_WebResourceRequested(view.get(), requested.get(), &token));

    const auto navigating = OnNavigation::make([](WebView*, NavigationStartingArgs* args) -> HRESULT {
      const auto address = take_text([args](LPWSTR* uri) { return args->vtbl->get_Uri(args, uri); });
      if (!address || decide_navigation(*address, false) != Navigation::allow) {
        args->vtbl->put_Cancel(args, TRUE);
      }
      return S_OK;
    });
    ok = ok && SUCCEEDED(view->vtbl->add_NavigationStarting(view.get(), navigating.get(), &token));

    const auto opening = OnNewWindow::make([weak](WebView*, NewWindowRequestedArgs* args) -> HRESULT {
      // Handled without a new view: nothing opens in the program itself.
      args->vtbl->put_Handled(args, TRUE);
      const auto address = take_text([args](LPWSTR* uri) { return args->vtbl->get_Uri(args, uri); });
      auto self = weak.lock();
      if (self && address && decide_navigation(*address, true) == Navigation::open_in_browser &&
          self->events.open_url) {
        self->events.open_url(*address);
      }
      return S_OK;
    });
    ok = ok && SUCCEEDED(view->vtbl->add_NewWindowRequested(view.get(), opening.get(), &token));

    const auto messages = OnMessage::make([weak](WebView*, WebMessageReceivedArgs* args) -> HRESULT {
      if (auto self = weak.lock()) self->on_message(args);
      return S_OK;
    });
    ok = ok && SUCCEEDED(view->vtbl->add_WebMessageReceived(view.get(), messages.get(), &token));

    const auto loading = OnContent::make([weak](WebView*, ContentLoadingArgs* args) -> HRESULT {
      BOOL error_page = FALSE;
      if (FAILED(args->vtbl->get_IsErrorPage(args, &error_page))) error_page = TRUE;
      if (auto self = weak.lock()) self->on_document(!error_page);
      return S_OK;
    });
    ok = ok && SUCCEEDED(view->vtbl->add_ContentLoading(view.get(), loading.get(), &token));

    const auto failing = OnProcessFailed::make([weak](WebView*, ProcessFailedArgs* args) -> HRESULT {
      int kind = -1;
      if (FAILED(args->vtbl->get_ProcessFailedKind(args, &kind))) return S_OK;
      if (auto self = weak.lock()) self->on_process_failed(kind);
      return S_OK;
    });
    ok = ok && SUCCEEDED(view->vtbl->add_ProcessFailed(view.get(), failing.get(), &token));
    return ok && cut_down_menus();
  }

  // The right-click menu through its event where the runtime has it (from
  // 101 on); an older one shows none at all rather than a browser's.
  bool cut_down_menus() {
    WebView11* raw = nullptr;
    const HRESULT asked = view->vtbl->unknown.QueryInterface(view.get(), kIidWebView11, reinterpret_cast<void**>(&raw));
    if (const auto eleventh = adopt(raw); SUCCEEDED(asked) && eleventh) {
      const auto menu = OnContextMenu::make([](WebView*, ContextMenuRequestedArgs* args) -> HRESULT {
        cut_down_menu(args);
        return S_OK;
      });
      EventToken token{};
      if (SUCCEEDED(eleventh->vtbl->add_ContextMenuRequested(eleventh.get(), menu.get(), &token))) return true;
    }
    const auto settings = view_settings();
    return settings && SUCCEEDED(settings->vtbl->put_AreDefaultContextMenusEnabled(settings.get(), FALSE));
  }

  void on_document(bool page) {
    ++document;
    live = page;
    unresponsive.reset();
  }

  // What the runtime's reference asks for each kind of failure; see
  // webview2_api.hpp. The host's part is to stop posting to a document that
  // is gone; building the page again is the window's.
  void on_process_failed(int kind) {
    if (over) return;
    std::optional<PageLoss> loss;
    switch (kind) {
      case kRenderProcessExited: loss = PageLoss::render_exited; break;
      case kBrowserProcessExited: loss = PageLoss::browser_exited; break;
      case kRenderProcessUnresponsive: {
        // Reported every few seconds while it lasts: a busy computer often
        // catches up before the next report, and a page still stuck then is
        // rebuilt, as a user who waited would ask.
        const auto at = now();
        if (unresponsive && at - *unresponsive <= kStillStuckWithin) loss = PageLoss::unresponsive;
        unresponsive = at;
        break;
      }
      default: break;  // a helper process, which the runtime starts again itself
    }
    if (!loss) return;
    if (*loss != PageLoss::unresponsive) {
      ++document;
      live = false;
    }
    if (events.lost) events.lost(*loss);
  }

  void reopen(const std::string& address) {
    if (over || !view) return;
    ++document;
    live = false;
    unresponsive.reset();
    if (FAILED(view->vtbl->Navigate(view.get(), win::widen(address).c_str()))) fail();
  }

  // Every request at the page's origin gets its answer here, a 404 when no
  // other can be given: one left unanswered would go on to the network, where
  // whatever listens on this computer would answer for the page's host.
  void on_request(WebResourceRequestedArgs* args) {
    const auto address = requested_address(args);
    auto response = make_response(serve_page_request(address.value_or(""), csp));
    if (!response) response = make_response(PageResponse{});
    if (response) args->vtbl->put_Response(args, response.get());
  }

  static std::optional<std::string> requested_address(WebResourceRequestedArgs* args) {
    WebResourceRequest* raw = nullptr;
    const HRESULT hr = args->vtbl->get_Request(args, &raw);
    const auto request = adopt(raw);
    if (FAILED(hr) || !request) return std::nullopt;
    return take_text([&request](LPWSTR* uri) { return request->vtbl->get_Uri(request.get(), uri); });
  }

  Ptr<WebResourceResponse> make_response(const PageResponse& page) {
    win::ComPtr<IStream> body;
    if (!page.body.empty()) {
      body = win::adopt(
          SHCreateMemStream(reinterpret_cast<const BYTE*>(page.body.data()), static_cast<UINT>(page.body.size())));
      if (!body) return nullptr;
    }
    WebResourceResponse* raw = nullptr;
    const HRESULT hr = environment->vtbl->CreateWebResourceResponse(
        environment.get(), body.get(), page.status, win::widen(page.reason).c_str(),
        win::widen(response_header_lines(page)).c_str(), &raw);
    auto response = adopt(raw);
    if (FAILED(hr)) response.reset();
    return response;
  }

  void on_message(WebMessageReceivedArgs* args) {
    // The view's render process answers: whatever stuck it is over.
    unresponsive.reset();
    const auto source = take_text([args](LPWSTR* text) { return args->vtbl->get_Source(args, text); });
    if (!source) return;
    // A message that is not text is not the door's.
    const auto message = take_text([args](LPWSTR* text) { return args->vtbl->TryGetWebMessageAsString(args, text); });
    if (!message) return;
    std::weak_ptr<Impl> weak = weak_from_this();
    // A web message has no reply of its own: one the channel leaves
    // unanswered (not the page's, or not a call) stays so.
    handle_page_message(
        app, *source, *message,
        [this] {
          if (events.move_window) events.move_window();
        },
        [weak, asked = document](std::string reply) {
          on_main_loop([weak, asked, reply = std::move(reply)] {
            auto self = weak.lock();
            if (self && self->document == asked) self->post(reply);
          });
        });
  }

  void post(std::string_view json) {
    if (view && !over && live) view->vtbl->PostWebMessageAsJson(view.get(), win::widen(json).c_str());
  }
};

std::unique_ptr<WebView2Host> WebView2Host::start(App& app, const win::ComApartment& apartment, HWND parent,
                                                  std::string address, Events events, HostClock now) {
  auto impl = std::make_shared<Impl>(app, parent, std::move(address), std::move(events), std::move(now));
  std::unique_ptr<WebView2Host> host(new WebView2Host(impl));
  impl->begin(apartment);
  return host;
}

WebView2Host::~WebView2Host() {
  if (impl_) impl_->over = true;
}

void WebView2Host::resize(int width, int height) {
  const auto& controller = impl_->controller;
  if (controller) controller->vtbl->put_Bounds(controller.get(), RECT{0, 0, width, height});
}

void WebView2Host::post(std::string_view json) { impl_->post(json); }

void WebView2Host::reopen(const std::string& address) { impl_->reopen(address); }

std::optional<std::string> WebView2Host::source() const {
  // The page keeps its place in the address without a navigation
  // (history.replaceState); the view's source follows it.
  WebView* view = impl_->view.get();
  if (!view || impl_->over) return std::nullopt;
  return take_text([view](LPWSTR* uri) { return view->vtbl->get_Source(view, uri); });
}

}  // namespace shell::win32
