#!/usr/bin/env bash
# The judged panel: the top ten lines of best first on the phrases of panel.txt,
# made into a blind file for a Finnish speaker to judge, and the judgements
# counted per build and setting.
#
#   bench/rank/panel.sh blind OUT [LABEL=]BUILD_DIR [[LABEL=]BUILD_DIR]
#   bench/rank/panel.sh summary OUT_key.tsv JUDGEMENTS...
#
# blind runs BUILD_DIR/bin/kirjainlaari-cli (with the dictionaries beside it)
# as `--max-words 3 --limit 10 --order best`, without and with `--names`, on
# every phrase of panel.txt (or of KL_PANEL_PHRASES), for one build or two
# (before and after). It writes OUT_blind.txt: every line of every list with
# the phrase it anagrams, a line met in several lists (the same phrase) only
# once, shuffled with a seed from os.urandom (KL_PANEL_SEED=N gives that seed
# instead, to make the same file again), numbered after the shuffle; and
# OUT_key.tsv: the seed, the builds (folder, source commit, checksums of the
# tool and its dictionaries) and one row per line of every list: its number
# in the blind file, the build, names or not, the phrase and the rank.
# LABEL names a build in the key and the summary (default: the folder's name).
# The runs use KL_PANEL_THREADS search threads (default 4).
#
# summary reads the judgements, fine, nonsense or junk (or f, n, j), the last
# tab-separated column of a copy of the blind file (matched to the key by
# phrase and line, so that judgements made on an earlier panel's blind file
# count for the lines it shares with this one; several files may be given) or
# of lines of a number and a judgement alone. It prints, per build, without
# and with names and both together, the top-ten lines judged fine, nonsense
# and junk, the share fine and the share with a junk word, and the numbers of
# the lines still unjudged.
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
usage() {
  sed -n '6,7p' "$0" | sed 's/^# *//' >&2
  exit 2
}
[[ $# -ge 1 ]] || usage
mode=$1
shift

case $mode in
blind)
  [[ $# -eq 2 || $# -eq 3 ]] || usage
  out=$1
  shift
  phrases=${KL_PANEL_PHRASES:-$root/bench/rank/panel.txt}
  threads=${KL_PANEL_THREADS:-4}
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  grep -v '^[[:space:]]*\(#\|$\)' "$phrases" > "$work/phrases.txt"

  labels=() dirs=()
  for arg in "$@"; do
    if [[ $arg == *=* ]]; then label=${arg%%=*} dir=${arg#*=}; else label=$(basename "$arg") dir=$arg; fi
    for seen in "${labels[@]}"; do
      [[ $seen != "$label" ]] || { echo "two builds named $label: give them labels (LABEL=DIR)" >&2; exit 2; }
    done
    [[ -x $dir/bin/kirjainlaari-cli ]] || { echo "no $dir/bin/kirjainlaari-cli" >&2; exit 1; }
    labels+=("$label")
    dirs+=("$(cd "$dir" && pwd)")
  done

  for i in "${!labels[@]}"; do
    label=${labels[i]} dir=${dirs[i]}
    tool=$dir/bin/kirjainlaari-cli
    # Where the build came from, so that the key says which ranking made a line: the
    # commit its source folder is at now (rebuild before making the panel).
    source=$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$dir/CMakeCache.txt" 2>/dev/null || true)
    commit=unknown
    if [[ -n $source ]] && git -C "$source" rev-parse HEAD > /dev/null 2>&1; then
      commit=$(git -C "$source" rev-parse --short=12 HEAD)
      [[ -z $(git -C "$source" status --porcelain --untracked-files=no) ]] || commit+="+changes"
    fi
    sums=
    for file in kirjainlaari-cli suomi.dic suomi.dic.freq nimet.dic nimet.dic.freq; do
      if [[ -e $dir/bin/$file ]]; then sums+="${sums:+ }$file=$(sha256sum < "$dir/bin/$file" | cut -c1-12)"; fi
    done
    printf '%s\t%s\t%s\t%s\n' "$label" "$dir" "$commit" "$sums" >> "$work/builds.tsv"

    for setting in plain names; do
      flags=(--max-words 3 --limit 10 --order best --threads "$threads")
      [[ $setting == plain ]] || flags+=(--names)
      mkdir -p "$work/$label/$setting" "$work/$label/$setting.err"
      n=0
      while IFS= read -r phrase; do
        n=$((n + 1))
        lists=$work/$label/$setting
        if ! "$tool" "${flags[@]}" "$phrase" > "$lists/$n" 2> "$lists.err/$n" < /dev/null; then
          echo "$label $setting \"$phrase\": the tool failed:" >&2
          cat "$lists.err/$n" >&2
          exit 1
        fi
      done < "$work/phrases.txt"
      echo "$label, $setting: $n phrases, $(cat "$work/$label/$setting"/* | wc -l) lines" >&2
    done
  done

  python3 - "$work" "$out" "${labels[@]}" << 'EOF'
import os, random, sys
work, out, labels = sys.argv[1], sys.argv[2], sys.argv[3:]
phrases = open(os.path.join(work, "phrases.txt"), encoding="utf-8").read().splitlines()
seed = int(os.environ["KL_PANEL_SEED"]) if os.environ.get("KL_PANEL_SEED") else int.from_bytes(os.urandom(8), "big")

rows = []      # (label, setting, phrase, rank, line), in the order run
distinct = {}  # (phrase, line) -> its place before the shuffle
for label in labels:
    for setting in ("plain", "names"):
        for n, phrase in enumerate(phrases, 1):
            with open(os.path.join(work, label, setting, str(n)), encoding="utf-8") as f:
                lines = [l.rstrip("\r\n") for l in f if l.strip()]
            for rank, line in enumerate(lines, 1):
                rows.append((label, setting, phrase, rank, line))
                distinct.setdefault((phrase, line), len(distinct))

blind = sorted(distinct, key=distinct.get)
random.Random(seed).shuffle(blind)
number = {item: i for i, item in enumerate(blind, 1)}

with open(out + "_blind.txt", "w", encoding="utf-8") as f:
    f.write("# Judge each line as Finnish, as it stands, the phrase beside it only for reference:\n"
            "#   fine      a line a Finnish speaker would enjoy: it says something, it could be said or written\n"
            "#   nonsense  real words that make no sense together\n"
            "#   junk      at least one word that is not a Finnish word or form (a wrong form, a non-word, a stray token)\n"
            "# Add the judgement as a last column after a tab, keeping the number first.\n"
            "# number\tphrase\tline\n")
    for i, (phrase, line) in enumerate(blind, 1):
        f.write(f"{i}\t{phrase}\t{line}\n")

with open(out + "_key.tsv", "w", encoding="utf-8") as f:
    f.write(f"# shuffle seed={seed}\n")
    f.write("# kirjainlaari-cli --max-words 3 --limit 10 --order best [--names] PHRASE\n")
    for b in open(os.path.join(work, "builds.tsv"), encoding="utf-8").read().splitlines():
        label, folder, commit, sums = b.split("\t")
        f.write(f"# build {label}: {folder} at {commit}; {sums}\n")
    f.write("number\tbuild\tnames\tphrase\trank\tline\n")
    for label, setting, phrase, rank, line in rows:
        f.write(f"{number[(phrase, line)]}\t{label}\t{'yes' if setting == 'names' else 'no'}\t{phrase}\t{rank}\t{line}\n")

print(f"{len(rows)} lines in {len(labels) * 2 * len(phrases)} lists, {len(blind)} distinct; shuffle seed {seed}", file=sys.stderr)
print(f"{out}_blind.txt\n{out}_key.tsv", file=sys.stderr)
EOF
  ;;

summary)
  [[ $# -ge 2 ]] || usage
  python3 - "$@" << 'EOF'
import sys
key_path, judged_paths = sys.argv[1], sys.argv[2:]
words = {"fine": "fine", "f": "fine", "nonsense": "nonsense", "n": "nonsense", "junk": "junk", "j": "junk"}

rows, text = [], {}
for line in open(key_path, encoding="utf-8"):
    if line.startswith("#") or line.startswith("number\t"):
        continue
    number, build, names, phrase, rank, shown = line.rstrip("\n").split("\t")
    rows.append((int(number), build, names))
    text[int(number)] = (phrase, shown)
number_of = {t: n for n, t in text.items()}

# A judgement with its phrase and line is matched by them, so that one made on
# another blind file (the same lines, other numbers) counts too; one with its
# number alone, by the number.
judged, faults = {}, []
for path in judged_paths:
    for at, line in enumerate(open(path, encoding="utf-8"), 1):
        fields = line.rstrip("\r\n").split("\t")
        if line.startswith("#") or not fields[0].strip().isdigit():
            continue
        where, judgement = f"{path}:{at}", fields[-1].strip().lower()
        if judgement not in words:
            faults.append(f"{where}: judgement '{fields[-1]}' is none of fine, nonsense, junk")
            continue
        if len(fields) >= 4:
            number = number_of.get((fields[1], fields[2]))
            if number is None:
                if len(judged_paths) == 1:
                    faults.append(f"{where}: '{fields[2]}' for '{fields[1]}' is in no list of the key")
                continue
        else:
            number = int(fields[0])
            if number not in text:
                faults.append(f"{where}: no blind line {number}")
                continue
        if judged.get(number, words[judgement]) != words[judgement]:
            faults.append(f"{where}: '{text[number][1]}' for '{text[number][0]}' judged twice, differently")
        judged[number] = words[judgement]
if faults:
    sys.exit("\n".join(faults))

builds = list(dict.fromkeys(b for _, b, _ in rows))
print(f"{'build':<12} {'names':<6} {'lines':>5} {'fine':>5} {'nonsense':>8} {'junk':>5} {'fine %':>7} {'junk %':>7}")
for build in builds:
    for names, shown in (("no", "no"), ("yes", "yes"), (None, "both")):
        mine = [n for n, b, s in rows if b == build and (names is None or s == names)]
        count = {j: sum(judged.get(n) == j for n in mine) for j in ("fine", "nonsense", "junk")}
        done = sum(count.values())
        share = lambda j: f"{100 * count[j] / done:.1f}" if done else "-"
        print(f"{build:<12} {shown:<6} {len(mine):>5} {count['fine']:>5} {count['nonsense']:>8} {count['junk']:>5} {share('fine'):>7} {share('junk'):>7}")
unjudged = sorted({n for n, _, _ in rows} - judged.keys())
if unjudged:
    print(f"unjudged ({len(unjudged)}, left out of the shares): " + " ".join(map(str, unjudged)))
EOF
  ;;

*) usage ;;
esac
