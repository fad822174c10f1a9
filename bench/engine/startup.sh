#!/usr/bin/env bash
# The whole process of kirjainlaari-cli on small requests, where starting and
# opening the dictionary is most of the time: with the dictionary's prepared
# form in the cache, without a cache (the text read each time), and /bin/true
# as the floor of starting any process. The search's own time is the run's
# (the summary's ms=, candidate selection and search).
#
#   bench/engine/startup.sh [BUILD_DIR] [DICTIONARY] [RUNS]
#
# BUILD_DIR defaults to build/ (it must hold bin/kirjainlaari-cli),
# DICTIONARY to BUILD_DIR/bin/suomi.dic, RUNS to 200. hyperfine (installed here)
# starts each program itself, with no shell, and reads its output through a
# pipe; the figures are medians. The cache lives in a throw-away
# XDG_CACHE_HOME, filled by a warm-up run.
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
dictionary=$(realpath "${2:-$build/bin/suomi.dic}")
runs=${3:-200}
bash "$root/scripts/install-deps.sh" hyperfine

cli=$build/bin/kirjainlaari-cli
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_CACHE_HOME=$work/cache

# Median milliseconds of a command given as words.
median_ms() {
  hyperfine --shell=none --output=pipe --style=none --warmup 10 --runs "$runs" \
    --export-json "$work/h.json" "$(printf '%q ' "$@")" > "$work/h.log" 2>&1 || {
    cat "$work/h.log" >&2
    return 1
  }
  sed -n 's/.*"median": *\([0-9.e+-]*\).*/\1/p' "$work/h.json" | head -n 1 | awk '{ printf "%.3f", $1 * 1000 }'
}

true_ms=$(median_ms /bin/true)
printf '%-22s %2s %10s %10s %9s %9s %9s %s\n' phrase w candidates search_ms true_ms cached_ms text_ms \
  'cached/(true+search)'
for case in tietokone:2 tietokone:3 kirjasto:3 kirjainlaari:2 "suomen kieli:2"; do
  phrase=${case%:*}
  words=${case##*:}
  cmd=("$cli" --dict "$dictionary" --max-words "$words" "$phrase")
  "${cmd[@]}" > /dev/null 2> "$work/summary" # makes the prepared form
  # The search's own time: the best of ten runs' summaries.
  search=$(for _ in 1 2 3 4 5 6 7 8 9 10; do "${cmd[@]}" 2>&1 > /dev/null | sed -n 's/.* ms=//p'; done |
    sort -g | head -n 1)
  candidates=$(sed -n 's/^candidates=\([0-9]*\).*/\1/p' "$work/summary")
  cached=$(median_ms "${cmd[@]}")
  # Without a cache folder: neither XDG_CACHE_HOME nor HOME.
  text=$(XDG_CACHE_HOME= HOME= median_ms "${cmd[@]}")
  ratio=$(awk -v c="$cached" -v t="$true_ms" -v s="$search" 'BEGIN { printf "%.2f", c / (t + s) }')
  printf '%-22s %2s %10s %10s %9s %9s %9s %s\n' "$phrase" "$words" "$candidates" "$search" "$true_ms" \
    "$cached" "$text" "$ratio"
done
