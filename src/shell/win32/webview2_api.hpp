// The WebView2 runtime's COM interfaces, as far as the shell uses them.
//
// MinGW-w64 ships no declarations for them, so they are written here from the
// interfaces' public facts: each interface's method table in the runtime's
// order and its interface id, each table as the runtime's published reference
// lists it and as at least two public language bindings agree on it. A method is reached through its slot in the
// table, so every slot before the last one used is declared, in order; slots
// the shell never calls are plain `Slot`s kept only for their place. The
// static checks at the end pin the slot of every method the shell calls and
// the size of every structure it passes by value, so a miscounted table fails
// the build instead of calling the wrong method.
//
// They are C tables, where the UI Automation declarations
// (observe/windows/ui_automation_api.hpp) are C++ classes, for what only
// tables give: a slot's place can be checked (offsetof on a table; the
// compiler states no place for a virtual function), which matters here, where
// a table reaches past slot 100 through runs of placeholders; the shell's
// handlers share one table template; and the tests' stand-in runtime, a
// library of its own built from these declarations, fills the tables slot by
// slot with plain functions. Ptr below owns them, as win::ComPtr owns those.
#pragma once

#include <windows.h>
#include <objidl.h>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace shell::win32::wv2 {

// The tables keep a slot a line with its parameters beside it, which the
// formatter would break onto a line of their own.
// clang-format off

using Slot = void*;

// The three IUnknown slots that open every table.
template <class I>
struct UnknownSlots {
  HRESULT(STDMETHODCALLTYPE* QueryInterface)(I* self, REFIID iid, void** out);
  ULONG(STDMETHODCALLTYPE* AddRef)(I* self);
  ULONG(STDMETHODCALLTYPE* Release)(I* self);
};

// A handler's table: IUnknown, then its one method, Invoke.
template <class I, class... Args>
struct HandlerSlots {
  UnknownSlots<I> unknown;
  HRESULT(STDMETHODCALLTYPE* Invoke)(I* self, Args... args);
};

struct EventToken {
  std::int64_t value;
};

struct Colour {
  BYTE A, R, G, B;
};

// The resource context that covers every kind of request.
inline constexpr int kResourceContextAll = 0;

struct Environment;
struct Controller;
struct WebView;
struct WebView11;
struct Settings;
struct NavigationStartingArgs;
struct NewWindowRequestedArgs;
struct WebMessageReceivedArgs;
struct WebResourceRequestedArgs;
struct WebResourceRequest;
struct WebResourceResponse;
struct ContentLoadingArgs;
struct ProcessFailedArgs;
struct ContextMenuRequestedArgs;
struct ContextMenuItems;
struct ContextMenuItem;

// Handlers the shell implements; the runtime calls their Invoke. Each is an
// IUnknown with one more slot, 3.
struct EnvironmentCompletedHandler;
struct ControllerCompletedHandler;
struct ScriptAddedHandler;
struct NavigationStartingHandler;
struct NewWindowRequestedHandler;
struct WebMessageReceivedHandler;
struct WebResourceRequestedHandler;
struct ContentLoadingHandler;
struct ProcessFailedHandler;
struct ContextMenuRequestedHandler;
using EnvironmentCompletedSlots = HandlerSlots<EnvironmentCompletedHandler, HRESULT, Environment*>;
using ControllerCompletedSlots = HandlerSlots<ControllerCompletedHandler, HRESULT, Controller*>;
// The document-creation script's completion: its outcome and the script's id.
using ScriptAddedSlots = HandlerSlots<ScriptAddedHandler, HRESULT, LPCWSTR>;
using NavigationStartingSlots = HandlerSlots<NavigationStartingHandler, WebView*, NavigationStartingArgs*>;
using NewWindowRequestedSlots = HandlerSlots<NewWindowRequestedHandler, WebView*, NewWindowRequestedArgs*>;
using WebMessageReceivedSlots = HandlerSlots<WebMessageReceivedHandler, WebView*, WebMessageReceivedArgs*>;
using WebResourceRequestedSlots = HandlerSlots<WebResourceRequestedHandler, WebView*, WebResourceRequestedArgs*>;
using ContentLoadingSlots = HandlerSlots<ContentLoadingHandler, WebView*, ContentLoadingArgs*>;
using ProcessFailedSlots = HandlerSlots<ProcessFailedHandler, WebView*, ProcessFailedArgs*>;
using ContextMenuRequestedSlots = HandlerSlots<ContextMenuRequestedHandler, WebView*, ContextMenuRequestedArgs*>;
struct EnvironmentCompletedHandler {
  const EnvironmentCompletedSlots* vtbl;
};
struct ControllerCompletedHandler {
  const ControllerCompletedSlots* vtbl;
};
struct ScriptAddedHandler {
  const ScriptAddedSlots* vtbl;
};
struct NavigationStartingHandler {
  const NavigationStartingSlots* vtbl;
};
struct NewWindowRequestedHandler {
  const NewWindowRequestedSlots* vtbl;
};
struct WebMessageReceivedHandler {
  const WebMessageReceivedSlots* vtbl;
};
struct WebResourceRequestedHandler {
  const WebResourceRequestedSlots* vtbl;
};
struct ContentLoadingHandler {
  const ContentLoadingSlots* vtbl;
};
struct ProcessFailedHandler {
  const ProcessFailedSlots* vtbl;
};
struct ContextMenuRequestedHandler {
  const ContextMenuRequestedSlots* vtbl;
};

// ICoreWebView2Environment: slots 3-4 of the runtime's order (creating a
// controller, creating a response).
struct EnvironmentSlots {
  UnknownSlots<Environment> unknown;
  HRESULT(STDMETHODCALLTYPE* CreateCoreWebView2Controller)(Environment* self, HWND parent,
                                                            ControllerCompletedHandler* handler);
  HRESULT(STDMETHODCALLTYPE* CreateWebResourceResponse)(Environment* self, IStream* content, int status,
                                                         LPCWSTR reason, LPCWSTR headers,
                                                         WebResourceResponse** response);
};
struct Environment {
  const EnvironmentSlots* vtbl;
};

// ICoreWebView2Controller: slots 3-25 of the runtime's order, then
// ICoreWebView2Controller2's two, 26-27 (the view's default background).
struct ControllerSlots {
  UnknownSlots<Controller> unknown;
  Slot get_IsVisible;
  HRESULT(STDMETHODCALLTYPE* put_IsVisible)(Controller* self, BOOL visible);
  Slot get_Bounds;
  HRESULT(STDMETHODCALLTYPE* put_Bounds)(Controller* self, RECT bounds);
  Slot get_ZoomFactor;
  Slot put_ZoomFactor;
  Slot add_ZoomFactorChanged;
  Slot remove_ZoomFactorChanged;
  Slot SetBoundsAndZoomFactor;
  Slot MoveFocus;
  Slot add_MoveFocusRequested;
  Slot remove_MoveFocusRequested;
  Slot add_GotFocus;
  Slot remove_GotFocus;
  Slot add_LostFocus;
  Slot remove_LostFocus;
  Slot add_AcceleratorKeyPressed;
  Slot remove_AcceleratorKeyPressed;
  Slot get_ParentWindow;
  Slot put_ParentWindow;
  Slot NotifyParentWindowPositionChanged;
  HRESULT(STDMETHODCALLTYPE* Close)(Controller* self);
  HRESULT(STDMETHODCALLTYPE* get_CoreWebView2)(Controller* self, WebView** view);
  // ICoreWebView2Controller2 (reached through QueryInterface).
  Slot get_DefaultBackgroundColor;
  HRESULT(STDMETHODCALLTYPE* put_DefaultBackgroundColor)(Controller* self, Colour colour);
};
struct Controller {
  const ControllerSlots* vtbl;
};

// ICoreWebView2: slots 3-57 of the runtime's order (settings, navigation,
// its events, the loss of its processes, the document-creation script, web
// messages, new windows, web resource requests and their filter).
struct WebViewSlots {
  UnknownSlots<WebView> unknown;
  HRESULT(STDMETHODCALLTYPE* get_Settings)(WebView* self, Settings** settings);
  // The top document's address, which the caller frees with CoTaskMemFree.
  HRESULT(STDMETHODCALLTYPE* get_Source)(WebView* self, LPWSTR* uri);
  HRESULT(STDMETHODCALLTYPE* Navigate)(WebView* self, LPCWSTR uri);
  Slot NavigateToString;
  HRESULT(STDMETHODCALLTYPE* add_NavigationStarting)(WebView* self, NavigationStartingHandler* handler,
                                                      EventToken* token);
  Slot remove_NavigationStarting;
  // A new document, before any of its scripts; not for a move within the
  // same document.
  HRESULT(STDMETHODCALLTYPE* add_ContentLoading)(WebView* self, ContentLoadingHandler* handler, EventToken* token);
  Slot remove_ContentLoading;
  Slot add_SourceChanged;
  Slot remove_SourceChanged;
  Slot add_HistoryChanged;
  Slot remove_HistoryChanged;
  Slot add_NavigationCompleted;
  Slot remove_NavigationCompleted;
  Slot add_FrameNavigationStarting;
  Slot remove_FrameNavigationStarting;
  Slot add_FrameNavigationCompleted;
  Slot remove_FrameNavigationCompleted;
  Slot add_ScriptDialogOpening;
  Slot remove_ScriptDialogOpening;
  Slot add_PermissionRequested;
  Slot remove_PermissionRequested;
  HRESULT(STDMETHODCALLTYPE* add_ProcessFailed)(WebView* self, ProcessFailedHandler* handler, EventToken* token);
  Slot remove_ProcessFailed;
  // The script runs in documents created after its handler was called, not
  // before: the runtime adds it asynchronously.
  HRESULT(STDMETHODCALLTYPE* AddScriptToExecuteOnDocumentCreated)(WebView* self, LPCWSTR script,
                                                                   ScriptAddedHandler* handler);
  Slot RemoveScriptToExecuteOnDocumentCreated;
  Slot ExecuteScript;
  Slot CapturePreview;
  Slot Reload;
  HRESULT(STDMETHODCALLTYPE* PostWebMessageAsJson)(WebView* self, LPCWSTR json);
  Slot PostWebMessageAsString;
  HRESULT(STDMETHODCALLTYPE* add_WebMessageReceived)(WebView* self, WebMessageReceivedHandler* handler,
                                                      EventToken* token);
  Slot remove_WebMessageReceived;
  Slot CallDevToolsProtocolMethod;
  Slot get_BrowserProcessId;
  Slot get_CanGoBack;
  Slot get_CanGoForward;
  Slot GoBack;
  Slot GoForward;
  Slot GetDevToolsProtocolEventReceiver;
  Slot Stop;
  HRESULT(STDMETHODCALLTYPE* add_NewWindowRequested)(WebView* self, NewWindowRequestedHandler* handler,
                                                      EventToken* token);
  Slot remove_NewWindowRequested;
  Slot add_DocumentTitleChanged;
  Slot remove_DocumentTitleChanged;
  Slot get_DocumentTitle;
  Slot AddHostObjectToScript;
  Slot RemoveHostObjectFromScript;
  Slot OpenDevToolsWindow;
  Slot add_ContainsFullScreenElementChanged;
  Slot remove_ContainsFullScreenElementChanged;
  Slot get_ContainsFullScreenElement;
  HRESULT(STDMETHODCALLTYPE* add_WebResourceRequested)(WebView* self, WebResourceRequestedHandler* handler,
                                                        EventToken* token);
  Slot remove_WebResourceRequested;
  HRESULT(STDMETHODCALLTYPE* AddWebResourceRequestedFilter)(WebView* self, LPCWSTR uri, int context);
};
struct WebView {
  const WebViewSlots* vtbl;
};

// ICoreWebView2_11, reached through QueryInterface: ICoreWebView2's slots,
// those declared above and its last three (58-60), those of ICoreWebView2_2
// to _10 (61-98), each line one interface, then its own three (99-101), the
// right-click menu's event among them. Runtimes from 101 on have it.
struct WebView11Slots {
  UnknownSlots<WebView11> unknown;
  Slot core[sizeof(WebViewSlots) / sizeof(void*) - 3];
  Slot RemoveWebResourceRequestedFilter, add_WindowCloseRequested, remove_WindowCloseRequested;
  Slot add_WebResourceResponseReceived, remove_WebResourceResponseReceived, NavigateWithWebResourceRequest,
      add_DOMContentLoaded, remove_DOMContentLoaded, get_CookieManager, get_Environment;
  Slot TrySuspend, Resume, get_IsSuspended, SetVirtualHostNameToFolderMapping, ClearVirtualHostNameToFolderMapping;
  Slot add_FrameCreated, remove_FrameCreated, add_DownloadStarting, remove_DownloadStarting;
  Slot add_ClientCertificateRequested, remove_ClientCertificateRequested;
  Slot OpenTaskManagerWindow;
  Slot PrintToPdf;
  Slot add_IsMutedChanged, remove_IsMutedChanged, get_IsMuted, put_IsMuted, add_IsDocumentPlayingAudioChanged,
      remove_IsDocumentPlayingAudioChanged, get_IsDocumentPlayingAudio;
  Slot add_IsDefaultDownloadDialogOpenChanged, remove_IsDefaultDownloadDialogOpenChanged,
      get_IsDefaultDownloadDialogOpen, OpenDefaultDownloadDialog, CloseDefaultDownloadDialog,
      get_DefaultDownloadDialogCornerAlignment, put_DefaultDownloadDialogCornerAlignment,
      get_DefaultDownloadDialogMargin, put_DefaultDownloadDialogMargin;
  Slot add_BasicAuthenticationRequested, remove_BasicAuthenticationRequested;
  Slot CallDevToolsProtocolMethodForSession;
  HRESULT(STDMETHODCALLTYPE* add_ContextMenuRequested)(WebView11* self, ContextMenuRequestedHandler* handler,
                                                        EventToken* token);
  Slot remove_ContextMenuRequested;
};
struct WebView11 {
  const WebView11Slots* vtbl;
};

// ICoreWebView2Settings: slots 3-18 of the runtime's order.
struct SettingsSlots {
  UnknownSlots<Settings> unknown;
  Slot get_IsScriptEnabled;
  Slot put_IsScriptEnabled;
  Slot get_IsWebMessageEnabled;
  Slot put_IsWebMessageEnabled;
  Slot get_AreDefaultScriptDialogsEnabled;
  Slot put_AreDefaultScriptDialogsEnabled;
  Slot get_IsStatusBarEnabled;
  Slot put_IsStatusBarEnabled;
  Slot get_AreDevToolsEnabled;
  HRESULT(STDMETHODCALLTYPE* put_AreDevToolsEnabled)(Settings* self, BOOL enabled);
  Slot get_AreDefaultContextMenusEnabled;
  HRESULT(STDMETHODCALLTYPE* put_AreDefaultContextMenusEnabled)(Settings* self, BOOL enabled);
  Slot get_AreHostObjectsAllowed;
  HRESULT(STDMETHODCALLTYPE* put_AreHostObjectsAllowed)(Settings* self, BOOL allowed);
  Slot get_IsZoomControlEnabled;
  HRESULT(STDMETHODCALLTYPE* put_IsZoomControlEnabled)(Settings* self, BOOL enabled);
};
struct Settings {
  const SettingsSlots* vtbl;
};

// ICoreWebView2NavigationStartingEventArgs: slots 3-8 of the runtime's order.
struct NavigationStartingArgsSlots {
  UnknownSlots<NavigationStartingArgs> unknown;
  HRESULT(STDMETHODCALLTYPE* get_Uri)(NavigationStartingArgs* self, LPWSTR* uri);
  Slot get_IsUserInitiated;
  Slot get_IsRedirected;
  Slot get_RequestHeaders;
  Slot get_Cancel;
  HRESULT(STDMETHODCALLTYPE* put_Cancel)(NavigationStartingArgs* self, BOOL cancel);
};
struct NavigationStartingArgs {
  const NavigationStartingArgsSlots* vtbl;
};

// ICoreWebView2NewWindowRequestedEventArgs: slots 3-6 of the runtime's order.
struct NewWindowRequestedArgsSlots {
  UnknownSlots<NewWindowRequestedArgs> unknown;
  HRESULT(STDMETHODCALLTYPE* get_Uri)(NewWindowRequestedArgs* self, LPWSTR* uri);
  Slot put_NewWindow;
  Slot get_NewWindow;
  HRESULT(STDMETHODCALLTYPE* put_Handled)(NewWindowRequestedArgs* self, BOOL handled);
};
struct NewWindowRequestedArgs {
  const NewWindowRequestedArgsSlots* vtbl;
};

// ICoreWebView2WebMessageReceivedEventArgs: slots 3-5 of the runtime's order.
struct WebMessageReceivedArgsSlots {
  UnknownSlots<WebMessageReceivedArgs> unknown;
  HRESULT(STDMETHODCALLTYPE* get_Source)(WebMessageReceivedArgs* self, LPWSTR* source);
  Slot get_WebMessageAsJson;
  HRESULT(STDMETHODCALLTYPE* TryGetWebMessageAsString)(WebMessageReceivedArgs* self, LPWSTR* message);
};
struct WebMessageReceivedArgs {
  const WebMessageReceivedArgsSlots* vtbl;
};

// ICoreWebView2WebResourceRequestedEventArgs: slots 3-5 of the runtime's order.
struct WebResourceRequestedArgsSlots {
  UnknownSlots<WebResourceRequestedArgs> unknown;
  HRESULT(STDMETHODCALLTYPE* get_Request)(WebResourceRequestedArgs* self, WebResourceRequest** request);
  Slot get_Response;
  HRESULT(STDMETHODCALLTYPE* put_Response)(WebResourceRequestedArgs* self, WebResourceResponse* response);
};
struct WebResourceRequestedArgs {
  const WebResourceRequestedArgsSlots* vtbl;
};

// ICoreWebView2WebResourceRequest: slot 3 of the runtime's order.
struct WebResourceRequestSlots {
  UnknownSlots<WebResourceRequest> unknown;
  HRESULT(STDMETHODCALLTYPE* get_Uri)(WebResourceRequest* self, LPWSTR* uri);
};
struct WebResourceRequest {
  const WebResourceRequestSlots* vtbl;
};

// ICoreWebView2ContentLoadingEventArgs: slots 3-4 of the runtime's order.
struct ContentLoadingArgsSlots {
  UnknownSlots<ContentLoadingArgs> unknown;
  HRESULT(STDMETHODCALLTYPE* get_IsErrorPage)(ContentLoadingArgs* self, BOOL* error_page);
  Slot get_NavigationId;
};
struct ContentLoadingArgs {
  const ContentLoadingArgsSlots* vtbl;
};

// ICoreWebView2ProcessFailedEventArgs: slot 3 of the runtime's order.
struct ProcessFailedArgsSlots {
  UnknownSlots<ProcessFailedArgs> unknown;
  HRESULT(STDMETHODCALLTYPE* get_ProcessFailedKind)(ProcessFailedArgs* self, int* kind);
};
struct ProcessFailedArgs {
  const ProcessFailedArgsSlots* vtbl;
};

// The kinds of failure ProcessFailed reports. The runtime's reference says
// what each asks of the host: after the browser process the view is closed
// and must be made anew; after the top document's render process the view
// shows an error page and may be reloaded; an unresponsive one is reported
// again every few seconds while it lasts, and the host may act once it keeps
// coming. The other kinds (a frame's own render process, the utility,
// sandbox helper, GPU and plugin processes, unknown ones) leave the top
// document alone and are started again by the runtime where needed.
inline constexpr int kBrowserProcessExited = 0;
inline constexpr int kRenderProcessExited = 1;
inline constexpr int kRenderProcessUnresponsive = 2;

// ICoreWebView2ContextMenuRequestedEventArgs: slots 3-8 of the runtime's
// order. Handled with no command selected shows no menu and runs nothing.
struct ContextMenuRequestedArgsSlots {
  UnknownSlots<ContextMenuRequestedArgs> unknown;
  HRESULT(STDMETHODCALLTYPE* get_MenuItems)(ContextMenuRequestedArgs* self, ContextMenuItems** items);
  Slot get_ContextMenuTarget;
  Slot get_Location;
  Slot put_SelectedCommandId;
  Slot get_SelectedCommandId;
  HRESULT(STDMETHODCALLTYPE* put_Handled)(ContextMenuRequestedArgs* self, BOOL handled);
};
struct ContextMenuRequestedArgs {
  const ContextMenuRequestedArgsSlots* vtbl;
};

// ICoreWebView2ContextMenuItemCollection: slots 3-5 of the runtime's order.
// The menu the view is about to show; removing an item takes it out.
struct ContextMenuItemsSlots {
  UnknownSlots<ContextMenuItems> unknown;
  HRESULT(STDMETHODCALLTYPE* get_Count)(ContextMenuItems* self, UINT32* count);
  HRESULT(STDMETHODCALLTYPE* GetValueAtIndex)(ContextMenuItems* self, UINT32 index, ContextMenuItem** item);
  HRESULT(STDMETHODCALLTYPE* RemoveValueAtIndex)(ContextMenuItems* self, UINT32 index);
};
struct ContextMenuItems {
  const ContextMenuItemsSlots* vtbl;
};

// ICoreWebView2ContextMenuItem: slot 3 of the runtime's order. The name is
// the item's English label in lower camel case, whatever the user's
// language: "copy", "cut", "paste", "saveAs", "reload"; separators,
// submenus and items of extensions have names of their own.
struct ContextMenuItemSlots {
  UnknownSlots<ContextMenuItem> unknown;
  HRESULT(STDMETHODCALLTYPE* get_Name)(ContextMenuItem* self, LPWSTR* name);
};
struct ContextMenuItem {
  const ContextMenuItemSlots* vtbl;
};

// ICoreWebView2WebResourceResponse: only handed back to the runtime, so no
// slot past IUnknown's.
struct WebResourceResponseSlots {
  UnknownSlots<WebResourceResponse> unknown;
};
struct WebResourceResponse {
  const WebResourceResponseSlots* vtbl;
};

// Owns one reference to an object of these tables, the runtime's or a
// handler of the shell's, and gives it back once through its table's Release;
// moves and release() hand it on, as with win::ComPtr.
template <class I>
struct Releaser {
  void operator()(I* object) const { object->vtbl->unknown.Release(object); }
};
template <class I>
using Ptr = std::unique_ptr<I, Releaser<I>>;

// Takes over a reference made for the caller: one handed out through an
// out-parameter, or a new handler's first (null stays none).
template <class I>
Ptr<I> adopt(I* object) {
  return Ptr<I>(object);
}

// A reference of the caller's own to an object it was only lent, such as a
// handler's argument it keeps past the call.
template <class I>
Ptr<I> keep(I* object) {
  if (object) object->vtbl->unknown.AddRef(object);
  return Ptr<I>(object);
}

// The runtime's interface ids.
inline constexpr GUID kIidUnknown = {0x00000000, 0x0000, 0x0000, {0xc0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr GUID kIidController2 = {0xc979903e, 0xd4ca, 0x4228, {0x92, 0xeb, 0x47, 0xee, 0x3f, 0xa9, 0x6e, 0xab}};
inline constexpr GUID kIidWebView11 = {0x0be78e56, 0xc193, 0x4051, {0xb9, 0x43, 0x23, 0xb4, 0x60, 0xc0, 0x8b, 0xdb}};
inline constexpr GUID kIidEnvironmentCompletedHandler = {
    0x4e8a3389, 0xc9d8, 0x4bd2, {0xb6, 0xb5, 0x12, 0x4f, 0xee, 0x6c, 0xc1, 0x4d}};
inline constexpr GUID kIidControllerCompletedHandler = {
    0x6c4819f3, 0xc9b7, 0x4260, {0x81, 0x27, 0xc9, 0xf5, 0xbd, 0xe7, 0xf6, 0x8c}};
inline constexpr GUID kIidScriptAddedHandler = {
    0xb99369f3, 0x9b11, 0x47b5, {0xbc, 0x6f, 0x8e, 0x78, 0x95, 0xfc, 0xea, 0x17}};
inline constexpr GUID kIidNavigationStartingHandler = {
    0x9adbe429, 0xf36d, 0x432b, {0x9d, 0xdc, 0xf8, 0x88, 0x1f, 0xbd, 0x76, 0xe3}};
inline constexpr GUID kIidNewWindowRequestedHandler = {
    0xd4c185fe, 0xc81c, 0x4989, {0x97, 0xaf, 0x2d, 0x3f, 0xa7, 0xab, 0x56, 0x51}};
inline constexpr GUID kIidWebMessageReceivedHandler = {
    0x57213f19, 0x00e6, 0x49fa, {0x8e, 0x07, 0x89, 0x8e, 0xa0, 0x1e, 0xcb, 0xd2}};
inline constexpr GUID kIidWebResourceRequestedHandler = {
    0xab00b74c, 0x15f1, 0x4646, {0x80, 0xe8, 0xe7, 0x63, 0x41, 0xd2, 0x5d, 0x71}};
inline constexpr GUID kIidContentLoadingHandler = {
    0x364471e7, 0xf2be, 0x4910, {0xbd, 0xba, 0xd7, 0x20, 0x77, 0xd5, 0x1c, 0x4b}};
inline constexpr GUID kIidProcessFailedHandler = {
    0x79e0aea4, 0x990b, 0x42d9, {0xaa, 0x1d, 0x0f, 0xcc, 0x2e, 0x5b, 0xc7, 0xf1}};
inline constexpr GUID kIidContextMenuRequestedHandler = {
    0x04d3fe1d, 0xab87, 0x42fb, {0xa8, 0x98, 0xda, 0x24, 0x1d, 0x35, 0xb6, 0x3c}};

// The runtime library's own entry point, which the SDK's loader calls:
// (check for a running instance, runtime kind, data folder, options, handler).
using CreateEnvironmentInternal = HRESULT(STDMETHODCALLTYPE*)(BOOL, int, LPCWSTR, IUnknown*,
                                                               EnvironmentCompletedHandler*);
inline constexpr const char* kCreateEnvironmentInternal = "CreateWebViewEnvironmentWithOptionsInternal";
// The SDK loader's entry point: (runtime folder, data folder, options, handler).
using CreateEnvironmentWithOptions = HRESULT(STDMETHODCALLTYPE*)(LPCWSTR, LPCWSTR, IUnknown*,
                                                                  EnvironmentCompletedHandler*);
inline constexpr const char* kCreateEnvironmentWithOptions = "CreateCoreWebView2EnvironmentWithOptions";

// clang-format on

// Slot of a method: its place in the table.
#define VEMLO_WV2_SLOT(table, method) (offsetof(table, method) / sizeof(void*))

static_assert(sizeof(EventToken) == 8);
static_assert(sizeof(Colour) == 4);
static_assert(sizeof(RECT) == 16);
static_assert(sizeof(UnknownSlots<Environment>) == 3 * sizeof(void*));
static_assert(VEMLO_WV2_SLOT(EnvironmentCompletedSlots, Invoke) == 3);
static_assert(VEMLO_WV2_SLOT(ControllerCompletedSlots, Invoke) == 3);
static_assert(VEMLO_WV2_SLOT(ScriptAddedSlots, Invoke) == 3);
static_assert(VEMLO_WV2_SLOT(NavigationStartingSlots, Invoke) == 3);
static_assert(VEMLO_WV2_SLOT(NewWindowRequestedSlots, Invoke) == 3);
static_assert(VEMLO_WV2_SLOT(WebMessageReceivedSlots, Invoke) == 3);
static_assert(VEMLO_WV2_SLOT(WebResourceRequestedSlots, Invoke) == 3);
static_assert(VEMLO_WV2_SLOT(ContentLoadingSlots, Invoke) == 3);
static_assert(VEMLO_WV2_SLOT(ProcessFailedSlots, Invoke) == 3);
static_assert(VEMLO_WV2_SLOT(ContextMenuRequestedSlots, Invoke) == 3);
static_assert(VEMLO_WV2_SLOT(EnvironmentSlots, CreateCoreWebView2Controller) == 3);
static_assert(VEMLO_WV2_SLOT(EnvironmentSlots, CreateWebResourceResponse) == 4);
static_assert(VEMLO_WV2_SLOT(ControllerSlots, put_IsVisible) == 4);
static_assert(VEMLO_WV2_SLOT(ControllerSlots, put_Bounds) == 6);
static_assert(VEMLO_WV2_SLOT(ControllerSlots, Close) == 24);
static_assert(VEMLO_WV2_SLOT(ControllerSlots, get_CoreWebView2) == 25);
static_assert(VEMLO_WV2_SLOT(ControllerSlots, put_DefaultBackgroundColor) == 27);
static_assert(VEMLO_WV2_SLOT(WebViewSlots, get_Settings) == 3);
static_assert(VEMLO_WV2_SLOT(WebViewSlots, get_Source) == 4);
static_assert(VEMLO_WV2_SLOT(WebViewSlots, Navigate) == 5);
static_assert(VEMLO_WV2_SLOT(WebViewSlots, add_NavigationStarting) == 7);
static_assert(VEMLO_WV2_SLOT(WebViewSlots, add_ContentLoading) == 9);
static_assert(VEMLO_WV2_SLOT(WebViewSlots, add_ProcessFailed) == 25);
static_assert(VEMLO_WV2_SLOT(WebViewSlots, AddScriptToExecuteOnDocumentCreated) == 27);
static_assert(VEMLO_WV2_SLOT(WebViewSlots, PostWebMessageAsJson) == 32);
static_assert(VEMLO_WV2_SLOT(WebViewSlots, add_WebMessageReceived) == 34);
static_assert(VEMLO_WV2_SLOT(WebViewSlots, add_NewWindowRequested) == 44);
static_assert(VEMLO_WV2_SLOT(WebViewSlots, add_WebResourceRequested) == 55);
static_assert(VEMLO_WV2_SLOT(WebViewSlots, AddWebResourceRequestedFilter) == 57);
static_assert(sizeof(WebViewSlots) == 58 * sizeof(void*));
static_assert(VEMLO_WV2_SLOT(WebView11Slots, RemoveWebResourceRequestedFilter) == 58);
static_assert(VEMLO_WV2_SLOT(WebView11Slots, add_WindowCloseRequested) == 59);
static_assert(VEMLO_WV2_SLOT(WebView11Slots, add_WebResourceResponseReceived) == 61);
static_assert(VEMLO_WV2_SLOT(WebView11Slots, TrySuspend) == 68);
static_assert(VEMLO_WV2_SLOT(WebView11Slots, add_FrameCreated) == 73);
static_assert(VEMLO_WV2_SLOT(WebView11Slots, add_ClientCertificateRequested) == 77);
static_assert(VEMLO_WV2_SLOT(WebView11Slots, OpenTaskManagerWindow) == 79);
static_assert(VEMLO_WV2_SLOT(WebView11Slots, PrintToPdf) == 80);
static_assert(VEMLO_WV2_SLOT(WebView11Slots, add_IsMutedChanged) == 81);
static_assert(VEMLO_WV2_SLOT(WebView11Slots, add_IsDefaultDownloadDialogOpenChanged) == 88);
static_assert(VEMLO_WV2_SLOT(WebView11Slots, add_BasicAuthenticationRequested) == 97);
static_assert(VEMLO_WV2_SLOT(WebView11Slots, CallDevToolsProtocolMethodForSession) == 99);
static_assert(VEMLO_WV2_SLOT(WebView11Slots, add_ContextMenuRequested) == 100);
static_assert(VEMLO_WV2_SLOT(SettingsSlots, put_AreDevToolsEnabled) == 12);
static_assert(VEMLO_WV2_SLOT(SettingsSlots, put_AreDefaultContextMenusEnabled) == 14);
static_assert(VEMLO_WV2_SLOT(SettingsSlots, put_AreHostObjectsAllowed) == 16);
static_assert(VEMLO_WV2_SLOT(SettingsSlots, put_IsZoomControlEnabled) == 18);
static_assert(VEMLO_WV2_SLOT(NavigationStartingArgsSlots, get_Uri) == 3);
static_assert(VEMLO_WV2_SLOT(NavigationStartingArgsSlots, put_Cancel) == 8);
static_assert(VEMLO_WV2_SLOT(NewWindowRequestedArgsSlots, get_Uri) == 3);
static_assert(VEMLO_WV2_SLOT(NewWindowRequestedArgsSlots, put_Handled) == 6);
static_assert(VEMLO_WV2_SLOT(WebMessageReceivedArgsSlots, get_Source) == 3);
static_assert(VEMLO_WV2_SLOT(WebMessageReceivedArgsSlots, TryGetWebMessageAsString) == 5);
static_assert(VEMLO_WV2_SLOT(WebResourceRequestedArgsSlots, get_Request) == 3);
static_assert(VEMLO_WV2_SLOT(WebResourceRequestedArgsSlots, put_Response) == 5);
static_assert(VEMLO_WV2_SLOT(WebResourceRequestSlots, get_Uri) == 3);
static_assert(VEMLO_WV2_SLOT(ContentLoadingArgsSlots, get_IsErrorPage) == 3);
static_assert(VEMLO_WV2_SLOT(ProcessFailedArgsSlots, get_ProcessFailedKind) == 3);
static_assert(VEMLO_WV2_SLOT(ContextMenuRequestedArgsSlots, get_MenuItems) == 3);
static_assert(VEMLO_WV2_SLOT(ContextMenuRequestedArgsSlots, put_Handled) == 8);
static_assert(VEMLO_WV2_SLOT(ContextMenuItemsSlots, get_Count) == 3);
static_assert(VEMLO_WV2_SLOT(ContextMenuItemsSlots, GetValueAtIndex) == 4);
static_assert(VEMLO_WV2_SLOT(ContextMenuItemsSlots, RemoveValueAtIndex) == 5);
static_assert(VEMLO_WV2_SLOT(ContextMenuItemSlots, get_Name) == 3);

}  // namespace shell::win32::wv2
