/*
 * Builds the text for start-at-login entries: a .desktop file whose Exec line quotes and escapes
 * the program path, and a Windows Run command.
 */
#include "shell/autostart.hpp"

#include "shell/startup.hpp"

namespace shell {

std::string desktop_exec_arg(std::string_view arg) {
  // A field code starts with '%' in any argument, quoted or not.
  std::string escaped;
  for (char c : arg) {
    // Doubling '%' keeps a literal percent from being read as a field code; for example 50%
    // becomes 50%%.
    if (c == '%') escaped += '%';
    escaped += c;
  }
  constexpr std::string_view kReserved = " \t\n\"'\\><~|&;$*?#()`";
  // An empty argument, or one holding a reserved character, gets quoted; for example /opt/my app
  // becomes "/opt/my app" because of the blank.
  if (!arg.empty() && arg.find_first_of(kReserved) == std::string_view::npos) return escaped;
  std::string quoted = "\"";
  for (char c : escaped) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    quoted += c;
  }
  quoted += '"';
  // Inside a desktop file's string value a backslash is itself escaped.
  std::string out;
  for (char c : quoted) {
    if (c == '\\') out += '\\';
    out += c;
  }
  return out;
}

std::string autostart_entry(std::string_view program, std::string_view name, std::string_view comment) {
  auto line = [](std::string_view s) {
    std::string out;
    // A newline would end the key early, so each one becomes a space.
    for (char c : s) out += (c == '\n' || c == '\r') ? ' ' : c;
    return out;
  };
  std::string out = "[Desktop Entry]\nType=Application\nVersion=1.0\n";
  out += "Name=" + line(name) + "\n";
  out += "Comment=" + line(comment) + "\n";
  out += "Exec=" + desktop_exec_arg(program) + " " + std::string(kHiddenArg) + "\n";
  out += "Terminal=false\nX-GNOME-Autostart-enabled=true\n";
  return out;
}

std::string run_entry_command(std::string_view program) {
  return "\"" + std::string(program) + "\" " + std::string(kHiddenArg);
}

}  // namespace shell
