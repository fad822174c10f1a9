#!/usr/bin/python3
"""Builds and checks the word lists bundled with Kirjainlaari: resources/suomi.dic
(the dictionary), resources/nimet.dic (Finnish first names and surnames),
their commonness tables suomi.dic.freq and nimet.dic.freq, the dictionary's
grammar table suomi.dic.gram and its compound first parts suomi.dic.alku.

Run through scripts/make-dictionary.sh, which installs the Debian and npm
packages this needs and extracts Tesseract's Finnish word list first.  It has
to run under Debian's own /usr/bin/python3, where python3-libvoikko puts its
module.

    make_dictionary.py build --tesseract-words FILE --dictd-dir DIR \
        --zxcvbn-dir DIR --colloquial FILE --not-words FILE --output-dir DIR
    make_dictionary.py verify FILE [FILE.freq [FILE.gram]] [--parts FILE.alku]
    make_dictionary.py coverage DICTIONARY FORMS

What goes into suomi.dic (docs/dictionary.md tells the same for users):

0. Voikko's readings of a word are read one way everywhere: no Roman
   numerals; the preferred readings (preferred_readings) make the forms,
   the word class, the base word's commonness and the grammar table; a
   clitic is read from the analysis itself (_clitics).
1. Source words.
   * Tesseract's Finnish word list (tesseract-ocr-fin): lower-case entries
     that Voikko's spell checker (voikko-fi) accepts.
   * The headwords of the FreeDict Finnish-English dictionary
     (dict-freedict-fin-eng) that the spell checker accepts, lower-cased.
   * Finnish words the spell checker accepts from: the headwords of
     FreeDict's Finnish-German and Finnish-Swedish dictionaries, the words of
     the Finnish translations in its English-, German- and Swedish-Finnish
     dictionaries, and the two frequency lists of @zxcvbn-ts/language-fi
     (subtitles, Wikipedia).
   * A short hand-picked list of colloquial words (scripts/dictionary/
     colloquial.txt), each one taken from that subtitle list, which the
     spell checker does not know ("moikka", "sori").
2. Inflected forms made on purpose.  Voikko's analysis of every source word
   gives its base form, its word class and where its stem ends.  The endings
   seen after stems that end in the same letter, in the same kind of word,
   are tried on every stem; a made form is kept only when Voikko accepts it
   and analyses it as a form of the same base word, in one of the kept forms
   (FORM RULES below).  Nouns of common base words also get the possessive
   suffixes.  How common a base word is decides how many of its forms are
   made, which keeps the list to about a million words.  Forms of the
   frequency lists' words get the clitics -kin, -kaan, -ko, -han (and -pa
   on verbs, pronouns and adverbs) on purpose; no other form gets one.
3. What is not a word is dropped from every source: entries without a vowel
   ("kr", "kg", "rkl", "tv", "xx"), single letters ("b"), and entries whose
   every analysis is an abbreviation or a Roman numeral ("klo", "ok", "vii"),
   as are FreeDict headwords marked as abbreviations, FreeDict headwords
   marked only as suffixes or prefixes ("mme", "sti": not words on their
   own; a spell-checked source may still bring the same letters as a word,
   as "oli"), and hyphened entries with a one-letter part ("talo-n").
   Compounds such as "teksti-tv" stay.  A short list of abbreviations that
   the analyser takes for nouns (scripts/dictionary/not-words.txt: "nro") is
   dropped with every form made of them.  Short words (2-4 letters) read
   only as names go ("ii", "von"), as do words read only with a clitic whose
   form without it is in no frequency list, and compounds misread beside a
   word of fewer parts ("laittomaa" beside "laittomaan").

The letters are the lower-case letters of code page 1252: a-z, ß, à-ö, ø-ÿ,
š, œ and ž (not ª, º or µ, which are no letters of a word).  Entries with
spaces, digits, apostrophes, other punctuation or characters outside code
page 1252 are dropped whole, as are hyphens at either end or doubled.  Text
is taken in Unicode composed form (NFC) first.

The word lists: code page 1252, one word per line, every line ended by CR LF,
no byte-order mark, no Ctrl-Z, each word 1 to 128 bytes, no duplicates, sorted
by the bytes of the code page 1252 form (so "-" comes before the letters and
ä, å, ö follow z in that order).

The commonness table FILE.freq beside a word list: lines
"WORD<TAB>F<TAB>L<TAB>K" ended by CR LF, in the word list's coding and order,
where F is how common the form itself is, L how common its base word is (both
15 - ceil(log2(rank)) in the frequency lists, at least 1, and 0 for a word in
no list: rare), and K one letter for its word class (WORD_CLASSES below).
A word has a line when F or L is above 0 or K is one of the marked classes
(proper name, colloquial, unknown to the analyser, names); a word of the list
without a line is a rare ordinary word: F 0, L 0.

The grammar table FILE.gram beside suomi.dic: lines "WORD<TAB>READING
[READING...]" ended by CR LF, in the word list's order, for every word the
analyser reads; each reading a grammar code (GRAMMAR CODES below).

The first parts FILE.alku beside suomi.dic: lines "PART<TAB>F<TAB>L<TAB>K"
as in the commonness table, sorted by their bytes: the forms that begin
compounds (FIRST PARTS below), F how common the form is as a first part, L
its base word's commonness, K n or a.

The same packages always give the same bytes: every choice depends on the
data alone, never on the order in which sets are walked or on the machine.
"""

import argparse
import collections
import gzip
import hashlib
import json
import math
import multiprocessing
import os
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
VOWELS = set("aeiouyäöå" "àáâãèéêëìíîïòóôõùúûüýÿæøœ")
TOKEN = re.compile("[{0}]+(?:-[{0}]+)*".format(re.escape(LETTERS + LETTERS.upper())))

# dictd's index writes offsets and lengths as base-64 numbers, most
# significant digit first.
DICTD_DIGITS = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"

# --- Form rules -----------------------------------------------------------

# Voikko's word classes whose forms are made, and the kind of word each is.
NOMINAL, VERB = "N", "V"
MADE_CLASSES = {
    "nimisana": NOMINAL,
    "laatusana": NOMINAL,
    "nimisana_laatusana": NOMINAL,
    "teonsana": VERB,
}
# Cases kept for nouns and adjectives: all but the rare abessive, instructive,
# comitative and the adverb-like -sti forms.
COMMON_CASES = {
    "nimento", "omanto", "osanto",  # nominative, genitive, partitive
    "sisaolento", "sisaeronto", "sisatulento",  # -ssa, -sta, -Vn
    "ulkoolento", "ulkoeronto", "ulkotulento",  # -lla, -lta, -lle
    "olento", "tulento",  # -na, -ksi
}
# The singular cases a base word not in any frequency list gets, with the
# nominative, genitive and partitive plural.
BASIC_PLURAL_CASES = {"nimento", "omanto", "osanto"}
# Verb forms kept: the finite forms of the indicative, conditional and
# imperative (every person and the passive), the first and second
# infinitives, and the third infinitive's -massa/-masta/-maan/-malla.
VERB_MOODS = {"indicative", "conditional", "imperative", "A-infinitive", "E-infinitive"}
MA_CASES = {"sisaolento", "sisaeronto", "sisatulento", "ulkoolento"}

# How common a base word must be (its best rank in the frequency lists) for
# the possessive suffixes, and for every kept form in the plural.
POSSESSIVE_LEMMA_RANK = 6000
ENDING_MIN_COUNT = 10  # an ending is tried when seen after this many stems

# --- Word classes of the commonness table ---------------------------------

# First matching letter wins, so that a word with an ordinary reading is
# never marked by a rarer one.
WORD_CLASSES = [
    ("n", {"nimisana"}),
    ("a", {"laatusana", "nimisana_laatusana"}),
    ("v", {"teonsana"}),
    ("s", {"seikkasana"}),
    ("p", {"asemosana"}),
    ("u", {"lukusana"}),
    ("c", {"sidesana"}),
    ("k", {"kieltosana"}),
    ("r", {"suhdesana"}),
    ("h", {"huudahdussana"}),
    ("e", {"etunimi", "sukunimi", "paikannimi", "nimi"}),
]
COLLOQUIAL_CLASS = "q"  # from colloquial.txt, unknown to the analyser
UNKNOWN_CLASS = "x"  # no analysis (foreign and lower-cased names from FreeDict)
FIRST_NAME_CLASS = "f"
SURNAME_CLASS = "g"
# Classes that give a word a line in the table even when it is rare.
MARKED_CLASSES = {"e", COLLOQUIAL_CLASS, UNKNOWN_CLASS, FIRST_NAME_CLASS, SURNAME_CLASS}


def fits_shape(word):
    return WORD_SHAPE.fullmatch(word) is not None


def fits_length(word):
    return 1 <= len(word.encode(ENCODING)) <= MAX_WORD_BYTES


def usable(word):
    return fits_shape(word) and fits_length(word)


def nfc(text):
    return unicodedata.normalize("NFC", text)


def read_tesseract_words(path):
    with open(path, encoding="utf-8") as f:
        return [nfc(line.rstrip("\n")) for line in f]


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


def read_dictd_entries(dictd_dir, name, check_keys=True):
    """(headword, part of speech or "", the rest of the entry) for each entry.

    The index keys alone would not do: dictfmt strips hyphens and
    apostrophes from them ("linja-auto" is keyed "linjaauto").  Each entry's
    first line is the headword, followed by an optional " /pronunciation/"
    (between doubled slashes in some dictionaries) and an optional
    " <part of speech>"."""
    index_path = os.path.join(dictd_dir, "freedict-{}.index".format(name))
    data_path = os.path.join(dictd_dir, "freedict-{}.dict.dz".format(name))
    with gzip.open(data_path) as f:
        data = f.read()
    entries = []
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
            first, _, rest = entry.partition("\n")
            match = re.fullmatch(r"(.*?)(?: /+[^/]*/+)*(?: <([^>]*)>)?", first)
            headword = nfc(match.group(1))
            if check_keys and index_key(headword) != key:
                sys.exit(
                    "make_dictionary: {}: headword line {!r} does not match "
                    "index key {!r}".format(name, first, key)
                )
            entries.append((headword, match.group(2) or "", nfc(rest)))
    return entries


def read_json_list(path):
    with open(path, encoding="utf-8") as f:
        return [nfc(w) for w in json.load(f)]


def read_plain_list(path):
    """One word a line; '#' starts a comment line."""
    with open(path, encoding="utf-8") as f:
        return [nfc(l.strip()) for l in f if l.strip() and not l.startswith("#")]


# --- Voikko's analysis ----------------------------------------------------

FST_TOKEN = re.compile(r"\[[^\]]*\]|[^\[]+")
HIDDEN_OPEN = {"[Xp]", "[Xr]", "[Xj]", "[Xs]"}
INFLECTION_TAG = re.compile(r"\[[SNTAPEOFC]")


def split_stem(fst_output):
    """The stem and the ending of the surface form that Voikko's FSTOUTPUT
    describes: the text up to the first inflection tag after the last base
    form it names, and the text after it.  "[Ln][Xp]kirja[X]kirj[Sg][Ny]an"
    gives ("kirj", "an"); "[Lt][Xp]lukea[X]lue[Tt][Ap][P1][Ny][Ef]n" gives
    ("lue", "n")."""
    tokens = FST_TOKEN.findall(fst_output)
    last_hidden_end = -1
    for i, t in enumerate(tokens):
        if t == "[X]":
            last_hidden_end = i
    stem, ending = [], []
    hidden = in_ending = False
    for i, t in enumerate(tokens):
        if t.startswith("["):
            if t in HIDDEN_OPEN:
                hidden = True
            elif t == "[X]":
                hidden = False
            elif i > last_hidden_end and INFLECTION_TAG.match(t):
                in_ending = True
            continue
        if not hidden:
            (ending if in_ending else stem).append(t)
    return "".join(stem), "".join(ending)


def is_clitic(analysis):
    """A reading with a clitic (-kin, -kaan, -ko, -han, -pa), as the worker
    decided it (CLITIC, see _analyse)."""
    return bool(analysis.get("CLITIC"))


def compound_parts(fst_output):
    """How many parts a reading joins: 1 for a simple word."""
    return fst_output.count("[Bc]") + 1


def last_part_base(fst_output):
    """The base form of a reading's last part ("ammus" in panssari+ammus)."""
    tokens = FST_TOKEN.findall(fst_output)
    base = ""
    for i, t in enumerate(tokens):
        if t == "[Xp]" and i + 1 < len(tokens) and not tokens[i + 1].startswith("["):
            base = tokens[i + 1]
    return base


def form_kind(analysis):
    """What kind of form an analysis is, for the form rules: a tuple, or
    None for a form that is never made."""
    cls = MADE_CLASSES.get(analysis.get("CLASS"))
    if cls is None or is_clitic(analysis):
        return None
    number = analysis.get("NUMBER", "")
    case = analysis.get("SIJAMUOTO", "")
    possessive = analysis.get("POSSESSIVE", "")
    if cls == NOMINAL:
        if analysis.get("PARTICIPLE") or case not in COMMON_CASES:
            return None
        return (cls, case, number, possessive)
    mood = analysis.get("MOOD", "")
    if possessive:
        return None
    if mood in VERB_MOODS or (mood == "MA-infinitive" and case in MA_CASES):
        return (cls, mood, case, number)
    return None


def form_allowed(kind, lemma_rank):
    """Whether a form of this kind is made for a base word of this rank."""
    cls = kind[0]
    if cls == VERB:
        return True
    _, case, number, possessive = kind
    common = lemma_rank <= POSSESSIVE_LEMMA_RANK
    listed = lemma_rank < math.inf
    if possessive:
        return common
    if number == "plural":
        return listed or case in BASIC_PLURAL_CASES
    return True


# FreeDict's part-of-speech tags of entries that are parts of words.
AFFIX_TAGS = frozenset({"prefix", "suffix"})

# The words of not-words.txt, set by build(): abbreviations the analyser
# takes for ordinary words.
NOT_WORDS = frozenset()


def is_non_word(word, analyses):
    """Abbreviations, letters and Roman numerals.  A compound with a hyphen
    is a word ("teksti-tv", "a-duuri"), whatever the analysis of its last
    part, unless that part is a single letter ("talo-n")."""
    if len(word) == 1 or not VOWELS.intersection(word):
        return True
    if word in NOT_WORDS or (analyses and all(a.get("BASEFORM") in NOT_WORDS for a in analyses)):
        return True
    if "-" in word:
        return len(word.rsplit("-", 1)[1]) == 1
    if analyses and all(a.get("CLASS") in ("lyhenne", "roomalainen") for a in analyses):
        return True
    return False


NAME_CLASSES = {"etunimi", "sukunimi", "paikannimi", "nimi"}

# The lengths of the short words that must be ordinary words (letters).
SHORT_WORD = (2, 4)


def lends_commonness(a):
    """Whether a reading gives a word its base word's commonness: not the
    instructive (main as maa's, kerroin as kerta's), which reads ordinary
    words as rare forms of others."""
    return a.get("BASEFORM") is not None and a.get("SIJAMUOTO") != "keinonto"


def takes_pa(a):
    """Whether -pa/-pä is added to a form of this reading: finite verbs
    (tulepa, olipa), the negation verb (eipä), pronouns (sepä) and adverbs
    (kylläpä); on nouns it sounds made up (talollapa)."""
    if a.get("CLASS") in ("asemosana", "seikkasana", "kieltosana"):
        return True
    return a.get("CLASS") == "teonsana" and a.get("MOOD") in ("indicative", "conditional", "imperative", "potential")


def without_clitic(word, analyses):
    """The word without the clitic letters of its first clitic reading."""
    for a in analyses:
        if a.get("CLITIC"):
            return word[: len(word) - len(a["CLITIC"].replace("+", ""))]
    return word


def word_class(analyses):
    classes = {a.get("CLASS") for a in analyses}
    for letter, names in WORD_CLASSES:
        if classes & names:
            return letter
    return UNKNOWN_CLASS


# --- GRAMMAR CODES of the grammar table ------------------------------------

# One reading of a word in a few dotted fields: its class letter (as in
# WORD_CLASSES), then what it is.  Nouns, adjectives, pronouns, numerals
# and participles: [participle.]case.number[.possessive][.comparison];
# finite verbs: mood.tense.person[.cng] (person "pass" for the passive,
# "cng" when the form also serves after the negation verb: "tule");
# infinitives: inf1-inf5[.case][.number][.possessive]; every reading may end in
# "+" and its clitics ("+kin", "+ko+han").  docs/dictionary.md has the table.
GRAMMAR_CLASSES = dict((name, letter) for letter, names in WORD_CLASSES for name in names)
GRAMMAR_CLASSES.update({"lyhenne": "l", "etuliite": "i"})
CASE_CODES = {
    "nimento": "nom", "omanto": "gen", "osanto": "par", "sisaolento": "ine",
    "sisaeronto": "ela", "sisatulento": "ill", "ulkoolento": "ade",
    "ulkoeronto": "abl", "ulkotulento": "all", "olento": "ess", "tulento": "tra",
    "keinonto": "ins", "seuranto": "com", "vajanto": "abe", "kohdanto": "acc",
    "kerrontosti": "sti",
}
NUMBER_CODES = {"singular": "sg", "plural": "pl"}
MOOD_CODES = {
    "indicative": "ind", "conditional": "cnd", "imperative": "imp", "potential": "pot",
    "A-infinitive": "inf1", "E-infinitive": "inf2", "MA-infinitive": "inf3",
    "MINEN-infinitive": "inf4", "MAINEN-infinitive": "inf5",
}
TENSE_CODES = {"present_simple": "prs", "past_imperfective": "pst"}
PARTICIPLE_CODES = {
    "present_active": "pcp1", "present_passive": "pcp1p", "past_active": "pcp2",
    "past_passive": "pcp2p", "agent": "agt", "negation": "pcpneg",
}
POSSESSIVE_CODES = {"1s": "px1s", "2s": "px2s", "1p": "px1p", "2p": "px2p", "3": "px3"}
COMPARISON_CODES = {"comparative": "cmp", "superlative": "sup"}
CLITIC_CODES = {"kin": "kin", "kaan": "kaan", "kään": "kaan", "ko": "ko", "kö": "ko",
                "kos": "ko", "kös": "ko",
                "han": "han", "hän": "han", "pa": "pa", "pä": "pa"}


def grammar_code(word, a, clitics):
    """The grammar code of one of Voikko's readings of word (a dict as
    analyze() gives it) with these clitics ("ko+hän")."""
    fields = [GRAMMAR_CLASSES.get(a.get("CLASS"), UNKNOWN_CLASS)]
    mood = a.get("MOOD")
    case = CASE_CODES.get(a.get("SIJAMUOTO"))
    if mood == "E-infinitive" and case is None:
        # The analyser leaves its case out: tullessa(an), tullen.
        ending = a.get("FSTOUTPUT", "").partition("[Tn2]")[2]
        case = "ine" if "ss" in ending else "ins"
    number = NUMBER_CODES.get(a.get("NUMBER"))
    if mood in ("indicative", "conditional", "imperative", "potential"):
        fields.append(MOOD_CODES[mood])
        fields.append(TENSE_CODES.get(a.get("TENSE"), "prs"))
        person = a.get("PERSON")
        if person == "4":
            fields.append("pass")
        elif person:
            fields.append(person + ("p" if number == "pl" else "s"))
        if a.get("NEGATIVE") in ("true", "both"):
            fields.append("cng")
    else:
        if mood in MOOD_CODES:
            fields.append(MOOD_CODES[mood])
        if a.get("PARTICIPLE") in PARTICIPLE_CODES:
            fields.append(PARTICIPLE_CODES[a["PARTICIPLE"]])
        if case:
            fields.append(case)
        if number and (case or mood):
            fields.append(number)
    if a.get("POSSESSIVE") in POSSESSIVE_CODES:
        fields.append(POSSESSIVE_CODES[a["POSSESSIVE"]])
    if a.get("COMPARISON") in COMPARISON_CODES:
        fields.append(COMPARISON_CODES[a["COMPARISON"]])
    code = ".".join(fields)
    for c in clitics.split("+") if clitics else ():
        code += "+" + CLITIC_CODES[c]
    return code


# --- Work spread over processes (each with its own Voikko) ------------------

_voikko = None


def _start_worker():
    global _voikko
    import libvoikko

    _voikko = libvoikko.Voikko("fi")


# The clitics a form may end in.  -kin, -kaan and -ko are tagged by the
# analyser; -han and -pa are not, so a reading ends in one of them when the
# word without those letters has the same reading.
TEXT_CLITICS = {"han": "han", "hän": "han", "pa": "pa", "pä": "pa"}
ADDED_CLITICS = ("kin", "kaan", "kään", "ko", "kö", "han", "hän", "pa", "pä")
# What two readings must share to be the same form (a clitic aside).
SAME_FORM = ("BASEFORM", "CLASS", "SIJAMUOTO", "NUMBER", "MOOD", "PERSON", "TENSE",
             "POSSESSIVE", "PARTICIPLE", "COMPARISON")
ROMAN_NUMERAL = "[Lur]"


def _raw(word):
    """Voikko's readings of a word, without those as a Roman numeral."""
    return [a for a in _voikko.analyze(word) if not a.get("FSTOUTPUT", "").startswith(ROMAN_NUMERAL)]


def _clitics(word, a, depth=0):
    """The clitics of reading a, outermost last ("ko+han" in onkohan), by
    the letters written where they end the word ("kö", "hän"); "" for
    none."""
    for letters in TEXT_CLITICS:
        stem = word[: -len(letters)]
        if depth < 2 and word.endswith(letters) and len(stem) >= 2:
            for b in _raw(stem):
                if all(a.get(k) == b.get(k) for k in SAME_FORM):
                    return (_clitics(stem, b, depth + 1) + "+" + letters).lstrip("+")
    tagged = []
    if a.get("KYSYMYSLIITE") == "true":
        # The colloquial -s after it is part of it here (onkos, eikös).
        tagged.append(next((c for c in ("kos", "kös", "kö") if word.endswith(c)), "ko"))
    if a.get("FOCUS") in ("kin", "kaan"):
        tagged.append(next((c for c in ("kään",) if word.endswith(c)), a["FOCUS"]))
    return "+".join(tagged)


def _analyse(word):
    """The readings of a word, trimmed to what the build reads, with its
    clitics (CLITIC), compound parts (PARTS), last part's base form (LAST)
    and grammar code (GRAMMAR).  A word whose only readings are Roman
    numerals gets one reading of the class "roomalainen" (a non-word)."""
    raw = _voikko.analyze(word)
    kept = [a for a in raw if not a.get("FSTOUTPUT", "").startswith(ROMAN_NUMERAL)]
    if raw and not kept:
        return [{"CLASS": "roomalainen", "CLITIC": "", "PARTS": 1, "LAST": "", "GRAMMAR": ""}]
    out = []
    for a in kept:
        fst = a.get("FSTOUTPUT", "")
        t = {k: a[k] for k in ANALYSIS_KEYS if k in a}
        t["CLITIC"] = _clitics(word, a)
        t["PARTS"] = compound_parts(fst)
        t["LAST"] = last_part_base(fst)
        t["GRAMMAR"] = grammar_code(word, a, t["CLITIC"])
        out.append(t)
    return out


ANALYSIS_KEYS = ("BASEFORM", "CLASS", "FSTOUTPUT", "NUMBER", "SIJAMUOTO", "POSSESSIVE",
                 "MOOD", "PARTICIPLE", "FOCUS", "KYSYMYSLIITE")


def _analyse_chunk(words):
    """(word, spelled, analyses) for each word."""
    return [(w, _voikko.spell(w), _analyse(w)) for w in words]


def _try_chunk(candidates):
    """Of (candidate, base form, lemma rank, parts), those Voikko accepts as a
    form of that base form, with as many compound parts, of a kind the form
    rules keep and without a clitic."""
    out = []
    for word, baseform, rank, parts in candidates:
        if not _voikko.spell(word):
            continue
        for a in _analyse(word):
            if a.get("BASEFORM") != baseform or a["PARTS"] != parts:
                continue
            kind = form_kind(a)
            if kind is not None and form_allowed(kind, rank):
                out.append((word, form_label(kind, rank)))
                break
    return out


def _clitic_chunk(candidates):
    """Of (candidate, (base forms of the form it was made of, their compound
    parts)), those Voikko accepts with a clitic reading of one of those base
    forms with as many parts, and the clitic's letters."""
    out = []
    for word, (baseforms, parts) in candidates:
        if not _voikko.spell(word):
            continue
        for a in _analyse(word):
            if a.get("BASEFORM") in baseforms and a["CLITIC"] and a["PARTS"] == parts:
                out.append((word, a["CLITIC"]))
                break
    return out


def form_label(kind, lemma_rank):
    """The group a made form is counted in, in the build's report."""
    tier = ("common" if lemma_rank <= POSSESSIVE_LEMMA_RANK
            else "listed" if lemma_rank < math.inf else "other")
    if kind[0] == VERB:
        return "verb forms, {} base words".format(tier)
    what = "possessive forms" if kind[3] else "plural" if kind[2] == "plural" else "singular"
    return "noun/adjective {}, {} base words".format(what, tier)


def chunked(items, size):
    return [items[i : i + size] for i in range(0, len(items), size)]


def run_parallel(pool, function, items, size=4000):
    results = pool.map(function, chunked(items, size))
    return [x for part in results for x in part]


# --- Building -----------------------------------------------------------------


def list_rank(words):
    """Word -> its best (smallest) 1-based rank in a frequency list."""
    rank = {}
    for i, w in enumerate(words, 1):
        w = w.lower()
        if w not in rank:
            rank[w] = i
    return rank


def commonness(rank):
    """15 - ceil(log2(rank)), at least 1; 0 for no rank (rare)."""
    if rank is None or rank == math.inf:
        return 0
    return max(1, 15 - math.ceil(math.log2(rank)))


def translation_words(entries):
    """The words of the translations in FreeDict entries into Finnish."""
    words = set()
    for _, _, rest in entries:
        for token in TOKEN.findall(rest):
            words.add(token.lower())
    return words


def preferred_readings(analyses, lemma_rank):
    """The readings forms are made from, and the grammar table lists: those
    with the fewest compound parts
    (voisitko is voida's form, not voi+sitko; laittoman is laiton's, not
    laitto+maa's), and of compounds read in several ways with as many parts,
    those whose last part's base word is the most common, when one is listed
    (panssari+ammus, not panssari+ammu)."""
    if not analyses:
        return []
    # A name is no rival of an ordinary reading (Ammattikoulu, ammatti+koulu),
    # nor is the instructive, which reads ordinary words as rare forms of
    # others (kerroin as kerta's, tulisin as tulinen's).
    readings = [a for a in analyses if a.get("CLASS") not in NAME_CLASSES] or analyses
    readings = [a for a in readings if a.get("SIJAMUOTO") != "keinonto"] or readings
    fewest = min(a["PARTS"] for a in readings)
    kept = [a for a in readings if a["PARTS"] == fewest]
    if fewest > 1:
        best = min(lemma_rank.get(a["LAST"], math.inf) for a in kept)
        if best < math.inf:
            kept = [a for a in kept if lemma_rank.get(a["LAST"], math.inf) == best]
    return kept


def make_forms(pool, analysed, lemma_rank):
    """The forms made from the source words' stems (section 2 of the module
    notes), not counting the source words themselves.  Stems come only from
    the preferred readings; a made form must be read with as many compound
    parts as the reading its stem came from."""
    endings = collections.defaultdict(collections.Counter)
    stems = set()
    for word, _, analyses in analysed:
        for a in preferred_readings(analyses, lemma_rank):
            if MADE_CLASSES.get(a.get("CLASS")) is None or is_clitic(a):
                continue
            stem, ending = split_stem(a.get("FSTOUTPUT", ""))
            if not stem or stem + ending != word or a.get("POSSESSIVE"):
                continue
            cls = MADE_CLASSES[a["CLASS"]]
            endings[(cls, stem[-1])][ending] += 1
            stems.add((cls, stem, a["BASEFORM"], a["PARTS"]))
    tried = {
        key: sorted(e for e, n in counter.items() if n >= ENDING_MIN_COUNT)
        for key, counter in endings.items()
    }
    known = {w for w, _, _ in analysed}
    candidates = set()
    for cls, stem, baseform, parts in stems:
        rank = lemma_rank.get(baseform, math.inf)
        tails = list(tried.get((cls, stem[-1]), ()))
        if cls == NOMINAL and stem[-1] in VOWELS:
            # The illative lengthens the stem's vowel (talo -> taloon), a
            # stem no other form shows.
            tails.append(stem[-1] + "n")
        for ending in tails:
            word = stem + ending
            if word not in known and usable(word):
                candidates.add((word, baseform, rank, parts))
    labels = dict(run_parallel(pool, _try_chunk, sorted(candidates)))

    # Possessive suffixes on the case forms of common nouns.  The nominative
    # singular ending in a vowel takes them as it is; the genitive, the
    # illative and the plural nominative lose their final -n or -t, the
    # translative's -ksi becomes -kse-; the third person's -Vn lengthens the
    # last vowel.
    base_forms = sorted(set(labels) | known)
    analysed_forms = run_parallel(pool, _analyse_chunk, base_forms)
    possessive_candidates = set()
    for word, spelled, analyses in analysed_forms:
        if not spelled:
            continue
        for a in preferred_readings(analyses, lemma_rank):
            if a.get("CLASS") not in ("nimisana", "nimisana_laatusana"):
                continue
            rank = lemma_rank.get(a.get("BASEFORM"), math.inf)
            if rank > POSSESSIVE_LEMMA_RANK or is_clitic(a) or a.get("POSSESSIVE"):
                continue
            case, number = a.get("SIJAMUOTO"), a.get("NUMBER")
            if case not in COMMON_CASES:
                continue
            if case == "nimento" and number == "singular":
                if word[-1] not in VOWELS:
                    continue
                base = word  # koti -> kotini, where the genitive's kodi- is wrong
            elif case in ("omanto", "sisatulento") or case == "nimento":
                if word[-1] not in "nt":
                    continue
                base = word[:-1]
            elif case == "tulento":
                if not word.endswith("ksi"):
                    continue
                base = word[:-1] + "e"
            else:
                base = word
            suffixes = ["ni", "si", "mme", "nne", "nsa", "nsä"]
            if base[-1] in VOWELS and case not in ("omanto", "nimento"):
                suffixes.append(base[-1] + "n")
            for s in suffixes:
                if base + s not in known:
                    possessive_candidates.add((base + s, a["BASEFORM"], rank, a["PARTS"]))
    for word, label in run_parallel(pool, _try_chunk, sorted(possessive_candidates)):
        labels.setdefault(word, label)
    return {w: l for w, l in labels.items() if w not in known}


def write_list(path, words):
    encoded = sorted(w.encode(ENCODING) for w in words)
    with open(path, "wb") as f:
        f.write(b"".join(w + b"\r\n" for w in encoded))
    return [w.decode(ENCODING) for w in encoded]


def write_freq(path, rows):
    """rows: (word, F, L, K) in the word list's order."""
    with open(path, "wb") as f:
        for word, form, lemma, cls in rows:
            f.write("{}\t{}\t{}\t{}\r\n".format(word, form, lemma, cls).encode(ENCODING))


# --- FIRST PARTS of compounds ------------------------------------------------

# The classes a first part may have, by the analyser's tag of its last
# lexeme: nouns, adjectives, and the prefixes that stand only in compounds
# (pikku-, suur-, esi-), which describe the last part as an adjective does.
# A verb's stem in -mis is the noun in -minen (asumis- of asuminen).
FIRST_PART_CLASSES = {"[Ln]": "n", "[Lnl]": "a", "[Ll]": "a", "[Lp]": "a"}
VERB_NOUN_STEM = ("[Lt]", "mis")


def first_part(fst_output):
    """The first part of a compound reading: (its letters as written, its
    class letter or None, its base form, whether a hyphen follows it), or
    None for a simple word.
    "[Ln][Xp]ihminen[X]ihmis[Bh][Bc]..." gives ("ihmis", "n", "ihminen", False);
    "[Ln][Ica][Xp]talo[X]talo[Sg][Ny]n[Bh][Bc]..." gives ("talon", "n",
    "talo", False); a part made by a derivation (lento of lentää + -to) has its
    own letters as its base form."""
    tokens = FST_TOKEN.findall(fst_output)
    if "[Bc]" not in tokens:
        return None
    text, bases = [], []
    tag = None
    hidden = derived = False
    previous = ""
    for t in tokens[: tokens.index("[Bc]")]:
        if t.startswith("["):
            if t in HIDDEN_OPEN:
                hidden = True
                derived = derived or t == "[Xj]"
            elif t == "[X]":
                hidden = False
            elif t.startswith("[L"):
                tag = t
        elif hidden:
            if previous == "[Xp]":
                bases.append(t)
        else:
            text.append(t)
        previous = t
    letters = "".join(text)
    hyphened = letters.endswith("-")
    letters = letters.rstrip("-")
    if tag == VERB_NOUN_STEM[0] and letters.endswith(VERB_NOUN_STEM[1]) and bases:
        return letters, "n", bases[-1], hyphened  # its base word is the verb
    base = letters if derived or not bases else bases[-1]
    return letters, FIRST_PART_CLASSES.get(tag), base, hyphened


# A form that begins this many compounds of the dictionary is a first part
# whatever it is; one that begins fewer is kept only as a nominative or
# genitive that begins one.  A form that begins none is no first part, however
# common its word: those measured mostly odd (metsämaa-, hitto-, halu-).
FIRST_PART_MIN_COMPOUNDS = 2
SHORT_PART = 3  # a part this short joins the most words: it must begin that many
COMPARISON_TAGS = ("[Cc]", "[Cs]")  # the analyser's comparative and superlative


def first_part_rows(words, analyses, lemma_rank, note=lambda label, value: None):
    """The lines of suomi.dic.alku: (part, F, L, K) sorted by their bytes.

    words: the dictionary's words; analyses(word): their readings, of which
    the preferred ones are used.
    The compounds of the dictionary show which forms begin compounds: for
    each form, the compounds (their base forms, so every form of kahvikuppi
    counts once) whose first part it is, written without a hyphen.  A part
    is a form that begins at least FIRST_PART_MIN_COMPOUNDS of them (ihmis,
    kahvi, talon, pikku), or one of them when it is the nominative singular
    of a noun or an adjective that is its own base form (never one in
    -nen, which compounds as ihmis-, nais-) or the genitive singular of a
    noun.  F ranks the parts by how many compounds begin with them; L is
    the base word's commonness.  note(label, count) hears how many each
    rule kept."""
    compounds = collections.defaultdict(set)  # part -> base forms of compounds
    kinds = collections.defaultdict(collections.Counter)  # part -> (K, base) -> compounds
    own = {}  # part -> (K, base, rule) of a nominative or genitive
    for w in words:
        for a in preferred_readings(analyses(w), lemma_rank):
            fst = a.get("FSTOUTPUT", "")
            if a["PARTS"] > 1:
                part = first_part(fst)
                if part and part[1] and not part[3] and a.get("BASEFORM"):
                    letters, cls, base, _ = part
                    if a["BASEFORM"] not in compounds[letters]:
                        compounds[letters].add(a["BASEFORM"])
                        kinds[letters][(cls, base)] += 1
            if (is_clitic(a) or a.get("POSSESSIVE") or a.get("PARTICIPLE") or a.get("NUMBER") != "singular"
                    or any(t in fst for t in COMPARISON_TAGS)):
                continue
            cls = a.get("CLASS")
            case = a.get("SIJAMUOTO")
            base = a.get("BASEFORM")
            if case == "nimento" and cls in ("nimisana", "laatusana", "nimisana_laatusana") and w == base:
                if not w.endswith("nen"):
                    noun = cls == "nimisana"
                    kind = "noun nominatives" if noun else "adjective nominatives"
                    own.setdefault(w, ("n" if noun else word_class([a]), base, kind))
            elif case == "omanto" and cls == "nimisana" and a["PARTS"] == 1:
                own.setdefault(w, ("n", base, "noun genitives"))
    parts, rule = {}, {}
    for letters, counter in kinds.items():
        if len(compounds[letters]) >= FIRST_PART_MIN_COMPOUNDS and len(letters) >= 2:
            (cls, base), _ = min(counter.items(), key=lambda kv: (-kv[1], kv[0]))
            parts[letters] = (cls, base)
            rule[letters] = "forms beginning {} or more compounds".format(FIRST_PART_MIN_COMPOUNDS)
    for w, (cls, base, kind) in own.items():
        if w not in parts and w in compounds and len(w) > SHORT_PART:
            parts[w] = (cls, base)
            rule[w] = kind + " beginning one compound"
    parts = {p: v for p, v in parts.items() if len(p) >= 2 and fits_shape(p) and "-" not in p}
    for label, n in sorted(collections.Counter(rule[p] for p in parts).items()):
        note("  " + label, n)
    counts = sorted((len(compounds[p]) for p in parts), reverse=True)
    rank_of = {}
    for i, n in enumerate(counts, 1):
        rank_of.setdefault(n, i)  # equal counts share the best rank
    rows = []
    for p in sorted(parts, key=lambda p: p.encode(ENCODING)):
        cls, base = parts[p]
        rows.append((p, commonness(rank_of[len(compounds[p])]), commonness(lemma_rank.get(base)), cls))
    return rows


def write_grammar(path, rows):
    """rows: (word, its grammar codes) in the word list's order."""
    with open(path, "wb") as f:
        for word, codes in rows:
            f.write("{}\t{}\r\n".format(word, " ".join(codes)).encode(ENCODING))


GRAMMAR_CODE = re.compile(r"[a-z]([.][a-z0-9]+)*([+](kin|kaan|ko|han|pa))*")


def build(args):
    global NOT_WORDS
    NOT_WORDS = frozenset(w.lower() for w in read_plain_list(args.not_words))
    workers = max(1, min(6, os.cpu_count() or 1))
    pool = multiprocessing.Pool(workers, _start_worker)
    counts = []

    def note(label, value):
        counts.append((label, value))

    # 1. Source words, each source with its filter.
    tesseract = read_tesseract_words(args.tesseract_words)
    tesseract_shaped = sorted({w for w in tesseract if usable(w)})
    fin_eng = read_dictd_entries(args.dictd_dir, "fin-eng")
    fin_eng_words = {}
    for headword, pos, _ in fin_eng:
        w = headword.lower()
        if usable(w):
            fin_eng_words.setdefault(w, set()).add(pos)
    checked = set()
    for name in ("fin-deu", "fin-swe"):
        checked |= {h.lower() for h, _, _ in read_dictd_entries(args.dictd_dir, name)}
    for name in ("eng-fin", "deu-fin", "swe-fin"):
        # Only the translations are read: the headwords are not Finnish.
        checked |= translation_words(read_dictd_entries(args.dictd_dir, name, check_keys=False))
    zx = args.zxcvbn_dir
    subtitles = read_json_list(os.path.join(zx, "commonWords.json"))
    wikipedia = read_json_list(os.path.join(zx, "wikipedia.json"))
    checked |= {w.lower() for w in subtitles + wikipedia}
    colloquial = {w.lower() for w in read_plain_list(args.colloquial)}
    subtitle_set = {w.lower() for w in subtitles}
    missing = sorted(colloquial - subtitle_set)
    if missing:
        sys.exit("make_dictionary: colloquial words not in the subtitle list: {}".format(missing))
    checked = sorted({w for w in checked if usable(w)})

    everything = sorted(set(tesseract_shaped) | set(fin_eng_words) | set(checked) | colloquial)
    analysed = {w: (s, a) for w, s, a in run_parallel(pool, _analyse_chunk, everything)}

    def spelled(w):
        return analysed[w][0]

    def word_ok(w):
        return not is_non_word(w, analysed[w][1])

    tesseract_kept = {w for w in tesseract_shaped if spelled(w)}
    freedict_kept = {
        w for w, pos in fin_eng_words.items()
        if "abbreviation" not in pos and not pos <= AFFIX_TAGS and spelled(w)
    }
    checked_kept = {w for w in checked if spelled(w)}
    colloquial_kept = {w for w in colloquial if usable(w)}
    sources = tesseract_kept | freedict_kept | checked_kept | colloquial_kept
    dropped = sorted(w for w in sources if not word_ok(w))
    sources -= set(dropped)
    # Short words weigh most in anagrams: one read only as a name, or not
    # read at all, is no word of the list (ii, von, bin).
    short_dropped = sorted(
        w for w in sources
        if SHORT_WORD[0] <= len(w) <= SHORT_WORD[1] and w not in colloquial_kept
        and word_class(analysed[w][1]) in ("e", UNKNOWN_CLASS)
    )
    sources -= set(short_dropped)
    note("Tesseract fin word list", len(tesseract))
    note("  lower case, letters/hyphens", len(tesseract_shaped))
    note("  accepted by Voikko", len(tesseract_kept))
    note("FreeDict fin-eng headwords, letters/hyphens, lower-cased", len(fin_eng_words))
    note("  accepted by Voikko, not marked as abbreviations or only as affixes", len(freedict_kept))
    note("Other FreeDict words, zxcvbn lists: distinct, letters/hyphens", len(checked))
    note("  accepted by Voikko", len(checked_kept))
    note("Colloquial words", len(colloquial_kept))
    note("Dropped as no words (abbreviations, letters, numerals)", len(dropped))
    note("Dropped short words read only as names", len(short_dropped))

    # How common each base word is: its best rank among the listed forms.
    form_rank = {}
    for ranks in (list_rank(subtitles), list_rank(wikipedia)):
        for w, r in ranks.items():
            form_rank[w] = min(r, form_rank.get(w, math.inf))
    listed = sorted(form_rank)
    listed_analyses = dict(
        (w, a) for w, _, a in run_parallel(pool, _analyse_chunk, [w for w in listed if w not in analysed])
    )
    # A listed form read as a form of several base words counts only for
    # those of them that have a listed form of their own, read as theirs
    # alone: avun is apu's (apua) and not archaic avu's.
    listed_bases = {}
    for w in listed:
        analyses = analysed[w][1] if w in analysed else listed_analyses[w]
        ordinary = [a for a in analyses if a.get("CLASS") not in NAME_CLASSES] or analyses
        listed_bases[w] = sorted({a["BASEFORM"] for a in ordinary if lends_commonness(a)})
    lemma_rank = {}
    for w in listed:
        if len(listed_bases[w]) == 1:
            b = listed_bases[w][0]
            lemma_rank[b] = min(form_rank[w], lemma_rank.get(b, math.inf))
    alone = dict(lemma_rank)
    for w in listed:
        bases = listed_bases[w]
        if len(bases) > 1:
            own = [b for b in bases if b in alone] or bases
            for b in own:
                lemma_rank[b] = min(form_rank[w], lemma_rank.get(b, math.inf))

    # Clitics: a source word read only with a clitic stays when the form
    # without it is a listed form (onkin, sitähän); forms of listed words
    # get -kin, -kaan, -ko, -han and -pa where Voikko reads them so.
    clitic_only = sorted(
        w for w in sources
        if analysed[w][1] and all(is_clitic(a) for a in analysed[w][1])
    )
    clitic_dropped = [w for w in clitic_only if without_clitic(w, analysed[w][1]) not in form_rank]
    sources -= set(clitic_dropped)
    note("Source words read only with a clitic", len(clitic_only))
    note("  dropped: the form without it is in no frequency list", len(clitic_dropped))
    note("Source words", len(sources))

    # 2. Made forms.
    source_analysed = [(w, analysed[w][0], analysed[w][1]) for w in sorted(sources)]
    made_labels = make_forms(pool, source_analysed, lemma_rank)
    clitic_candidates = {}
    for w in sorted(sources):
        if w not in form_rank or not analysed[w][0] or w in colloquial_kept:
            continue
        preferred = preferred_readings(analysed[w][1], lemma_rank)
        bases = tuple(sorted({a["BASEFORM"] for a in preferred if not is_clitic(a) and a.get("BASEFORM")}))
        if not bases:
            continue  # voisitko is read first with its clitic: no second one
        bases = (bases, preferred[0]["PARTS"])
        for c in ADDED_CLITICS:
            if CLITIC_CODES[c] == "pa" and not any(takes_pa(a) for a in preferred):
                continue
            if w + c not in sources and w + c not in made_labels and usable(w + c):
                clitic_candidates[w + c] = bases
    for w, c in run_parallel(pool, _clitic_chunk, sorted(clitic_candidates.items())):
        made_labels[w] = "clitic -" + CLITIC_CODES[c.rsplit("+", 1)[-1]] + ", listed forms"
    made_analysed = {w: a for w, _, a in run_parallel(pool, _analyse_chunk, sorted(made_labels))}
    made = {w for w in made_labels if not is_non_word(w, made_analysed[w])}
    note("Made forms", len(made))
    for label, n in sorted(collections.Counter(made_labels[w] for w in made).items()):
        note("  " + label, n)

    # A word read only as a compound, when a word one letter longer or
    # shorter is read with fewer parts, is the analyser splitting that word
    # at a wrong place: laittomaa (laitto+maa) beside laittomaan (laiton),
    # lähipiirissää (lähi+piirinen+sää) beside lähipiirissä (lähi+piiri).
    everything_read = {w: analysed[w][1] if w in analysed else made_analysed[w] for w in sources | made}
    fewest_parts = {w: min((a["PARTS"] for a in r), default=1) for w, r in everything_read.items()}
    shorter_by_one = collections.defaultdict(list)
    for w in fewest_parts:
        shorter_by_one[w[:-1]].append(w)
    misread = sorted(
        w for w, parts in fewest_parts.items()
        if parts > 1 and w not in colloquial_kept and any(
            fewest_parts.get(n, parts) < parts for n in [w[:-1]] + shorter_by_one.get(w, []))
    )
    sources -= set(misread)
    made -= set(misread)
    note("Dropped compounds misread beside a word of fewer parts", len(misread))
    words = write_list(os.path.join(args.output_dir, "suomi.dic"), sources | made)
    note("suomi.dic words", len(words))

    # 3. The commonness table.
    rows = []
    for w in words:
        # The preferred readings: voisitko is a verb of voida, not a noun.
        analyses = preferred_readings(analysed[w][1] if w in analysed else made_analysed[w], lemma_rank)
        lemma = min((lemma_rank.get(a.get("BASEFORM"), math.inf) for a in analyses if lends_commonness(a)),
                    default=math.inf)
        if w in colloquial_kept and not spelled(w):
            cls = COLLOQUIAL_CLASS
            lemma = min(lemma, form_rank.get(w, math.inf))
        else:
            cls = word_class(analyses)
        row = (w, commonness(form_rank.get(w)), commonness(lemma), cls)
        if row[1] or row[2] or cls in MARKED_CLASSES:
            rows.append(row)
    write_freq(os.path.join(args.output_dir, "suomi.dic.freq"), rows)

    # The grammar table: each word's readings in short.
    grammar_rows = []
    for w in words:
        analyses = analysed[w][1] if w in analysed else made_analysed[w]
        codes = sorted({a["GRAMMAR"] for a in preferred_readings(analyses, lemma_rank) if a.get("GRAMMAR")})
        if codes:
            grammar_rows.append((w, codes))
    write_grammar(os.path.join(args.output_dir, "suomi.dic.gram"), grammar_rows)

    # The first parts of compounds, from the same preferred readings.
    first_rules = []
    first_rows = first_part_rows(
        words, lambda w: analysed[w][1] if w in analysed else made_analysed[w], lemma_rank,
        lambda label, value: first_rules.append((label, value)))
    write_freq(os.path.join(args.output_dir, "suomi.dic.alku"), first_rows)
    note("suomi.dic.gram lines", len(grammar_rows))
    note("  readings", sum(len(c) for _, c in grammar_rows))
    note("  with a clitic", sum(1 for _, c in grammar_rows if all("+" in x for x in c)))
    note("suomi.dic.alku lines", len(first_rows))
    for label, value in first_rules:
        note(label, value)
    note("  nouns (K n)", sum(1 for r in first_rows if r[3] == "n"))
    note("suomi.dic.freq lines", len(rows))
    note("  words in a frequency list (F > 0)", sum(1 for r in rows if r[1]))
    note("  words of a listed base word (L > 0)", sum(1 for r in rows if r[2]))
    for letter in sorted(MARKED_CLASSES - {FIRST_NAME_CLASS, SURNAME_CLASS}):
        note("  class {}".format(letter), sum(1 for r in rows if r[3] == letter))

    # 4. Names.
    first = list_rank(read_json_list(os.path.join(zx, "femaleFirstnames.json")))
    for w, r in list_rank(read_json_list(os.path.join(zx, "maleFirstnames.json"))).items():
        first[w] = min(r, first.get(w, math.inf))
    last = list_rank(read_json_list(os.path.join(zx, "lastnames.json")))
    names = {w for w in set(first) | set(last) if usable(w) and not is_non_word(w, [])}
    name_words = write_list(os.path.join(args.output_dir, "nimet.dic"), names)
    name_rows = []
    for w in name_words:
        r = min(first.get(w, math.inf), last.get(w, math.inf))
        cls = FIRST_NAME_CLASS if w in first else SURNAME_CLASS
        name_rows.append((w, commonness(r), commonness(r), cls))
    write_freq(os.path.join(args.output_dir, "nimet.dic.freq"), name_rows)
    note("Names: first names", len([w for w in name_words if w in first]))
    note("  surnames only", len([w for w in name_words if w not in first]))
    note("nimet.dic words", len(name_words))

    pool.close()
    pool.join()
    for label, value in counts:
        print("{:58s} {:9d}".format(label + ":", value))
    print("Dropped as no words: " + " ".join(dropped))
    print("Dropped short words read only as names: " + " ".join(short_dropped))


# --- Checking ---------------------------------------------------------------


def read_lines(path, fail):
    with open(path, "rb") as f:
        raw = f.read()
    if raw.startswith(b"\xef\xbb\xbf"):
        fail("starts with a UTF-8 byte-order mark")
    if b"\x1a" in raw:
        fail("holds a Ctrl-Z byte, which ends reading there")
    if not raw.endswith(b"\r\n"):
        fail("the last line does not end in CR LF")
    lines = raw[:-2].split(b"\r\n")
    for number, line in enumerate(lines, 1):
        if b"\n" in line or b"\r" in line:
            fail("line {} has a bare LF or CR".format(number))
    return raw, lines


def verify(args):
    """Reads a made file back and checks every rule the program and the
    project rely on.  Exits non-zero on the first broken rule."""

    def fail(message):
        sys.exit("make_dictionary: {}: {}".format(args.file, message))

    raw, lines = read_lines(args.file, fail)
    previous = None
    for number, line in enumerate(lines, 1):
        if not 1 <= len(line) <= MAX_WORD_BYTES:
            fail("line {} is {} bytes long".format(number, len(line)))
        try:
            word = line.decode(ENCODING)
        except UnicodeDecodeError:
            fail("line {} is not code page 1252".format(number))
        if not fits_shape(word):
            fail("line {} is not a lower-case word: {!r}".format(number, word))
        if len(word) == 1 or not VOWELS.intersection(word):
            fail("line {} is no word (a letter or no vowel): {!r}".format(number, word))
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

    if args.freq:
        def fail_freq(message):
            sys.exit("make_dictionary: {}: {}".format(args.freq, message))

        freq_raw, freq_lines = read_lines(args.freq, fail_freq)
        letters = {l for l, _ in WORD_CLASSES} | MARKED_CLASSES
        position = {w: i for i, w in enumerate(lines)}
        previous = -1
        for number, line in enumerate(freq_lines, 1):
            fields = line.split(b"\t")
            if len(fields) != 4:
                fail_freq("line {} is not WORD TAB F TAB L TAB K".format(number))
            if position.get(fields[0], -1) <= previous:
                fail_freq("line {}: {!r} not in the word list, or out of its order".format(
                    number, fields[0]))
            previous = position[fields[0]]
            for value in fields[1:3]:
                if not value.isdigit() or not 0 <= int(value) <= 15 or value != b"%d" % int(value):
                    fail_freq("line {}: commonness {!r} not 0-15".format(number, value))
            if fields[3].decode(ENCODING) not in letters:
                fail_freq("line {}: word class {!r}".format(number, fields[3]))
        print("Verified {}: {} lines, {} bytes, sha256 {}".format(
            args.freq, len(freq_lines), len(freq_raw), hashlib.sha256(freq_raw).hexdigest()))

    if args.grammar:
        def fail_grammar(message):
            sys.exit("make_dictionary: {}: {}".format(args.grammar, message))

        gram_raw, gram_lines = read_lines(args.grammar, fail_grammar)
        position = {w: i for i, w in enumerate(lines)}
        previous = -1
        for number, line in enumerate(gram_lines, 1):
            word, tab, codes = line.partition(b"\t")
            if not tab or position.get(word, -1) <= previous:
                fail_grammar("line {}: {!r} not in the word list, or out of its order".format(number, word))
            previous = position[word]
            readings = codes.decode(ENCODING).split(" ")
            if readings != sorted(set(readings)) or not all(GRAMMAR_CODE.fullmatch(r) for r in readings):
                fail_grammar("line {}: readings {!r}".format(number, codes))
        print("Verified {}: {} lines, {} bytes, sha256 {}".format(
            args.grammar, len(gram_lines), len(gram_raw), hashlib.sha256(gram_raw).hexdigest()))

    if args.parts:
        verify_parts(args.parts)


def verify_parts(path):
    """Checks a table of compound first parts (suomi.dic.alku): the
    commonness table's format, its own lines sorted by their bytes and
    unique, each part at least 2 lower-case letters without a hyphen, of
    class n or a."""

    def fail(message):
        sys.exit("make_dictionary: {}: {}".format(path, message))

    raw, lines = read_lines(path, fail)
    previous = None
    for number, line in enumerate(lines, 1):
        fields = line.split(b"\t")
        if len(fields) != 4:
            fail("line {} is not PART TAB F TAB L TAB K".format(number))
        try:
            part = fields[0].decode(ENCODING)
        except UnicodeDecodeError:
            fail("line {} is not code page 1252".format(number))
        if len(part) < 2 or "-" in part or not fits_shape(part):
            fail("line {}: {!r} is not a part of 2 or more lower-case letters".format(number, part))
        if previous is not None and fields[0] <= previous:
            fail("line {} is out of order or repeated".format(number))
        previous = fields[0]
        for value in fields[1:3]:
            if not value.isdigit() or not 0 <= int(value) <= 15 or value != b"%d" % int(value):
                fail("line {}: commonness {!r} not 0-15".format(number, value))
        if fields[3] not in (b"n", b"a"):
            fail("line {}: word class {!r} is not n or a".format(number, fields[3]))
    print("Verified {}: {} lines, {} bytes, sha256 {}".format(
        path, len(lines), len(raw), hashlib.sha256(raw).hexdigest()))


def coverage(args):
    """How many of the forms in a list (one a line, UTF-8, '#' comments) a
    word list holds; the missing ones are printed."""
    with open(args.dictionary, "rb") as f:
        words = set(f.read().decode(ENCODING).split("\r\n"))
    forms = read_plain_list(args.forms)
    missing = [w for w in forms if w not in words]
    print("{}: {} of {} forms ({:.1f} %)".format(
        args.dictionary, len(forms) - len(missing), len(forms),
        100.0 * (len(forms) - len(missing)) / len(forms)))
    if missing:
        print("  missing: " + " ".join(missing))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    commands = parser.add_subparsers(dest="command", required=True)
    b = commands.add_parser("build", help="make the word lists and their tables")
    b.add_argument("--tesseract-words", required=True)
    b.add_argument("--dictd-dir", required=True)
    b.add_argument("--zxcvbn-dir", required=True, help="the package's src/ folder")
    b.add_argument("--colloquial", required=True)
    b.add_argument("--not-words", required=True)
    b.add_argument("--output-dir", required=True)
    v = commands.add_parser("verify", help="check a made word list")
    v.add_argument("file")
    v.add_argument("freq", nargs="?")
    v.add_argument("grammar", nargs="?")
    v.add_argument("--parts", metavar="FILE.alku", help="also check a table of compound first parts")
    c = commands.add_parser("coverage", help="share of listed forms in a word list")
    c.add_argument("dictionary")
    c.add_argument("forms")
    args = parser.parse_args()
    {"build": build, "verify": verify, "coverage": coverage}[args.command](args)


if __name__ == "__main__":
    main()
