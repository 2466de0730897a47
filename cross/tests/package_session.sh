# shellcheck shell=bash disable=SC2034,SC2154 # names shared with the scripts that source it
# Sourced by the package and update scripts, with $work and $shots set: a
# fresh Wine prefix on a display of its own (wine_desktop), checks that count
# failures, screenshots, and what Windows shows of the installed program.
# Sets program_dir, program, shortcut, data_dir and run_key; screenshots go to
# $shots, msiexec's output to $work/msiexec.log.

# shellcheck source=wine_desktop.sh
. "$(dirname "$0")/wine_desktop.sh"
wine_desktop "$work"

# Shortcuts the packages make stay inside the prefix: Wine's menu builder
# would copy them into the desktop's menus of the real home folder.
export WINEDLLOVERRIDES="$WINEDLLOVERRIDES;winemenubuilder.exe=d"

# One server for the prefix until the script ends (wine_desktop's cleanup
# ends it), as cross/run-tests keeps one for its own. The one wineboot left
# stops as soon as no Wine program runs, so each step could start a new one
# while the last one shuts down. Wine's own system processes start here,
# holding no pipe of this script open.
wineserver -k || true
wineserver -p
wine cmd /c exit 0 </dev/null >/dev/null 2>&1

failures=0
start=$(date +%s)
check() {  # check DESCRIPTION COMMAND...
  local what=$1
  shift
  if "$@"; then
    echo "ok: $what"
  else
    echo "FAILED: $what" >&2
    failures=$((failures + 1))
  fi
}
not() { ! "$@"; }
eventually() {  # eventually COMMAND...: true within a minute (Wine on a busy machine is slow)
  for _ in $(seq 600); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}

# The user's folders as Windows names them, seen from here.
unix_folder() { winepath -u "$(wine cmd /c echo "%$1%" </dev/null 2>/dev/null | tr -d '\r')" 2>/dev/null; }
local_app_data=$(unix_folder LOCALAPPDATA)
app_data=$(unix_folder APPDATA)
program_dir="$local_app_data/Programs/vemlo Desktop"
program="$program_dir/vemlo-desktop.exe"
shortcut="$app_data/Microsoft/Windows/Start Menu/Programs/vemlo Desktop.lnk"
data_dir="$app_data/com.plimsode.vemlo-desktop"
run_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Run'

rm -rf "$shots"  # no frames of an earlier run
mkdir -p "$shots"
shot() { xwd -root -silent >"$shots/$1.xwd" 2>/dev/null || true; }

# Screenshots while PID runs (the installer's progress shows for about a
# second): NAME-1, NAME-2, ... at most 20.
shots_while() {  # shots_while PID NAME
  local n=0
  while kill -0 "$1" 2>/dev/null && [ "$n" -lt 20 ]; do
    n=$((n + 1))
    shot "$2-$n"
    sleep 0.2
  done
}

# msiexec with its exit code, with screenshots.
msiexec_run() {  # msiexec_run SHOT ARGS...
  local name=$1 code=0
  shift
  wine msiexec "$@" </dev/null >>"$work/msiexec.log" 2>&1 &
  local pid=$!
  shots_while "$pid" "$name"
  wait "$pid" || code=$?
  return "$code"
}

# The product's uninstall entries, wherever Wine keeps per-user products:
# each entry's values as "NAME<tab>VALUE" lines, entries apart by a blank line.
uninstall_entries() {
  local root
  for root in 'HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall' \
    'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall'; do
    { wine reg query "$root" /s </dev/null 2>/dev/null || true; } | tr -d '\r' |
      awk '/^HK/ {if (ours) printf "%s\n", entry; entry = ""; ours = 0; next}
           NF >= 3 {name = $1; sub(/^ *[^ ]+ +[^ ]+ +/, ""); entry = entry name "\t" $0 "\n"
                    if (name == "DisplayName" && $0 == "vemlo Desktop") ours = 1}
           END {if (ours) printf "%s\n", entry}'
  done
}
arp_value() { uninstall_entries | awk -F '\t' -v want="$1" '$1 == want {print $2; exit}'; }
arp_count() { uninstall_entries | grep -c '^DisplayName' || true; }

# The running program owns a hidden message window of this name; its main
# window is titled "vemlo" (a linked program may start with it hidden).
# The installed program, started from its folder; $program_pid.
run_program() {  # run_program LOG
  (cd "$program_dir" && exec wine "$program") </dev/null >>"$1" 2>&1 &
  program_pid=$!
}
# Files of the data folder as they are now (paths under it), then whether
# they still are.
keep_data_sums() { (cd "$data_dir" && sha256sum "$@") >"$work/data.sums"; }
data_untouched() { (cd "$data_dir" && sha256sum --quiet -c "$work/data.sums"); }

program_running() { [ -n "$(xdotool search --name '^com\.plimsode\.vemlo-desktop\.messages$' 2>/dev/null)" ]; }
program_window() { xdotool search --onlyvisible --name '^vemlo$' 2>/dev/null | head -n 1; }
window_shows() { [ -n "$(program_window)" ]; }
end_program() {
  wine taskkill /F /IM vemlo-desktop.exe </dev/null >/dev/null 2>&1 || true
  eventually not program_running
}

# The script's last word: how long it took and whether every check passed.
finish() {  # finish NAME
  echo "$1: $(($(date +%s) - start)) s after the prefix was made"
  [ "$failures" = 0 ] || { echo "$1: $failures checks failed" >&2; exit 1; }
}
