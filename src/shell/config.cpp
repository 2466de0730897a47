/*
 * Builds the program's fixed configuration record: the window geometry, the content security
 * policy and the update settings. It also renders parts of that record as the page address and the
 * policy header. build_context runs generate_context on a joined helper thread with a larger stack
 * and moves the result out.
 */
#include "shell/config.hpp"

#include <pthread.h>

#include "common/panic.hpp"
#include "shell/assets.hpp"
#include "updater/config.hpp"
#include "common/version.hpp"

namespace shell {

namespace {

// The web-font service the page's stylesheet link names.
constexpr std::string_view kFontStyleHost = "https://fonts.googleapis.com";
constexpr std::string_view kFontFileHost = "https://fonts.gstatic.com";
constexpr std::size_t kContextStackBytes = 8 * 1024 * 1024;

}  // namespace

Context generate_context() {
  Context c;
  c.product_name = "vemlo Desktop";
  c.version = std::string(::kVersion);
  c.identifier = "com.plimsode.vemlo-desktop";
  c.description = "vemlo Desktop: tracks the apps you work in, only while you are active.";
  c.package_name = "vemlo-desktop";
  c.author = "plimsode";
  c.window = WindowConfig{
      .label = "main",
      .page = "index.html",
      .title = "vemlo",
      .width = 440,
      .height = 720,
      .min_width = 380,
      .min_height = 480,
      .background_rgb = 0x22262E,
  };
  // Scripts come only from the page's own origin. Styles may also be inline or come from the style
  // host, and fonts only from the font file host. Connections are limited to the IPC scheme and
  // host.
  c.csp = {
      {"default-src", {"'self'"}},
      {"script-src", {"'self'"}},
      {"style-src", {"'self'", "'unsafe-inline'", std::string(kFontStyleHost)}},
      {"font-src", {std::string(kFontFileHost)}},
      {"img-src", {"'self'", "data:"}},
      {"connect-src", {"ipc:", "http://ipc.localhost"}},
  };
  // The update flow owns where releases come from and the key they are signed with.
  c.updater.endpoints = {updater::stable_endpoint()};
  c.updater.public_key = std::string(updater::kPublicKey);
  c.updater.windows_install_mode = std::string(updater::kInstallMode);
  c.script_hashes = {kRendererHashSource};
  return c;
}

Context build_context() {
  // The record is built off the main thread with a generous stack, as the
  // shell's own builder expects; the caller waits for it.
  struct Slot {
    Context result;
  } slot;
  pthread_attr_t attr;
  pthread_t thread;
  // The stack size must be set on the attributes before the thread is created; if either step
  // fails, the program aborts.
  if (pthread_attr_init(&attr) != 0 || pthread_attr_setstacksize(&attr, kContextStackBytes) != 0) {
    panic("failed to spawn thread");
  }
  const int rc = pthread_create(
      &thread, &attr,
      [](void* p) -> void* {
        static_cast<Slot*>(p)->result = generate_context();
        return nullptr;
      },
      &slot);
  // The attributes can be destroyed as soon as pthread_create has used them, before its result is
  // checked.
  pthread_attr_destroy(&attr);
  if (rc != 0) panic("failed to spawn thread");
  // Joining before moving out of the slot ensures the helper has finished writing the result
  // first.
  pthread_join(thread, nullptr);
  return std::move(slot.result);
}

std::string page_url(const WindowConfig& window) {
  return std::string(kPageScheme) + "://" + std::string(kPageHost) + "/" + window.page;
}

std::string content_security_policy(const Context& ctx) {
  std::string out;
  for (const auto& d : ctx.csp) {
    // Separators go only between directives, giving for example "default-src 'self'; script-src
    // 'self' <hash>".
    if (!out.empty()) out += "; ";
    out += d.name;
    for (const auto& s : d.sources) out += ' ' + s;
    if (d.name == "script-src") {
      for (const auto& h : ctx.script_hashes) out += ' ' + h;
    }
  }
  return out;
}

}  // namespace shell
