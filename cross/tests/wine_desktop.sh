# Sourced by the end-to-end scripts: a fresh Wine prefix in WORK on an X
# display of its own with openbox, torn down when the script ends.
#   wine_desktop WORK   (WORK is made empty first; sets $work to its full path)
# Processes started later are ended too when their ids are added to pids.
pids=()
wine_desktop_cleanup() {
  wineserver -k >/dev/null 2>&1 || true
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
}

wine_desktop() {
  rm -rf "$1"
  mkdir -p "$1"
  work=$(cd "$1" && pwd)
  export WINEPREFIX=$work/prefix
  export WINEDEBUG=-all
  export WINEDLLOVERRIDES="mscoree,mshtml="
  unset WINEARCH WINESERVER WINELOADER
  trap wine_desktop_cleanup EXIT

  : >"$work/display"
  Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
  [ -s "$work/display" ] || { echo "$0: Xvfb named no display" >&2; exit 1; }
  export DISPLAY=:$(tr -d '[:space:]' <"$work/display")

  openbox --startup "touch $work/wm-ready" >"$work/openbox.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 100); do [ -f "$work/wm-ready" ] && break; sleep 0.1; done

  # A crash must never open a dialog that waits for a click.
  wineboot -i >"$work/wineboot.log" 2>&1 || { cat "$work/wineboot.log" >&2; exit 1; }
  wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >>"$work/wineboot.log" 2>&1
}
