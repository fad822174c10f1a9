#pragma once
// Where the walk on one thread stopped for the threads to take over, so that
// they go on with the same lines in the same order and the same calls.

#include <cstdint>
#include <optional>

namespace kl::search {

/// Where the walk on one thread first stopped for the threads: first word
/// `from` next (-1: the search is over), announced already when `given`
/// (then its first `given` lines are passed on too).
struct Handover {
  std::int32_t from = -1;
  std::optional<std::int64_t> given;
};

}  // namespace kl::search
