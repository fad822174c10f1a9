#!/usr/bin/env bash
# Compares kirjainlaari-cli with the Debian anagram programs wordplay and an, in
# word-set mode (orderings dropped, words of 1 to 36 letters, no result limit):
# the same anagram sets, and the whole-process wall time with the output going
# to a pipe, the median of several runs.
#
#   bench/peers/run.sh [BUILD_DIR] [RUNS]
#
# BUILD_DIR defaults to build/ (it must hold bin/kirjainlaari-cli); RUNS to 5.
# Every program runs once to warm up (its output kept for the comparison), then
# under hyperfine, which times the process alone, its output going into a pipe
# that hyperfine reads: at least RUNS times and for at least three seconds (so
# that a program of a few milliseconds is timed many times over and its median
# does not hang on a moment's load), after a few more warm-up runs when it is
# short. Slow runs (over 20 s) are not repeated.
# Peer timings are kept in
# BUILD_DIR/bench-peers/ and reused when KL_REUSE_PEERS=1, so that a new engine
# can be timed again without waiting for the peers.
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
runs=${2:-5}
work=$build/bench-peers
mkdir -p "$work"

# The peers and the second word list, installed here only: nothing else needs them.
bash "$root/scripts/install-deps.sh" wordplay an wamerican-large wamerican-insane hyperfine
wordplay=/usr/games/wordplay
an=/usr/games/an

# The timed program, copied so that rebuilding meanwhile changes nothing.
cp "$build/bin/kirjainlaari-cli" "$work/kirjainlaari-cli"
ours=$work/kirjainlaari-cli

# Word lists: lower-cased, only words of a–z, each word once (first place kept).
# The peers read line-feed files; Kirjainlaari's dictionary format ends lines
# with CR LF.
prepare() {  # name source
  tr 'A-Z' 'a-z' < "$2" | grep -x '[a-z]\+' | awk '!seen[$0]++' > "$work/$1.txt"
  sed 's/$/\r/' "$work/$1.txt" > "$work/$1.dic"
}
prepare words721 /usr/share/games/wordplay/words721.txt
prepare wamerican-large /usr/share/dict/american-english-large
prepare wamerican-insane /usr/share/dict/american-english-insane

# Microseconds of one run of "$@", its output kept in the file $1 (bash's own
# clock: no process is started to read it).
time_once() {
  local start end file=$1
  shift
  start=${EPOCHREALTIME/[.,]/}
  "$@" > "$file"
  end=${EPOCHREALTIME/[.,]/}
  echo $((end - start))
}

# Median microseconds of "$@" after one warm-up run, whose output goes to the
# file $1; that run only when it is slow.
time_median() {
  local first file=$1
  shift
  first=$(time_once "$file" "$@")
  if ((first > 20000000)); then
    echo "$first"
    return
  fi
  # (Its warnings of outliers go with its report, shown only when it fails.)
  local warm=()
  ((first < 1000000)) && warm=(--warmup 5)
  if ! hyperfine --shell=none --output=pipe --style=none --min-runs "$runs" "${warm[@]}" \
    --export-json "$work/hyperfine.json" "$(printf '%q ' "$@")" > "$work/hyperfine.log" 2>&1; then
    cat "$work/hyperfine.log" >&2
    return 1
  fi
  # The one "median" of the report, in seconds.
  sed -n 's/.*"median": *\([0-9.e+-]*\).*/\1/p' "$work/hyperfine.json" | head -n 1 |
    awk '{ printf "%d\n", $1 * 1e6 }'
}

ms() { awk -v u="$1" 'BEGIN { printf "%.1f", u / 1000 }'; }

# Anagram sets in one form: lower case, words sorted within a line, lines sorted.
normalise() {
  tr 'A-Z' 'a-z' | awk '{ n = split($0, w, " "); for (i = 2; i <= n; ++i) { x = w[i]; for (j = i - 1; j >= 1 && w[j] > x; --j) w[j + 1] = w[j]; w[j + 1] = x } s = w[1]; for (i = 2; i <= n; ++i) s = s " " w[i]; print s }' | LC_ALL=C sort
}

# One case: list, most words, phrase. Prints its row and keeps its speed-up.
run_case() {
  local list=$1 words=$2 phrase=$3
  tag=$list.$words.$phrase
  ours_cmd=("$ours" --dict "$work/$list.dic" --min-len 1 --max-len 36 --min-words 1 --max-words "$words"
    --limit 0 "$phrase")
  wp_cmd=("$wordplay" "$phrase" -s -a -i -v "-d$words" -f "$work/$list.txt")
  an_cmd=("$an" -l "$words" -d "$work/$list.txt" "$phrase")

  if [[ ${KL_REUSE_PEERS:-0} != 1 || ! -f $work/$tag.times ]]; then
    echo "$(time_median "$work/raw.wordplay" "${wp_cmd[@]}") $(time_median "$work/raw.an" "${an_cmd[@]}")" \
      > "$work/$tag.times"
    normalise < "$work/raw.wordplay" > "$work/$tag.wordplay"
    normalise < "$work/raw.an" > "$work/$tag.an"
  fi
  read -r wp_us an_us < "$work/$tag.times"
  ours_us=$(time_median "$work/raw.ours" "${ours_cmd[@]}" 2> /dev/null)
  normalise < "$work/raw.ours" > "$work/$tag.ours"

  sets=same
  cmp -s "$work/$tag.ours" "$work/$tag.wordplay" || sets="DIFFERENT(wordplay)"
  cmp -s "$work/$tag.ours" "$work/$tag.an" || sets="$sets DIFFERENT(an)"
  best=$((wp_us < an_us ? wp_us : an_us))
  speedup=$(awk -v b="$best" -v o="$ours_us" 'BEGIN { printf "%.1f", b / o }')
  speedups+=("$speedup")
  printf '%-16s %-21s %2d %9d %9s %9s %9s %7sx %s\n' "$list" "$phrase" "$words" \
    "$(wc -l < "$work/$tag.ours")" "$(ms "$ours_us")" "$(ms "$wp_us")" "$(ms "$an_us")" "$speedup" "$sets"
}

printf '%-16s %-21s %2s %9s %9s %9s %9s %8s %s\n' list phrase w results ours_ms wp_ms an_ms speed-up sets
speedups=()
for list in words721 wamerican-large; do
  for words in 3 4; do
    for phrase in williamshakespeare florencenightingale electionresults madonnalouiseciccone; do
      run_case "$list" "$words" "$phrase"
    done
  done
done
# Small requests, where starting and opening the dictionary is most of the
# time, and the larger list.
for case in wamerican-large:5:dormitory wamerican-large:2:listen words721:2:listen wamerican-insane:2:listen \
  wamerican-insane:4:dormitory wamerican-insane:3:clinteastwood; do
  IFS=: read -r list words phrase <<< "$case"
  run_case "$list" "$words" "$phrase"
done
printf '%s\n' "${speedups[@]}" | sort -g | awk '{ v[NR] = $1 } END { printf "median speed-up over the faster peer: %.1fx (of %d cases)\n", (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2, NR }'
printf '%s\n' "${speedups[@]}" | sort -g | head -n 1 | awk '{ printf "lowest speed-up: %.1fx\n", $1 }'
