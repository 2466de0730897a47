#include "shell/gtk/web.hpp"

#include <webkit2/webkit2.h>

#include <cstdlib>
#include <memory>

#include "shell/app.hpp"
#include "shell/gtk/context_menu.hpp"
#include "shell/gtk/main_loop.hpp"
#include "shell/gtk/web_engine.hpp"
#include "shell/navigation.hpp"
#include "shell/page_channel.hpp"
#include "updater/semver.hpp"

namespace shell::gtk {

namespace {

// WebKit's reply to a message the page channel does not answer: one from a
// document that is not the program's page gets nothing of the tracker.
constexpr const char* kNotThePage = "the bridge answers the program's page only";

// How long after a release the engine's pages are handed back: the ends of
// its processes are dealt with first, and that runs engine code.
constexpr guint kPageOutDelaySeconds = 5;

bool automation_requested() {
  const char* v = std::getenv("VEMLO_AUTOMATION");
  return v && std::string_view(v) == "1";
}

// A reply travels to whichever thread answers the call and comes back to
// the main loop, where it is given to WebKit and released exactly once.
struct PendingReply {
  WebKitScriptMessageReply* reply;
  JSCContext* context;

  void answer(const std::string& text) {
    JSCValue* v = jsc_value_new_string(context, text.c_str());
    webkit_script_message_reply_return_value(reply, v);
    g_object_unref(v);
    release();
  }
  void refuse(const char* text) {
    webkit_script_message_reply_return_error_message(reply, text);
    release();
  }

 private:
  void release() {
    webkit_script_message_reply_unref(reply);
    g_object_unref(context);
  }
};

std::string text_of(JSCValue* value) {
  std::string out;
  if (jsc_value_is_string(value)) {
    char* s = jsc_value_to_string(value);
    out = s;
    g_free(s);
  }
  return out;
}

}  // namespace

struct Web::Impl {
  App& app;
  std::function<void()> start_drag;
  std::function<void()> close_window;
  std::function<void()> process_gone;
  WebKitWebContext* context = nullptr;
  WebKitUserContentManager* content = nullptr;
  // Cleared by GTK when the view is destroyed, as the window's close does.
  WebKitWebView* view = nullptr;
  std::string csp;
  PageAddress address;  // where the page is built or loaded again: where it last was
  guint page_out = 0;   // the engine's pages handed back soon after a release
  // The report of the view's web process's end, waiting for the main loop:
  // it goes with the view, whose end it reports.
  guint gone_report = 0;

  static void serve(WebKitURISchemeRequest* request, gpointer data) {
    auto* self = static_cast<Impl*>(data);
    const char* address = webkit_uri_scheme_request_get_uri(request);
    const PageResponse page = serve_page_request(address ? address : "", self->csp);
    if (page.status != 200) {
      GError* err = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, page.reason.c_str());
      webkit_uri_scheme_request_finish_error(request, err);
      g_error_free(err);
      return;
    }
    const auto size = static_cast<gint64>(page.body.size());
    GBytes* bytes = g_bytes_new(page.body.data(), page.body.size());
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    g_bytes_unref(bytes);
    WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, size);
    g_object_unref(stream);
    webkit_uri_scheme_response_set_status(response, static_cast<guint>(page.status), page.reason.c_str());
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    for (const auto& [name, value] : response_headers(page)) {
      soup_message_headers_append(headers, name.c_str(), value.c_str());
    }
    webkit_uri_scheme_response_set_content_type(response, page.content_type.c_str());
    // These replace the content type just set; they carry it too.
    webkit_uri_scheme_response_set_http_headers(response, headers);
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
  }

  static gboolean on_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                             gpointer data) {
    auto* self = static_cast<Impl*>(data);
    // The message does not say which document sent it; the view's own
    // address does, and the view never leaves the page (on_decide_policy).
    const char* at = self->view ? webkit_web_view_get_uri(self->view) : nullptr;
    auto pending = std::make_shared<PendingReply>(PendingReply{
        webkit_script_message_reply_ref(reply), JSC_CONTEXT(g_object_ref(jsc_value_get_context(message)))});
    const bool answered = handle_page_message(
        self->app, at ? at : "", text_of(message), self->start_drag,
        [pending](std::string text) { on_main_loop([pending, text = std::move(text)] { pending->answer(text); }); });
    // Unanswered, the promise of WebKit's postMessage would settle with nothing.
    if (!answered) pending->refuse(kNotThePage);
    return TRUE;
  }

  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                   gpointer data) {
    const bool new_window = type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION;
    if (!new_window && type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
      return FALSE;  // responses to the page's own loads: WebKit's default
    }
    auto* self = static_cast<Impl*>(data);
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    const std::string address = uri ? uri : "";
    switch (decide_navigation(address, new_window)) {
      case Navigation::allow: webkit_policy_decision_use(decision); break;
      case Navigation::open_in_browser:
        webkit_policy_decision_ignore(decision);
        self->app.platform().open_url(address);
        break;
      case Navigation::refuse: webkit_policy_decision_ignore(decision); break;
    }
    return TRUE;
  }

  static void on_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer data) {
    // An end the program asked for is no failure.
    if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;
    // Not from inside the view's own signal: what follows may load the view
    // again or destroy it.
    auto* self = static_cast<Impl*>(data);
    if (self->gone_report) return;
    self->gone_report = g_idle_add(
        +[](gpointer d) -> gboolean {
          auto* impl = static_cast<Impl*>(d);
          impl->gone_report = 0;
          if (impl->process_gone) impl->process_gone();
          return G_SOURCE_REMOVE;
        },
        data);
  }

  static gboolean on_context_menu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult*, gpointer) {
    return keep_text_editing(menu) ? FALSE : TRUE;
  }

  // The page keeps the user's place in its address, which is noted as it
  // changes: once the web process has ended the view no longer says.
  static void on_uri(WebKitWebView* view, GParamSpec*, gpointer data) {
    const char* at = webkit_web_view_get_uri(view);
    if (at && *at) static_cast<Impl*>(data)->address.left_at(at);
  }

  static void on_automation(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
    auto* self = static_cast<Impl*>(data);
    WebKitApplicationInfo* info = webkit_application_info_new();
    webkit_application_info_set_name(info, self->app.context().product_name.c_str());
    // The driver reports this as the browser's version: the program's own.
    if (const auto v = updater::parse_version(self->app.context().version))
      webkit_application_info_set_version(info, v->major, v->minor, v->patch);
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);
    g_signal_connect(
        session, "create-web-view",
        G_CALLBACK(+[](WebKitAutomationSession*, gpointer d) -> WebKitWebView* { return static_cast<Impl*>(d)->view; }),
        self);
  }
};

Web::Web(App& app, std::function<void()> start_drag)
    : impl_(new Impl{.app = app,
                     .start_drag = std::move(start_drag),
                     .csp = content_security_policy(app.context()),
                     .address = PageAddress(page_url(app.context().window))}),
      automation_(automation_requested()) {}

Web::~Web() {
  drop_view();
  if (impl_->page_out) g_source_remove(impl_->page_out);
}

// The context and its content manager are built with the view and let go
// with it: the context owns the network process, which would otherwise stay
// alive while the window rests.
void Web::build_context() {
  impl_->context = new_web_context();
  const std::string scheme(kPageScheme);
  webkit_web_context_register_uri_scheme(impl_->context, scheme.c_str(), &Impl::serve, impl_.get(), nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(impl_->context);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
  webkit_web_context_set_automation_allowed(impl_->context, automation_);
  if (automation_)
    g_signal_connect(impl_->context, "automation-started", G_CALLBACK(&Impl::on_automation), impl_.get());

  impl_->content = webkit_user_content_manager_new();
  // The door goes into the page's documents only.
  const std::string pattern = page_address_pattern();
  const char* const page_only[] = {pattern.c_str(), nullptr};
  WebKitUserScript* door =
      webkit_user_script_new(door_script(DoorChannel::script_messages).c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, page_only, nullptr);
  webkit_user_content_manager_add_script(impl_->content, door);
  webkit_user_script_unref(door);
  const std::string handler(kScriptMessageHandler);
  const std::string signal = "script-message-with-reply-received::" + handler;
  g_signal_connect(impl_->content, signal.c_str(), G_CALLBACK(&Impl::on_message), impl_.get());
  webkit_user_content_manager_register_script_message_handler_with_reply(impl_->content, handler.c_str(), nullptr);
}

GtkWidget* Web::create_view(std::function<void()> close_window) {
  impl_->close_window = std::move(close_window);
  if (impl_->page_out) {
    g_source_remove(impl_->page_out);
    impl_->page_out = 0;
  }
  if (!impl_->context) build_context();
  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_enable_write_console_messages_to_stdout(settings, TRUE);
  webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", impl_->context, "user-content-manager",
                                            impl_->content, "settings", settings, "is-controlled-by-automation",
                                            automation_ ? TRUE : FALSE, nullptr));
  g_object_unref(settings);
  const auto rgb = impl_->app.context().window.background_rgb;
  const GdkRGBA ground{((rgb >> 16) & 0xff) / 255.0, ((rgb >> 8) & 0xff) / 255.0, (rgb & 0xff) / 255.0, 1.0};
  webkit_web_view_set_background_color(view, &ground);
  g_signal_connect(view, "close", G_CALLBACK(+[](WebKitWebView*, gpointer d) {
                     auto* self = static_cast<Impl*>(d);
                     if (self->close_window) self->close_window();
                   }),
                   impl_.get());
  // Links, scripts and files dropped on the window cannot take the view away
  // from the page.
  g_signal_connect(view, "decide-policy", G_CALLBACK(&Impl::on_decide_policy), impl_.get());
  g_signal_connect(view, "web-process-terminated", G_CALLBACK(&Impl::on_process_terminated), impl_.get());
  g_signal_connect(view, "context-menu", G_CALLBACK(&Impl::on_context_menu), impl_.get());
  g_signal_connect(view, "notify::uri", G_CALLBACK(&Impl::on_uri), impl_.get());
  impl_->view = view;
  // Events and calls after the window took the view with it find none.
  g_object_add_weak_pointer(G_OBJECT(view), reinterpret_cast<gpointer*>(&impl_->view));
  if (!automation_) webkit_web_view_load_uri(view, impl_->address.next().c_str());
  return GTK_WIDGET(view);
}

bool Web::release_view() {
  // A WebDriver session holds the view it was given.
  if (automation_ || !impl_->view) return false;
  drop_view();
  impl_->page_out = g_timeout_add_seconds(
      kPageOutDelaySeconds,
      +[](gpointer data) -> gboolean {
        static_cast<Impl*>(data)->page_out = 0;
        page_out_engine();
        return G_SOURCE_REMOVE;
      },
      impl_.get());
  return true;
}

void Web::drop_view() {
  // An end of its web process not yet reported is the view's, and goes with it.
  if (impl_->gone_report) g_source_remove(impl_->gone_report);
  impl_->gone_report = 0;
  if (impl_->view) {
    GtkWidget* view = GTK_WIDGET(impl_->view);
    g_object_remove_weak_pointer(G_OBJECT(view), reinterpret_cast<gpointer*>(&impl_->view));
    impl_->view = nullptr;
    // Its web process ends with it, which is no failure.
    g_signal_handlers_disconnect_by_data(view, impl_.get());
    // Its parent's reference goes with it, and with the view its web process;
    // with the context its network process.
    gtk_widget_destroy(view);
  }
  if (impl_->content) {
    g_signal_handlers_disconnect_by_data(impl_->content, impl_.get());
    g_object_unref(impl_->content);
    impl_->content = nullptr;
  }
  if (impl_->context) {
    g_signal_handlers_disconnect_by_data(impl_->context, impl_.get());
    g_object_unref(impl_->context);
    impl_->context = nullptr;
  }
}

bool Web::has_view() const { return impl_->view != nullptr; }

void Web::on_process_gone(std::function<void()> gone) { impl_->process_gone = std::move(gone); }

bool Web::reload() {
  if (!impl_->view) return false;
  // A load, not WebKit's reload: the page starts afresh on a reload.
  webkit_web_view_load_uri(impl_->view, impl_->address.next().c_str());
  return true;
}

void Web::emit(std::string_view event, std::string_view payload_json) {
  if (!impl_->view) return;
  const std::string script = delivery_script(event_message(event, payload_json));
  webkit_web_view_evaluate_javascript(impl_->view, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                      nullptr, nullptr, nullptr);
}

}  // namespace shell::gtk
