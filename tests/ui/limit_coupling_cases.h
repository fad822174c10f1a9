#pragma once
// The limit-coupling cases, read by the logic test (texts set one after the
// other) and by the window test (the same texts typed key by key into the real
// spin edits): one table, so that the two cannot drift apart. The coupling
// acts on the value given, not on each key: while the texts are typed the
// partner stays as it was, and once the typing is over (Enter) the pair is
// put in order.

#include <string>
#include <vector>

#include "main/limit_coupling.h"

namespace kl::test {

struct CouplingCase {
  const char* name;
  const char* start;  ///< shortest,longest,fewest,most
  SpinEdit edit;      ///< the box typed into
  /// The box's successive texts: "" empties it; a text that extends the one
  /// before is typed on, any other replaces it.
  std::vector<std::string> texts;
  const char* typed;  ///< the four texts once typed, before the typing is over
  const char* end;    ///< the four texts afterwards
};

inline const std::vector<CouplingCase>& CouplingCases() {
  static const std::vector<CouplingCase> cases{
      {"raise shortest above longest",
       "2,12,1,2",
       SpinEdit::seWordMinLength,
       {"1", "13"},
       "13,12,1,2",
       "13,13,1,2"},
      {"lower longest below shortest", "2,12,1,2", SpinEdit::seWordMaxLength, {"1"}, "2,1,1,2", "1,1,1,2"},
      {"raise fewest above most", "2,12,3,5", SpinEdit::seMinWords, {"6"}, "2,12,6,5", "2,12,6,6"},
      {"lower most below fewest", "2,12,3,5", SpinEdit::seMaxWords, {"2"}, "2,12,3,2", "2,12,2,2"},
      {"equal words: nothing", "2,12,2,2", SpinEdit::seMaxWords, {"2"}, "2,12,2,2", "2,12,2,2"},
      {"equal lengths: nothing", "5,9,1,2", SpinEdit::seWordMinLength, {"9"}, "9,9,1,2", "9,9,1,2"},
      {"retyping longest keeps shortest",
       "6,10,1,2",
       SpinEdit::seWordMaxLength,
       {"", "1", "12"},
       "6,12,1,2",
       "6,12,1,2"},
      {"retyping most keeps fewest", "2,12,3,5", SpinEdit::seMaxWords, {"", "4"}, "2,12,3,4", "2,12,3,4"},
      {"longest left empty counts as 1", "2,12,1,2", SpinEdit::seWordMaxLength, {""}, "2,,1,2", "1,,1,2"},
      {"emptying shortest changes nothing",
       "2,12,1,2",
       SpinEdit::seWordMinLength,
       {""},
       ",12,1,2",
       ",12,1,2"},
      {"emptying fewest changes nothing", "2,12,1,2", SpinEdit::seMinWords, {""}, "2,12,,2", "2,12,,2"},
      {"typing 40 ends both at 36",
       "2,12,1,2",
       SpinEdit::seWordMinLength,
       {"4", "40"},
       "40,12,1,2",
       "36,36,1,2"},
      {"typing 40 into most", "2,12,1,2", SpinEdit::seMaxWords, {"4", "40"}, "2,12,1,40", "2,12,1,36"},
  };
  return cases;
}

}  // namespace kl::test
