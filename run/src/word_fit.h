#pragma once
// What a word can be in a line (its roles) and what two words next to each
// other earn (the pair rules): shared by the word's score (rank.cpp), which
// works a word's fit out, and the fit of a line (line_fit.cpp), which adds
// the pairs up. The rules themselves are described in word_fit.cpp.

#include <cstdint>
#include <string_view>
#include <vector>

#include "run/rank.h"
#include "run/word_grammar.h"

namespace kl {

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

// What `a` directly before `b` earns: the best of the rules that hold.
int Link(const WordFit& a, const WordFit& b);

// Whether a coordinator between these two joins them: two nominals sharing
// a case and number, or two finite verbs.
bool Alike(const WordFit& a, const WordFit& b);

// The fit of a word from its readings (none: a word the table does not know).
WordFit FitOf(std::string_view word, const std::vector<GrammarReading>& readings);

// The bound and the penalty, from the rest.
void Finish(WordFit& f);

}  // namespace kl
