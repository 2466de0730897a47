// A stand-in for the WebView2 runtime's library, for tests under Wine where
// the real one cannot run. Built from the shell's own declarations, it
// exports the runtime's entry point, records what the shell asks of it,
// counts the references the shell holds on its objects, and lets the test
// raise the view's events and read what the page would get. Its objects are
// made anew at each creation, as the runtime's are; a view that goes lets go
// of the shell's handlers.
//
// It keeps the real runtime's timing: nothing is answered inside the shell's
// call. The environment, the controller (or, while held, only when the test
// lets it finish), the script's completion and every event come later, from
// the thread's message loop. A document-creation script counts only from its
// completion on, and that takes longer than a navigation needs to create its
// document, so a page loaded before the completion has no door. A document
// that has the door makes the page's first call, for the state, as the page
// does when it starts.
//
// The test can also reload the page as the user would, end the runtime's
// processes (the document's render process, the browser process with the
// view, a helper) or report the render process unresponsive, and open the
// right-click menu; it can play a runtime older than the menu's event.
#include <windows.h>
#include <shlwapi.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "shell/win32/webview2_api.hpp"

namespace {

using namespace shell::win32::wv2;

std::mutex g_mutex;
std::string g_log;
// Handlers of the shell running now, called by the stand-in.
int g_in_handler = 0;
bool g_fail_environment = false;
bool g_hold_controller = false;
ControllerCompletedHandler* g_pending_controller = nullptr;
// Handlers the shell still held when the view that had them went.
int g_handlers_kept = 0;

WebResourceRequestedHandler* g_on_request = nullptr;
NavigationStartingHandler* g_on_navigation = nullptr;
NewWindowRequestedHandler* g_on_new_window = nullptr;
WebMessageReceivedHandler* g_on_message = nullptr;
ContentLoadingHandler* g_on_content = nullptr;
ProcessFailedHandler* g_on_process_failed = nullptr;
ContextMenuRequestedHandler* g_on_context_menu = nullptr;
// A runtime from before the right-click menu's event (before 101).
bool g_old_runtime = false;

std::string narrow(const wchar_t* text) {
  if (!text) return "(null)";
  const int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  std::string out(n > 0 ? n - 1 : 0, '\0');
  if (n > 1) WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), n, nullptr, nullptr);
  return out;
}

void record(const std::string& line) {
  std::lock_guard lock(g_mutex);
  g_log += line;
  g_log += '\n';
}

// ---- later, from the message loop --------------------------------------------

constexpr UINT kRunMessage = WM_APP + 1;
std::deque<std::function<void()>> g_queue;
HWND g_queue_window = nullptr;

LRESULT CALLBACK queue_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message != kRunMessage) return DefWindowProcW(window, message, wparam, lparam);
  if (!g_queue.empty()) {
    auto task = std::move(g_queue.front());
    g_queue.pop_front();
    task();
  }
  return 0;
}

// Runs `task` from a later turn of this thread's message loop.
void later(std::function<void()> task) {
  if (!g_queue_window) {
    // The class is this library's own: a test loads several copies of it.
    HMODULE self = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&queue_proc), &self);
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = queue_proc;
    wc.hInstance = self;
    wc.lpszClassName = L"fake webview2 runtime";
    RegisterClassExW(&wc);
    g_queue_window =
        CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
  }
  g_queue.push_back(std::move(task));
  PostMessageW(g_queue_window, kRunMessage, 0, 0);
}

// A call into one of the shell's handlers.
template <class H, class... Args>
HRESULT invoke(H* handler, Args... args) {
  ++g_in_handler;
  const HRESULT hr = handler->vtbl->Invoke(handler, args...);
  --g_in_handler;
  return hr;
}

// Runs this thread's messages until `done`, or for ten seconds at most.
void pump_until(const bool& done) {
  const ULONGLONG until = GetTickCount64() + 10000;
  while (!done && GetTickCount64() < until) {
    MSG msg;
    if (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    } else {
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
  }
}

// An event the test raises: delivered from the message loop, and waited for.
void deliver(std::function<void()> event) {
  bool done = false;
  later([&done, event = std::move(event)] {
    event();
    done = true;
  });
  pump_until(done);
  if (!done) {
    // Never to run now: it would write into the caller's gone frame.
    record("event not delivered");
    g_queue.clear();
  }
}

LPWSTR handed_out(const wchar_t* text) {
  const size_t bytes = (wcslen(text) + 1) * sizeof(wchar_t);
  auto* out = static_cast<LPWSTR>(CoTaskMemAlloc(bytes));
  memcpy(out, text, bytes);
  return out;
}

// One object of each interface at a time, so each interface's count is its
// object's; an object whose count reaches zero is gone (`gone`).
template <class I>
LONG g_refs = 0;
template <class I>
void gone() {}
template <>
void gone<Environment>();
template <>
void gone<Controller>();
template <>
void gone<WebView>();

template <class I>
ULONG STDMETHODCALLTYPE add_ref(I*) {
  return static_cast<ULONG>(++g_refs<I>);
}
template <class I>
ULONG STDMETHODCALLTYPE release(I*) {
  const LONG left = --g_refs<I>;
  if (left == 0) gone<I>();
  if (left < 0) record("released once too often");
  return static_cast<ULONG>(left);
}
template <class I>
HRESULT STDMETHODCALLTYPE query(I* self, REFIID, void** out) {
  *out = self;
  add_ref(self);
  return S_OK;
}
template <class I>
constexpr UnknownSlots<I> unknown() {
  return {&query<I>, &add_ref<I>, &release<I>};
}

template <class H>
void keep(H*& slot, H* handler) {
  handler->vtbl->unknown.AddRef(handler);
  slot = handler;
}
// The view's hold on a handler ends with the view.
template <class H>
void drop(H*& slot) {
  if (slot && slot->vtbl->unknown.Release(slot) != 0) ++g_handlers_kept;
  slot = nullptr;
}

// ---- the settings -----------------------------------------------------------

HRESULT STDMETHODCALLTYPE put_dev_tools(Settings*, BOOL on) {
  record("devtools " + std::to_string(on));
  return S_OK;
}
HRESULT STDMETHODCALLTYPE put_host_objects(Settings*, BOOL on) {
  record("host objects " + std::to_string(on));
  return S_OK;
}
HRESULT STDMETHODCALLTYPE put_zoom(Settings*, BOOL on) {
  record("zoom control " + std::to_string(on));
  return S_OK;
}
HRESULT STDMETHODCALLTYPE put_default_menus(Settings*, BOOL on) {
  record("default menus " + std::to_string(on));
  return S_OK;
}
SettingsSlots g_settings_slots = [] {
  SettingsSlots s{};
  s.unknown = unknown<Settings>();
  s.put_AreDevToolsEnabled = &put_dev_tools;
  s.put_AreHostObjectsAllowed = &put_host_objects;
  s.put_IsZoomControlEnabled = &put_zoom;
  s.put_AreDefaultContextMenusEnabled = &put_default_menus;
  return s;
}();
Settings g_settings{&g_settings_slots};

// ---- the view ---------------------------------------------------------------

HRESULT STDMETHODCALLTYPE get_settings(WebView*, Settings** out) {
  *out = &g_settings;
  add_ref(*out);
  return S_OK;
}
// The view of the controller made last, until it is closed: what is under
// way for a view goes no further once it is gone.
int g_generation = 0;
bool g_view_open = false;
bool g_door_added = false;
bool view_alive(int generation) { return g_view_open && generation == g_generation; }
template <class F>
void later_for_view(F task) {
  later([generation = g_generation, task = std::move(task)]() mutable {
    if (view_alive(generation)) task();
  });
}

void load_document(const std::wstring& uri);

HRESULT STDMETHODCALLTYPE navigate(WebView*, LPCWSTR uri) {
  record("navigate " + narrow(uri));
  later_for_view([uri = std::wstring(uri)] { load_document(uri); });
  return S_OK;
}
HRESULT STDMETHODCALLTYPE add_script(WebView*, LPCWSTR script, ScriptAddedHandler* done) {
  record("add script " + narrow(script).substr(0, 60));
  if (done) done->vtbl->unknown.AddRef(done);
  // Two turns of the loop: to the page's process and back.
  later([done, generation = g_generation] {
    later([done, generation] {
      if (view_alive(generation)) {
        g_door_added = true;
        record("script added");
        if (done) invoke(done, S_OK, static_cast<LPCWSTR>(L"1"));
      }
      if (done) done->vtbl->unknown.Release(done);
    });
  });
  return S_OK;
}
// The document the view shows, by number; 0 when it shows none of the
// page's (its render process gone, an error page).
int g_document = 0;
int g_documents = 0;
std::wstring g_document_uri;
HRESULT STDMETHODCALLTYPE post_json(WebView*, LPCWSTR json) {
  record((g_document ? "post " : "post without document ") + narrow(json));
  return S_OK;
}
HRESULT STDMETHODCALLTYPE add_navigation(WebView*, NavigationStartingHandler* h, EventToken*) {
  keep(g_on_navigation, h);
  return S_OK;
}
HRESULT STDMETHODCALLTYPE add_message(WebView*, WebMessageReceivedHandler* h, EventToken*) {
  keep(g_on_message, h);
  return S_OK;
}
HRESULT STDMETHODCALLTYPE add_new_window(WebView*, NewWindowRequestedHandler* h, EventToken*) {
  keep(g_on_new_window, h);
  return S_OK;
}
HRESULT STDMETHODCALLTYPE add_request(WebView*, WebResourceRequestedHandler* h, EventToken*) {
  keep(g_on_request, h);
  return S_OK;
}
HRESULT STDMETHODCALLTYPE add_content(WebView*, ContentLoadingHandler* h, EventToken*) {
  keep(g_on_content, h);
  return S_OK;
}
HRESULT STDMETHODCALLTYPE add_process_failed(WebView*, ProcessFailedHandler* h, EventToken*) {
  keep(g_on_process_failed, h);
  return S_OK;
}
HRESULT STDMETHODCALLTYPE add_context_menu(WebView11*, ContextMenuRequestedHandler* h, EventToken*) {
  keep(g_on_context_menu, h);
  return S_OK;
}
HRESULT STDMETHODCALLTYPE add_filter(WebView*, LPCWSTR uri, int context) {
  record("filter " + narrow(uri) + " " + std::to_string(context));
  return S_OK;
}
// The address of the document the view shows: what the test set last (the
// page moves it without a navigation, with history.replaceState).
std::wstring g_source;
HRESULT STDMETHODCALLTYPE view_source(WebView*, LPWSTR* out) {
  *out = handed_out(g_source.c_str());
  return S_OK;
}
// The view's later interface, as far as the runtime it plays has it: an
// object of its own, which counts its references apart.
WebView11Slots g_view11_slots = [] {
  WebView11Slots s{};
  s.unknown = unknown<WebView11>();
  s.add_ContextMenuRequested = &add_context_menu;
  return s;
}();
WebView11 g_view11{&g_view11_slots};
HRESULT STDMETHODCALLTYPE query_view(WebView* self, REFIID iid, void** out) {
  if (IsEqualIID(iid, kIidWebView11)) {
    if (g_old_runtime) {
      *out = nullptr;
      return E_NOINTERFACE;
    }
    *out = &g_view11;
    add_ref(&g_view11);
    return S_OK;
  }
  *out = self;
  add_ref(self);
  return S_OK;
}
WebViewSlots g_view_slots = [] {
  WebViewSlots s{};
  s.unknown = unknown<WebView>();
  s.unknown.QueryInterface = &query_view;
  s.get_Settings = &get_settings;
  s.get_Source = &view_source;
  s.Navigate = &navigate;
  s.add_NavigationStarting = &add_navigation;
  s.add_ContentLoading = &add_content;
  s.add_ProcessFailed = &add_process_failed;
  s.AddScriptToExecuteOnDocumentCreated = &add_script;
  s.PostWebMessageAsJson = &post_json;
  s.add_WebMessageReceived = &add_message;
  s.add_NewWindowRequested = &add_new_window;
  s.add_WebResourceRequested = &add_request;
  s.AddWebResourceRequestedFilter = &add_filter;
  return s;
}();
WebView g_view{&g_view_slots};

template <>
void gone<WebView>() {
  record("view gone");
  drop(g_on_request);
  drop(g_on_navigation);
  drop(g_on_new_window);
  drop(g_on_message);
  drop(g_on_content);
  drop(g_on_process_failed);
  drop(g_on_context_menu);
  g_document = 0;
}

// ---- the controller ---------------------------------------------------------

HRESULT STDMETHODCALLTYPE put_visible(Controller*, BOOL visible) {
  record("visible " + std::to_string(visible));
  return S_OK;
}
HRESULT STDMETHODCALLTYPE put_bounds(Controller*, RECT r) {
  record("bounds " + std::to_string(r.right - r.left) + "x" + std::to_string(r.bottom - r.top));
  return S_OK;
}
// The controller holds its view until it is closed.
bool g_view_held = false;
void let_view_go() {
  if (!g_view_held) return;
  g_view_held = false;
  release(&g_view);
}
HRESULT STDMETHODCALLTYPE close(Controller*) {
  record("close");
  g_view_open = false;
  let_view_go();
  return S_OK;
}
HRESULT STDMETHODCALLTYPE get_view(Controller*, WebView** out) {
  *out = &g_view;
  add_ref(*out);
  return S_OK;
}
HRESULT STDMETHODCALLTYPE put_background(Controller*, Colour c) {
  char text[32];
  snprintf(text, sizeof text, "%02X%02X%02X%02X", c.A, c.R, c.G, c.B);
  record(std::string("background ") + text);
  return S_OK;
}
ControllerSlots g_controller_slots = [] {
  ControllerSlots s{};
  s.unknown = unknown<Controller>();
  s.put_IsVisible = &put_visible;
  s.put_Bounds = &put_bounds;
  s.Close = &close;
  s.get_CoreWebView2 = &get_view;
  s.put_DefaultBackgroundColor = &put_background;
  return s;
}();
Controller g_controller{&g_controller_slots};

template <>
void gone<Controller>() {
  record("controller gone");
  g_view_open = false;
  let_view_go();
}

// ---- responses --------------------------------------------------------------

struct Response {
  WebResourceResponse iface;
  int status;
  std::string reason;
  std::string headers;
  std::string body;
};
WebResourceResponseSlots g_response_slots = {unknown<WebResourceResponse>()};
Response g_response{{&g_response_slots}, 0, {}, {}, {}};

// ---- the environment --------------------------------------------------------

// A new controller and view, handed over as the runtime does: its own
// reference for the call, dropped after it.
HRESULT finish_controller(ControllerCompletedHandler* done) {
  if (g_refs<Controller> != 0 || g_refs<WebView> != 0) record("controller made while the last one is held");
  g_refs<Controller> = 1;
  g_refs<WebView> = 1;
  g_view_held = true;
  g_view_open = true;
  ++g_generation;
  g_door_added = false;
  const HRESULT hr = invoke(done, S_OK, &g_controller);
  release(&g_controller);
  return hr;
}

// Made from the loop; the handler held until then.
void finish_controller_later(ControllerCompletedHandler* done) {
  later([done] {
    finish_controller(done);
    done->vtbl->unknown.Release(done);
  });
}

HRESULT STDMETHODCALLTYPE create_controller(Environment*, HWND parent, ControllerCompletedHandler* done) {
  record(std::string("controller ") + (IsWindow(parent) ? "window" : "no window"));
  done->vtbl->unknown.AddRef(done);
  if (g_hold_controller) {
    if (g_pending_controller) record("controller asked for twice");
    g_pending_controller = done;
    return S_OK;
  }
  finish_controller_later(done);
  return S_OK;
}
HRESULT STDMETHODCALLTYPE create_response(Environment*, IStream* content, int status, LPCWSTR reason, LPCWSTR headers,
                                          WebResourceResponse** out) {
  g_response.status = status;
  g_response.reason = narrow(reason);
  g_response.headers = narrow(headers);
  g_response.body.clear();
  if (content) {
    char buffer[65536];
    ULONG got = 0;
    while (SUCCEEDED(content->Read(buffer, sizeof buffer, &got)) && got > 0) g_response.body.append(buffer, got);
  }
  *out = &g_response.iface;
  add_ref(*out);
  return S_OK;
}
EnvironmentSlots g_environment_slots = {unknown<Environment>(), &create_controller, &create_response};
Environment g_environment{&g_environment_slots};

template <>
void gone<Environment>() {
  record("environment gone");
}

// ---- event arguments --------------------------------------------------------

struct Request {
  WebResourceRequest request;
  WebResourceRequestedArgs args;
  std::wstring uri;
  bool answered = false;
};
Request* g_request = nullptr;

HRESULT STDMETHODCALLTYPE request_uri(WebResourceRequest*, LPWSTR* out) {
  *out = handed_out(g_request->uri.c_str());
  return S_OK;
}
// While set, the request of an event cannot be read.
bool g_unreadable_requests = false;
HRESULT STDMETHODCALLTYPE get_request(WebResourceRequestedArgs*, WebResourceRequest** out) {
  if (g_unreadable_requests) {
    *out = nullptr;
    return E_FAIL;
  }
  *out = &g_request->request;
  add_ref(*out);
  return S_OK;
}
HRESULT STDMETHODCALLTYPE put_response(WebResourceRequestedArgs*, WebResourceResponse* response) {
  g_request->answered = response == &g_response.iface;
  return S_OK;
}
WebResourceRequestSlots g_request_slots = {unknown<WebResourceRequest>(), &request_uri};
WebResourceRequestedArgsSlots g_request_args_slots = [] {
  WebResourceRequestedArgsSlots s{};
  s.unknown = unknown<WebResourceRequestedArgs>();
  s.get_Request = &get_request;
  s.put_Response = &put_response;
  return s;
}();

struct Navigation {
  NavigationStartingArgs iface;
  std::wstring uri;
  BOOL cancel = FALSE;
};
Navigation* g_navigation = nullptr;
HRESULT STDMETHODCALLTYPE navigation_uri(NavigationStartingArgs*, LPWSTR* out) {
  *out = handed_out(g_navigation->uri.c_str());
  return S_OK;
}
HRESULT STDMETHODCALLTYPE put_cancel(NavigationStartingArgs*, BOOL cancel) {
  g_navigation->cancel = cancel;
  return S_OK;
}
NavigationStartingArgsSlots g_navigation_slots = [] {
  NavigationStartingArgsSlots s{};
  s.unknown = unknown<NavigationStartingArgs>();
  s.get_Uri = &navigation_uri;
  s.put_Cancel = &put_cancel;
  return s;
}();

struct NewWindow {
  NewWindowRequestedArgs iface;
  std::wstring uri;
  BOOL handled = FALSE;
};
NewWindow* g_new_window = nullptr;
HRESULT STDMETHODCALLTYPE new_window_uri(NewWindowRequestedArgs*, LPWSTR* out) {
  *out = handed_out(g_new_window->uri.c_str());
  return S_OK;
}
HRESULT STDMETHODCALLTYPE put_handled(NewWindowRequestedArgs*, BOOL handled) {
  g_new_window->handled = handled;
  return S_OK;
}
NewWindowRequestedArgsSlots g_new_window_slots = [] {
  NewWindowRequestedArgsSlots s{};
  s.unknown = unknown<NewWindowRequestedArgs>();
  s.get_Uri = &new_window_uri;
  s.put_Handled = &put_handled;
  return s;
}();

struct Message {
  WebMessageReceivedArgs iface;
  std::wstring source;
  std::wstring text;
};
Message* g_message = nullptr;
HRESULT STDMETHODCALLTYPE message_source(WebMessageReceivedArgs*, LPWSTR* out) {
  *out = handed_out(g_message->source.c_str());
  return S_OK;
}
HRESULT STDMETHODCALLTYPE message_text(WebMessageReceivedArgs*, LPWSTR* out) {
  *out = handed_out(g_message->text.c_str());
  return S_OK;
}
WebMessageReceivedArgsSlots g_message_slots = [] {
  WebMessageReceivedArgsSlots s{};
  s.unknown = unknown<WebMessageReceivedArgs>();
  s.get_Source = &message_source;
  s.TryGetWebMessageAsString = &message_text;
  return s;
}();

// ---- the view's events, each from the loop ---------------------------------

// The response the shell put, or none (0): then the request would go on to
// the network.
int raise_request(const std::wstring& uri) {
  if (!g_on_request) return -1;
  Request request{{&g_request_slots}, {&g_request_args_slots}, uri};
  g_request = &request;
  g_response.status = 0;
  invoke(g_on_request, &g_view, &request.args);
  g_request = nullptr;
  return request.answered ? g_response.status : 0;
}

// Whether the shell cancelled the navigation; -1 without a handler.
int raise_navigation(const std::wstring& uri) {
  if (!g_on_navigation) return -1;
  Navigation navigation{{&g_navigation_slots}, uri};
  g_navigation = &navigation;
  invoke(g_on_navigation, &g_view, &navigation.iface);
  g_navigation = nullptr;
  return navigation.cancel;
}

int raise_message(const std::wstring& source, const std::wstring& text) {
  if (!g_on_message) return -1;
  Message message{{&g_message_slots}, source, text};
  g_message = &message;
  invoke(g_on_message, &g_view, &message.iface);
  g_message = nullptr;
  return 0;
}

BOOL g_error_page = FALSE;
HRESULT STDMETHODCALLTYPE is_error_page(ContentLoadingArgs*, BOOL* out) {
  *out = g_error_page;
  return S_OK;
}
ContentLoadingArgsSlots g_content_slots = [] {
  ContentLoadingArgsSlots s{};
  s.unknown = unknown<ContentLoadingArgs>();
  s.get_IsErrorPage = &is_error_page;
  return s;
}();

// A new document in the view, before any of its scripts run.
void raise_content_loading(BOOL error_page) {
  if (!g_on_content) return;
  ContentLoadingArgs args{&g_content_slots};
  g_error_page = error_page;
  invoke(g_on_content, &g_view, &args);
}

// A navigation, the shell's or the user's: the shell may cancel it;
// otherwise the document is asked for and, when served, created, with the
// door only when the script was added before.
void load_document(const std::wstring& uri) {
  if (raise_navigation(uri) == 1) {
    record("navigation cancelled " + narrow(uri.c_str()));
    return;
  }
  const int status = raise_request(uri);
  const bool door = g_door_added;
  record("document " + narrow(uri.c_str()) + " " + std::to_string(status) + (door ? " door" : " no door"));
  g_document = status == 200 ? ++g_documents : 0;
  g_document_uri = uri;
  raise_content_loading(status != 200);
  if (status != 200 || !door) return;
  later_for_view([uri, document = g_document] {
    if (g_document != document) return;
    record("page calls state");
    raise_message(uri, LR"({"id":1,"command":"state","args":{}})");
  });
}

int g_failed_kind = -1;
HRESULT STDMETHODCALLTYPE failed_kind(ProcessFailedArgs*, int* out) {
  *out = g_failed_kind;
  return S_OK;
}
ProcessFailedArgsSlots g_failed_slots = [] {
  ProcessFailedArgsSlots s{};
  s.unknown = unknown<ProcessFailedArgs>();
  s.get_ProcessFailedKind = &failed_kind;
  return s;
}();

void raise_process_failed(int kind) {
  if (!g_on_process_failed) return;
  ProcessFailedArgs args{&g_failed_slots};
  g_failed_kind = kind;
  invoke(g_on_process_failed, &g_view, &args);
}

// ---- the right-click menu ---------------------------------------------------

struct MenuItem {
  ContextMenuItem iface;
  std::wstring name;
};
HRESULT STDMETHODCALLTYPE item_name(ContextMenuItem* self, LPWSTR* out) {
  *out = handed_out(reinterpret_cast<MenuItem*>(self)->name.c_str());
  return S_OK;
}
ContextMenuItemSlots g_item_slots = [] {
  ContextMenuItemSlots s{};
  s.unknown = unknown<ContextMenuItem>();
  s.get_Name = &item_name;
  return s;
}();

// The menu the view is about to show.
std::vector<MenuItem*> g_menu;
HRESULT STDMETHODCALLTYPE menu_count(ContextMenuItems*, UINT32* out) {
  *out = static_cast<UINT32>(g_menu.size());
  return S_OK;
}
HRESULT STDMETHODCALLTYPE menu_item(ContextMenuItems*, UINT32 index, ContextMenuItem** out) {
  if (index >= g_menu.size()) return E_INVALIDARG;
  *out = &g_menu[index]->iface;
  add_ref(*out);
  return S_OK;
}
HRESULT STDMETHODCALLTYPE menu_remove(ContextMenuItems*, UINT32 index) {
  if (index >= g_menu.size()) return E_INVALIDARG;
  g_menu.erase(g_menu.begin() + index);
  return S_OK;
}
ContextMenuItemsSlots g_items_slots = [] {
  ContextMenuItemsSlots s{};
  s.unknown = unknown<ContextMenuItems>();
  s.get_Count = &menu_count;
  s.GetValueAtIndex = &menu_item;
  s.RemoveValueAtIndex = &menu_remove;
  return s;
}();
ContextMenuItems g_items{&g_items_slots};

BOOL g_menu_handled = FALSE;
HRESULT STDMETHODCALLTYPE menu_items(ContextMenuRequestedArgs*, ContextMenuItems** out) {
  *out = &g_items;
  add_ref(*out);
  return S_OK;
}
HRESULT STDMETHODCALLTYPE put_menu_handled(ContextMenuRequestedArgs*, BOOL handled) {
  g_menu_handled = handled;
  return S_OK;
}
ContextMenuRequestedArgsSlots g_menu_args_slots = [] {
  ContextMenuRequestedArgsSlots s{};
  s.unknown = unknown<ContextMenuRequestedArgs>();
  s.get_MenuItems = &menu_items;
  s.put_Handled = &put_menu_handled;
  return s;
}();

}  // namespace

// The runtime's entry point, as the shell calls it.
extern "C" __declspec(dllexport) HRESULT STDMETHODCALLTYPE
    CreateWebViewEnvironmentWithOptionsInternal(BOOL, int kind, LPCWSTR data_dir, IUnknown*,
                                                EnvironmentCompletedHandler* done) {
  record("environment kind " + std::to_string(kind) + " data " + narrow(data_dir));
  done->vtbl->unknown.AddRef(done);
  later([done] {
    if (g_fail_environment) {
      invoke(done, E_FAIL, static_cast<Environment*>(nullptr));
    } else {
      if (g_refs<Environment> != 0) record("environment made while the last one is held");
      g_refs<Environment> = 1;
      invoke(done, S_OK, &g_environment);
      release(&g_environment);
    }
    done->vtbl->unknown.Release(done);
  });
  return S_OK;
}

// ---- the test's side --------------------------------------------------------

extern "C" __declspec(dllexport) void fake_wv2_take_log(char* out, int size) {
  std::lock_guard lock(g_mutex);
  snprintf(out, static_cast<size_t>(size), "%s", g_log.c_str());
  g_log.clear();
}

extern "C" __declspec(dllexport) void fake_wv2_fail_environment(BOOL fail) { g_fail_environment = fail; }

// While held, a controller asked for is made only by
// fake_wv2_finish_controller.
extern "C" __declspec(dllexport) void fake_wv2_hold_controller(BOOL hold) { g_hold_controller = hold; }

// Lets the held controller be made and handed over, from the loop; 0 when
// none was asked for.
extern "C" __declspec(dllexport) int fake_wv2_finish_controller() {
  ControllerCompletedHandler* done = g_pending_controller;
  if (!done) return 0;
  g_pending_controller = nullptr;
  finish_controller_later(done);
  return 1;
}

// Whether one of the shell's handlers is running, called by the runtime.
extern "C" __declspec(dllexport) int fake_wv2_in_handler() { return g_in_handler > 0; }

// The references the shell holds on the runtime's objects.
extern "C" __declspec(dllexport) void fake_wv2_counts(char* out, int size) {
  snprintf(out, static_cast<size_t>(size),
           "environment %ld controller %ld view %ld settings %ld request %ld response %ld handlers kept %d",
           g_refs<Environment>, g_refs<Controller>, g_refs<WebView> + g_refs<WebView11>, g_refs<Settings>,
           g_refs<WebResourceRequest>, g_refs<WebResourceResponse>, g_handlers_kept);
}

// Asks for `uri` as the view would; the answer's status (0 when none),
// headers and body.
extern "C" __declspec(dllexport) int fake_wv2_request(const wchar_t* uri, char* headers, int headers_size, char* body,
                                                      int* body_size) {
  int status = -1;
  deliver([&status, uri = std::wstring(uri)] { status = raise_request(uri); });
  if (status <= 0) return status;
  snprintf(headers, static_cast<size_t>(headers_size), "%s", g_response.headers.c_str());
  const int n = static_cast<int>(std::min<size_t>(g_response.body.size(), static_cast<size_t>(*body_size)));
  memcpy(body, g_response.body.data(), static_cast<size_t>(n));
  *body_size = static_cast<int>(g_response.body.size());
  return status;
}

// While set, the requests of the view's events cannot be read.
extern "C" __declspec(dllexport) void fake_wv2_unreadable_requests(BOOL unreadable) {
  g_unreadable_requests = unreadable;
}

// A navigation of the view to `uri`; whether the shell cancelled it.
extern "C" __declspec(dllexport) int fake_wv2_navigate(const wchar_t* uri) {
  int cancelled = -1;
  deliver([&cancelled, uri = std::wstring(uri)] { cancelled = raise_navigation(uri); });
  return cancelled;
}

// The page asks for `uri` in a new window; whether the shell handled it.
extern "C" __declspec(dllexport) int fake_wv2_new_window(const wchar_t* uri) {
  int handled = -1;
  deliver([&handled, uri = std::wstring(uri)] {
    if (!g_on_new_window) return;
    NewWindow request{{&g_new_window_slots}, uri};
    g_new_window = &request;
    invoke(g_on_new_window, &g_view, &request.iface);
    g_new_window = nullptr;
    handled = request.handled;
  });
  return handled;
}

// A document at `source` posts `text`.
extern "C" __declspec(dllexport) int fake_wv2_message(const wchar_t* source, const wchar_t* text) {
  int result = -1;
  deliver(
      [&result, source = std::wstring(source), text = std::wstring(text)] { result = raise_message(source, text); });
  return result;
}

// The view's address from now on, as the page's script would move it.
extern "C" __declspec(dllexport) void fake_wv2_set_source(const wchar_t* uri) { g_source = uri; }

// The user reloads the page (F5, Ctrl+R): the document the view shows is
// loaded anew, and the new one, with the door, asks for the state as call 1.
extern "C" __declspec(dllexport) int fake_wv2_reload() {
  int reloaded = -1;
  deliver([&reloaded] {
    if (!g_view_open || g_document_uri.empty()) return;
    load_document(g_document_uri);
    reloaded = 0;
  });
  return reloaded;
}

// A process of the runtime fails as `kind` says, and the view is told. The
// top document's render process takes the document with it, and the view
// shows an error page instead; the browser process takes the view and all
// its documents; an unresponsive render process and the helpers change
// nothing the page can see. -1 without a handler.
extern "C" __declspec(dllexport) int fake_wv2_process_failed(int kind) {
  int told = -1;
  deliver([&told, kind] {
    if (!g_on_process_failed) return;
    if (kind == kRenderProcessExited) {
      g_document = 0;
      later_for_view([] {
        record("error page");
        raise_content_loading(TRUE);
      });
    } else if (kind == kBrowserProcessExited) {
      g_document = 0;
      g_view_open = false;
    }
    record("process failed " + std::to_string(kind));
    raise_process_failed(kind);
    told = 0;
  });
  return told;
}

// A runtime from before the right-click menu's event, from now on.
extern "C" __declspec(dllexport) void fake_wv2_old_runtime(BOOL old) { g_old_runtime = old; }

// The user right-clicks where the view would offer `names` (a menu's
// items by name, "|" between them): what it offers then, "|" between the
// names, empty when it shows no menu at all. -1 without a handler.
extern "C" __declspec(dllexport) int fake_wv2_context_menu(const wchar_t* names, char* offered, int size) {
  int result = -1;
  deliver([&result, names = std::wstring(names), offered, size] {
    if (!g_on_context_menu) return;
    std::vector<MenuItem> items;
    for (size_t start = 0; start <= names.size();) {
      const size_t bar = std::min(names.find(L'|', start), names.size());
      items.push_back(MenuItem{{&g_item_slots}, names.substr(start, bar - start)});
      start = bar + 1;
    }
    g_menu.clear();
    for (auto& item : items) g_menu.push_back(&item);
    g_menu_handled = FALSE;
    ContextMenuRequestedArgs args{&g_menu_args_slots};
    invoke(g_on_context_menu, &g_view, &args);
    std::string shown;
    if (!g_menu_handled) {
      for (const MenuItem* item : g_menu) shown += (shown.empty() ? "" : "|") + narrow(item->name.c_str());
    }
    g_menu.clear();
    // The menu's objects are the runtime's again once the event is over.
    if (g_refs<ContextMenuItems> != 0 || g_refs<ContextMenuItem> != 0) record("menu objects held");
    snprintf(offered, static_cast<size_t>(size), "%s", shown.c_str());
    result = 0;
  });
  return result;
}
