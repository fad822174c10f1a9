#pragma once
// The memoised nodes of the search. What a level produces depends only on its
// letters left and its depth (and, when orderings are dropped, on where its
// walk begins), never on the words chosen above it; so each (letters left,
// depth) is worked out once, as a node that keeps only the choices that lead
// to an anagram, and meeting the same letters again costs a lookup. A choice
// is a candidate and what it leads to (a number the search gives meaning to:
// a node, a group, a pair entry, the end of the line). The graph counts what
// it keeps, so that the search can stay within its memory budget.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "search/open_table.h"
#include "search/pool_layout.h"

namespace kl::search {

template <std::size_t N>
class NodeGraph {
public:
  struct Node {
    std::size_t begin;  ///< the node's choices in Words()/Children()
    std::size_t end;
    std::size_t depth;
    std::int32_t start;  ///< the first candidate its walk may take
  };

  explicit NodeGraph(const Pools<N>& pools) : pools_(pools) {}

  /// A node is known by its letters left and its depth.
  std::uint64_t Hash(const std::uint64_t* pool, std::size_t depth) const {
    return pools_.Hash(pool) ^ (depth * 0xC2B2AE3D27D4EB4Full);
  }
  /// The node of `pool` at `depth` (whose Hash is `hash`), or -1.
  std::int32_t Find(const std::uint64_t* pool, std::size_t depth, std::uint64_t hash) const {
    return memo_.Find(hash, [&](std::int32_t id) { return Is(id, pool, depth); });
  }
  /// Keeps a node of `count` choices (`words[i]` leading to `children[i]`),
  /// in place of any node of the same pool and depth; returns its id.
  std::int32_t Add(const std::uint64_t* pool, std::size_t depth, std::uint64_t hash, std::int32_t start,
                   const std::int32_t* words, const std::int32_t* children, std::size_t count);

  const Node& At(std::int32_t id) const { return nodes_[static_cast<std::size_t>(id)]; }
  const std::int32_t* Words() const { return words_.data(); }
  const std::int32_t* Children() const { return children_.data(); }
  /// One node's beginning and choices (good until the next Add).
  std::int32_t StartOf(std::int32_t id) const { return At(id).start; }
  std::size_t CountOf(std::int32_t id) const { return At(id).end - At(id).begin; }
  const std::int32_t* WordsOf(std::int32_t id) const { return words_.data() + At(id).begin; }
  const std::int32_t* ChildrenOf(std::int32_t id) const { return children_.data() + At(id).begin; }
  /// Choices and nodes kept (about 16 bytes each, with the pools).
  std::size_t Size() const { return words_.size() + nodes_.size(); }
  /// Forgets every node, keeping the room they took for the next ones.
  void Clear();
  /// Forgets every node and gives back the memory they took.
  void Release();

private:
  bool Is(std::int32_t id, const std::uint64_t* pool, std::size_t depth) const {
    return nodes_[static_cast<std::size_t>(id)].depth == depth && pools_.Equal(PoolOf(id), pool);
  }
  const std::uint64_t* PoolOf(std::int32_t id) const {
    return &pools_of_[static_cast<std::size_t>(id) * pools_.Words()];
  }

  static constexpr std::size_t kFirstMemoSize = 1024;

  const Pools<N>& pools_;
  std::vector<Node> nodes_;
  std::vector<std::int32_t> words_;
  std::vector<std::int32_t> children_;
  std::vector<std::uint64_t> pools_of_;
  OpenTable memo_{kFirstMemoSize};
};

}  // namespace kl::search
