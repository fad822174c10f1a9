#!/usr/bin/env bash
# Runs a program under a virtual X display of its own (xvfb-run picks a free
# display number) with the openbox window manager, which frames the windows as
# a desktop does: window placement can be checked only with a frame.
#
#   tests/ui/under_window_manager.sh PROGRAM [ARGS...]
#
# KL_SCREEN gives the screen's size and depth (default 1024x768x24).
set -euo pipefail
exec xvfb-run -a -s "-screen 0 ${KL_SCREEN:-1024x768x24} -dpi 96" bash -c '
  set -u
  openbox --sm-disable >/dev/null 2>&1 &
  wm=$!
  # Ready once openbox has announced itself on the root window (within a
  # minute even on a machine busy with other tests).
  ready=
  for _ in $(seq 1 1200); do
    if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; then
      ready=1
      break
    fi
    sleep 0.05
  done
  [[ -n $ready ]] || echo "openbox did not start within a minute" >&2
  QT_QPA_PLATFORM=xcb "$@"
  rc=$?
  kill "$wm" 2>/dev/null
  wait "$wm" 2>/dev/null
  exit "$rc"
' bash "$@"
