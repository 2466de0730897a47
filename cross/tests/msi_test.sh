#!/usr/bin/env bash
# The Windows package under Wine's Windows Installer, in a fresh prefix on an
# X display of its own with openbox:
#   msi_test.sh PACKAGE NEWER_PACKAGE TOKEN_TOOL INSTALL_CHILD WORK_DIR SHOT_DIR
# NEWER_PACKAGE is the same program file packaged one version up. Installs
# PACKAGE passively and checks the program, the Start-menu shortcut, the
# uninstall entry and that the program starts; then the user's things (data
# folder, device token, start at login); then the updater's own install step
# (INSTALL_CHILD) hands NEWER_PACKAGE to Windows Installer and ends with exit
# code 0, and the package replaces the program in place and starts it again,
# keeping start at login; PACKAGE cannot go back over it; a removal such as
# an update makes keeps start at login; the uninstall, while the program
# runs, has it quit with its span saved and removes the program, its
# shortcut and its start at login, and leaves the data folder and the token. Screenshots of the installer's progress and the program go to
# SHOT_DIR.
set -euo pipefail
package=$1
newer=$2
token_tool=$3
install_child=$4
work=$5
shots=$6

# shellcheck source=package_session.sh
. "$(dirname "$0")/package_session.sh"

# --- a first install, passively ---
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
run_program "$work/program.log"
check "the installed program starts and shows its window" eventually window_shows
sleep 1
shot installed-program
# taskkill without /F asks the program's windows to close (WM_CLOSE).
# Its process, not only its windows: nothing of it may still run when the
# next program starts.
check "closing its window ends it" eval 'wine taskkill /IM vemlo-desktop.exe </dev/null >/dev/null 2>&1; eventually not program_running'
check "its process ends with exit code 0" wait "$program_pid"

# --- the user's things ---
mkdir -p "$data_dir/data/history"
printf '{"marker":"queued"}' >"$data_dir/data/user-marker.json"
printf '{"day":"2026-12-01"}' >"$data_dir/data/history/2026-12-01.json"
keep_data_sums data/user-marker.json data/history/2026-12-01.json
wine "$(winepath -w "$token_tool")" store vt_msi_token </dev/null >/dev/null 2>&1 || echo "msi_test: the token was not stored" >&2
data_and_token_stay() {
  data_untouched && test -f "$data_dir/data/state.json" &&
    [ "$(wine "$(winepath -w "$token_tool")" read </dev/null 2>/dev/null)" = vt_msi_token ]
}
# Start at login as the program wrote it (on by default), and another
# program's beside it.
run_value() { wine reg query "$run_key" /v "$1" </dev/null 2>/dev/null | tr -d '\r' | sed -n "s/^ *$1 *REG_SZ *//p"; }
starts_at_login=$(run_value 'vemlo Desktop')
starts_the_program() { [[ $1 == *'\vemlo-desktop.exe" --hidden' ]]; }
check "the program set up start at login ($starts_at_login)" starts_the_program "$starts_at_login"
wine reg add "$run_key" /v 'Other Program' /d 'C:\other\other.exe' /f </dev/null >/dev/null 2>&1
starts_at_login_stays() { test "$(run_value 'vemlo Desktop')" = "$starts_at_login"; }

# --- the updater's install: a newer package replaces it in place and starts it ---
old_version=$version
code=0
wine "$(winepath -w "$install_child")" "$(winepath -w "$newer")" "$(winepath -w "$work/install-error.txt")" \
  </dev/null >>"$work/msiexec.log" 2>&1 || code=$?
# Windows Installer goes on after the program has ended, for about a second.
sleep 3 &
shots_while $! update-progress
check "the install step ends the program with exit code 0 ($code)" test "$code" = 0
[ "$code" = 0 ] || { echo "msi_test: what the install step wrote:" >&2; cat "$work/msiexec.log" >&2; }
check "the install step reported no error" test ! -e "$work/install-error.txt"
check "the package started the updated program" eventually program_running
version=$(arp_value DisplayVersion)
check "the uninstall entry now names the newer version ($old_version -> $version)" test "$version" != "$old_version" -a -n "$version"
check "one uninstall entry, not two" test "$(arp_count)" = 1
check "the program is still in the same place" test -f "$program"
sleep 1
shot updated-program
check "the updated program ends" end_program
check "the data folder and the token survive the update" data_and_token_stay
# Wine's installer removes the older version without telling it that an
# update does it (Windows Installer sets UPGRADINGPRODUCTCODE; below): here
# the updated program, which the package started, wrote the value again.
check "start at login is there after the update" starts_at_login_stays

# --- an older package does not go back (without a window: passive mode would
# wait for a click on the refusal) ---
if msiexec_run downgrade /i "$(winepath -w "$package")" /qn; then
  check "the older package is refused" false
else
  check "the older package is refused" true
fi
check "the newer version stays installed" test "$(arp_value DisplayVersion)" = "$version"

# --- removed by an update, as Windows Installer removes an older version
# (with the newer product's code in UPGRADINGPRODUCTCODE); no program runs
# to write start at login again ---
check "a removal for an update succeeds" \
  msiexec_run update-removal /x "$(winepath -w "$newer")" UPGRADINGPRODUCTCODE='{4B1D5E4E-7A37-4C1B-9D0A-2E6C8F3A5B71}' /qn
check "the removal for an update took the product" test "$(arp_count)" = 0
check "start at login survives a removal for an update" starts_at_login_stays
check "the package installs again" msiexec_run reinstall /i "$(winepath -w "$newer")" /passive

# --- the uninstall, while the program runs and tracks Notepad: the package
# asks it to quit as "Quit vemlo" does, so its span is saved and its file
# can go ---
run_program "$work/program.log"
check "the reinstalled program starts" eventually program_running
wine notepad </dev/null >/dev/null 2>&1 &
pids+=($!)
state_has() { grep -qF "$1" "$data_dir/data/state.json" 2>/dev/null; }
notepad_in_front() {
  xdotool search --onlyvisible --name 'Notepad' windowactivate 2>/dev/null
  state_has '"open":{"id"'
}
# Up to a minute: Notepad starts, then a periodic save (every 15 s) shows
# its span.
check "a span runs and is saved" eventually eventually notepad_in_front
check "msiexec /x removes the product" msiexec_run uninstall /x "$(winepath -w "$newer")" /passive
check "the running program has ended" eventually not program_running
if program_running; then end_program; fi  # the check failed; nothing to wait for forever
check "it ended with exit code 0" wait "$program_pid"
check "its running span was ended and saved" state_has '"open":null'
check "the program is gone" test ! -e "$program"
check "its folder is gone" test ! -e "$program_dir"
check "the shortcut is gone" test ! -e "$shortcut"
check "the uninstall entry is gone" test "$(arp_count)" = 0
check "start at login is gone with the program" test -z "$(run_value 'vemlo Desktop')"
check "another program's start at login stays" test "$(run_value 'Other Program')" = 'C:\other\other.exe'
check "the data folder and the token survive the uninstall" data_and_token_stay

finish msi_test
