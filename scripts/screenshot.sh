#!/usr/bin/env bash
# Takes screenshots of the real program under a virtual X display, for
# reviewers: the start-up picture, the main window after a run on the bundled
# dictionary, and the settings dialog. Usage: scripts/screenshot.sh [out-dir]
# (default build/screenshots). Builds the program first when it is missing.
# The program keeps its settings in a throw-away folder, not in yours.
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
  xvfb-run -a -s "-screen 0 1024x768x24 -dpi 96" bash -c '
  set -euo pipefail
  export QT_QPA_PLATFORM=xcb
  "$KL_BIN" & pid=$!
  sleep 0.5
  import -window root "$KL_OUT/splash.png"
  # The main window is at 140,100 with no window manager to frame it: the
  # source box lies at 24,82 and "Aloita" at 143,240 of the client area,
  # below the menu bar.
  for _ in $(seq 1 50); do
    xdotool search --name "^Kirjainlaari$" >/dev/null 2>&1 && break
    sleep 0.2
  done
  sleep 1.5
  win=$(xdotool search --name "^Kirjainlaari$" | head -1)
  eval "$(xdotool getwindowgeometry --shell "$win")"
  menu=$((HEIGHT - 420))
  xdotool mousemove $((X + 100)) $((Y + menu + 92)) click 1
  xdotool type --delay 40 "kirjainlaari"
  # At most three words: the box at 124,176 of the client area.
  xdotool mousemove $((X + 170)) $((Y + menu + 186)) click --repeat 2 1
  xdotool key ctrl+a
  xdotool type --delay 40 "3"
  xdotool mousemove $((X + 170)) $((Y + menu + 252)) click 1
  sleep 3
  xdotool mousemove $((X + 300)) $((Y + menu + 150))
  import -window root "$KL_OUT/main.png"
  # The settings dialog from the toolbar.
  xdotool mousemove $((X + 9 + 97 + 11)) $((Y + menu + 13)) click 1
  sleep 1
  import -window root "$KL_OUT/asetukset.png"
  xdotool key Escape
  sleep 0.3
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
'
echo "screenshots in $out"
