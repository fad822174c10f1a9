// The grammar fit of the words: what each word can be from its readings in
// the grammar table, and what a pair of them earns next to each other. The
// rules are here, apart from the line's score (rank.cpp) and from the ways a
// line's pairs are added up (line_fit.cpp), so that they read in one place.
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

#include "word_fit.h"

#include <algorithm>
#include <initializer_list>

namespace kl {

namespace {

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

}  // namespace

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

bool PlainFit(const WordFit& fit) {
  return (fit.Roles & (kFitCoordinator | kFitCopula)) == 0;
}

}  // namespace kl
