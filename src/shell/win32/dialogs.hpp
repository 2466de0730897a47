// Message dialogs, each on a thread of its own: the caller never waits, the
// main thread's loop never nests inside a dialog, and an answer arrives on
// the dialog's thread. A dialog that cannot get a thread is dropped, as one
// that cannot be shown.
#pragma once

#include "shell/platform.hpp"

namespace shell::win32 {

class Win32Dialogs final : public Dialogs {
 public:
  void message(std::string title, std::string text, Kind kind) override;
  // Two buttons with the given texts (a task dialog); true for the first.
  // Closing the dialog answers false.
  void ask(std::string title, std::string text, std::string yes, std::string no,
           std::function<void(bool)> answer) override;
};

}  // namespace shell::win32
