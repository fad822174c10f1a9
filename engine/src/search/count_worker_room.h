#pragma once
// What the counts on threads (over the letters left and by the nodes) agree
// on before a worker starts: the room it needs, written once.

#include <cstddef>

namespace kl::search {

// A worker of the count on threads starts only with room for its stack, its
// counter's tables and its nodes to grow.
constexpr std::size_t kWorkerRoom = std::size_t{64} << 20;

}  // namespace kl::search
