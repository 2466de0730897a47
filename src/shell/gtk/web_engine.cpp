#include "shell/gtk/web_engine.hpp"

#include <EGL/egl.h>
#include <webkit2/webkit2.h>

#include <sys/mman.h>

#include <array>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string_view>

namespace shell::gtk {

namespace {

// What the engine loads into this process: WebKit, JavaScriptCore, and the
// speech voices that WebKit links (the GL driver stays out: open_display).
constexpr std::array<std::string_view, 3> kEngineFiles = {"libwebkit2gtk-", "libjavascriptcoregtk-", "libflite"};

// What the web engine reads from the environment, set for the program and
// its web processes, tuned for one small local page.
struct EngineSetting {
  const char* name;
  const char* value;
};
constexpr std::array<EngineSetting, 2> kEngineSettings = {{
    // WebKit's watch over the whole system's memory wakes the program every
    // few seconds to read /proc and the control groups, so that web
    // processes can drop caches under pressure. One small local page has none
    // worth it, and its own limit (new_web_context) still holds.
    {"WEBKIT_DISABLE_MEMORY_PRESSURE_MONITOR", "1"},
    // JavaScriptCore marks the page's small heap with a helper thread per
    // core: each collection after a refresh started them and had them spin
    // for a few milliseconds' work. One marker does it for about a quarter
    // less of the web process's idle CPU.
    {"JSC_numberOfGCMarkers", "1"},
}};

// Those of them open_display set; written there, before any other thread runs.
std::vector<std::string> g_engine_variables;

// Sets a variable the user left unset for as long as it lives.
class TemporaryEnv {
 public:
  TemporaryEnv(const char* name, const char* value) : name_(name), set_(!g_getenv(name)) {
    if (set_) g_setenv(name, value, TRUE);
  }
  ~TemporaryEnv() {
    if (set_) g_unsetenv(name_);
  }
  TemporaryEnv(const TemporaryEnv&) = delete;
  TemporaryEnv& operator=(const TemporaryEnv&) = delete;

 private:
  const char* name_;
  bool set_;
};

// One small local document: no page, memory or disk cache worth keeping, and
// WebKit's own memory check need not run every few seconds for it: each one
// reads the web process's whole memory map, some 20 ms of a core.
constexpr guint kMemoryLimitMb = 300;
constexpr guint kMemoryPollSeconds = 600;

}  // namespace

bool open_display() {
  for (const EngineSetting& setting : kEngineSettings) {
    // Another value the user set stays theirs. The program's own value may
    // come from itself: a restart after an update inherits its environment.
    const char* held = g_getenv(setting.name);
    if (held && std::string_view(held) != setting.value) continue;
    g_setenv(setting.name, setting.value, TRUE);
    g_engine_variables.emplace_back(setting.name);
  }

  // This process draws nothing with GL: the page is painted in the web
  // process and handed over in shared memory (Web::create_view turns
  // acceleration off). Yet GTK opens GLX with the display and the web
  // context opens EGL, and either loads the GL driver, which with its
  // compiler is some 20 MB this process would keep all day, minimized or
  // not. GTK is told not to; EGL's dispatcher reads its list of drivers once,
  // so it is asked now with an empty list. Both variables are put back before
  // anything is started, so the web process, which paints, finds its driver.
  // Values the user set stay.
  TemporaryEnv no_gtk_gl("GDK_GL", "disable");
  TemporaryEnv no_egl_driver("__EGL_VENDOR_LIBRARY_FILENAMES", "");
  eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
  return gtk_init_check(nullptr, nullptr);
}

const std::vector<std::string>& engine_variables() { return g_engine_variables; }

WebKitWebContext* new_web_context() {
  WebKitMemoryPressureSettings* pressure = webkit_memory_pressure_settings_new();
  webkit_memory_pressure_settings_set_memory_limit(pressure, kMemoryLimitMb);
  webkit_memory_pressure_settings_set_poll_interval(pressure, kMemoryPollSeconds);
  auto* context =
      WEBKIT_WEB_CONTEXT(g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "memory-pressure-settings", pressure, nullptr));
  webkit_memory_pressure_settings_free(pressure);
  webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  return context;
}

// With the view and its context gone the engine's libraries stay mapped, and
// their pages resident, though nothing runs them until the window is shown
// again. The kernel takes the clean ones back (the files hold them) and reads
// them in again on use; pages that another process maps too stay where they
// are. A kernel that cannot do this refuses, and nothing changes.
void page_out_engine() {
#ifdef MADV_PAGEOUT
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line)) {
    const auto slash = line.find('/');
    if (slash == std::string::npos) continue;
    const std::string_view path = std::string_view(line).substr(slash);
    bool engine = false;
    for (std::string_view name : kEngineFiles) engine = engine || path.find(name) != std::string_view::npos;
    if (!engine) continue;
    std::uintptr_t start = 0, end = 0;
    char dash = 0;
    std::istringstream range(line);
    if (!(range >> std::hex >> start >> dash >> end) || dash != '-' || end <= start) continue;
    madvise(reinterpret_cast<void*>(start), end - start, MADV_PAGEOUT);
  }
#endif
}

}  // namespace shell::gtk
