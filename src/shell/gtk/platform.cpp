/*
 * Carries out the shell's Platform requests on GTK. Page events, tray menu changes, URL launches
 * and quitting are posted with on_main_loop, so callers on any thread are served. create_tray and
 * the start-at-login file run on the caller's thread. Tray clicks pass through tray_item_, set
 * later by on_tray_item, and events reach the page only after attach has given a Web.
 */
#include "shell/gtk/platform.hpp"

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "shell/autostart.hpp"
#include "shell/gtk/main_loop.hpp"
#include "shell/gtk/web_engine.hpp"
#include "url/web_address.hpp"

namespace shell::gtk {

namespace {

std::filesystem::path autostart_file(const std::string& identifier) {
  return std::filesystem::path(g_get_user_config_dir()) / "autostart" / (identifier + ".desktop");
}

std::string program_path() {
  std::error_code ec;
  // Resolves the running executable through /proc; on failure the empty string makes
  // set_launch_at_login write nothing.
  const auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : p.string();
}

}  // namespace

GtkPlatform::GtkPlatform(GtkApplication* application, std::string identifier, std::string product_name)
    : application_(application),
      identifier_(std::move(identifier)),
      product_name_(std::move(product_name)),
      tray_([this](std::string_view id) {
        // Looked up at each click, so a handler set after construction still receives it.
        if (tray_item_) tray_item_(id);
      }) {}

void GtkPlatform::emit(std::string_view event, std::string_view payload_json) {
  // Owned copies, since the caller's views may be gone when the main loop runs this.
  on_main_loop([this, event = std::string(event), payload = std::string(payload_json)] {
    if (web_) web_->emit(event, payload);
  });
}

std::string GtkPlatform::create_tray(std::span<const unsigned char> png, std::string_view tooltip) {
  return tray_.create(identifier_, png, tooltip);
}

void GtkPlatform::set_tray(TrayMenu menu) {
  on_main_loop([this, menu = std::move(menu)] { tray_.set(menu); });
}

void GtkPlatform::open_url(const std::string& url) {
  // GIO hands any scheme to its handler, a program of the address's choosing.
  if (!url::is_web_address(url, url::SchemeCase::any)) return;
  on_main_loop([url] {
    GAppLaunchContext* launch = G_APP_LAUNCH_CONTEXT(gdk_display_get_app_launch_context(gdk_display_get_default()));
    // The launched program inherits none of the variables named by engine_variables().
    for (const std::string& name : engine_variables()) g_app_launch_context_unsetenv(launch, name.c_str());
    g_app_info_launch_default_for_uri(url.c_str(), launch, nullptr);
    g_object_unref(launch);
  });
}

void GtkPlatform::set_launch_at_login(bool enabled) {
  const auto file = autostart_file(identifier_);
  std::error_code ec;
  if (!enabled) {
    std::filesystem::remove(file, ec);
    return;
  }
  const std::string program = program_path();
  if (program.empty()) return;
  std::filesystem::create_directories(file.parent_path(), ec);
  // Written to a side file and then renamed over the entry, so a failed write leaves the old entry
  // in place.
  const auto tmp = file.string() + ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out << autostart_entry(program, product_name_, "Starts vemlo Desktop at login");
    if (!out) return;
  }
  std::filesystem::rename(tmp, file, ec);
}

void GtkPlatform::exit(int) {
  on_main_loop([this] { g_application_quit(G_APPLICATION(application_)); });
}

}  // namespace shell::gtk
