// The count of all anagrams (see count_all.h).

#include "count_all.h"

namespace kl {

// Turns the engine's total into the run's own result type, passing an empty result on as empty.
std::optional<AnagramTotalCount> CountAllAnagrams(Engine& engine, const SearchLimits& limits,
                                                  const std::function<bool()>& goOn,
                                                  CountProgress& progress) {
  const std::optional<AnagramTotal> total = engine.CountAll(limits, goOn, progress);
  if (!total) return std::nullopt;
  // A total of zero still holds a value, so it arrives here and stays distinct from a stopped
  // count.
  return AnagramTotalCount{total->Count, total->Saturated};
}

}  // namespace kl
