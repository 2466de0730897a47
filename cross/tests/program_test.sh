#!/usr/bin/env bash
# vemlo-desktop.exe end to end (program_test.cpp): an X display of its own
# with openbox and trayer, a fresh Wine prefix, then the test program under
# Wine. Everything stays in WORK_DIR; screenshots go to SHOT_DIR.
#   program_test.sh PROGRAM.exe TEST.exe WORK_DIR SHOT_DIR
set -euo pipefail
program=$1
test_exe=$2
work=$3
shots=$4

rm -rf "$work"
mkdir -p "$work" "$shots"
work=$(cd "$work" && pwd)
export WINEPREFIX=$work/prefix
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
unset WINEARCH WINESERVER WINELOADER

pids=()
cleanup() {
  wineserver -k >/dev/null 2>&1 || true
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
}
trap cleanup EXIT

: >"$work/display"
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "program_test: Xvfb named no display" >&2; exit 1; }
export DISPLAY=:$(tr -d '[:space:]' <"$work/display")

openbox --startup "touch $work/wm-ready" >"$work/openbox.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -f "$work/wm-ready" ] && break; sleep 0.1; done
trayer --edge top --align right --widthtype pixel --width 200 --height 32 --SetDockType false \
  --transparent false >"$work/trayer.log" 2>&1 &
pids+=($!)

# Addresses the program opens go nowhere.
mkdir -p "$work/bin"
printf '#!/bin/sh\necho "$@" >>"%s/opened"\n' "$work" >"$work/bin/xdg-open"
chmod +x "$work/bin/xdg-open"
export PATH=$work/bin:$PATH

# A crash must never open a dialog that waits for a click.
wineboot -i >"$work/wineboot.log" 2>&1 || { cat "$work/wineboot.log" >&2; exit 1; }
wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >>"$work/wineboot.log" 2>&1

export VEMLO_PROGRAM=$program VEMLO_SCREENSHOTS=$shots VEMLO_E2E_DIR=$work
wine "$test_exe" --gtest_color=no </dev/null
