// Runs this test program again inside a private session bus with its own
// unlocked gnome-keyring, so tests of the Secret Service layer use a real
// store without a prompt and without touching the real home or keyring. Call
// first thing in main; it returns only inside the session.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <cstdio>
#include <vector>

namespace support {

inline void enter_keyring_session(int argc, char** argv) {
  if (std::getenv("VEMLO_KEYRING_SESSION") != nullptr) return;
  // The keyring lives in a folder of its own for this run; with no display,
  // nothing can open a prompt.
  static const char* const script = R"(
set -e
dir=$(mktemp -d "${TMPDIR:-/tmp}/vemlo-keyring-XXXXXX")
trap 'rm -rf "$dir"' EXIT
unset DISPLAY WAYLAND_DISPLAY
export HOME="$dir" XDG_DATA_HOME="$dir/data" XDG_CONFIG_HOME="$dir/config" XDG_CACHE_HOME="$dir/cache"
export XDG_RUNTIME_DIR="$dir/run" VEMLO_KEYRING_SESSION=1
mkdir -m 700 "$XDG_RUNTIME_DIR"
printf %s vemlo-test | gnome-keyring-daemon --unlock --components=secrets >/dev/null
gnome-keyring-daemon --start --components=secrets >/dev/null
set +e
"$@"
)";
  std::vector<char*> args{const_cast<char*>("dbus-run-session"),
                          const_cast<char*>("--"),
                          const_cast<char*>("bash"),
                          const_cast<char*>("-c"),
                          const_cast<char*>(script),
                          const_cast<char*>("keyring-session")};
  for (int i = 0; i < argc; ++i) args.push_back(argv[i]);
  args.push_back(nullptr);
  ::execvp("dbus-run-session", args.data());
  std::perror("dbus-run-session");
  std::exit(1);
}

}  // namespace support
