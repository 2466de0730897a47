#include "shell/win32/platform.hpp"

#include <shellapi.h>

#include <chrono>
#include <future>
#include <memory>

#include "common/detached.hpp"
#include "shell/autostart.hpp"
#include "updater/program_file.hpp"
#include "shell/win32/main_loop.hpp"
#include "url/web_address.hpp"
#include "win/com.hpp"
#include "win/wide.hpp"

namespace shell::win32 {

namespace {

constexpr std::chrono::seconds kTrayRemovalWait{2};

// The shell may take seconds to hand an address over; the main thread
// keeps serving the tray meanwhile. An address that cannot get a thread is
// dropped, as one the shell cannot open.
void open_on_thread(std::wstring address) {
  try_spawn_detached([address = std::move(address)] {
    // The shell's handlers may be COM objects that need a single-threaded apartment.
    const win::ComApartment com(COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    ShellExecuteW(nullptr, L"open", address.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
  });
}

}  // namespace

bool write_run_value(const std::wstring& name, const std::optional<std::wstring>& command) {
  if (!command) {
    const LSTATUS s = RegDeleteKeyValueW(HKEY_CURRENT_USER, kRunKey, name.c_str());
    return s == ERROR_SUCCESS || s == ERROR_FILE_NOT_FOUND;
  }
  const auto bytes = static_cast<DWORD>((command->size() + 1) * sizeof(wchar_t));
  return RegSetKeyValueW(HKEY_CURRENT_USER, kRunKey, name.c_str(), REG_SZ, command->c_str(), bytes) == ERROR_SUCCESS;
}

Win32Platform::Win32Platform(std::string product_name)
    : product_name_(std::move(product_name)), tray_([this](std::string_view id) {
        if (tray_item_) tray_item_(id);
      }) {}

void Win32Platform::emit(std::string_view event, std::string_view payload_json) {
  on_main_loop([this, event = std::string(event), payload = std::string(payload_json)] {
    if (web_) web_->emit(event, payload);
  });
}

std::string Win32Platform::create_tray(std::span<const unsigned char> png, std::string_view tooltip) {
  return tray_.create(message_window(), png, tooltip);
}

void Win32Platform::set_tray(TrayMenu menu) {
  on_main_loop([this, menu = std::move(menu)] { tray_.set(menu); });
}

void Win32Platform::open_url(const std::string& url) {
  // Anything but a web address could start a program of the address's choosing.
  if (!url::is_web_address(url, url::SchemeCase::any)) return;
  open_on_thread(win::widen(url));
}

void Win32Platform::set_launch_at_login(bool enabled) {
  const std::wstring name = win::widen(product_name_);
  if (!enabled) {
    write_run_value(name, std::nullopt);
    return;
  }
  if (const auto program = updater::program_path()) {
    write_run_value(name, win::widen(run_entry_command(win::narrow(program->native()))));
  }
}

void Win32Platform::remove_tray() {
  if (on_main_thread()) {
    tray_.remove();
    return;
  }
  auto removed = std::make_shared<std::promise<void>>();
  auto done = removed->get_future();
  on_main_loop([this, removed] {
    tray_.remove();
    removed->set_value();
  });
  done.wait_for(kTrayRemovalWait);
}

void Win32Platform::exit(int code) {
  on_main_loop([code] { PostQuitMessage(code); });
}

}  // namespace shell::win32
