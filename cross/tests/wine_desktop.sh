# shellcheck shell=bash
# Sourced by the scripts that run Windows programs under Wine on an X display
# of their own. Processes whose ids are added to pids end with the script.
#   wine_desktop WORK   a fresh Wine prefix in WORK (made empty first; sets
#                       $work to its full path) on a display of its own with
#                       openbox, torn down when the script ends
# and its parts, for a set-up of another shape:
#   wine_env PREFIX     Wine's settings: this prefix, quiet, no .NET or Gecko
#   own_display DIR     an Xvfb whose log and display number go to DIR; exports DISPLAY
#   new_wine_prefix LOG makes $WINEPREFIX, its output in LOG
pids=()
wine_desktop_cleanup() {
  wineserver -k >/dev/null 2>&1 || true
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
}

wine_env() {
  export WINEPREFIX=$1
  export WINEDEBUG=-all
  export WINEDLLOVERRIDES="mscoree,mshtml="
  unset WINEARCH WINESERVER WINELOADER
}

# Xvfb picks a free display number and writes it to fd 3.
own_display() {
  local dir=$1 xvfb _
  : >"$dir/display"
  Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$dir/display" >"$dir/xvfb.log" 2>&1 &
  xvfb=$!
  pids+=("$xvfb")
  for _ in $(seq 600); do
    [ -s "$dir/display" ] && break
    if ! kill -0 "$xvfb" 2>/dev/null; then
      cat "$dir/xvfb.log" >&2
      echo "$0: Xvfb did not start" >&2
      exit 1
    fi
    sleep 0.1
  done
  [ -s "$dir/display" ] || { echo "$0: Xvfb named no display" >&2; exit 1; }
  DISPLAY=:$(tr -d '[:space:]' <"$dir/display")
  export DISPLAY
}

# A crash must never open a dialog that waits for a click.
new_wine_prefix() {
  local log=$1
  wineboot -i >"$log" 2>&1 || { cat "$log" >&2; exit 1; }
  wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >>"$log" 2>&1 ||
    { cat "$log" >&2; exit 1; }
}

wine_desktop() {
  rm -rf "$1"
  mkdir -p "$1"
  work=$(cd "$1" && pwd)
  wine_env "$work/prefix"
  trap wine_desktop_cleanup EXIT
  own_display "$work"

  openbox --startup "touch $work/wm-ready" >"$work/openbox.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 600); do [ -f "$work/wm-ready" ] && break; sleep 0.1; done

  new_wine_prefix "$work/wineboot.log"
}
