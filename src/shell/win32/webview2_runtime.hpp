// Finding the WebView2 runtime and starting its environment without the
// SDK's loader DLL. The installed runtime registers itself with its updater:
// the client key's version value says it is there, the client-state key's
// folder value says where; its own library exports the entry point the
// loader would call. A loader DLL named as the SDK's that stands beside the
// program is used instead when present.
#pragma once

#include <windows.h>

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "shell/win32/webview2_api.hpp"

namespace shell::win32 {

// The runtime's product id with its updater.
inline constexpr std::wstring_view kRuntimeClientId = L"{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";
inline constexpr std::wstring_view kUpdaterClients = L"SOFTWARE\\Microsoft\\EdgeUpdate\\Clients\\";
inline constexpr std::wstring_view kUpdaterClientState = L"SOFTWARE\\Microsoft\\EdgeUpdate\\ClientState\\";
inline constexpr std::wstring_view kSdkLoaderName = L"WebView2Loader.dll";

// The oldest installed runtime the program starts (its major version). The
// program calls the runtime's library itself with no environment options,
// and runtimes before 99 are reported to crash when started that way; every
// interface the program needs is older than that (the right-click menu's
// event, from 101 on, is used where it is there). An older runtime is not
// started, and the window says so with its version.
inline constexpr unsigned kOldestRuntime = 99;

// The major version of an installed runtime's version text ("131.0.2903.70"
// is 131); none when the text is not a version.
[[nodiscard]] std::optional<unsigned> runtime_major(std::wstring_view version);

// Why the window shows no page.
struct RuntimeTrouble {
  enum class Kind {
    missing,  // no runtime installed
    too_old,  // only one older than kOldestRuntime
    failed,   // one that did not start
  };
  Kind kind = Kind::missing;
  std::wstring version;  // of the runtime too old
};

struct RuntimeLibrary {
  std::filesystem::path path;
  bool sdk_loader = false;  // the SDK's loader rather than the runtime's own library
  std::wstring version;     // empty for the loader
};

// The runtime's library file under its installed folder, for this process's
// processor.
[[nodiscard]] std::filesystem::path runtime_library_in(const std::filesystem::path& folder);

// The library to start the environment from: the loader beside the program
// (which checks versions itself), else the runtime installed per machine,
// else per user, each only when its version is supported. Otherwise why
// not: missing, or too old with the version found.
[[nodiscard]] std::expected<RuntimeLibrary, RuntimeTrouble> find_runtime(const std::filesystem::path& program_folder);

// The web view's data folder: the user's local (not roaming) application data
// folder, then the identifier. None when the system cannot name it.
[[nodiscard]] std::optional<std::filesystem::path> web_view_data_dir(std::string_view identifier);

// Loads the library and asks it for an environment; the handler is called
// with the result, now or later, on this thread. A failure to even start is
// returned. The library stays loaded for the process's life: the objects it
// made run its code until their last release, which can come after the
// view's end (a late handler, the runtime's own references). Loading it
// again at the next page start finds it loaded and only counts the load.
[[nodiscard]] std::expected<void, HRESULT> start_environment(const RuntimeLibrary& library,
                                                             const std::filesystem::path& data_dir,
                                                             wv2::EnvironmentCompletedHandler* handler);

}  // namespace shell::win32
