#!/usr/bin/python3
"""Builds and checks resources/suomi.dic, the Finnish word list bundled with
Kirjainlaari.

Run through scripts/make-dictionary.sh, which installs the Debian packages
this needs and extracts Tesseract's Finnish word list first.  It has to run
under Debian's own /usr/bin/python3, where python3-libvoikko puts its module.

    make_dictionary.py build --tesseract-words FILE --freedict-index FILE \
        --freedict-data FILE --output FILE
    make_dictionary.py verify FILE

What goes into the list:

* Tesseract's Finnish word list (tesseract-ocr-fin): entries that are already
  lower case, made of letters only with single hyphens between them, and
  accepted by Voikko's Finnish spell checker (voikko-fi).  Voikko only
  decides which entries stay; nothing of it is copied into the list.
* The headwords of the FreeDict Finnish-English dictionary
  (dict-freedict-fin-eng), lower-cased, under the same rule of letters and
  inner hyphens but without the spell check.

The letters are the lower-case letters of code page 1252: a-z, ß, à-ö, ø-ÿ,
š, œ and ž (not ª, º or µ, which are no letters of a word).  Entries with
spaces, digits, apostrophes, other punctuation or characters outside code
page 1252 are dropped whole, as are hyphens at either end or doubled.  Text
is taken in Unicode composed form (NFC) first.

The file: code page 1252, one word per line, every line ended by CR LF, no
byte-order mark, no Ctrl-Z, each word 1 to 128 bytes, no duplicates, sorted
by the bytes of the code page 1252 form (so "-" comes before the letters and
ä, å, ö follow z in that order).  The same packages always give the same
bytes.
"""

import argparse
import gzip
import hashlib
import re
import sys
import unicodedata

ENCODING = "cp1252"
MAX_WORD_BYTES = 128

LETTERS = (
    "abcdefghijklmnopqrstuvwxyz"
    "ß"
    + "".join(chr(c) for c in range(0xE0, 0x100) if c != 0xF7)  # à-ÿ without ÷
    + "šœž"
)
WORD_SHAPE = re.compile("[{0}]+(?:-[{0}]+)*".format(re.escape(LETTERS)))

# dictd's index writes offsets and lengths as base-64 numbers, most
# significant digit first.
DICTD_DIGITS = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"


def fits_shape(word):
    return WORD_SHAPE.fullmatch(word) is not None


def fits_length(word):
    return 1 <= len(word.encode(ENCODING)) <= MAX_WORD_BYTES


def read_tesseract_words(path):
    with open(path, encoding="utf-8") as f:
        return [unicodedata.normalize("NFC", line.rstrip("\n")) for line in f]


def dictd_number(text):
    value = 0
    for ch in text:
        value = value * 64 + DICTD_DIGITS.index(ch)
    return value


def index_key(headword):
    """The key dictfmt makes of a headword: lower case, letters, digits and
    single spaces only.  Used to check that a headword was read right."""
    kept = "".join(c for c in headword.lower() if c.isalnum() or c.isspace())
    return " ".join(kept.split())


def read_freedict_headwords(index_path, data_path):
    """Headwords as the entries themselves spell them.

    The index keys alone would not do: dictfmt strips hyphens and
    apostrophes from them ("linja-auto" is keyed "linjaauto").  Each entry's
    first line is the headword, followed by an optional " /pronunciation/"
    and an optional " <part of speech>"."""
    with gzip.open(data_path) as f:
        data = f.read()
    headwords = []
    seen_offsets = set()
    with open(index_path, encoding="utf-8") as f:
        for line in f:
            key, offset, length = line.rstrip("\n").split("\t")
            if key.startswith("00database"):
                continue  # dictfmt's own entries about the dictionary
            offset, length = dictd_number(offset), dictd_number(length)
            if offset in seen_offsets:
                continue
            seen_offsets.add(offset)
            entry = data[offset : offset + length].decode("utf-8")
            first = entry.split("\n", 1)[0]
            match = re.fullmatch(r"(.*?)(?: /[^/]*/)?(?: <[^>]*>)?", first)
            headword = unicodedata.normalize("NFC", match.group(1))
            if index_key(headword) != key:
                sys.exit(
                    "make_dictionary: headword line {!r} does not match "
                    "index key {!r}".format(first, key)
                )
            headwords.append(headword)
    return headwords


def build(args):
    import libvoikko  # only the build needs it; verify runs anywhere

    tesseract = read_tesseract_words(args.tesseract_words)
    shaped = [w for w in tesseract if fits_shape(w) and fits_length(w)]
    voikko = libvoikko.Voikko("fi")
    try:
        spelled = {w for w in shaped if voikko.spell(w)}
    finally:
        voikko.terminate()

    headwords = read_freedict_headwords(args.freedict_index, args.freedict_data)
    freedict = {
        w for w in (h.lower() for h in headwords) if fits_shape(w) and fits_length(w)
    }

    words = sorted(w.encode(ENCODING) for w in spelled | freedict)
    with open(args.output, "wb") as f:
        f.write(b"".join(w + b"\r\n" for w in words))

    print("Tesseract fin word list:        {:8d} entries".format(len(tesseract)))
    print("  lower case, letters/hyphens:  {:8d}".format(len(shaped)))
    print("  accepted by Voikko:           {:8d}".format(len(spelled)))
    print("FreeDict fin-eng headwords:     {:8d}".format(len(headwords)))
    print("  letters/hyphens, lower-cased: {:8d} distinct".format(len(freedict)))
    print("  not in the Tesseract part:    {:8d}".format(len(freedict - spelled)))
    print("Written {}: {} words".format(args.output, len(words)))


def verify(args):
    """Reads the made file back and checks every rule the program and the
    project rely on.  Exits non-zero on the first broken rule."""
    with open(args.file, "rb") as f:
        raw = f.read()

    def fail(message):
        sys.exit("make_dictionary: {}: {}".format(args.file, message))

    if raw.startswith(b"\xef\xbb\xbf"):
        fail("starts with a UTF-8 byte-order mark")
    if b"\x1a" in raw:
        fail("holds a Ctrl-Z byte, which ends reading there")
    if not raw.endswith(b"\r\n"):
        fail("the last line does not end in CR LF")
    lines = raw[:-2].split(b"\r\n")
    previous = None
    for number, line in enumerate(lines, 1):
        if b"\n" in line or b"\r" in line:
            fail("line {} has a bare LF or CR".format(number))
        if not 1 <= len(line) <= MAX_WORD_BYTES:
            fail("line {} is {} bytes long".format(number, len(line)))
        try:
            word = line.decode(ENCODING)
        except UnicodeDecodeError:
            fail("line {} is not code page 1252".format(number))
        if not fits_shape(word):
            fail("line {} is not a lower-case word: {!r}".format(number, word))
        if previous is not None and line <= previous:
            fail("line {} is out of order or repeated".format(number))
        previous = line

    longest = max(lines, key=len)
    print("Verified {}:".format(args.file))
    print("  words:         {}".format(len(lines)))
    print("  bytes:         {}".format(len(raw)))
    print("  longest word:  {} bytes ({})".format(len(longest), longest.decode(ENCODING)))
    print("  with hyphen:   {}".format(sum(1 for w in lines if b"-" in w)))
    print("  outside a-z, ä, ö, å, -: {}".format(
        sum(1 for w in lines if re.search(rb"[^a-z\xe4\xf6\xe5-]", w))))
    print("  sha256:        {}".format(hashlib.sha256(raw).hexdigest()))
    print("  CR LF line ends, code page 1252, sorted, unique, no BOM, no Ctrl-Z")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    commands = parser.add_subparsers(dest="command", required=True)
    b = commands.add_parser("build", help="make the word list")
    b.add_argument("--tesseract-words", required=True)
    b.add_argument("--freedict-index", required=True)
    b.add_argument("--freedict-data", required=True)
    b.add_argument("--output", required=True)
    v = commands.add_parser("verify", help="check a made word list")
    v.add_argument("file")
    args = parser.parse_args()
    {"build": build, "verify": verify}[args.command](args)


if __name__ == "__main__":
    main()
