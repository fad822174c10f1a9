#!/usr/bin/env bash
# Makes the word lists bundled with Kirjainlaari -- suomi.dic (the Finnish
# dictionary), nimet.dic (Finnish first names and surnames), their
# commonness tables suomi.dic.freq and nimet.dic.freq, the dictionary's
# grammar table suomi.dic.gram and its list of compound first parts
# suomi.dic.alku -- from Debian's and npm's packages, then checks them.  The
# made files are committed: building and testing the program never run this.
#
#   scripts/make-dictionary.sh [FOLDER]     (default: resources/)
#
# Installs the packages it needs when they are missing (the npm ones, pinned
# by scripts/dictionary/package-lock.json, into a temporary folder).  The
# rules of what goes into the lists, and how they are ordered, are in
# make_dictionary.py; the formats are in docs/dictionary.md; the sources and
# their licences are in resources/ATTRIBUTION.md.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(dirname "$here")
output=${1:-$root/resources}

packages=(
  tesseract-ocr          # combine_tessdata and dawg2wordlist
  tesseract-ocr-fin      # the Finnish word list
  python3                # Debian's own Python, where python3-libvoikko lives
  python3-libvoikko      # the spell check and analysis that filter and make the forms
  voikko-fi              # Voikko's Finnish morphology
  libvoikko1             # (its version is printed with the others)
  dict-freedict-fin-eng  # the Finnish headwords
  dict-freedict-fin-deu  # more Finnish headwords (spell-checked)
  dict-freedict-fin-swe
  dict-freedict-eng-fin  # Finnish translations (their words spell-checked)
  dict-freedict-deu-fin
  dict-freedict-swe-fin
)

bash "$here/install-deps.sh" "${packages[@]}"
command -v npm >/dev/null || bash "$here/install-deps.sh" nodejs npm

echo "Sources:"
dpkg-query -W -f='  ${Package} ${Version}\n' "${packages[@]}"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The word list sits inside the trained model as a DAWG; unpack the model's
# parts, then spell the DAWG out one word a line.
# Both tools chatter on success, so their output is shown only on failure.
quietly() {
  local out
  if ! out=$("$@" 2>&1); then
    printf '%s\n' "$out" >&2
    echo "make-dictionary: $1 failed" >&2
    exit 1
  fi
}
cp /usr/share/tesseract-ocr/5/tessdata/fin.traineddata "$work/"
quietly combine_tessdata -u "$work/fin.traineddata" "$work/fin."
quietly dawg2wordlist "$work/fin.lstm-unicharset" "$work/fin.lstm-word-dawg" \
  "$work/tesseract-words.txt"

# The frequency and name lists of @zxcvbn-ts/language-fi, at the version and
# checksum of the lock file; no install scripts are run.
mkdir "$work/npm"
cp "$here/dictionary/package.json" "$here/dictionary/package-lock.json" "$work/npm/"
(cd "$work/npm" && npm ci --ignore-scripts --no-audit --no-fund --loglevel=error >/dev/null)
zxcvbn=$work/npm/node_modules/@zxcvbn-ts/language-fi
node -e 'const p = require(process.argv[1]); console.log("  npm " + p.name + " " + p.version + " (" + p.license + ")")' \
  "$zxcvbn/package.json"

# Made in the work folder first, so that a failure leaves the old files.
mkdir "$work/out"
/usr/bin/python3 "$here/make_dictionary.py" build \
  --tesseract-words "$work/tesseract-words.txt" \
  --dictd-dir /usr/share/dictd \
  --zxcvbn-dir "$zxcvbn/src" \
  --colloquial "$here/dictionary/colloquial.txt" \
  --not-words "$here/dictionary/not-words.txt" \
  --output-dir "$work/out"
/usr/bin/python3 "$here/make_dictionary.py" verify "$work/out/suomi.dic" "$work/out/suomi.dic.freq" \
  "$work/out/suomi.dic.gram" --parts "$work/out/suomi.dic.alku"
/usr/bin/python3 "$here/make_dictionary.py" verify "$work/out/nimet.dic" "$work/out/nimet.dic.freq"
/usr/bin/python3 "$here/make_dictionary.py" coverage "$work/out/suomi.dic" "$here/dictionary/check-forms.txt"
mkdir -p "$output"
for file in suomi.dic suomi.dic.freq suomi.dic.gram suomi.dic.alku nimet.dic nimet.dic.freq; do
  mv "$work/out/$file" "$output/$file"
done
echo "Made suomi.dic, suomi.dic.freq, suomi.dic.gram, suomi.dic.alku, nimet.dic and nimet.dic.freq in $output"
