// The ranking of anagram lines: the commonness table read beside a
// dictionary, the fit of a line's words from its grammar table, and the
// score of a line made from them. The score is an integer, so that equal
// lines tie exactly and the best-first order keeps ties in the found order.
// Every word's part is worked out once a run (by the word's number among the
// candidates); a line then costs its words' values and a few look-ups of
// pairs in a table.
//
// The value of a word
// -------------------
//   - commonness: 10 × max(F, L − 3), at most 120, where F is how common the
//     form itself is and L how common its base word is (0 to 15 each, every
//     step about twice as common; see docs/dictionary.md). A rare form of a
//     common base word (autollemme) counts, but less than the form people
//     actually use; the eight commonest words (ja, on, se ...) count no more
//     than the next ones;
//   - a compound of the dictionary's words takes its last part's commonness
//     when that is more: the longest last part of three letters or more (or
//     the part after a hyphen) that the grammar table reads as the whole word
//     is read, after a first part of three letters or more that is a word too
//     (alavartalo: ala + vartalo);
//   - a name of the names list: its level there less 6, at most 6 (the
//     commonest names are as common as fairly common words), and −15 past
//     the 512th name (F 6 or less): a rare name is below every common word;
//   - a word of the table in no frequency list at all (F 0, L 0) and no
//     common last part: −10;
//   - a word unknown to the spell checker (class x: foreign words, lower-cased
//     names): −25; a proper name only (class e): −10;
//   - with a grammar table: a function word (a conjunction, the negation
//     verb, an adposition, a form of olla) counts at most commonness 5: it
//     earns by what it joins (below); a word read only with a clitic (onko,
//     talohan, -kin, -kaan, -pa) −20;
//   - the shape, with or without a table: a word without a vowel (an
//     abbreviation such as "kr", in a user's own dictionary) −60, a single
//     letter −40, a word of two letters that is not among the most common
//     (F below 10: "ja" and "on" are, "aa" is not) −10, a hyphened word −5;
//   - the source reused: a word that is a word of the source text −150, a word
//     of four letters or more that stands as it is inside the source's letters
//     (kirjain and laari in kirjainlaari) −10 per letter. A person does not
//     take such a line for an anagram.
//
// The fit of a line (only with a grammar table, the dictionary's
// suomi.dic.gram; a user's own dictionary has none and ranks as before)
// ----------------------------------------------------------------------
// From its readings each word gets what it can be: an attribute (adjective,
// participle, numeral, pronoun) and a noun in certain cases and numbers, a
// genitive, an object (partitive, singular genitive, accusative), a subject
// of a person and number (a nominative; the personal pronouns by their
// person), a finite verb of a person and number, the negation verb, a verb
// form after it, an infinitive, an adverb, a postposition, a coordinator
// (ja, tai, sekä, eli, mutta, vaan), a subordinator (jos, kun, että, koska,
// jotta, vaikka, kunnes), a form of olla, a first name or surname of the
// names list. Two words next to each other earn (the best rule that holds):
//   - an attribute before a noun of the same case and number (iso talo)   +40
//   - a genitive before a noun (talon katto) +25, before a postposition
//     (talon alla)                                                        +35
//   - a subject before a finite verb of its person and number (kissa
//     juoksee, me tulemme) +40, after it (tuli kesä) +25; before the
//     negation verb of its person (kissa ei)                              +35
//   - the negation verb before a connegative or a past participle (ei
//     tule, en tullut)                                                    +40
//   - a verb before its object (juo kahvia) +30, after it (kahvia juo)    +15
//   - an adverb before a verb (nyt tulee) +25, after it (tulee heti) +20,
//     before an attribute (hyvin iso)                                     +20
//   - a form of olla before a predicative of its number (an adjective,
//     participle, numeral or pronoun, a noun only in the partitive: on
//     iso, ovat isoja, on vettä) or a third infinitive (on tulossa)       +30
//     (and its subject earns only 10 when nothing follows it: talo on)
//   - a finite verb before an infinitive (alkaa sataa)                    +25
//   - a numeral of two or more before a singular partitive (kaksi kissaa) +30
//   - a first name before a surname or a first name (matti virtanen)      +30
//   - a subordinator before a finite verb or a subject (jos tulet)        +20
// and a coordinator between two alike (two nominals sharing a case and
// number, two finite verbs: kissa ja koira) +30. A copula's subject earns
// only 10 when the copula has no complement (iso talo on).
//
// When the orderings of the same words are dropped, a line is a word set:
// each of its words gets half its best link with another word of the line,
// in either order (so a pair that fits gives the pair's value, and stacked
// attributes, iso vanha talo, count too), or, when it has none, loses 20 (40
// for a function word). It is shown in the order whose neighbours fit best:
// of every order of its words (the pinned words left in front; up to four
// words in all, else the fixed order below), the best by the pairs above
// taken between neighbours, and of those that fit as well the first from the
// fixed order. With the orderings kept each order is a line of its own,
// scored as it is: each pair of neighbours earns its value, and a word that
// joins neither neighbour loses 20 (40). A line of one word that is common
// (commonness 3 or more, no function word or clitic) gets +40, a line of two
// such words +20. The fixed order: pronouns, adjectives and numerals, first
// names, nouns and other names, verbs, the rest (adverbs, adpositions,
// conjunctions); within each the search's order. So "iso talo", "matti
// virtanen", "kissa juoksee".
//
// The score of a line
// -------------------
// 2 × its weakest word's value + the mean of its words' values (rounded
// down) − 30 for every word after the first, + its fit: one rare or odd word
// spoils a line, fewer words are better, and words that fit together better
// still.

#include "run/rank.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>
#include <unordered_map>

#include "engine/cp1252.h"
#include "run/first_parts.h"

namespace kl {

// ---------------------------------------------------------------------------
// The table: the file's bytes kept as they are, and for each understood line
// where its word is and its three fields, in the order of the words' bytes.

namespace {

struct Entry {
  std::uint32_t Offset = 0;
  std::uint16_t Length = 0;
  WordCommonness Info;
};

}  // namespace

struct CommonnessTable::Data {
  std::unique_ptr<char[]> Bytes;  // the file as it was read (not zeroed first: all of it is written)
  std::size_t Size = 0;
  std::vector<Entry> Entries;
  bool Loaded = false;
  std::string Pending;  // a table named by LoadLater and not read yet

  std::string_view WordOf(const Entry& e) const { return std::string_view(Bytes.get() + e.Offset, e.Length); }
};

CommonnessTable::CommonnessTable() : data_(std::make_unique<Data>()) {}
CommonnessTable::~CommonnessTable() = default;
CommonnessTable::CommonnessTable(CommonnessTable&&) noexcept = default;
CommonnessTable& CommonnessTable::operator=(CommonnessTable&&) noexcept = default;

namespace {

// A field of 0 to 15 in decimal.
bool ReadLevel(std::string_view field, std::uint8_t& out) {
  if (field.empty() || field.size() > 2) return false;
  int value = 0;
  for (char c : field) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  if (value > 15) return false;
  out = static_cast<std::uint8_t>(value);
  return true;
}

// Where the first tab or line feed from p is (stop if none): eight bytes at
// a time, the word being most of a line.
const char* FirstTabOrLineEnd(const char* p, const char* stop) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ull;
  constexpr std::uint64_t kHigh = kOnes << 7;
  if constexpr (std::endian::native == std::endian::little) {
    while (stop - p >= 8) {
      std::uint64_t x = 0;
      std::memcpy(&x, p, 8);
      const std::uint64_t tab = x ^ (kOnes * '\t');
      const std::uint64_t feed = x ^ (kOnes * '\n');
      // The lowest byte marked is a zero byte of tab or feed (marks above it may be false).
      const std::uint64_t marks = (((tab - kOnes) & ~tab) | ((feed - kOnes) & ~feed)) & kHigh;
      if (marks != 0) return p + std::countr_zero(marks) / 8;
      p += 8;
    }
  }
  while (p < stop && *p != '\t' && *p != '\n') ++p;
  return p;
}

}  // namespace

void CommonnessTable::LoadFromBytes(std::string_view bytes) {
  auto copy = std::make_unique_for_overwrite<char[]>(bytes.size());
  if (!bytes.empty()) std::memcpy(copy.get(), bytes.data(), bytes.size());
  Adopt(std::move(copy), bytes.size());
}

void CommonnessTable::Adopt(std::unique_ptr<char[]> bytes, std::size_t size) {
  Data data;
  data.Bytes = std::move(bytes);
  data.Size = size;
  data.Loaded = true;
  // Offsets are 32-bit: a table of 4 GiB is not a commonness table.
  if (size >= std::numeric_limits<std::uint32_t>::max()) {
    *data_ = Data{};
    data_->Loaded = true;
    return;
  }
  // About twenty bytes a line in the bundled table.
  data.Entries.reserve(size / 16 + 16);
  const char* const begin = data.Bytes.get();
  const char* const stop = begin + size;
  const char* p = begin;
  bool sorted = true;
  std::string_view last;
  while (p < stop) {
    // One pass over the line: where its first three tabs and its end are.
    const char* const start = p;
    const char* tabs[3] = {nullptr, nullptr, nullptr};
    int found = 0;
    p = FirstTabOrLineEnd(p, stop);
    if (p < stop && *p == '\t' && p > start && p - start <= 128) {
      // The usual line, read as it goes; anything else is read below.
      Entry e;
      const char* q = p + 1;
      const auto level = [&q, stop](std::uint8_t& out) {
        if (q == stop || *q < '0' || *q > '9') return false;
        int value = *q++ - '0';
        if (q != stop && *q >= '0' && *q <= '9') value = value * 10 + (*q++ - '0');
        if (value > 15 || q == stop || *q != '\t') return false;
        ++q;
        out = static_cast<std::uint8_t>(value);
        return true;
      };
      if (level(e.Info.Form) && level(e.Info.Base) && q != stop && *q != '\t' && *q != '\r' && *q != '\n') {
        e.Info.Class = *q++;
        // The line ends here: at the end, LF, CR LF, or CR at the end.
        const char* next = nullptr;
        if (q == stop) {
          next = stop;
        } else if (*q == '\n') {
          next = q + 1;
        } else if (*q == '\r' && (q + 1 == stop || q[1] == '\n')) {
          next = q + 1 == stop ? stop : q + 2;
        }
        if (next != nullptr) {
          e.Offset = static_cast<std::uint32_t>(start - begin);
          e.Length = static_cast<std::uint16_t>(p - start);
          const std::string_view word(start, e.Length);
          if (!data.Entries.empty() && !(last < word)) sorted = false;
          last = word;
          data.Entries.push_back(e);
          p = next;
          continue;
        }
      }
    }
    while (p < stop && *p != '\n') {
      if (*p == '\t' && found < 3) tabs[found++] = p;
      ++p;
    }
    const char* end = p;
    ++p;
    if (end > start && end[-1] == '\r') --end;
    // WORD TAB F TAB L TAB K: a word of 1 to 128 bytes, one letter after the last tab.
    if (found < 3 || tabs[0] == start || tabs[0] - start > 128 || end - tabs[2] != 2) continue;
    Entry e;
    if (!ReadLevel(std::string_view(tabs[0] + 1, static_cast<std::size_t>(tabs[1] - tabs[0] - 1)),
                   e.Info.Form))
      continue;
    if (!ReadLevel(std::string_view(tabs[1] + 1, static_cast<std::size_t>(tabs[2] - tabs[1] - 1)),
                   e.Info.Base))
      continue;
    e.Info.Class = tabs[2][1];
    e.Offset = static_cast<std::uint32_t>(start - begin);
    e.Length = static_cast<std::uint16_t>(tabs[0] - start);
    const std::string_view word(start, e.Length);
    if (!data.Entries.empty() && !(last < word)) sorted = false;
    last = word;
    data.Entries.push_back(e);
  }
  if (!sorted) {
    // A table written by hand: sorted here, the first line of a word kept.
    std::stable_sort(data.Entries.begin(), data.Entries.end(),
                     [&data](const Entry& a, const Entry& b) { return data.WordOf(a) < data.WordOf(b); });
    data.Entries.erase(
        std::unique(data.Entries.begin(), data.Entries.end(),
                    [&data](const Entry& a, const Entry& b) { return data.WordOf(a) == data.WordOf(b); }),
        data.Entries.end());
  }
  // The room reserved was a guess: given back when much of it is unused.
  if (data.Entries.capacity() > data.Entries.size() + data.Entries.size() / 4) data.Entries.shrink_to_fit();
  *data_ = std::move(data);
}

bool CommonnessTable::Load(const std::string& path) {
  Clear();
  return Read(path);
}

bool CommonnessTable::Read(const std::string& path) {
  // Only a regular file of a table's size: a pipe put in its place would hold
  // the run for ever, a device (/dev/zero) would fill the memory.
  InputFile file = InputFile::Open(path, kMostCommonnessBytes);
  if (!file.IsOpen()) {
    if (file.Problem() != InputProblem::Missing) problems_.push_back(CommonnessProblemMessage(path, file));
    return false;
  }
  // One read of the whole file (a stream read a character at a time took
  // most of a best-first run's start). A file that grew since it was opened
  // is read as long as it was then.
  const auto size = static_cast<std::size_t>(file.Size());
  auto bytes = std::make_unique_for_overwrite<char[]>(size);
  int error = 0;
  if (size > 0 && !file.ReadAt(0, bytes.get(), size, error)) {
    InputFile failed;
    problems_.push_back(CommonnessProblemMessage(path, failed, error));
    return false;
  }
  Adopt(std::move(bytes), size);
  return true;
}

std::vector<std::string> CommonnessTable::TakeProblems() const {
  std::vector<std::string> all = std::move(problems_);
  problems_.clear();
  if (also_) {
    for (std::string& text : also_->TakeProblems()) all.push_back(std::move(text));
  }
  if (grammar_) {
    for (std::string& text : grammar_->TakeProblems()) all.push_back(std::move(text));
  }
  return all;
}

std::string CommonnessProblemMessage(const std::string& path, const InputFile& file, int readError) {
  // The table's own name: the dictionary's, with ".freq".
  const std::size_t cut = path.find_last_of("/\\");
  const std::string name = cut == std::string::npos ? path : path.substr(cut + 1);
  std::string reason;
  switch (file.Problem()) {
    case InputProblem::Folder:
    case InputProblem::NotRegular:
      reason = "se ei ole tavallinen tiedosto";
      break;
    case InputProblem::TooLarge:
      reason = "se on suurempi kuin " + std::to_string(kMostCommonnessBytes >> 20) + " Mt";
      break;
    default:
      reason = std::strerror(readError != 0 ? readError : file.Error() != 0 ? file.Error() : EIO);
      break;
  }
  // "järjestetään" in code page 1252.
  return "Yleisyystaulukkoa " + name + " ei voitu lukea: " + reason +
         ". Rivit j\xE4rjestet\xE4\xE4n ilman sit\xE4.";
}

void CommonnessTable::LoadLater(const std::string& path) {
  Clear();
  data_->Pending = path;
}

void CommonnessTable::AlsoLater(const std::string& path) {
  also_ = std::make_unique<CommonnessTable>();
  also_->LoadLater(path);
}

const CommonnessTable::Data& CommonnessTable::Ready() const {
  if (!data_->Pending.empty()) {
    const std::string path = std::move(data_->Pending);
    data_->Pending.clear();
    // The table is the rank's help, not its need: without memory for it,
    // lines rank by their shape. (The tables are owned as non-const objects;
    // a run only sees them through a const view.)
    try {
      const_cast<CommonnessTable*>(this)->Read(path);
    } catch (const std::bad_alloc&) {
      *data_ = Data{};
    }
  }
  return *data_;
}

void CommonnessTable::Clear() {
  *data_ = Data{};
  also_.reset();
  grammar_.reset();
  problems_.clear();
}

void CommonnessTable::GrammarLater(const std::string& path) {
  grammar_ = std::make_unique<GrammarTable>();
  grammar_->LoadLater(path);
}

void CommonnessTable::GrammarFromBytes(std::string_view bytes) {
  grammar_ = std::make_unique<GrammarTable>();
  grammar_->LoadFromBytes(bytes);
}

const GrammarTable* CommonnessTable::Grammar() const {
  return grammar_ && grammar_->Loaded() ? grammar_.get() : nullptr;
}

void CommonnessTable::RestGrammar() const {
  if (grammar_) grammar_->Rest();
}

bool CommonnessTable::Loaded() const {
  return Ready().Loaded || (also_ && also_->Loaded());
}

std::size_t CommonnessTable::Size() const {
  return Ready().Entries.size() + (also_ ? also_->Size() : 0);
}

WordCommonness CommonnessTable::Find(std::string_view word) const {
  const Data& d = Ready();
  const auto it = std::lower_bound(d.Entries.begin(), d.Entries.end(), word,
                                   [&d](const Entry& e, std::string_view w) { return d.WordOf(e) < w; });
  if (it != d.Entries.end() && d.WordOf(*it) == word) return it->Info;
  if (also_) return also_->Find(word);
  return {};
}

bool CommonnessTable::FindOwn(std::string_view word, WordCommonness& out) const {
  const Data& d = Ready();
  const auto it = std::lower_bound(d.Entries.begin(), d.Entries.end(), word,
                                   [&d](const Entry& e, std::string_view w) { return d.WordOf(e) < w; });
  if (it == d.Entries.end() || d.WordOf(*it) != word) return false;
  out = it->Info;
  return true;
}

std::string CommonnessPath(const std::string& dictionaryPath) {
  return dictionaryPath + ".freq";
}

// ---------------------------------------------------------------------------
// The score.

namespace {

bool IsVowel(unsigned char c) {
  switch (c) {
    case 'a':
    case 'e':
    case 'i':
    case 'o':
    case 'u':
    case 'y':
    case 0xE4:  // ä
    case 0xF6:  // ö
    case 0xE5:  // å
    case 0xE0:  // à
    case 0xE1:  // á
    case 0xE2:  // â
    case 0xE8:  // è
    case 0xE9:  // é
    case 0xEA:  // ê
    case 0xEB:  // ë
    case 0xED:  // í
    case 0xEE:  // î
    case 0xEF:  // ï
    case 0xF3:  // ó
    case 0xF4:  // ô
    case 0xF5:  // õ
    case 0xF8:  // ø
    case 0xFA:  // ú
    case 0xFB:  // û
    case 0xFC:  // ü
    case 0xFD:  // ý
    case 0xFF:  // ÿ
      return true;
    default:
      return false;
  }
}

std::int32_t PlaceOf(char wordClass) {
  switch (wordClass) {
    case 'p':
      return 0;
    case 'a':
    case 'u':
      return 1;
    case 'f':
      return 2;
    case 'v':
    case 'k':
      return 4;
    case 's':
    case 'r':
    case 'c':
      return 5;
    default:  // nouns, names, colloquial, unknown, interjections
      return 3;
  }
}

template <typename F>
void ForEachWord(std::string_view line, F&& f) {
  std::size_t pos = 0;
  while (pos <= line.size()) {
    std::size_t end = line.find(' ', pos);
    if (end == std::string_view::npos) end = line.size();
    if (end > pos) f(line.substr(pos, end - pos));
    pos = end + 1;
  }
}

// What a word can be besides its cases (WordFit::Roles).
enum : std::uint32_t {
  kFitGenitive = 1u << 0,       // a genitive that can stand before a noun or a postposition
  kFitPostposition = 1u << 1,   // an adposition after a genitive (kanssa, alla)
  kFitObject = 1u << 2,         // a partitive, a singular genitive or an accusative of a noun or pronoun
  kFitVerb = 1u << 3,           // a finite verb (the passive's too) or a first infinitive: takes an object
  kFitFiniteVerb = 1u << 4,     // a finite verb: takes an infinitive after it (alkaa sataa)
  kFitInfinitive = 1u << 5,     // a first or third infinitive after a finite verb (on tulossa: third)
  kFitConnegative = 1u << 6,    // a verb form after the negation verb, or a past participle in the nominative
  kFitAdverb = 1u << 7,         // an adverb, or an adjective's -sti
  kFitCopula = 1u << 8,         // a form of olla
  kFitCoordinator = 1u << 9,    // ja, tai, sekä, eli, mutta, vaan
  kFitSubordinator = 1u << 10,  // jos, kun, että, koska, jotta, vaikka, kunnes
  kFitNumeral = 1u << 11,       // a numeral of two or more in the nominative singular (kaksi kissaa)
  kFitFirstName = 1u << 12,     // a first name of the names list
  kFitSurname = 1u << 13,       // a surname of the names list
  kFitFunction = 1u << 14,      // a function word: its commonness counts only so far
};

// What a pair of words next to each other earns (the first before the second).
constexpr int kAgreeing = 40;              // iso talo: an attribute and its noun in the same case and number
constexpr int kGenitiveNoun = 25;          // talon katto
constexpr int kGenitivePostposition = 35;  // talon alla
constexpr int kSubjectVerb = 40;           // kissa juoksee, me tulemme
constexpr int kVerbSubject = 25;           // tuli kesä
constexpr int kSubjectNegation = 35;       // kissa ei
constexpr int kNegationVerb = 40;          // ei tule, en tullut
constexpr int kVerbObject = 30;            // söi kalan, juo kahvia
constexpr int kObjectVerb = 15;            // kalan söi
constexpr int kAdverbVerb = 25;            // nyt tulee
constexpr int kVerbAdverb = 20;            // tulee heti
constexpr int kAdverbAttribute = 20;       // hyvin iso
constexpr int kCopulaPredicative = 30;     // on iso, on kissa, on tulossa
constexpr int kVerbInfinitive = 25;        // alkaa sataa
constexpr int kNumeralNoun = 30;           // kaksi kissaa
constexpr int kFullName = 30;              // matti virtanen
constexpr int kSubordinate = 20;           // jos tulet, kun kissa
constexpr int kCoordination = 30;          // kissa ja koira: a coordinator between two alike
constexpr int kSubjectOfCopulaAlone = 10;  // talo on: a copula with nothing after it
// What a line of two words or more loses for each word that joins nothing.
constexpr int kLone = -20;
constexpr int kLoneFunctionWord = -40;
// What a line of one common word (commonness 3 or more) gets.
constexpr int kOneCommonWord = 40;
// What a word with a clitic loses (only read with one: onko, talohan).
constexpr int kClitic = -20;
// The most commonness a function word counts.
constexpr int kFunctionWordCommonness = 5;

constexpr std::uint32_t CaseBit(GrammarCase c, GrammarNumber n) {
  return c == GrammarCase::None
             ? 0u
             : 1u << (2 * (static_cast<unsigned>(c) - 1) + (n == GrammarNumber::Plural ? 1 : 0));
}
constexpr std::uint8_t PersonBit(int person, bool plural) {
  return static_cast<std::uint8_t>(1u << (2 * (person - 1) + (plural ? 1 : 0)));
}
constexpr std::uint32_t kNominatives = CaseBit(GrammarCase::Nominative, GrammarNumber::Singular) |
                                       CaseBit(GrammarCase::Nominative, GrammarNumber::Plural);
constexpr std::uint32_t kPredicatives = kNominatives |
                                        CaseBit(GrammarCase::Partitive, GrammarNumber::Singular) |
                                        CaseBit(GrammarCase::Partitive, GrammarNumber::Plural);
// The predicatives a copula takes: of its number (talo on iso, talot ovat isoja).
constexpr std::uint32_t PredicativesOf(const WordFit& copula) {
  constexpr std::uint8_t kSingulars = 0x15;  // the person bits of the singular
  const bool singular = (copula.Finite & kSingulars) != 0;
  const bool plural = (copula.Finite & ~kSingulars) != 0;
  if (singular == plural) return kPredicatives;
  return kPredicatives & (singular ? 0x55555555u : 0xAAAAAAAAu);
}
constexpr std::uint32_t kPartitives = CaseBit(GrammarCase::Partitive, GrammarNumber::Singular) |
                                      CaseBit(GrammarCase::Partitive, GrammarNumber::Plural);
constexpr std::uint32_t kPartitiveSingular = CaseBit(GrammarCase::Partitive, GrammarNumber::Singular);

bool OneOf(std::string_view word, std::initializer_list<std::string_view> words) {
  return std::find(words.begin(), words.end(), word) != words.end();
}

// The personal pronouns' persons (code page 1252); 0 for another word.
int PronounPerson(std::string_view word, bool& plural) {
  plural = false;
  if (OneOf(word, {"min\xE4", "m\xE4"})) return 1;
  if (OneOf(word, {"sin\xE4", "s\xE4"})) return 2;
  if (OneOf(word, {"h\xE4n", "se"})) return 3;
  plural = true;
  if (word == "me") return 1;
  if (word == "te") return 2;
  if (OneOf(word, {"he", "ne"})) return 3;
  return 0;
}

bool IsCopula(std::string_view word) {
  return OneOf(word, {"on",       "ovat",     "oli",    "olivat", "olen",  "olet",   "olemme", "olette",
                      "olin",     "olit",     "olimme", "olitte", "olisi", "olisin", "olisit", "olisimme",
                      "olisitte", "olisivat", "ole",    "lie",    "olla",  "ollut",  "olleet"});
}

// The most a word with these roles earns on the left of a pair, and whether
// it can stand on the right of one.
int MostOnTheLeft(const WordFit& f) {
  int most = 0;
  const auto take = [&most](bool can, int value) { most = can && value > most ? value : most; };
  take(f.Attribute != 0, kAgreeing);
  take((f.Roles & kFitGenitive) != 0, kGenitivePostposition);
  take(f.Subject != 0, kSubjectVerb);
  take(f.Finite != 0, kVerbSubject);
  take(f.Negation != 0, kNegationVerb);
  take((f.Roles & kFitVerb) != 0, kVerbObject);
  take((f.Roles & kFitObject) != 0, kObjectVerb);
  take((f.Roles & kFitAdverb) != 0, kAdverbVerb);
  take((f.Roles & kFitCopula) != 0, kCopulaPredicative);
  take((f.Roles & kFitFiniteVerb) != 0, kVerbInfinitive);
  take((f.Roles & kFitNumeral) != 0, kNumeralNoun);
  take((f.Roles & kFitFirstName) != 0, kFullName);
  take((f.Roles & kFitSubordinator) != 0, kSubordinate);
  return most;
}
bool CanBeOnTheRight(const WordFit& f) {
  return f.Head != 0 || f.Finite != 0 || f.Negation != 0 || f.Subject != 0 || f.Attribute != 0 ||
         (f.Roles & (kFitPostposition | kFitObject | kFitVerb | kFitInfinitive | kFitConnegative |
                     kFitAdverb | kFitSurname | kFitFirstName)) != 0;
}

// What `a` directly before `b` earns: the best of the rules that hold.
int Link(const WordFit& a, const WordFit& b) {
  int best = 0;
  const auto take = [&best](bool holds, int value) { best = holds && value > best ? value : best; };
  const std::uint32_t ar = a.Roles;
  const std::uint32_t br = b.Roles;
  take((a.Attribute & b.Head) != 0, kAgreeing);
  take((ar & kFitGenitive) != 0 && b.Head != 0, kGenitiveNoun);
  take((ar & kFitGenitive) != 0 && (br & kFitPostposition) != 0, kGenitivePostposition);
  take((a.Subject & b.Finite) != 0, kSubjectVerb);
  take((a.Finite & b.Subject) != 0, kVerbSubject);
  take((a.Subject & b.Negation) != 0, kSubjectNegation);
  take(a.Negation != 0 && (br & kFitConnegative) != 0, kNegationVerb);
  take((ar & kFitVerb) != 0 && (br & kFitObject) != 0, kVerbObject);
  take((ar & kFitObject) != 0 && (br & kFitVerb) != 0, kObjectVerb);
  take((ar & kFitAdverb) != 0 && (br & kFitVerb) != 0, kAdverbVerb);
  take((ar & kFitVerb) != 0 && (br & kFitAdverb) != 0, kVerbAdverb);
  take((ar & kFitAdverb) != 0 && b.Attribute != 0, kAdverbAttribute);
  // (A noun after a copula mostly reads as nonsense, on kuoro, on Mari: only its partitive counts, on vettä.)
  take((ar & kFitCopula) != 0 &&
           (((b.Attribute | (b.Head & kPartitives)) & PredicativesOf(a)) != 0 || (br & kFitInfinitive) != 0),
       kCopulaPredicative);
  take((ar & kFitFiniteVerb) != 0 && (br & kFitInfinitive) != 0, kVerbInfinitive);
  take((ar & kFitNumeral) != 0 && (b.Head & kPartitiveSingular) != 0, kNumeralNoun);
  take((ar & kFitFirstName) != 0 && (br & (kFitSurname | kFitFirstName)) != 0, kFullName);
  take((ar & kFitSubordinator) != 0 && (b.Finite != 0 || b.Subject != 0 || b.Negation != 0), kSubordinate);
  return best;
}

// Whether a coordinator between these two joins them: two nominals sharing
// a case and number, or two finite verbs.
bool Alike(const WordFit& a, const WordFit& b) {
  return ((a.Attribute | a.Head) & (b.Attribute | b.Head)) != 0 || (a.Finite != 0 && b.Finite != 0);
}

// The orders of N words in the order of std::next_permutation from 0, 1 ... N − 1.
template <std::size_t N>
constexpr auto Orders() {
  constexpr std::size_t kCount = N == 2 ? 2 : N == 3 ? 6 : 24;
  std::array<std::array<std::uint8_t, N>, kCount> all{};
  std::array<std::uint8_t, N> at{};
  for (std::size_t i = 0; i < N; ++i) at[i] = static_cast<std::uint8_t>(i);
  for (std::size_t k = 0; k < kCount; ++k) {
    all[k] = at;
    std::next_permutation(at.begin(), at.end());
  }
  return all;
}

// For each set of the ordered pairs of N words that have a link (bit
// i * N + j for word i before word j), the orders worth trying: those whose
// links are not all among another order's (such an order fits worse, each
// link earning and each word joined losing nothing), the first of those with
// the same links, in the order of Orders<N>.
template <std::size_t N>
struct OrdersWorthTrying {
  std::vector<std::uint32_t> Start;  // by set: where its orders begin in Order
  std::vector<std::uint8_t> Order;   // indices into Orders<N>()

  OrdersWorthTrying() {
    static constexpr auto kOrders = Orders<N>();
    std::array<std::uint32_t, kOrders.size()> pairsOf{};
    for (std::uint32_t set = 0; set < (1u << (N * N)); ++set) {
      Start.push_back(static_cast<std::uint32_t>(Order.size()));
      if ((set & DiagonalOf()) != 0) continue;  // a word is never before itself
      for (std::size_t k = 0; k < kOrders.size(); ++k) {
        std::uint32_t pairs = 0;
        for (std::size_t i = 0; i + 1 < N; ++i) pairs |= 1u << (kOrders[k][i] * N + kOrders[k][i + 1]);
        pairsOf[k] = pairs & set;
      }
      for (std::size_t k = 0; k < kOrders.size(); ++k) {
        bool worth = true;
        for (std::size_t o = 0; o < kOrders.size() && worth; ++o) {
          const bool within = (pairsOf[k] & ~pairsOf[o]) == 0;
          worth = !(within && (pairsOf[k] != pairsOf[o] || o < k));
        }
        if (worth) Order.push_back(static_cast<std::uint8_t>(k));
      }
    }
    Start.push_back(static_cast<std::uint32_t>(Order.size()));
  }
  static constexpr std::uint32_t DiagonalOf() {
    std::uint32_t d = 0;
    for (std::size_t i = 0; i < N; ++i) d |= 1u << (i * N + i);
    return d;
  }
};

// The best fit of N words (no coordinator, no copula, none kept) whose
// links[i * N + j] are word i's before word j and lone[i] what word i loses
// alone; the first best order into `order` when not null.
template <std::size_t N>
int BestOrderOf(const int* links, const int* lone, std::uint8_t* order) {
  static constexpr auto kOrders = Orders<N>();
  static const OrdersWorthTrying<N> kWorth;
  std::uint32_t set = 0;
  for (std::size_t p = 0; p < N * N; ++p) set |= links[p] > 0 ? 1u << p : 0u;
  int best = std::numeric_limits<int>::min();
  std::size_t bestAt = 0;
  for (std::uint32_t w = kWorth.Start[set]; w < kWorth.Start[set + 1]; ++w) {
    const auto& at = kOrders[kWorth.Order[w]];
    std::uint32_t linked = 0;
    int total = 0;
    for (std::size_t i = 0; i + 1 < N; ++i) {
      const int value = links[at[i] * N + at[i + 1]];
      total += value;
      linked |= value > 0 ? (1u << at[i]) | (1u << at[i + 1]) : 0u;
    }
    for (std::uint32_t rest = ((1u << N) - 1) & ~linked; rest != 0; rest &= rest - 1)
      total += lone[std::countr_zero(rest)];
    if (total > best) {
      best = total;
      bestAt = kWorth.Order[w];
    }
  }
  if (order != nullptr) std::copy(kOrders[bestAt].begin(), kOrders[bestAt].end(), order);
  return best;
}

// The fit of the words of a line (see LineFit), word i's fit fitOf(i) and
// the link of word i before word j linkOf(i, j).
template <typename FitOf, typename LinkOf>
int FitOfLine(std::size_t n, const FitOf& fitOf, const LinkOf& linkOf, std::size_t keep, bool reorder,
              std::uint8_t* order) {
  if (order != nullptr) {
    for (std::size_t i = 0; i < n; ++i) order[i] = static_cast<std::uint8_t>(i);
  }
  if (n == 0) return 0;
  if (n == 1) return fitOf(0).Alone;
  // (Words past 32 are not looked at: no line of anagrams has so many.)
  if (n > 32) {
    int total = 0;
    for (std::size_t i = 0; i < n; ++i) total += fitOf(i).Lone;
    return total;
  }
  const int extra = n == 2 && fitOf(0).Alone > 0 && fitOf(1).Alone > 0 ? LineScorer::kTwoCommonWords : 0;
  // What each word is, as bits by its index.
  std::uint32_t coordinators = 0;
  std::uint32_t copulas = 0;
  int lone[32];
  int allLone = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const WordFit& f = fitOf(i);
    if ((f.Roles & kFitCoordinator) != 0) coordinators |= 1u << i;
    if ((f.Roles & kFitCopula) != 0) copulas |= 1u << i;
    lone[i] = f.Lone;
    allLone += f.Lone;
  }
  // The fit in the order `at`, link(i, j) the link of word i before word j.
  const auto inOrder = [&](const std::uint8_t* at, const auto& link) {
    std::uint32_t linked = 0;
    int total = 0;
    int next = link(at[0], at[1]);
    for (std::size_t i = 0; i + 1 < n; ++i) {
      int value = next;
      next = i + 2 < n ? link(at[i + 1], at[i + 2]) : 0;
      // A copula earns from its subject only with a complement after it
      // (talo on iso, not iso talo on).
      if ((copulas >> at[i + 1] & 1u) != 0 && next == 0) value = std::min(value, kSubjectOfCopulaAlone);
      if (value > 0) {
        total += value;
        linked |= (1u << at[i]) | (1u << at[i + 1]);
      }
    }
    if (coordinators != 0) {
      for (std::size_t i = 1; i + 1 < n; ++i) {
        if ((coordinators >> at[i] & 1u) != 0 && Alike(fitOf(at[i - 1]), fitOf(at[i + 1]))) {
          total += kCoordination;
          linked |= (1u << at[i - 1]) | (1u << at[i]) | (1u << at[i + 1]);
        }
      }
    }
    for (std::uint32_t rest = ~linked & ((2u << (n - 1)) - 1); rest != 0; rest &= rest - 1)
      total += lone[std::countr_zero(rest)];
    return total;
  };
  std::uint8_t at[32];
  for (std::size_t i = 0; i < n; ++i) at[i] = static_cast<std::uint8_t>(i);
  if (n > kMostReorderedWords || !reorder || keep + 1 >= n) return extra + inOrder(at, linkOf);
  // Every order of the words after the kept ones (at most 24), from the one given.
  int links[kMostReorderedWords * kMostReorderedWords];
  int nonzero = 0;
  std::size_t from = 0;
  std::size_t to = 0;
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = 0; j < n; ++j) {
      const int value = i == j ? 0 : linkOf(i, j);
      links[i * n + j] = value;
      if (value > 0) {
        ++nonzero;
        from = i;
        to = j;
      }
    }
  }
  if (coordinators == 0 && nonzero == 0) return extra + allLone;
  if (coordinators == 0 && nonzero == 1 && order == nullptr && keep == 0) {
    // One link: any order that puts its two words together is best (a
    // copula then has no complement).
    int value = links[from * n + to];
    if ((copulas >> to & 1u) != 0) value = std::min(value, kSubjectOfCopulaAlone);
    return extra + (value > 0 ? value + allLone - lone[from] - lone[to] : allLone);
  }
  if (keep == 0 && coordinators == 0 && copulas == 0) {
    // The usual line: every order of a table, each by its links and the
    // words they leave alone (the same orders, in the same order, as below).
    switch (n) {
      case 2:
        return extra + BestOrderOf<2>(links, lone, order);
      case 3:
        return extra + BestOrderOf<3>(links, lone, order);
      default:
        return extra + BestOrderOf<4>(links, lone, order);
    }
  }
  const auto link = [&links, n](std::size_t i, std::size_t j) { return links[i * n + j]; };
  int best = std::numeric_limits<int>::min();
  do {
    const int fit = inOrder(at, link);
    if (fit > best) {
      best = fit;
      if (order != nullptr) std::copy(at, at + n, order);
    }
  } while (std::next_permutation(at + keep, at + n));
  return best + extra;
}

// The fit of a word set (see LineFit), word i's fit fitOf(i) and the link
// of word i before word j linkOf(i, j): each word half its best link with
// another in either order, or its loss when it has none.
template <typename FitOf, typename LinkOf>
int FitOfSet(std::size_t n, const FitOf& fitOf, const LinkOf& linkOf) {
  if (n == 0) return 0;
  if (n == 1) return fitOf(0).Alone;
  if (n > 32) {
    int total = 0;
    for (std::size_t i = 0; i < n; ++i) total += fitOf(i).Lone;
    return total;
  }
  int best[32] = {};
  // A copula takes its subject's full link only with a complement (talo on iso).
  std::uint32_t copulaAlone = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if ((fitOf(i).Roles & kFitCopula) == 0) continue;
    bool complement = false;
    for (std::size_t j = 0; j < n && !complement; ++j) complement = j != i && linkOf(i, j) > 0;
    if (!complement) copulaAlone |= 1u << i;
  }
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = i + 1; j < n; ++j) {
      int before = linkOf(i, j);
      int after = linkOf(j, i);
      if ((copulaAlone >> j & 1u) != 0) before = std::min(before, kSubjectOfCopulaAlone);
      if ((copulaAlone >> i & 1u) != 0) after = std::min(after, kSubjectOfCopulaAlone);
      const int value = std::max(before, after);
      best[i] = std::max(best[i], value);
      best[j] = std::max(best[j], value);
    }
  }
  for (std::size_t k = 0; k < n; ++k) {
    if ((fitOf(k).Roles & kFitCoordinator) == 0) continue;
    for (std::size_t i = 0; i < n; ++i) {
      for (std::size_t j = i + 1; j < n; ++j) {
        if (i == k || j == k || !Alike(fitOf(i), fitOf(j))) continue;
        best[k] = std::max(best[k], kCoordination);
        best[i] = std::max(best[i], kCoordination);
        best[j] = std::max(best[j], kCoordination);
      }
    }
  }
  int total = n == 2 && fitOf(0).Alone > 0 && fitOf(1).Alone > 0 ? LineScorer::kTwoCommonWords : 0;
  for (std::size_t i = 0; i < n; ++i) total += best[i] > 0 ? best[i] / 2 : fitOf(i).Lone;
  return total;
}

}  // namespace

std::int32_t LineFit(std::span<const WordFit* const> words, std::size_t keep, bool reorder) {
  const auto fitOf = [&words](std::size_t i) -> const WordFit& { return *words[i]; };
  const auto linkOf = [&words](std::size_t i, std::size_t j) { return Link(*words[i], *words[j]); };
  if (reorder) return FitOfSet(words.size(), fitOf, linkOf);
  return FitOfLine(words.size(), fitOf, linkOf, keep, false, nullptr);
}

void BestOrder(std::span<const WordFit* const> words, std::size_t keep, std::uint8_t* order) {
  FitOfLine(
      words.size(), [&words](std::size_t i) -> const WordFit& { return *words[i]; },
      [&words](std::size_t i, std::size_t j) { return Link(*words[i], *words[j]); }, keep, true, order);
}

bool PlainFit(const WordFit& fit) {
  return (fit.Roles & (kFitCoordinator | kFitCopula)) == 0;
}

std::uint32_t FitTable::Add(const WordFit& fit) {
  std::uint64_t key = 0;
  const auto mix = [&key](std::uint64_t v) { key = (key ^ v) * 0x9E3779B97F4A7C15ull; };
  mix(fit.Attribute);
  mix(fit.Head);
  mix(fit.Roles);
  mix(std::uint64_t{fit.Subject} | std::uint64_t{fit.Finite} << 8 | std::uint64_t{fit.Negation} << 16 |
      std::uint64_t{static_cast<std::uint8_t>(fit.Lone)} << 24 |
      std::uint64_t{static_cast<std::uint16_t>(fit.Reach)} << 32 |
      std::uint64_t{static_cast<std::uint16_t>(fit.Alone)} << 48);
  auto [it, end] = byKey_.equal_range(key);
  for (; it != end; ++it) {
    if (fits_[it->second] == fit) return it->second;
  }
  fits_.push_back(fit);
  const auto number = static_cast<std::uint32_t>(fits_.size() - 1);
  byKey_.emplace(key, number);
  return number;
}

void FitTable::Finish() {
  const std::size_t s = fits_.size();
  links_.clear();
  plain_.clear();
  lone_.clear();
  for (const WordFit& f : fits_) {
    plain_.push_back(PlainFit(f) ? 1 : 0);
    lone_.push_back(f.Lone);
  }
  if (s > kMostTabled) return;
  links_.resize(s * s);
  for (std::size_t i = 0; i < s; ++i) {
    for (std::size_t j = 0; j < s; ++j)
      links_[i * s + j] = static_cast<std::int8_t>(Link(fits_[i], fits_[j]));
  }
  either_.resize(s * s);
  for (std::size_t i = 0; i < s; ++i) {
    for (std::size_t j = 0; j < s; ++j) either_[i * s + j] = std::max(links_[i * s + j], links_[j * s + i]);
  }
}

std::int32_t FitTable::LineFit(std::span<const std::uint32_t> words, std::size_t keep, bool reorder) const {
  const std::size_t n = words.size();
  if (reorder && n >= 2 && n <= 8 && !either_.empty()) {
    // The usual set: no coordinator, no copula; each pair's link in either
    // order looked up once (as FitOfSet works it out).
    bool plain = true;
    for (std::size_t i = 0; i < n; ++i) plain = plain && plain_[words[i]] != 0;
    if (plain) {
      const std::size_t s = fits_.size();
      int best[8] = {};
      for (std::size_t i = 0; i < n; ++i) {
        const std::int8_t* row = either_.data() + words[i] * s;
        for (std::size_t j = i + 1; j < n; ++j) {
          const int value = row[words[j]];
          best[i] = std::max(best[i], value);
          best[j] = std::max(best[j], value);
        }
      }
      int total =
          n == 2 && fits_[words[0]].Alone > 0 && fits_[words[1]].Alone > 0 ? LineScorer::kTwoCommonWords : 0;
      for (std::size_t i = 0; i < n; ++i) total += best[i] > 0 ? best[i] / 2 : lone_[words[i]];
      return total;
    }
  }
  const auto fitOf = [this, &words](std::size_t i) -> const WordFit& { return fits_[words[i]]; };
  const std::size_t s = fits_.size();
  const auto linkOf = [this, &words, &fitOf, s](std::size_t i, std::size_t j) {
    return links_.empty() ? Link(fitOf(i), fitOf(j)) : links_[words[i] * s + words[j]];
  };
  if (reorder) return FitOfSet(n, fitOf, linkOf);
  return FitOfLine(n, fitOf, linkOf, keep, false, nullptr);
}

void FitTable::BestOrder(std::span<const std::uint32_t> words, std::size_t keep, std::uint8_t* order) const {
  const std::size_t n = words.size();
  if (n >= 2 && n <= kMostReorderedWords && keep == 0 && !links_.empty()) {
    // The usual line, its links looked up row by row: as FitOfLine does it.
    const std::size_t s = fits_.size();
    bool plain = true;
    for (std::size_t i = 0; i < n; ++i) plain = plain && plain_[words[i]] != 0;
    if (plain) {
      int links[kMostReorderedWords * kMostReorderedWords] = {};
      int lone[kMostReorderedWords];
      bool any = false;
      for (std::size_t i = 0; i < n; ++i) {
        const std::int8_t* row = links_.data() + words[i] * s;
        for (std::size_t j = 0; j < n; ++j) {
          if (j == i) continue;
          links[i * n + j] = row[words[j]];
          any = any || row[words[j]] != 0;
        }
        lone[i] = lone_[words[i]];
      }
      if (!any) {
        for (std::size_t i = 0; i < n; ++i) order[i] = static_cast<std::uint8_t>(i);
        return;
      }
      switch (n) {
        case 2:
          BestOrderOf<2>(links, lone, order);
          return;
        case 3:
          BestOrderOf<3>(links, lone, order);
          return;
        default:
          BestOrderOf<4>(links, lone, order);
          return;
      }
    }
  }
  const auto fitOf = [this, &words](std::size_t i) -> const WordFit& { return fits_[words[i]]; };
  const std::size_t s = fits_.size();
  const auto linkOf = [this, &words, &fitOf, s](std::size_t i, std::size_t j) {
    return links_.empty() ? Link(fitOf(i), fitOf(j)) : links_[words[i] * s + words[j]];
  };
  FitOfLine(words.size(), fitOf, linkOf, keep, true, order);
}

namespace {

// The fit of a word from its readings (none: a word the table does not know).
WordFit FitOf(std::string_view word, const std::vector<GrammarReading>& readings) {
  WordFit f;
  bool pronounPlural = false;
  const int pronounPerson = PronounPerson(word, pronounPlural);
  for (const GrammarReading& r : readings) {
    const std::uint32_t bit = CaseBit(r.Case, r.Number);
    const bool plural = r.Number == GrammarNumber::Plural;
    const bool nominative = r.Case == GrammarCase::Nominative;
    const bool object = r.Case == GrammarCase::Partitive || r.Case == GrammarCase::Accusative ||
                        (r.Case == GrammarCase::Genitive && !plural);
    switch (r.Class) {
      case 'n':
      case 'e':
        f.Head |= bit;
        if (r.Case == GrammarCase::Genitive) f.Roles |= kFitGenitive;
        if (object) f.Roles |= kFitObject;
        if (nominative) f.Subject |= PersonBit(3, plural);
        break;
      case 'a':
        if (r.Case == GrammarCase::Adverbial) {
          f.Roles |= kFitAdverb;
        } else {
          f.Attribute |= bit;
          // (En tullut, emme tulleet: the past participle after the negation verb.)
          if (r.Participle == GrammarParticiple::PastActive && nominative) f.Roles |= kFitConnegative;
        }
        break;
      case 'u':
        // Two and more take a partitive in the nominative singular (kaksi
        // kissaa, not kaksi kissa); otherwise a numeral agrees (kahden kissan).
        if (nominative && !plural && word != "yksi") {
          f.Roles |= kFitNumeral;
        } else {
          f.Attribute |= bit;
        }
        break;
      case 'p':
        if (object) f.Roles |= kFitObject;
        if (r.Case == GrammarCase::Genitive) f.Roles |= kFitGenitive;
        if (pronounPerson != 0) {
          if (nominative) f.Subject |= PersonBit(pronounPerson, pronounPlural);
        } else {
          // tämä talo, kaikki kissat; joku tuli.
          f.Attribute |= bit;
          if (nominative) f.Subject |= PersonBit(3, plural);
        }
        break;
      case 'v':
        if (r.Mood != GrammarMood::None) {
          f.Roles |= kFitVerb | kFitFiniteVerb;
          if (r.Person != 0 && !r.Passive) f.Finite |= PersonBit(r.Person, plural);
        }
        if (r.Connegative) f.Roles |= kFitConnegative;
        if (r.Infinitive == 1) f.Roles |= kFitVerb | kFitInfinitive;
        if (r.Infinitive == 3 && r.Case == GrammarCase::Inessive) f.Roles |= kFitInfinitive;
        break;
      case 'k':
        if (r.Person != 0) f.Negation |= PersonBit(r.Person, plural);
        f.Roles |= kFitFunction;
        break;
      case 's':
        f.Roles |= kFitAdverb;
        break;
      case 'r':
        f.Roles |= kFitPostposition | kFitFunction;
        break;
      case 'c':
        f.Roles |= kFitFunction;
        if (OneOf(word, {"ja", "tai", "sek\xE4", "eli", "mutta", "vaan"})) f.Roles |= kFitCoordinator;
        if (OneOf(word, {"jos", "kun", "ett\xE4", "koska", "jotta", "vaikka", "kunnes"}))
          f.Roles |= kFitSubordinator;
        break;
      default:
        break;
    }
  }
  if (IsCopula(word) && !readings.empty()) f.Roles |= kFitCopula | kFitFunction;
  return f;
}

// The bound and the penalty, from the rest.
void Finish(WordFit& f) {
  f.Lone = static_cast<std::int8_t>((f.Roles & kFitFunction) != 0 ? kLoneFunctionWord : kLone);
  // The most it can earn: on the left of a pair, as a coordinator, or on the
  // right (the most a link gives; a word joined by a coordinator has a case
  // or a person, so it can be on the right too). A bound of both the fit in
  // a given order (each pair counted for its first word) and of the set
  // (half each word's best).
  const int most = MostOnTheLeft(f) + ((f.Roles & kFitCoordinator) != 0 ? kCoordination : 0);
  f.Reach = static_cast<std::int16_t>(most > 0 || CanBeOnTheRight(f) ? std::max(most, kAgreeing) : f.Lone);
}

}  // namespace

LineScorer::LineScorer(std::string_view sourceText, const CommonnessTable* table)
    : table_(table != nullptr && table->Loaded() ? table : nullptr),
      grammar_(table != nullptr ? table->Grammar() : nullptr) {
  const std::string lower = LowerCaseAnsi(sourceText);
  ForEachWord(lower, [this](std::string_view w) { sourceWords_.emplace_back(w); });
  for (char c : lower) {
    if (c != ' ') sourceLetters_ += c;
  }
}

int LineScorer::LastPartLevel(std::string_view word, const std::vector<GrammarReading>& readings,
                              int own) const {
  // The longest last part of three letters or more after a first part of
  // three or more (or after a hyphen) that is a word of the dictionary in
  // the same reading, the first part a word too: alavartalo is ala + vartalo.
  if (table_ == nullptr || grammar_ == nullptr || readings.empty() || word.size() < 6) return own;
  for (std::size_t cut = 3; cut + 3 <= word.size(); ++cut) {
    const bool hyphen = word[cut - 1] == '-';
    const std::string_view last = word.substr(cut);
    if (last.find('-') != std::string_view::npos) continue;
    WordCommonness info;
    if (!table_->FindOwn(last, info)) continue;
    const int level = std::max<int>(info.Form, info.Base - 3);
    if (level <= own) continue;
    const std::vector<GrammarReading> lastReadings = grammar_->Find(last);
    const bool same = std::any_of(readings.begin(), readings.end(), [&lastReadings](const GrammarReading& r) {
      return std::find(lastReadings.begin(), lastReadings.end(), r) != lastReadings.end();
    });
    if (!same) continue;
    const std::string_view first = word.substr(0, hyphen ? cut - 1 : cut);
    WordCommonness firstInfo;
    if (hyphen || table_->FindOwn(first, firstInfo) || !grammar_->Find(first).empty()) return level;
  }
  return own;
}

WordScore LineScorer::Word(std::string_view word) const {
  WordScore score;
  WordCommonness info;
  std::vector<GrammarReading> readings;
  if (grammar_ != nullptr) readings = grammar_->Find(word);
  if (table_ != nullptr) {
    info = table_->Find(word);
    const bool name = info.Class == 'f' || info.Class == 'g';
    // A name's commonness is its rank among names: a name as common as a
    // common word is rarer in text (the names list's level 12, about the
    // 8th name, is a word's 6); a name past the 512th is rare.
    int common = name ? std::min(info.Form - 6, 6) : std::max<int>(info.Form, info.Base - 3);
    if (!name) common = LastPartLevel(word, readings, common);
    // The few commonest forms (ja, on, se ...) count as much as the next ones.
    common = std::min(common, 12);
    score.Value += 10 * std::max(common, 0);
    if (!name && common <= 0 && info.Form == 0 && info.Base == 0) score.Value -= 10;
    if (name && info.Form <= 6) score.Value -= 15;
    if (info.Class == 'x') score.Value -= 25;
    if (info.Class == 'e') score.Value -= 10;
    if (grammar_ != nullptr) {
      // A name of the names list: its line is the names list's (not the
      // dictionary's), and it is no word of the dictionary, whose words the
      // grammar table has.
      WordCommonness own;
      score.Name = name && readings.empty() && !table_->FindOwn(word, own);
      score.Fit = FitOf(word, readings);
      if (score.Name) {
        score.Fit.Head |= CaseBit(GrammarCase::Nominative, GrammarNumber::Singular);
        score.Fit.Subject |= PersonBit(3, false);
        score.Fit.Roles |= info.Class == 'f' ? kFitFirstName : kFitSurname;
      }
      // A function word earns by what it joins, not by its commonness.
      if ((score.Fit.Roles & kFitFunction) != 0 && common > kFunctionWordCommonness)
        score.Value -= 10 * (common - kFunctionWordCommonness);
      // A clitic (-han, -ko, -pa, -kin, -kaan) belongs to speech, not to a line of words.
      if (!readings.empty() && std::all_of(readings.begin(), readings.end(),
                                           [](const GrammarReading& r) { return r.Clitics != 0; })) {
        score.Value += kClitic;
      } else if (common >= 3 && (score.Fit.Roles & kFitFunction) == 0) {
        score.Fit.Alone = kOneCommonWord;
      }
    }
  }
  score.Place = PlaceOf(info.Class);

  if (std::none_of(word.begin(), word.end(), [](char c) { return IsVowel(static_cast<unsigned char>(c)); }))
    score.Value -= 60;
  if (word.size() == 1) score.Value -= 40;
  if (word.size() == 2 && info.Form < 10) score.Value -= 10;
  if (word.find('-') != std::string_view::npos) score.Value -= 5;

  if (std::find(sourceWords_.begin(), sourceWords_.end(), word) != sourceWords_.end()) {
    score.Value -= 150;
    score.Fit.Alone = 0;
  } else if (word.size() >= 4 && sourceLetters_.find(word) != std::string::npos) {
    score.Value -= 10 * static_cast<std::int32_t>(word.size());
    score.Fit.Alone = 0;
  }
  if (grammar_ != nullptr) Finish(score.Fit);
  return score;
}

// What a compound loses for being coined, for an odd first part, and for a
// last part that is no noun or adjective (a pronoun, a verb, a particle: no
// compound ends so), which outweighs any commonness.
constexpr int kCoinedWord = 15;
constexpr int kOddPart = 25;
constexpr int kOddLastPart = 150;

// A compound earns from both parts, the last part most: it takes the last
// part's score whole (its commonness, its fit with the line's other words,
// as a compound inflects as its last part) and adds 4 a level of its first
// part's commonness where a level of a word is worth 10. It is plausible
// when its last part is a noun and its first part a noun or an adjective;
// otherwise, or with a first part of no commonness, it sinks, and a last
// part that is no noun or adjective sinks it below the plain lines. A coined word
// stays below a listed word of the same commonness, and a compound with a
// word of the source as a part, or that is the source's own word, sinks as
// such a word does.
WordScore LineScorer::Compound(std::string_view word, std::size_t firstLength, const FirstPart* first) const {
  const std::string_view head = word.substr(0, firstLength);
  const std::string_view last = word.substr(firstLength);
  WordScore score = Word(last);
  const int level = first != nullptr ? std::min(std::max<int>(first->Form, first->Base - 3), 12) : 0;
  score.Value += 4 * std::max(level, 0) - kCoinedWord;
  if (first == nullptr || (first->Form == 0 && first->Base <= 3)) score.Value -= kOddPart;
  if (first != nullptr && first->Class != 'n' && first->Class != 'a') score.Value -= kOddPart;
  // The last part's class: from its readings when the grammar table has
  // them, else from the commonness table. A form that can also be read as a
  // function word or with a clitic (sekin: a genitive, and se + -kin) is
  // taken as that: no compound ends in one.
  char lastClass = table_ != nullptr ? table_->Find(last).Class : 'n';
  if (grammar_ != nullptr) {
    const std::vector<GrammarReading> readings = grammar_->Find(last);
    if (!readings.empty()) {
      lastClass = 'x';
      for (const GrammarReading& r : readings) {
        if (r.Clitics != 0 || std::string_view("pckrh").find(r.Class) != std::string_view::npos) {
          lastClass = 'x';
          break;
        }
        if ((r.Class == 'n' || r.Class == 'a') && lastClass != 'n') lastClass = r.Class;
      }
    }
  }
  if (lastClass != 'n' && lastClass != 'a') score.Value -= kOddLastPart;
  // An adjective ends a compound less often than a noun (kahvikuppi, but tummanruskea).
  if (lastClass == 'a') score.Value -= kOddPart;
  const auto isSourceWord = [this](std::string_view w) {
    return std::find(sourceWords_.begin(), sourceWords_.end(), w) != sourceWords_.end();
  };
  if (isSourceWord(head) || isSourceWord(word)) score.Value -= 150;
  return score;
}

std::int32_t LineScorer::Combine(const WordScore* words, std::size_t count) {
  if (count == 0) return Combine(0, 0, 0);
  std::int64_t sum = 0;
  std::int32_t weakest = words[0].Value;
  for (std::size_t i = 0; i < count; ++i) {
    sum += words[i].Value;
    weakest = std::min(weakest, words[i].Value);
  }
  return Combine(weakest, sum, count);
}

std::int32_t LineScorer::Score(const WordScore* words, std::size_t count, std::size_t keep, bool reorder) {
  std::vector<const WordScore*> byPlace;
  for (std::size_t i = 0; i < count; ++i) byPlace.push_back(&words[i]);
  // A word set is shown from the fixed order by Place (and in it when it is
  // too long to reorder), so its fit is taken from there.
  if (reorder && keep < count) {
    std::stable_sort(byPlace.begin() + static_cast<std::ptrdiff_t>(keep), byPlace.end(),
                     [](const WordScore* a, const WordScore* b) { return a->Place < b->Place; });
  }
  std::vector<const WordFit*> fits;
  for (const WordScore* w : byPlace) fits.push_back(&w->Fit);
  return Total(Combine(words, count), LineFit(fits, keep, reorder));
}

std::int32_t LineScorer::Line(std::string_view line, bool reorder, std::size_t keep) const {
  std::vector<WordScore> words;
  const std::string lower = LowerCaseAnsi(line);
  ForEachWord(lower, [&](std::string_view w) { words.push_back(Word(w)); });
  return Score(words.data(), words.size(), keep, reorder);
}

std::int32_t ScoreLine(std::string_view line, std::string_view sourceText, const CommonnessTable* table,
                       bool reorder, std::size_t keep) {
  return LineScorer(sourceText, table).Line(line, reorder, keep);
}

std::string OrderWords(std::string_view line, const LineScorer& scorer, std::size_t keep) {
  std::vector<std::string_view> words;
  ForEachWord(line, [&](std::string_view w) { words.push_back(w); });
  std::vector<WordScore> scores;
  for (std::string_view w : words) scores.push_back(scorer.Word(LowerCaseAnsi(w)));
  std::vector<std::size_t> byPlace(words.size());
  for (std::size_t i = 0; i < byPlace.size(); ++i) byPlace[i] = i;
  if (keep < words.size()) {
    std::stable_sort(byPlace.begin() + static_cast<std::ptrdiff_t>(keep), byPlace.end(),
                     [&scores](std::size_t a, std::size_t b) { return scores[a].Place < scores[b].Place; });
  }
  std::vector<const WordFit*> fits;
  for (std::size_t i : byPlace) fits.push_back(&scores[i].Fit);
  std::vector<std::uint8_t> order(words.size());
  BestOrder(fits, keep, order.data());
  std::string out;
  out.reserve(line.size());
  for (std::uint8_t at : order) {
    if (!out.empty()) out += ' ';
    out += words[byPlace[at]];
  }
  return out;
}

std::string CapitalisedName(std::string_view word) {
  std::string out(word);
  const auto upper = [](unsigned char c) -> unsigned char {
    if (c >= 'a' && c <= 'z') return static_cast<unsigned char>(c - 'a' + 'A');
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<unsigned char>(c - 0x20);
    switch (c) {
      case 0x9A:  // š
        return 0x8A;
      case 0x9C:  // œ
        return 0x8C;
      case 0x9E:  // ž
        return 0x8E;
      case 0xFF:  // ÿ
        return 0x9F;
      default:
        return c;
    }
  };
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (i == 0 || out[i - 1] == '-') out[i] = static_cast<char>(upper(static_cast<unsigned char>(out[i])));
  }
  return out;
}

}  // namespace kl
