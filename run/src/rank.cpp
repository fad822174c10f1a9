// The ranking of anagram lines: the commonness table read beside a
// dictionary, the fit of a line's words from its grammar table, and the
// score of a line made from them. The score is an integer, so that equal
// lines tie exactly and the best-first order keeps ties in the found order.
// Every word's part is worked out once a run (by the word's number among the
// candidates); a line then costs its words' values and a few look-ups of
// pairs in a table.
//
// The table is read in commonness_table.cpp, a word's fit and the pair
// rules are in word_fit.cpp, and the fit of a whole line and the order a
// row is shown in in line_fit.cpp; this unit scores the words and combines
// them into a line's score.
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
// The score of a line
// -------------------
// 2 × its weakest word's value + the mean of its words' values (rounded
// down) − 30 for every word after the first, + its fit: one rare or odd word
// spoils a line, fewer words are better, and words that fit together better
// still.

#include "run/rank.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/cp1252.h"
#include "run/first_parts.h"
#include "word_fit.h"

namespace kl {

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
