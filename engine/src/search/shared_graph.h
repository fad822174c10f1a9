#pragma once
// The memoised nodes of a search on several threads, one graph for all the
// workers: what a level produces depends only on its letters, depth and
// beginning, never on which worker works it out, so a node one worker made
// serves every other (with a graph each, every worker made most of the nodes
// of the whole search again). Each worker keeps the nodes it makes in storage
// of its own that only grows and never moves (chunks), and enters them in one
// table of fixed size by compare-and-swap on its slots; an id names the
// worker and the node's place in its storage. Two workers that make the same
// node at once both keep it, and the table keeps one: harmless, as both are
// the same. The memory bound is kept as with one graph: past half the search
// memory the graph is emptied, but only when no worker is inside a first word
// (the gate: a worker enters before each first word and leaves after it); a
// worker that wants it emptied waits for the others to leave, except the one
// whose first word is the next to be passed on, which goes on (the others'
// lines may be waiting for it).

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "search/pool_layout.h"

namespace kl::search {

/// Whether `bytes` more could be had now (allocated and given back at once):
/// how the search on several threads keeps room for what it cannot give up.
inline bool RoomFor(std::size_t bytes) {
  void* volatile room = std::malloc(bytes);
  const bool roomy = room != nullptr;
  std::free(room);
  return roomy;
}

template <std::size_t N>
class SharedGraph {
public:
  static constexpr unsigned kMaxWorkers = 32;

  /// For `workers` workers (at most kMaxWorkers) and a search memory of
  /// `memoLimit` choices and nodes.
  SharedGraph(const Pools<N>& pools, std::size_t memoLimit, unsigned workers)
      : pools_(pools), limit_(memoLimit), parts_(workers), directories_(workers) {
    std::size_t slots = 4096;
    while (slots < memoLimit / 4) slots *= 2;
    slotCount_ = slots;
    slots_.reset(static_cast<std::int32_t*>(std::calloc(slotCount_, sizeof(std::int32_t))));
    if (!slots_) throw std::bad_alloc();
    mask_ = slots - 1;
    unsigned bits = 0;
    while ((std::size_t{1} << bits) < slots) ++bits;
    shift_ = 64 - bits;
    maxEntered_ = slots / 8 * 5;
    directory_ = memoLimit / kNodesPerChunk + 64;
    for (auto& nodes : directories_) nodes.resize(directory_);
  }

  /// One more worker runs: the graph leaves room for its lists and lines.
  void AddRoom() { room_.fetch_add(kRoomPerWorker, std::memory_order_relaxed); }

  /// A worker's view: the graph as the search uses one, its new nodes kept
  /// in the worker's own storage.
  class View {
  public:
    View(SharedGraph& graph, unsigned worker) : graph_(&graph), worker_(worker) {}

    std::uint64_t Hash(const std::uint64_t* pool, std::size_t depth) const {
      return graph_->pools_.Hash(pool) ^ (depth * 0xC2B2AE3D27D4EB4Full);
    }
    std::int32_t Find(const std::uint64_t* pool, std::size_t depth, std::uint64_t hash) const {
      return graph_->Find(pool, depth, hash);
    }
    std::int32_t Add(const std::uint64_t* pool, std::size_t depth, std::uint64_t hash, std::int32_t start,
                     const std::int32_t* words, const std::int32_t* children, std::size_t count) {
      return graph_->Add(worker_, pool, depth, hash, start, words, children, count);
    }
    std::int32_t StartOf(std::int32_t id) const { return graph_->NodeOf(id).start; }
    std::size_t CountOf(std::int32_t id) const { return graph_->NodeOf(id).count; }
    const std::int32_t* WordsOf(std::int32_t id) const { return graph_->NodeOf(id).words; }
    const std::int32_t* ChildrenOf(std::int32_t id) const {
      const Node& n = graph_->NodeOf(id);
      return n.words + n.count;
    }
    std::size_t Size() const { return graph_->Size(); }
    /// Emptied only at the gate, when no worker is inside a first word.
    void Clear() {}
    /// Memory ran out: the search memory is made smaller, and the graph
    /// emptied at the gate.
    void Release() { graph_->Lower(graph_->Size() / 2); }

  private:
    SharedGraph* graph_;
    unsigned worker_;
  };

  /// What else is kept across first words, emptied at the gate as well when
  /// asked (ClearSoon).
  void AlsoClear(std::function<void()> clear) { alsoClear_ = std::move(clear); }
  void ClearSoon() { alsoWanted_.store(true, std::memory_order_relaxed); }

  /// Before a first word: empties the graph first when it is past half the
  /// search memory (and what else asked to be), waiting for the workers
  /// inside a first word to leave, unless `mayGo()` (the worker's first word
  /// is the next to be passed on, or the search stops).
  template <class MayGo>
  void Enter(MayGo mayGo) {
    std::unique_lock lock(gate_);
    if (!clearing_ && (Full() || alsoWanted_.load(std::memory_order_relaxed))) clearing_ = true;
    while (clearing_) {
      if (inside_ == 0) {
        if (Full()) ClearAll();
        if (alsoWanted_.exchange(false, std::memory_order_relaxed) && alsoClear_) alsoClear_();
        clearing_ = false;
        left_.notify_all();
        break;
      }
      if (mayGo()) break;
      left_.wait_for(lock, std::chrono::milliseconds(1));
    }
    ++inside_;
  }
  /// After a first word.
  void Leave() {
    std::lock_guard lock(gate_);
    --inside_;
    if (clearing_ && inside_ == 0) left_.notify_all();
  }

private:
  struct Node {
    const std::int32_t* words;  // then the children, as many
    const std::uint64_t* pool;
    std::uint32_t count;
    std::uint32_t depth;
    std::int32_t start;
  };
  // What a worker keeps: its nodes by index through a directory of chunks
  // made once (so that others can read it while it grows; apart from the
  // counts below, which its worker writes at every node, so that the others'
  // look-ups do not wait for that cache line), its choices and pools in
  // blocks.
  struct alignas(64) Part {
    std::size_t nodeCount = 0;
    std::vector<std::unique_ptr<std::int32_t[]>> choiceBlocks;
    std::size_t choiceFree = 0;   // in the last block
    std::size_t choiceFirst = 0;  // the first block's size
    std::int32_t* choiceAt = nullptr;
    std::vector<std::unique_ptr<std::uint64_t[]>> poolBlocks;
    std::size_t poolFree = 0;
    std::size_t poolFirst = 0;
    std::uint64_t* poolAt = nullptr;
    std::size_t unpublished = 0;  // kept, not yet in size_
    std::size_t unentered = 0;    // entered in the table, not yet in entered_
  };

  static constexpr unsigned kIndexBits = 26;
  static constexpr std::size_t kNodesPerChunk = std::size_t{1} << 12;
  static constexpr std::size_t kBlock = std::size_t{1} << 16;
  static constexpr std::size_t kPublishEvery = 1024;
  static constexpr std::int32_t kNone = -1;
  static constexpr std::size_t kRoomPerWorker = std::size_t{4} << 20;

  const Node& NodeOf(std::int32_t id) const {
    const auto u = static_cast<std::uint32_t>(id);
    const std::size_t index = u & ((std::uint32_t{1} << kIndexBits) - 1);
    return directories_[u >> kIndexBits][index / kNodesPerChunk][index % kNodesPerChunk];
  }
  bool Is(std::int32_t id, const std::uint64_t* pool, std::size_t depth) const {
    const Node& n = NodeOf(id);
    return n.depth == depth && pools_.Equal(n.pool, pool);
  }

  std::int32_t Find(const std::uint64_t* pool, std::size_t depth, std::uint64_t hash) const {
    for (auto slot = static_cast<std::size_t>(hash >> shift_);; slot = (slot + 1) & mask_) {
      const std::int32_t id = Slot(slot).load(std::memory_order_acquire) - 1;
      if (id == kNone || Is(id, pool, depth)) return id;
    }
  }

  std::int32_t Add(unsigned worker, const std::uint64_t* pool, std::size_t depth, std::uint64_t hash,
                   std::int32_t start, const std::int32_t* words, const std::int32_t* children,
                   std::size_t count) {
    Part& part = parts_[worker];
    std::vector<std::unique_ptr<Node[]>>& nodes = directories_[worker];
    const std::size_t index = part.nodeCount;
    const std::size_t chunk = index / kNodesPerChunk;
    if (chunk >= directory_ || index >= (std::size_t{1} << kIndexBits)) throw std::bad_alloc();
    if (!nodes[chunk]) {
      KeepRoom();
      nodes[chunk] = std::make_unique<Node[]>(kNodesPerChunk);
    }
    if (part.choiceFree < 2 * count) {
      const std::size_t size = std::max(kBlock, 2 * count);
      KeepRoom();
      part.choiceBlocks.push_back(std::make_unique<std::int32_t[]>(size));
      part.choiceAt = part.choiceBlocks.back().get();
      part.choiceFree = size;
      if (part.choiceBlocks.size() == 1) part.choiceFirst = size;
    }
    if (part.poolFree < pools_.Words()) {
      const std::size_t size = std::max(kBlock, pools_.Words());
      KeepRoom();
      part.poolBlocks.push_back(std::make_unique<std::uint64_t[]>(size));
      part.poolAt = part.poolBlocks.back().get();
      part.poolFree = size;
      if (part.poolBlocks.size() == 1) part.poolFirst = size;
    }
    std::int32_t* choices = part.choiceAt;
    std::copy(words, words + count, choices);
    std::copy(children, children + count, choices + count);
    part.choiceAt += 2 * count;
    part.choiceFree -= 2 * count;
    std::uint64_t* kept = part.poolAt;
    std::copy(pool, pool + pools_.Words(), kept);
    part.poolAt += pools_.Words();
    part.poolFree -= pools_.Words();
    nodes[chunk][index % kNodesPerChunk] =
        Node{choices, kept, static_cast<std::uint32_t>(count), static_cast<std::uint32_t>(depth), start};
    ++part.nodeCount;
    const auto id = static_cast<std::int32_t>((std::size_t{worker} << kIndexBits) | index);
    part.unpublished += count + 1;
    if (part.unpublished >= kPublishEvery) {
      size_.fetch_add(part.unpublished, std::memory_order_relaxed);
      part.unpublished = 0;
    }
    Enter(part, id, hash, pool, depth, start);
    return id;
  }

  // Enters node `id` in the table in place of one of the same letters and
  // depth that begins later; a node that begins no later stays. A table
  // past most of its slots takes no more (the node serves its maker alone).
  void Enter(Part& part, std::int32_t id, std::uint64_t hash, const std::uint64_t* pool, std::size_t depth,
             std::int32_t start) {
    if (entered_.load(std::memory_order_relaxed) >= maxEntered_) return;
    for (auto slot = static_cast<std::size_t>(hash >> shift_);; slot = (slot + 1) & mask_) {
      const std::atomic_ref<std::int32_t> at = Slot(slot);
      std::int32_t held = at.load(std::memory_order_acquire);  // (id + 1, 0 for none)
      for (;;) {
        if (held == 0) {
          if (at.compare_exchange_weak(held, id + 1, std::memory_order_release, std::memory_order_acquire)) {
            if (++part.unentered >= kPublishEvery / 16) {
              entered_.fetch_add(part.unentered, std::memory_order_relaxed);
              part.unentered = 0;
            }
            return;
          }
          continue;  // `held` is what another worker put there
        }
        if (!Is(held - 1, pool, depth)) break;
        if (NodeOf(held - 1).start <= start) return;
        if (at.compare_exchange_weak(held, id + 1, std::memory_order_release, std::memory_order_acquire))
          return;
      }
    }
  }

  // The graph grows only while memory is left beside it for what the workers
  // need as they go (their lists, their lines): where memory is short, the
  // graph runs out first, and that the search gets over (with less memory).
  void KeepRoom() const {
    if (!RoomFor(room_.load(std::memory_order_relaxed))) throw std::bad_alloc();
  }

  std::size_t Size() const { return size_.load(std::memory_order_relaxed); }
  bool Full() const { return Size() > limit_.load(std::memory_order_relaxed) / 2; }
  void Lower(std::size_t limit) {
    std::size_t now = limit_.load(std::memory_order_relaxed);
    while (limit < now && !limit_.compare_exchange_weak(now, limit, std::memory_order_relaxed)) {
    }
  }

  // Slots hold id + 1, so that fresh zeroed memory (given by the system
  // page by page, as it is first used) is an empty table.
  std::atomic_ref<std::int32_t> Slot(std::size_t slot) const {
    return std::atomic_ref<std::int32_t>(slots_[slot]);
  }
  struct FreeDeleter {
    void operator()(std::int32_t* p) const { std::free(p); }
  };
  // With no worker inside a first word: every node forgotten, the memory of
  // each worker's first blocks kept for its next ones.
  void ClearAll() {
    std::memset(slots_.get(), 0, slotCount_ * sizeof(std::int32_t));
    for (auto& nodes : directories_) {
      for (std::size_t c = 1; c < nodes.size(); ++c) nodes[c].reset();
    }
    for (Part& part : parts_) {
      part.nodeCount = 0;
      if (part.choiceBlocks.size() > 1) part.choiceBlocks.resize(1);
      if (!part.choiceBlocks.empty()) {
        part.choiceAt = part.choiceBlocks.front().get();
        part.choiceFree = part.choiceFirst;
      }
      if (part.poolBlocks.size() > 1) part.poolBlocks.resize(1);
      if (!part.poolBlocks.empty()) {
        part.poolAt = part.poolBlocks.front().get();
        part.poolFree = part.poolFirst;
      }
      part.unpublished = 0;
      part.unentered = 0;
    }
    size_.store(0, std::memory_order_relaxed);
    entered_.store(0, std::memory_order_relaxed);
  }

  const Pools<N>& pools_;
  std::atomic<std::size_t> limit_;  // the search memory, made smaller when memory runs out
  std::vector<Part> parts_;
  std::vector<std::vector<std::unique_ptr<Node[]>>> directories_;  // each worker's node chunks
  std::atomic<std::size_t> room_{0};                               // bytes kept free beside the graph
  std::size_t directory_ = 0;                                      // node chunks a worker may have
  std::unique_ptr<std::int32_t[], FreeDeleter> slots_;
  std::size_t slotCount_ = 0;
  std::size_t mask_ = 0;
  unsigned shift_ = 64;
  std::size_t maxEntered_ = 0;
  alignas(64) std::atomic<std::size_t> size_{0};  // choices and nodes kept, as last told
  alignas(64) std::atomic<std::size_t> entered_{0};
  std::mutex gate_;
  std::condition_variable left_;
  std::int32_t inside_ = 0;  // workers inside a first word
  bool clearing_ = false;
  std::function<void()> alsoClear_;
  std::atomic<bool> alsoWanted_{false};
};

}  // namespace kl::search
