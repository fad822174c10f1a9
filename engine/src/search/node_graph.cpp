/*
 * Stores search nodes in flat arrays that only grow until cleared, a node's id being its index in
 * nodes_ and the position of its pool in pools_of_. Add appends to all the arrays in step and
 * enters the id in the memo table, through which Find later reaches it.
 */
#include "search/node_graph.h"

#include <algorithm>

namespace kl::search {
namespace {

// Room for `extra` more, growing geometrically as push_back would.
template <class T>
void Room(std::vector<T>& v, std::size_t extra) {
  // Reserving the exact size would reallocate on nearly every Add. A full vector of 8 goes to 16
  // for one more, but to 28 for 20 more.
  if (v.size() + extra > v.capacity()) v.reserve(std::max(v.capacity() * 2, v.size() + extra));
}

}  // namespace

template <std::size_t N>
std::int32_t NodeGraph<N>::Add(const std::uint64_t* pool, std::size_t depth, std::uint64_t hash,
                               std::int32_t start, const std::int32_t* words, const std::int32_t* children,
                               std::size_t count) {
  const auto id = static_cast<std::int32_t>(nodes_.size());
  // Room first, so that a failed allocation leaves the graph as it was.
  Room(nodes_, 1);
  Room(words_, count);
  Room(children_, count);
  Room(pools_of_, pools_.Words());
  // Growing the memo can throw too, so it comes before the appends, which then have their room.
  // The callbacks see only ids already entered, whose data is in place. A replaced node loses its
  // memo slot, but its data stays and still counts in Size.
  memo_.Put(
      hash, id, [&](std::int32_t other) { return Is(other, pool, depth); },
      [&](std::int32_t other) { return Hash(PoolOf(other), nodes_[static_cast<std::size_t>(other)].depth); });
  nodes_.push_back(Node{words_.size(), words_.size() + count, depth, start});
  words_.insert(words_.end(), words, words + count);
  children_.insert(children_.end(), children, children + count);
  pools_of_.insert(pools_of_.end(), pool, pool + pools_.Words());
  return id;
}

template <std::size_t N>
void NodeGraph<N>::Clear() {
  nodes_.clear();
  words_.clear();
  children_.clear();
  pools_of_.clear();
  memo_.Reset(kFirstMemoSize);
}

template <std::size_t N>
void NodeGraph<N>::Release() {
  // Swapping with an empty vector frees the storage, which clear would keep.
  std::vector<Node>().swap(nodes_);
  std::vector<std::int32_t>().swap(words_);
  std::vector<std::int32_t>().swap(children_);
  std::vector<std::uint64_t>().swap(pools_of_);
  memo_.Reset(kFirstMemoSize);
}

template class NodeGraph<0>;
template class NodeGraph<1>;
template class NodeGraph<2>;
template class NodeGraph<3>;
template class NodeGraph<4>;

}  // namespace kl::search
