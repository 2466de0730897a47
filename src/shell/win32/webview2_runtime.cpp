/*
 * Picks the library that starts a WebView2 environment, then starts it. find_runtime takes a
 * loader DLL beside the program first. Otherwise it asks installed_runtime to check the machine's
 * 32-bit registry view and then the user's keys; installed_runtime reads the version and folder
 * values through registry_text. A missing, zero or too-old version rejects a place, and a too-old
 * version is kept for the error. start_environment loads the chosen library and calls the entry
 * point that suits its kind.
 */
#include "shell/win32/webview2_runtime.hpp"

#include <array>
#include <cstddef>

#include "shell/win32/folders.hpp"
#include "win/reg_key.hpp"

namespace shell::win32 {

namespace {

// A text value, or none when the key or value is missing or not text.
std::optional<std::wstring> registry_text(HKEY root, const std::wstring& path, const wchar_t* name, REGSAM view) {
  const auto key = win::RegKey::open(root, path, KEY_QUERY_VALUE | view);
  if (!key) return std::nullopt;
  // The first call only asks for the size in bytes, terminating null included; a value with no
  // bytes counts as none.
  DWORD size = 0;
  if (RegGetValueW(key->get(), nullptr, name, RRF_RT_REG_SZ, nullptr, nullptr, &size) != ERROR_SUCCESS || size == 0)
    return std::nullopt;
  std::wstring text(size / sizeof(wchar_t), L'\0');
  if (RegGetValueW(key->get(), nullptr, name, RRF_RT_REG_SZ, nullptr, text.data(), &size) != ERROR_SUCCESS)
    return std::nullopt;
  // The second call leaves in size the bytes it actually wrote, so the string is cut to those, and
  // then its trailing nulls are trimmed.
  text.resize(size / sizeof(wchar_t));
  while (!text.empty() && text.back() == L'\0') text.pop_back();
  return text;
}

// The updater registers the runtime in the 32-bit view of the machine's keys.
// None when it is not there; a runtime too old is named in `too_old`.
std::optional<RuntimeLibrary> installed_runtime(HKEY root, REGSAM view, std::wstring& too_old) {
  const std::wstring id(kRuntimeClientId);
  const auto version = registry_text(root, std::wstring(kUpdaterClients) + id, L"pv", view);
  if (!version) return std::nullopt;
  const auto major = runtime_major(*version);
  // An uninstalled runtime leaves its key behind with no version or a zero
  // one: none is there.
  if (!major || *major == 0) return std::nullopt;
  if (*major < kOldestRuntime) {
    too_old = *version;
    return std::nullopt;
  }
  const auto folder = registry_text(root, std::wstring(kUpdaterClientState) + id, L"EBWebView", view);
  if (!folder || folder->empty()) return std::nullopt;
  const auto library = runtime_library_in(*folder);
  std::error_code ec;
  if (!std::filesystem::is_regular_file(library, ec)) return std::nullopt;
  return RuntimeLibrary{library, false, *version};
}

}  // namespace

// Reads leading decimal digits up to the first dot: "131.0.2903.70" stops at index 3 on '.',
// giving 131; a bare "131" also gives 131.
std::optional<unsigned> runtime_major(std::wstring_view version) {
  unsigned major = 0;
  std::size_t digits = 0;
  for (; digits < version.size() && version[digits] >= L'0' && version[digits] <= L'9'; ++digits) {
    // Reached at a seventh digit, so at most six digits are read and the value stays within
    // 999999.
    if (digits == 6) return std::nullopt;  // no such version; and no overflow
    major = major * 10 + static_cast<unsigned>(version[digits] - L'0');
  }
  // Empty text or a leading non-digit gives none, and so does a digit run followed by anything but
  // a dot, such as "12a".
  if (digits == 0 || (digits < version.size() && version[digits] != L'.')) return std::nullopt;
  return major;
}

std::filesystem::path runtime_library_in(const std::filesystem::path& folder) {
#if defined(__aarch64__)
  constexpr const wchar_t* kProcessor = L"arm64";
#elif defined(__x86_64__)
  constexpr const wchar_t* kProcessor = L"x64";
#else
  constexpr const wchar_t* kProcessor = L"x86";
#endif
  // For a folder F on x64 this is F\EBWebView\x64\EmbeddedBrowserWebView.dll.
  return folder / L"EBWebView" / kProcessor / L"EmbeddedBrowserWebView.dll";
}

std::expected<RuntimeLibrary, RuntimeTrouble> find_runtime(const std::filesystem::path& program_folder) {
  std::error_code ec;
  const auto loader = program_folder / kSdkLoaderName;
  // A loader beside the program wins without any version check here; its version stays empty.
  if (std::filesystem::is_regular_file(loader, ec)) return RuntimeLibrary{loader, true, {}};
  const std::array<std::pair<HKEY, REGSAM>, 2> places = {{
      {HKEY_LOCAL_MACHINE, KEY_WOW64_32KEY},
      {HKEY_CURRENT_USER, 0},
  }};
  std::wstring too_old;
  // Machine before user. A place that is too old writes too_old but does not stop the search, so a
  // usable user runtime still wins; if both are too old, the user's version is the one reported.
  for (const auto& [root, view] : places) {
    if (auto found = installed_runtime(root, view, too_old)) return *found;
  }
  // A default RuntimeTrouble is of kind missing.
  if (too_old.empty()) return std::unexpected(RuntimeTrouble{});
  return std::unexpected(RuntimeTrouble{RuntimeTrouble::Kind::too_old, too_old});
}

std::optional<std::filesystem::path> web_view_data_dir(std::string_view identifier) {
  return local_app_data_dir(identifier);
}

std::expected<void, HRESULT> start_environment(const RuntimeLibrary& library, const std::filesystem::path& data_dir,
                                               wv2::EnvironmentCompletedHandler* handler) {
  HMODULE module = LoadLibraryExW(library.path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (!module) return std::unexpected(HRESULT_FROM_WIN32(GetLastError()));
  // The loader exports the SDK's public entry; the runtime's own library exports an internal one
  // that takes two extra leading arguments.
  const char* entry = library.sdk_loader ? wv2::kCreateEnvironmentWithOptions : wv2::kCreateEnvironmentInternal;
  FARPROC proc = GetProcAddress(module, entry);
  if (!proc) return std::unexpected(HRESULT_FROM_WIN32(GetLastError()));
  HRESULT hr;
  if (library.sdk_loader) {
    auto create = reinterpret_cast<wv2::CreateEnvironmentWithOptions>(reinterpret_cast<void*>(proc));
    hr = create(nullptr, data_dir.c_str(), nullptr, handler);
  } else {
    auto create = reinterpret_cast<wv2::CreateEnvironmentInternal>(reinterpret_cast<void*>(proc));
    // An installed (not fixed-version) runtime: kind 0.
    hr = create(TRUE, 0, data_dir.c_str(), nullptr, handler);
  }
  if (FAILED(hr)) return std::unexpected(hr);
  return {};
}

}  // namespace shell::win32
