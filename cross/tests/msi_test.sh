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

# msiexec with its exit code; a screenshot while its progress window shows.
msiexec_run() {  # msiexec_run SHOT ARGS...
  local name=$1 code=0 taken=0
  shift
  wine msiexec "$@" </dev/null >>"$work/msiexec.log" 2>&1 &
  local pid=$!
  while kill -0 "$pid" 2>/dev/null; do
    if [ "$taken" = 0 ] && xdotool search --onlyvisible --name 'vemlo Desktop' >/dev/null 2>&1; then
      shot "$name"
      taken=1
    fi
    sleep 0.05
  done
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

program_window() { xdotool search --onlyvisible --name '^vemlo Desktop$' 2>/dev/null | head -n 1; }
wait_for_window() {
  for _ in $(seq 300); do
    [ -n "$(program_window)" ] && return 0
    sleep 0.1
  done
  return 1
}
wait_for_no_window() {
  for _ in $(seq 300); do
    [ -z "$(program_window)" ] && return 0
    sleep 0.1
  done
  return 1
}
close_program() {
  local w
  w=$(program_window)
  [ -z "$w" ] || xdotool windowclose "$w" 2>/dev/null || true
  wait_for_no_window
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
check "a first install does not start the program" test -z "$(program_window)"

# --- the installed program starts ---
(cd "$program_dir" && wine "$program" </dev/null >>"$work/program.log" 2>&1) &
check "the installed program starts and shows its window" wait_for_window
sleep 1
shot installed-program
check "closing its window ends it" close_program

# --- the user's things ---
mkdir -p "$data_dir/data/history"
printf '{"marker":"queued"}' >"$data_dir/data/user-marker.json"
printf '{"day":"2026-12-01"}' >"$data_dir/data/history/2026-12-01.json"
(cd "$data_dir" && find . -type f -print0 | sort -z | xargs -0 sha256sum) >"$work/data.sums"
wine "$(winepath -w "$token_tool")" store vt_msi_token </dev/null >/dev/null 2>&1 || echo "msi_test: the token was not stored" >&2
wine reg add "$run_key" /v 'vemlo Desktop' /d '"C:\somewhere\vemlo-desktop.exe" --hidden' /f </dev/null >/dev/null 2>&1
user_things_stay() {
  (cd "$data_dir" && sha256sum --quiet -c "$work/data.sums") &&
    [ "$(wine "$(winepath -w "$token_tool")" read </dev/null 2>/dev/null)" = vt_msi_token ] &&
    wine reg query "$run_key" /v 'vemlo Desktop' </dev/null >/dev/null 2>&1
}

# --- the updater's install: a newer package replaces it in place and starts it ---
old_version=$version
code=0
wine "$(winepath -w "$install_child")" "$(winepath -w "$newer")" "$(winepath -w "$work/install-error.txt")" \
  </dev/null >>"$work/msiexec.log" 2>&1 || code=$?
check "the install step ends the program with exit code 0 ($code)" test "$code" = 0
check "the install step reported no error" test ! -e "$work/install-error.txt"
# Windows Installer goes on after the program has ended: its progress window
# shows, then the updated program's.
updated() { [ "$(arp_value DisplayVersion)" != "$old_version" ] && [ -n "$(program_window)" ]; }
progress_taken=0
for _ in $(seq 600); do
  updated && break
  if [ "$progress_taken" = 0 ] && xdotool search --onlyvisible --name 'vemlo Desktop' >/dev/null 2>&1; then
    shot update-progress
    progress_taken=1
  fi
  sleep 0.1
done
version=$(arp_value DisplayVersion)
check "the uninstall entry now names the newer version ($old_version -> $version)" test "$version" != "$old_version" -a -n "$version"
check "one uninstall entry, not two" test "$(arp_count)" = 1
check "the program is still in the same place" test -f "$program"
check "the package started the updated program" wait_for_window
sleep 1
shot updated-program
check "closing its window ends it" close_program
check "the data folder, the token and the Run value survive the update" user_things_stay

# --- an older package does not go back ---
if msiexec_run downgrade /i "$(winepath -w "$package")" /passive; then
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
