#pragma once
// The count of all anagrams of a run's request, on the candidates selected for
// it (excluded words already left out): the engine's own count, summed over
// the search's memoised graph without listing the anagrams, the window's
// events processed on the way so that it can be cancelled.

#include <functional>
#include <optional>

#include "engine/engine.h"
#include "run/generation_run.h"

namespace kl {

/// Counts the anagrams of `limits` over `engine`'s candidates. `goOn` is asked
/// now and then on the way (it pumps the window's events): false stops the
/// count, which then gives nothing. `progress` follows the first words
/// counted, for `goOn` to show and for a stopped count to keep.
std::optional<AnagramTotalCount> CountAllAnagrams(Engine& engine, const SearchLimits& limits,
                                                  const std::function<bool()>& goOn, CountProgress& progress);

}  // namespace kl
