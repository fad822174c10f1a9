#!/usr/bin/env bash
# Makes resources/suomi.dic, the Finnish word list bundled with Kirjainlaari,
# from Debian's packages, then checks the result.  The made file is committed:
# building and testing the program never run this.
#
#   scripts/make-dictionary.sh [OUTPUT]     (default: resources/suomi.dic)
#
# Installs the packages it needs when they are missing.  The rules of what
# goes into the list, and how it is ordered, are in make_dictionary.py; the
# sources and their licences are in resources/ATTRIBUTION.md.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(dirname "$here")
output=${1:-$root/resources/suomi.dic}

packages=(
  tesseract-ocr          # combine_tessdata and dawg2wordlist
  tesseract-ocr-fin      # the Finnish word list
  python3                # Debian's own Python, where python3-libvoikko lives
  python3-libvoikko      # the spell check that filters the Tesseract list
  voikko-fi              # Voikko's Finnish morphology
  dict-freedict-fin-eng  # the Finnish headwords
)

bash "$here/install-deps.sh" "${packages[@]}"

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

# Written beside the target first, so that a failure leaves the old file.
/usr/bin/python3 "$here/make_dictionary.py" build \
  --tesseract-words "$work/tesseract-words.txt" \
  --freedict-index /usr/share/dictd/freedict-fin-eng.index \
  --freedict-data /usr/share/dictd/freedict-fin-eng.dict.dz \
  --output "$work/suomi.dic"
/usr/bin/python3 "$here/make_dictionary.py" verify "$work/suomi.dic"
mv "$work/suomi.dic" "$output"
echo "Made $output"
