#!/usr/bin/env bash
# The whole update road under Wine, in a fresh prefix on an X display of its
# own with openbox:
#   update_test.sh OLD_BUILD NEW_BUILD SECRET_KEY PORT HELPER RELEASE WORK_DIR SHOT_DIR
# OLD_BUILD and NEW_BUILD are test builds laid out as build folders (a
# package and release-settings.txt) whose program asks a release server at
# 127.0.0.1:PORT and trusts the key whose secret half is SECRET_KEY. RELEASE
# is scripts/release, which makes the release files the server hands out.
# Installs OLD_BUILD's package, puts queued sessions and a day file in the
# data folder, then lets the installed program meet three releases in turn:
# one older than itself and one signed with a key it does not trust (neither
# may be installed), and NEW_BUILD's, which it downloads, offers in "Update
# available" (clicked "Restart now" with the mouse), hands to Windows
# Installer and ends with exit code 0; the package then runs the newer
# program from the same place, and the data folder is as it was.
set -euo pipefail
old_build=$(cd "$1" && pwd)
new_build=$(cd "$2" && pwd)
secret_key=$3
port=$4
helper=$5
release=$6
work=$7
shots=$8

# shellcheck source=package_session.sh
. "$(dirname "$0")/package_session.sh"

setting() { sed -n "s/^$2=//p" "$1/release-settings.txt"; }
old_version=$(setting "$old_build" version)
new_version=$(setting "$new_build" version)
older_version=$((${old_version%%.*} - 1)).9.0
host=$(setting "$new_build" release_host)
[ "$host" = "127.0.0.1:$port" ] || { echo "update_test: the builds ask $host, not port $port" >&2; exit 1; }

# --- the releases, made by the release script ---
# It takes no key from inside the repository, where the build folder is; the
# keys live outside it for this run only.
keys=$(mktemp -d)
cleanup() {
  wine_desktop_cleanup
  rm -rf "$keys"
}
trap cleanup EXIT
cp "$secret_key" "$keys/trusted.sec"
minisign -G -W -f -p "$keys/other.pub" -s "$keys/other.sec" >/dev/null

# A build folder that claims VERSION and KEY for PACKAGE.
fake_build() {  # fake_build DIR VERSION PUBLIC_KEY_BASE64 PACKAGE
  mkdir -p "$1"
  cp "$4" "$1/vemlo-desktop-$2-x86_64.msi"
  printf 'version=%s\nrelease_host=%s\npublic_key=%s\ntest_build=1\n' "$2" "$host" "$3" >"$1/release-settings.txt"
}
make_release() {  # make_release OUT KEY BUILD
  "$release" --secret-key "$2" --windows-build "$3" --test-build --notes "update road test" "$1" >>"$work/release.log" 2>&1 ||
    { cat "$work/release.log" >&2; exit 1; }
}
make_release "$work/release-new" "$keys/trusted.sec" "$new_build"
fake_build "$work/build-older" "$older_version" "$(setting "$old_build" public_key)" \
  "$old_build/vemlo-desktop-$old_version-x86_64.msi"
make_release "$work/release-older" "$keys/trusted.sec" "$work/build-older"
fake_build "$work/build-untrusted" "$new_version" "$(base64 -w0 "$keys/other.pub")" \
  "$new_build/vemlo-desktop-$new_version-x86_64.msi"
make_release "$work/release-untrusted" "$keys/other.sec" "$work/build-untrusted"

# --- the release server: OpenSSL's, each file its whole answer, head included ---
openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=vemlo update test" \
  -addext "subjectAltName=IP:127.0.0.1" -keyout "$work/server.key" -out "$work/server.pem" 2>/dev/null
www=$work/www
mkdir -p "$www"
serve() {  # serve RELEASE_DIR: the server hands out that release from now on
  local file type
  find "$www" -mindepth 1 -delete
  (cd "$1" && find . -type f) | while read -r file; do
    file=${file#./}
    case $file in *.json) type=application/json ;; *) type=application/octet-stream ;; esac
    mkdir -p "$(dirname "$www/$file")"
    {
      printf 'HTTP/1.1 200 OK\r\nContent-Type: %s\r\nContent-Length: %d\r\nConnection: close\r\n\r\n' \
        "$type" "$(stat -c %s "$1/$file")"
      cat "$1/$file"
    } >"$www/$file"
  done
}
# Line-buffered, so that each answer is in the log as it goes out.
(cd "$www" && exec stdbuf -oL openssl s_server -accept "127.0.0.1:$port" -cert ../server.pem -key ../server.key -HTTP) \
  </dev/null >"$work/server.log" 2>&1 &
pids+=($!)
served() { grep -c "^FILE:.*$1" "$work/server.log" || true; }
served_times() { [ "$(served "$1")" = "$2" ]; }  # served_times PATTERN COUNT
eventually grep -q "^ACCEPT" "$work/server.log" || true
if ! kill -0 "${pids[-1]}" 2>/dev/null; then
  cat "$work/server.log" >&2
  echo "update_test: the release server did not start on port $port" >&2
  exit 1
fi

# --- the installed program and the user's data ---
check "the $old_version package installs passively" msiexec_run install /i "$(winepath -w "$old_build/vemlo-desktop-$old_version-x86_64.msi")" /passive
check "the uninstall entry names $old_version" test "$(arp_value DisplayVersion)" = "$old_version"
day=2026-12-01
wine "$(winepath -w "$helper")" data "$(winepath -w "$data_dir/data")" "$day" </dev/null >>"$work/helper.log" 2>&1 ||
  echo "update_test: the data was not written" >&2
keep_data_sums data/outbox.json "data/history/$day.json"
install_listing() { (cd "$program_dir" && find . -printf '%p %s\n' | sort); }
install_listing >"$work/installed.txt"
# The program file's own version resource: its texts are UTF-16.
file_version() { strings -el "$program" | grep -A1 -x ProductVersion | tail -n 1; }
check "the installed program file is $old_version" test "$(file_version)" = "$old_version"

dialog_shows() { [ -n "$(xdotool search --onlyvisible --name '^Update available$' 2>/dev/null)" ]; }
stays_put() {  # stays_put WHAT: nothing was installed, the program runs on
  check "$1: no \"Update available\"" not dialog_shows
  check "$1: the program keeps running" program_running
  check "$1: nothing new in the install folder" cmp -s <(install_listing) "$work/installed.txt"
  check "$1: the installed version stays $old_version" test "$(arp_value DisplayVersion)" = "$old_version"
}

# The program's standard error reaches its log in full only when it ends of
# its own accord: closing its windows (taskkill without /F) ends it so.
close_program() {
  wine taskkill /IM vemlo-desktop.exe </dev/null >/dev/null 2>&1 || true
  wait "$program_pid" 2>/dev/null || true
}

# --- a release older than the installed program: never taken ---
serve "$work/release-older"
run_program "$work/program-older.log"
check "older release: the program asks the release server" eventually served_times latest.json 1
# What a wrong turn would do next (download, ask) takes well under this.
sleep 4
check "older release: its package is never downloaded" test "$(served .msi)" = 0
stays_put "older release"
close_program
check "older release: the program reports no failure" not grep -q 'update check failed' "$work/program-older.log"

# --- a package signed with a key the program does not trust: never installed ---
serve "$work/release-untrusted"
run_program "$work/program-untrusted.log"
check "untrusted signature: the program downloads the package" eventually served_times .msi 1
# Once the check has said it failed, nothing more may come of it.
eventually grep -q 'vemlo: update check failed: ' "$work/program-untrusted.log" || true
stays_put "untrusted signature"
close_program
failure=$(grep -m1 'vemlo: update check failed: ' "$work/program-untrusted.log" || true)
check "untrusted signature: the program reports the check failed ($failure)" test -n "$failure"

# --- the newer release: offered, clicked, installed, restarted ---
serve "$work/release-new"
downloads=$(served .msi)
run_program "$work/program-new.log"
check "newer release: \"Update available\" shows" eventually dialog_shows
sleep 0.5
shot update-dialog
target=$(wine "$(winepath -w "$helper")" button "Update available" "Restart now" </dev/null 2>>"$work/helper.log" | tr -d '\r')
check "newer release: the dialog has \"Restart now\" ($target)" test -n "$target"
check "newer release: the package was downloaded once" test "$(served .msi)" = "$((downloads + 1))"
code=none
if [ -n "$target" ]; then
  # shellcheck disable=SC2086 # "X Y"
  xdotool mousemove $target sleep 0.3 click 1
  shots_while "$program_pid" update-clicked
  code=0
  wait "$program_pid" || code=$?
fi
# Windows Installer goes on after the program has ended.
sleep 3 &
shots_while $! installer-progress
check "newer release: the program ends with exit code 0 ($code)" test "$code" = 0
check "newer release: the package starts the updated program" eventually program_running
check "newer release: the uninstall entry names $new_version" test "$(arp_value DisplayVersion)" = "$new_version"
check "newer release: one uninstall entry" test "$(arp_count)" = 1
check "newer release: the program file in the same place is $new_version" test "$(file_version)" = "$new_version"
# The updated program checks at its start too, and finds nothing newer than itself.
check "newer release: the updated program asks the release server" eventually served_times latest.json 4
sleep 3
shot updated-program
check "newer release: the updated program offers nothing" not dialog_shows
check "newer release: the data folder is untouched" data_untouched
check "newer release: no downloaded package is left in the install folder" \
  test -z "$(find "$program_dir" -name '*.msi')"
end_program || true

finish update_test
