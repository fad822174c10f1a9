#pragma once
// The count of all anagrams of a run's request, on the candidates selected for
// it. The engine's own count (Engine::CountAll, summed over the search's
// memoised graph) comes with the search's next version; until then, and
// whenever excluded words are among the candidates (the engine's count cannot
// leave words out), the anagrams are counted by enumerating them.

#include <functional>
#include <optional>
#include <string_view>
#include <unordered_set>

#include "engine/engine.h"
#include "run/generation_run.h"

namespace kl {

/// Counts the anagrams of `limits` over `engine`'s candidates, those with a
/// word of `excluded` left out. `goOn` is asked at every level's end of an
/// enumeration (it pumps the window's events): false stops the count, which
/// then gives nothing.
std::optional<AnagramTotalCount> CountAllAnagrams(Engine& engine, const SearchLimits& limits,
                                                  const std::unordered_set<std::string_view>& excluded,
                                                  const std::function<bool()>& goOn);

}  // namespace kl
