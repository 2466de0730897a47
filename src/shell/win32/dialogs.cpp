#include "shell/win32/dialogs.hpp"

#include <windows.h>
#include <commctrl.h>

#include "common/detached.hpp"
#include "win/wide.hpp"

namespace shell::win32 {

namespace {

constexpr int kYes = 100;
constexpr int kNo = 101;

UINT icon_of(Dialogs::Kind kind) {
  switch (kind) {
    case Dialogs::Kind::warning: return MB_ICONWARNING;
    case Dialogs::Kind::error: return MB_ICONERROR;
    case Dialogs::Kind::info: break;
  }
  return MB_ICONINFORMATION;
}

using TaskDialogIndirectFn = HRESULT(WINAPI*)(const TASKDIALOGCONFIG*, int*, int*, BOOL*);

// Task dialogs live only in version 6 of the common controls, which the
// program's manifest asks for; looked up at run time so that the program
// still starts where it is missing. Looked up once: the library stays loaded
// for the process's life, as the controls of the window use it anyway.
TaskDialogIndirectFn task_dialog() {
  static const TaskDialogIndirectFn show = [] {
    HMODULE controls = LoadLibraryW(L"comctl32.dll");
    if (!controls) return TaskDialogIndirectFn{};
    return reinterpret_cast<TaskDialogIndirectFn>(
        reinterpret_cast<void*>(GetProcAddress(controls, "TaskDialogIndirect")));
  }();
  return show;
}

bool ask_now(const std::wstring& title, const std::wstring& text, const std::wstring& yes, const std::wstring& no) {
  if (auto show = task_dialog()) {
    const TASKDIALOG_BUTTON buttons[] = {{kYes, yes.c_str()}, {kNo, no.c_str()}};
    TASKDIALOGCONFIG config{};
    config.cbSize = sizeof config;
    config.dwFlags = TDF_ALLOW_DIALOG_CANCELLATION;
    config.pszWindowTitle = title.c_str();
    config.pszMainIcon = TD_INFORMATION_ICON;
    config.pszContent = text.c_str();
    config.cButtons = static_cast<UINT>(std::size(buttons));
    config.pButtons = buttons;
    config.nDefaultButton = kYes;
    int pressed = 0;
    if (SUCCEEDED(show(&config, &pressed, nullptr, nullptr))) return pressed == kYes;
  }
  // Without task dialogs the buttons cannot carry their texts; yes and no keep their order.
  return MessageBoxW(nullptr, text.c_str(), title.c_str(), MB_YESNO | MB_ICONQUESTION | MB_SETFOREGROUND) == IDYES;
}

}  // namespace

void Win32Dialogs::message(std::string title, std::string text, Kind kind) {
  try_spawn_detached([title = win::widen(title), text = win::widen(text), kind] {
    MessageBoxW(nullptr, text.c_str(), title.c_str(), MB_OK | icon_of(kind) | MB_SETFOREGROUND);
  });
}

void Win32Dialogs::ask(std::string title, std::string text, std::string yes, std::string no,
                       std::function<void(bool)> answer) {
  try_spawn_detached([title = win::widen(title), text = win::widen(text), yes = win::widen(yes), no = win::widen(no),
                      answer = std::move(answer)] {
    const bool confirmed = ask_now(title, text, yes, no);
    if (answer) answer(confirmed);
  });
}

}  // namespace shell::win32
