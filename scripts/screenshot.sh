#!/usr/bin/env bash
# Takes screenshots of the real program under a virtual X display with a
# window manager (openbox, which frames the windows as a desktop does), for
# reviewers: the start-up picture, the main window after a run on the bundled
# dictionary, the settings dialog and its file dialog. Usage:
# scripts/screenshot.sh [out-dir] (default build/screenshots). Builds the
# program first when it is missing. The program keeps its settings in a
# throw-away folder, not in yours.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
out=${1:-$root/build/screenshots}
mkdir -p "$out"
out=$(cd "$out" && pwd)

if [[ ! -x "$root/build/bin/kirjainlaari" ]]; then
  bash "$root/scripts/install-deps.sh"
  cmake -S "$root" -B "$root/build" -G Ninja >/dev/null
  cmake --build "$root/build" -j"$(nproc)"
fi

config=$(mktemp -d)
trap 'rm -rf "$config"' EXIT

XDG_CONFIG_HOME="$config" KL_OUT="$out" KL_BIN="$root/build/bin/kirjainlaari" \
  bash "$root/tests/ui/under_window_manager.sh" bash -c '
  set -euo pipefail
  "$KL_BIN" & pid=$!
  sleep 0.5
  import -window root "$KL_OUT/splash.png"
  # The main window once the window manager has framed it (the start-up
  # picture has the same name but no frame).
  win=
  for _ in $(seq 1 100); do
    win=$(xdotool search --onlyvisible --pid "$pid" --name "^Kirjainlaari$" 2>/dev/null | head -1) || true
    [[ -n $win ]] && xprop -id "$win" _NET_FRAME_EXTENTS 2>/dev/null | grep -Eq "= [0-9]+, [0-9]+, [1-9]" && break
    win=
    sleep 0.1
  done
  [[ -n $win ]]
  sleep 0.5
  # The client area lies below the menu bar: the source box at 24,82, the most
  # words box at 124,176, "Aloita" at 143,240 and the settings button at 106,2.
  read -r x y height < <(xwininfo -id "$win" | awk "/Absolute upper-left X/ {x=\$NF}
    /Absolute upper-left Y/ {y=\$NF} /Height/ {h=\$NF} END {print x, y, h}")
  top=$((y + height - 420))
  xdotool mousemove $((x + 100)) $((top + 92)) click 1
  sleep 0.2
  xdotool type --delay 40 "kirjainlaari"
  xdotool mousemove $((x + 170)) $((top + 186)) click 1
  sleep 0.2
  xdotool key ctrl+a
  xdotool type --delay 40 "3"
  xdotool mousemove $((x + 170)) $((top + 252)) click 1
  sleep 3
  xdotool mousemove $((x + 300)) $((top + 150))
  import -window root "$KL_OUT/main.png"
  # The settings dialog from the toolbar, then its file dialog ("&Selaa").
  xdotool mousemove $((x + 9 + 97 + 11)) $((top + 13)) click 1
  sleep 1
  import -window root "$KL_OUT/asetukset.png"
  xdotool key alt+s
  sleep 1.5
  import -window root "$KL_OUT/selaa.png"
  xdotool key Escape
  sleep 0.3
  xdotool key Escape
  sleep 0.3
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
'
echo "screenshots in $out"
