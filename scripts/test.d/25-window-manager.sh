#!/usr/bin/env bash
# The real program under a window manager (Xvfb and openbox), driven from
# outside as a user and the desktop drive it: ten restarts closed through the
# window manager leave the window where it was put; closing during a run that
# has found nothing ends the program without a message; SIGTERM, SIGINT and
# SIGHUP end it as a close does, saving, also during a run; a second signal
# ends a program whose save was refused; and SIGTERM while start-up shows a
# message box ends it as a close too. Needs build/bin/kirjainlaari
# (scripts/test.sh builds it first).
set -euo pipefail
root=${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)}
if [[ -z ${KL_UNDER_WINDOW_MANAGER:-} ]]; then
  KL_UNDER_WINDOW_MANAGER=1 exec bash "$root/tests/ui/under_window_manager.sh" bash "${BASH_SOURCE[0]}" "$root"
fi
start=$SECONDS
bin=$root/build/bin/kirjainlaari
[[ -x $bin ]] || { echo "no $bin: build first" >&2; exit 1; }

config=$(mktemp -d "${TMPDIR:-/tmp}/kl-wm-XXXXXX")
trap 'rm -rf "$config"' EXIT
export XDG_CONFIG_HOME=$config
export XDG_CACHE_HOME=$config/cache
registry=$config/KirjainLaari/registry.reg

fail() {
  echo "window manager check FAILED: $*" >&2
  exit 1
}

# Starts the program; sets pid and win (its main window, once it is framed).
# The start-up picture carries the program's name too, but no frame.
start_program() {
  "$bin" >/dev/null 2>&1 &
  pid=$!
  win=
  for _ in $(seq 1 600); do
    win=$(xdotool search --onlyvisible --pid "$pid" --name '^Kirjainlaari$' 2>/dev/null | head -1) || true
    # Framed with a title bar: not the start-up picture, which has no frame.
    [[ -n $win ]] && xprop -id "$win" _NET_FRAME_EXTENTS 2>/dev/null | grep -Eq '= [0-9]+, [0-9]+, [1-9]' && break
    win=
    sleep 0.1
  done
  [[ -n $win ]] || fail "the main window did not appear"
  sleep 0.3
}

# The outer frame's top left corner, as the X server has it.
frame_position() {
  xwininfo -id "$win" | awk '/Absolute upper-left X/ {ax=$NF} /Absolute upper-left Y/ {ay=$NF}
    /Relative upper-left X/ {rx=$NF} /Relative upper-left Y/ {ry=$NF} END {print ax-rx "," ay-ry}'
}

# Waits up to $1 seconds for the program to end; sets status.
wait_end() {
  local limit=$1
  for _ in $(seq 1 $((limit * 10))); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$pid" 2>/dev/null; then
    kill -KILL "$pid"
    wait "$pid" 2>/dev/null || true
    return 1
  fi
  status=0
  wait "$pid" || status=$?
}

stored() { grep -a "^\"$1\"=" "$registry" | head -1 | cut -d= -f2- | tr -d '"\r'; }
starts() { printf '%d' "0x$(stored Kaynnistykset | sed 's/^dword://')"; }

# A run that finds nothing for minutes, with the dictionary that
# use_fruitless_dictionary sets: its words all have an even number of letters
# and the source an odd number, which no rule of the search sees.
start_fruitless_run() {
  # The client area lies below the menu bar: the source box at 24,82, the most
  # words box at 124,176 and "Aloita" at 143,240 of it.
  local x y height
  read -r x y height < <(xwininfo -id "$win" | awk '/Absolute upper-left X/ {x=$NF}
    /Absolute upper-left Y/ {y=$NF} /Height/ {h=$NF} END {print x, y, h}')
  local top=$((y + height - 420))
  xdotool mousemove $((x + 100)) $((top + 92)) click 1
  sleep 0.2
  # The window remembers the last start's source: typed over, not after it.
  xdotool key ctrl+a
  xdotool type --delay 5 "aaaabbbbccccddddeeeeffffgggghhhiijj"
  xdotool mousemove $((x + 170)) $((top + 186)) click 1
  sleep 0.2
  xdotool key ctrl+a
  xdotool type "5"
  xdotool mousemove $((x + 170)) $((top + 252)) click 1
  sleep 1
  # The search keeps the processor busy while it runs.
  local before after
  before=$(awk '{print $14}' "/proc/$pid/stat")
  sleep 0.5
  after=$(awk '{print $14}' "/proc/$pid/stat")
  ((after - before > 10)) || fail "no run under way (cpu ticks $before -> $after)"
}

# Every pair of the letters a to j and 30,000 words of 4, 6 or 8 of them, as
# the dictionary from the next start on (the setting is a path from the
# program's folder).
use_fruitless_dictionary() {
  local dictionary=$config/parillinen.dic
  awk 'BEGIN {
    letters = "abcdefghij"; srand(7)
    for (i = 1; i <= 10; i++) for (j = 1; j <= 10; j++) printf "%s%s\r\n", substr(letters, i, 1), substr(letters, j, 1)
    for (n = 0; n < 30000; n++) {
      w = ""; length_ = 4 + 2 * int(rand() * 3)
      for (k = 0; k < length_; k++) w = w substr(letters, 1 + int(rand() * 10), 1)
      printf "%s\r\n", w
    }
  }' >"$dictionary"
  local relative
  relative=$(realpath --relative-to="$(dirname "$bin")" "$dictionary")
  grep -q '^"Sanasto"=' "$registry" || fail "no Sanasto value in $registry"
  sed -i "s|^\"Sanasto\"=.*|\"Sanasto\"=\"$relative\"\r|" "$registry"
}

# 1. Ten restarts, closed through the window manager, keep the frame's place.
start_program
wmctrl -i -r "$win" -e 0,300,200,-1,-1
sleep 0.5
put=$(frame_position)
wmctrl -i -c "$win"
wait_end 10 || fail "closing through the window manager did not end the program"
moves=()
for i in $(seq 1 10); do
  start_program
  now=$(frame_position)
  [[ $now == "$put" ]] || moves+=("start $i at $now")
  wmctrl -i -c "$win"
  wait_end 10 || fail "restart $i did not end"
done
((${#moves[@]} == 0)) || fail "the window was put at $put, then: ${moves[*]}"
[[ $(starts) == 11 ]] || fail "11 starts closed, $(starts) stored"
echo "ten restarts: the frame stayed at $put"

# 2. Closing during a run that has found nothing: no message, the program ends.
use_fruitless_dictionary
before=$(starts)
start_program
start_fruitless_run
kill -0 "$pid" || fail "the program ended before the close"
wmctrl -i -c "$win"
wait_end 15 || fail "closing during a fruitless run left the program open (a message box?)"
[[ $(starts) == $((before + 1)) ]] || fail "closing during a run did not save"
echo "closed during a fruitless run: ended without a message, saved"

# 3. SIGTERM, SIGINT and SIGHUP (the terminal closed), idle and during a run:
# saved as by a close.
for signal in TERM INT HUP; do
  for during in idle run; do
    before=$(starts)
    start_program
    [[ $during == run ]] && start_fruitless_run
    kill -"$signal" "$pid"
    wait_end 15 || fail "SIG$signal ($during) did not end the program"
    ((status == 0)) || fail "SIG$signal ($during): exit status $status"
    [[ $(starts) == $((before + 1)) ]] || fail "SIG$signal ($during) did not save"
    [[ $(stored Visible) == 0 ]] || fail "SIG$signal ($during) did not run the close"
  done
done
echo "SIGTERM, SIGINT and SIGHUP: the close query ran and saved, idle and during a run"

# 4. A save refused (the settings folder replaced by a file): the first signal
# leaves the program open with the error box, the second ends it at once.
start_program
mv "$config/KirjainLaari" "$config/KirjainLaari.away"
: >"$config/KirjainLaari"
kill -TERM "$pid"
sleep 2
kill -0 "$pid" 2>/dev/null || fail "a refused save ended the program"
kill -TERM "$pid"
wait_end 5 || fail "a second SIGTERM did not end the program"
((status == 128 + 15)) || fail "a second SIGTERM: exit status $status, not 143"
rm "$config/KirjainLaari"
mv "$config/KirjainLaari.away" "$config/KirjainLaari"
echo "a refused save: the second SIGTERM ended the program at once"

# 5. SIGTERM while start-up shows its message box (a damaged settings line,
# and a dictionary that is missing, whose box must not follow): the program
# ends as a close does, the start counted and saved.
before=$(starts)
sed -i "s|^\"Sanasto\"=.*|\"Sanasto\"=\"puuttuu.dic\"\r|" "$registry"
printf '"Vahingoittunut"=dword:zz\r\n' >>"$registry"
"$bin" >/dev/null 2>&1 &
pid=$!
# The box is the framed one of the program's windows named so (the start-up
# picture has no frame, and the main window is not shown before the box closes).
box=
for _ in $(seq 1 600); do
  for id in $(xdotool search --onlyvisible --pid "$pid" --name '^Kirjainlaari$' 2>/dev/null); do
    xprop -id "$id" _NET_FRAME_EXTENTS 2>/dev/null | grep -Eq '= [0-9]+, [0-9]+, [1-9]' && box=$id
  done
  [[ -n $box ]] && break
  sleep 0.1
done
[[ -n $box ]] || fail "no start-up message box"
sleep 0.3
kill -TERM "$pid"
wait_end 15 || fail "SIGTERM during the start-up's message box did not end the program"
((status == 0)) || fail "SIGTERM during the start-up's message box: exit status $status"
[[ $(starts) == $((before + 1)) ]] || fail "SIGTERM during the start-up's message box did not save"
[[ $(stored Visible) == 0 ]] || fail "SIGTERM during the start-up's message box did not run the close"
echo "SIGTERM during start-up's message box: ended as a close, saved"
echo "window manager stage: $((SECONDS - start)) s"
