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

mkdir -p "$shots"
# shellcheck source=wine_desktop.sh
. "$(dirname "$0")/wine_desktop.sh"
wine_desktop "$work"

trayer --edge top --align right --widthtype pixel --width 200 --height 32 --SetDockType false \
  --transparent false >"$work/trayer.log" 2>&1 &
pids+=($!)

# Addresses the program opens go nowhere.
mkdir -p "$work/bin"
printf '#!/bin/sh\necho "$@" >>"%s/opened"\n' "$work" >"$work/bin/xdg-open"
chmod +x "$work/bin/xdg-open"
export PATH=$work/bin:$PATH

export VEMLO_PROGRAM=$program VEMLO_SCREENSHOTS=$shots VEMLO_E2E_DIR=$work
wine "$test_exe" --gtest_color=no </dev/null
