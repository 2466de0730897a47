#!/usr/bin/env bash
# The Windows package under Wine's Windows Installer, in a fresh prefix on an
# X display of its own with openbox:
#   msi_test.sh PACKAGE NEWER_PACKAGE TOKEN_TOOL INSTALL_CHILD WORK_DIR SHOT_DIR
# NEWER_PACKAGE is the same program file packaged one version up. Installs
# PACKAGE passively and checks the program, the Start-menu shortcut, the
# uninstall entry and that the program starts; then the user's things (data
# folder, device token, Run value); then the updater's own install step
# (INSTALL_CHILD) hands NEWER_PACKAGE to Windows Installer and ends with exit
# code 0, and the package replaces the program in place and starts it again;
# PACKAGE cannot go back over it; the uninstall removes the program and its
# shortcut and leaves the user's things. Screenshots of the installer's
# progress and the program go to SHOT_DIR.
set -euo pipefail
package=$1
newer=$2
token_tool=$3
install_child=$4
work=$5
shots=$6

mkdir -p "$shots"
# shellcheck source=wine_desktop.sh
. "$(dirname "$0")/wine_desktop.sh"
wine_desktop "$work"

failures=0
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

# The user's folders as Windows names them, seen from here.
unix_folder() { winepath -u "$(wine cmd /c echo "%$1%" </dev/null 2>/dev/null | tr -d '\r')" 2>/dev/null; }
local_app_data=$(unix_folder LOCALAPPDATA)
app_data=$(unix_folder APPDATA)
program_dir="$local_app_data/Programs/vemlo Desktop"
program="$program_dir/vemlo-desktop.exe"
shortcut="$app_data/Microsoft/Windows/Start Menu/Programs/vemlo Desktop.lnk"
data_dir="$app_data/com.plimsode.vemlo-desktop"
run_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Run'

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
program_running() { [ -n "$(xdotool search --name '^com\.plimsode\.vemlo-desktop\.messages$' 2>/dev/null)" ]; }
program_window() { xdotool search --onlyvisible --name '^vemlo$' 2>/dev/null | head -n 1; }
eventually() {  # eventually COMMAND...: true within 30 s
  for _ in $(seq 300); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}
not() { ! "$@"; }
window_shows() { [ -n "$(program_window)" ]; }
end_program() {
  wine taskkill /F /IM vemlo-desktop.exe </dev/null >/dev/null 2>&1 || true
  eventually not program_running
}

# --- a first install, passively ---
start=$(date +%s)
check "msiexec /i PACKAGE /passive succeeds" msiexec_run installer-progress /i "$(winepath -w "$package")" /passive
check "the program is in the user's programs folder" test -f "$program"
check "the licences come with it" test -f "$program_dir/licenses/libsodium.copyright"
check "the Start-menu shortcut is there" test -f "$shortcut"
version=$(arp_value DisplayVersion)
check "the uninstall entry names the version ($version)" test -n "$version"
publisher=$(arp_value Publisher)
check "the uninstall entry names the publisher ($publisher)" test -n "$publisher"
check "a first install does not start the program" not program_running

# --- the installed program starts ---
(cd "$program_dir" && wine "$program" </dev/null >>"$work/program.log" 2>&1) &
check "the installed program starts and shows its window" eventually window_shows
sleep 1
shot installed-program
# taskkill without /F asks the program's windows to close (WM_CLOSE).
check "closing its window ends it" eval 'wine taskkill /IM vemlo-desktop.exe </dev/null >/dev/null 2>&1; eventually not program_running'

# --- the user's things ---
mkdir -p "$data_dir/data/history"
printf '{"marker":"queued"}' >"$data_dir/data/user-marker.json"
printf '{"day":"2026-12-01"}' >"$data_dir/data/history/2026-12-01.json"
(cd "$data_dir" && sha256sum data/user-marker.json data/history/2026-12-01.json) >"$work/data.sums"
wine "$(winepath -w "$token_tool")" store vt_msi_token </dev/null >/dev/null 2>&1 || echo "msi_test: the token was not stored" >&2
wine reg add "$run_key" /v 'vemlo Desktop' /d '"C:\somewhere\vemlo-desktop.exe" --hidden' /f </dev/null >/dev/null 2>&1
user_things_stay() {
  (cd "$data_dir" && sha256sum --quiet -c "$work/data.sums") && test -f "$data_dir/data/state.json" &&
    [ "$(wine "$(winepath -w "$token_tool")" read </dev/null 2>/dev/null)" = vt_msi_token ] &&
    wine reg query "$run_key" /v 'vemlo Desktop' </dev/null >/dev/null 2>&1
}

# --- the updater's install: a newer package replaces it in place and starts it ---
old_version=$version
code=0
wine "$(winepath -w "$install_child")" "$(winepath -w "$newer")" "$(winepath -w "$work/install-error.txt")" \
  </dev/null >>"$work/msiexec.log" 2>&1 || code=$?
# Windows Installer goes on after the program has ended, for about a second.
sleep 3 &
shots_while $! update-progress
check "the install step ends the program with exit code 0 ($code)" test "$code" = 0
check "the install step reported no error" test ! -e "$work/install-error.txt"
check "the package started the updated program" eventually program_running
version=$(arp_value DisplayVersion)
check "the uninstall entry now names the newer version ($old_version -> $version)" test "$version" != "$old_version" -a -n "$version"
check "one uninstall entry, not two" test "$(arp_count)" = 1
check "the program is still in the same place" test -f "$program"
sleep 1
shot updated-program
check "the updated program ends" end_program
check "the data folder, the token and the Run value survive the update" user_things_stay

# --- an older package does not go back (without a window: passive mode would
# wait for a click on the refusal) ---
if msiexec_run downgrade /i "$(winepath -w "$package")" /qn; then
  check "the older package is refused" false
else
  check "the older package is refused" true
fi
check "the newer version stays installed" test "$(arp_value DisplayVersion)" = "$version"

# --- the uninstall ---
check "msiexec /x removes the product" msiexec_run uninstall /x "$(winepath -w "$newer")" /passive
check "the program is gone" test ! -e "$program"
check "its folder is gone" test ! -e "$program_dir"
check "the shortcut is gone" test ! -e "$shortcut"
check "the uninstall entry is gone" test "$(arp_count)" = 0
check "the data folder, the token and the Run value survive the uninstall" user_things_stay

echo "msi_test: $(($(date +%s) - start)) s after the prefix was made"
[ "$failures" = 0 ] || { echo "msi_test: $failures checks failed" >&2; exit 1; }
