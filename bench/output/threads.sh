#!/usr/bin/env bash
# Listing on several threads against counting: the tool's whole-process wall
# time with its rows going into a pipe (read by cat) and with --count, on 1,
# 2, 4, 8 and 15 cores (taskset, as many as the machine has), and each one's
# speed-up over one thread. The listing should scale as the count does: the
# workers write the rows as they are printed, and the run's thread only
# passes their blocks on. Each time is the best of REPEAT runs (default 3):
# on a shared machine the other load only ever adds.
#
#   [REPEAT=N] bench/output/threads.sh [BUILD_DIR] [PHRASE] [WORDS]
#
# PHRASE defaults to "sibeliuksen viulukonsertto" with WORDS 4 (37,556,940
# lines, 1.1 GB).
set -euo pipefail
build=${1:-build}
phrase=${2:-sibeliuksen viulukonsertto}
words=${3:-4}
cli=$build/bin/kirjainlaari-cli
cores=$(nproc)
repeat=${REPEAT:-3}
read -r -a text <<< "$phrase"
args=(--max-words "$words" --limit 0)
ns() { date +%s%N; }
# Best wall seconds of `$@` run by bash -c on the first $1 cores.
best() {
  local n=$1 cmd=$2 b= t0 t1
  for ((r = 0; r < repeat; r++)); do
    t0=$(ns)
    taskset -c "0-$((n - 1))" bash -c "$cmd" > /dev/null 2>&1
    t1=$(ns)
    if [[ -z $b ]] || ((t1 - t0 < b)); then b=$((t1 - t0)); fi
  done
  awk -v x="$b" 'BEGIN { printf "%.3f", x / 1e9 }'
}
line=$(printf '%q ' "$cli" "${args[@]}" "${text[@]}")
echo "load: $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%7s %10s %8s %10s %8s\n' threads list_s speed-up count_s speed-up
list1= count1=
for n in 1 2 4 8 15; do
  ((n <= cores)) || n=$cores
  list=$(best "$n" "$line --threads $n | cat > /dev/null")
  count=$(best "$n" "$line --threads $n --count")
  list1=${list1:-$list} count1=${count1:-$count}
  printf '%7d %10s %7.2fx %10s %7.2fx\n' "$n" "$list" "$(echo "$list1 / $list" | bc -l)" "$count" \
    "$(echo "$count1 / $count" | bc -l)"
  ((n < cores)) || break
done
echo "load: $(cut -d' ' -f1-3 /proc/loadavg)"
