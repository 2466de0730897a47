// Message dialogs as non-modal GtkMessageDialogs; the caller never waits.
#pragma once

#include "shell/platform.hpp"

namespace shell::gtk {

class GtkDialogs final : public Dialogs {
 public:
  void message(std::string title, std::string text, Kind kind) override;
  void ask(std::string title, std::string text, std::string yes, std::string no,
           std::function<void(bool)> answer) override;
};

}  // namespace shell::gtk
