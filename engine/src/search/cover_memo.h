#pragma once
// What the covering test has learnt of each pool: the most words known too
// few to use it up, the fewest known enough. On one thread the memo is the
// searcher's own and is emptied when it reaches its bound. On several threads
// the workers share one (with one each, every worker settled most pools of
// the whole search again: four searches' worth on fifteen threads): entries
// are claimed by a counter, in blocks per worker, and entered in a table of
// fixed size by compare-and-swap; an entry's two numbers are one atomic word
// that only ever learns more. A full shared memo keeps no more and asks to be
// emptied, which is done where no worker is testing (between first words).

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <vector>

#include "search/open_table.h"
#include "search/pool_layout.h"

namespace kl::search {

/// The pools kept, for a search memory of `memoLimit` choices.
inline std::size_t CoverMemoEntries(std::size_t memoLimit) {
  return std::clamp<std::size_t>(memoLimit / 8, 1024, std::size_t{1} << 20);
}

struct CoverAnswer {
  std::int32_t tooFew = 0;                                         ///< the most words known not to be enough
  std::int32_t enough = std::numeric_limits<std::int32_t>::max();  ///< the fewest words known to be enough
};

template <std::size_t N>
class LocalCoverMemo {
public:
  /// At most `entries` pools before it is emptied.
  LocalCoverMemo(const Pools<N>& pools, std::size_t entries) : pools_(&pools), limit_(entries) {}

  std::optional<CoverAnswer> Known(const std::uint64_t* pool, std::uint64_t hash) const {
    const std::int32_t id = Find(pool, hash);
    if (id < 0) return std::nullopt;
    return entries_[static_cast<std::size_t>(id)];
  }
  /// `words` words are enough (or too few) for `pool`.
  void Learn(const std::uint64_t* pool, std::uint64_t hash, std::int32_t words, bool enough) {
    std::int32_t id = Find(pool, hash);
    if (id < 0) id = Keep(pool, hash);
    CoverAnswer& entry = entries_[static_cast<std::size_t>(id)];
    if (enough) {
      entry.enough = std::min(entry.enough, words);
    } else {
      entry.tooFew = std::max(entry.tooFew, words);
    }
  }

private:
  std::int32_t Find(const std::uint64_t* pool, std::uint64_t hash) const {
    return table_.Find(hash, [&](std::int32_t e) { return pools_->Equal(PoolOf(e), pool); });
  }
  std::int32_t Keep(const std::uint64_t* pool, std::uint64_t hash) {
    if (entries_.size() >= limit_) {
      entries_.clear();
      pools_of_.clear();
      table_.Reset(1024);
    }
    const auto id = static_cast<std::int32_t>(entries_.size());
    entries_.push_back(CoverAnswer{});
    pools_of_.insert(pools_of_.end(), pool, pool + pools_->Words());
    table_.Insert(hash, id, [&](std::int32_t e) { return pools_->Hash(PoolOf(e)); });
    return id;
  }
  const std::uint64_t* PoolOf(std::int32_t id) const {
    return &pools_of_[static_cast<std::size_t>(id) * pools_->Words()];
  }

  const Pools<N>* pools_;
  std::size_t limit_;
  std::vector<CoverAnswer> entries_;
  std::vector<std::uint64_t> pools_of_;
  OpenTable table_{1024};
};

template <std::size_t N>
class SharedCoverMemo {
  // Entries a worker claims at a time.
  static constexpr std::size_t kBlock = 256;
  struct Block {
    std::size_t next = 0;
    std::size_t end = 0;
    std::size_t clears = 0;  // the memo's clears when it was claimed
  };

public:
  /// At most `entries` pools; `full()` is called (by the worker that found
  /// it so) when no more are kept, until Clear.
  SharedCoverMemo(const Pools<N>& pools, std::size_t entries, std::function<void()> full)
      : pools_(pools), capacity_(entries), full_(std::move(full)) {
    std::size_t slots = 1024;
    while (slots < entries * 2) slots *= 2;
    slotCount_ = slots;
    mask_ = slots - 1;
    unsigned bits = 0;
    while ((std::size_t{1} << bits) < slots) ++bits;
    shift_ = 64 - bits;
    // Zeroed memory, given by the system page by page as it is first used.
    slots_.reset(static_cast<std::int32_t*>(std::calloc(slotCount_, sizeof(std::int32_t))));
    answers_.reset(static_cast<std::uint64_t*>(std::calloc(capacity_, sizeof(std::uint64_t))));
    poolsOf_.reset(
        static_cast<std::uint64_t*>(std::calloc(capacity_ * pools.Words(), sizeof(std::uint64_t))));
    if (!slots_ || !answers_ || !poolsOf_) throw std::bad_alloc();
  }

  /// A worker's view: entries claimed in blocks of its own.
  class View {
  public:
    explicit View(SharedCoverMemo& memo) : memo_(&memo) {}
    View(View&&) noexcept = default;
    std::optional<CoverAnswer> Known(const std::uint64_t* pool, std::uint64_t hash) const {
      const std::int32_t id = memo_->Find(pool, hash);
      if (id < 0) return std::nullopt;
      return Unpack(memo_->Answer(id).load(std::memory_order_relaxed));
    }
    void Learn(const std::uint64_t* pool, std::uint64_t hash, std::int32_t words, bool enough) {
      std::int32_t id = memo_->Find(pool, hash);
      if (id < 0) id = memo_->Keep(pool, hash, block_);
      if (id < 0) return;  // (full)
      std::atomic_ref<std::uint64_t> answer = memo_->Answer(id);
      std::uint64_t held = answer.load(std::memory_order_relaxed);
      for (;;) {
        CoverAnswer now = Unpack(held);
        if (enough) {
          if (now.enough <= words) return;
          now.enough = words;
        } else {
          if (now.tooFew >= words) return;
          now.tooFew = words;
        }
        if (answer.compare_exchange_weak(held, Pack(now), std::memory_order_relaxed)) return;
      }
    }

  private:
    SharedCoverMemo* memo_;
    Block block_;  // this worker's entries to give
  };

  /// With no worker testing: every entry forgotten (and every worker's
  /// block of entries given up).
  void Clear() {
    std::memset(slots_.get(), 0, slotCount_ * sizeof(std::int32_t));
    claimed_.store(0, std::memory_order_relaxed);
    fullTold_.store(false, std::memory_order_relaxed);
    clears_.fetch_add(1, std::memory_order_relaxed);
  }

private:
  // An answer as one word: `enough` in the high half, `tooFew` in the low;
  // zero (fresh memory) is the answer that knows nothing.
  static std::uint64_t Pack(CoverAnswer a) {
    const auto enough = static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max() - a.enough);
    return (std::uint64_t{enough} << 32) | static_cast<std::uint32_t>(a.tooFew);
  }
  static CoverAnswer Unpack(std::uint64_t word) {
    return {static_cast<std::int32_t>(word & 0xFFFFFFFFu),
            std::numeric_limits<std::int32_t>::max() - static_cast<std::int32_t>(word >> 32)};
  }

  std::atomic_ref<std::uint64_t> Answer(std::int32_t id) const {
    return std::atomic_ref<std::uint64_t>(answers_[static_cast<std::size_t>(id)]);
  }
  const std::uint64_t* PoolOf(std::int32_t id) const {
    return &poolsOf_[static_cast<std::size_t>(id) * pools_.Words()];
  }
  std::atomic_ref<std::int32_t> Slot(std::size_t slot) const {
    return std::atomic_ref<std::int32_t>(slots_[slot]);
  }

  std::int32_t Find(const std::uint64_t* pool, std::uint64_t hash) const {
    for (auto slot = static_cast<std::size_t>(hash >> shift_);; slot = (slot + 1) & mask_) {
      const std::int32_t id = Slot(slot).load(std::memory_order_acquire) - 1;
      if (id < 0 || pools_.Equal(PoolOf(id), pool)) return id;
    }
  }

  // Claims an entry for `pool` and enters it, or finds the one another
  // worker entered meanwhile; -1 when the memo is full.
  std::int32_t Keep(const std::uint64_t* pool, std::uint64_t hash, Block& block) {
    const std::size_t clears = clears_.load(std::memory_order_relaxed);
    if (block.next == block.end || block.clears != clears) {
      if (fullTold_.load(std::memory_order_relaxed)) return -1;
      const std::size_t next = claimed_.fetch_add(kBlock, std::memory_order_relaxed);
      if (next >= capacity_) {
        block = Block{};
        if (!fullTold_.exchange(true, std::memory_order_relaxed)) full_();
        return -1;
      }
      block = Block{next, std::min(next + kBlock, capacity_), clears};
    }
    const auto id = static_cast<std::int32_t>(block.next++);
    std::copy(pool, pool + pools_.Words(), &poolsOf_[static_cast<std::size_t>(id) * pools_.Words()]);
    Answer(id).store(0, std::memory_order_relaxed);
    for (auto slot = static_cast<std::size_t>(hash >> shift_);; slot = (slot + 1) & mask_) {
      const std::atomic_ref<std::int32_t> at = Slot(slot);
      std::int32_t held = 0;
      if (at.compare_exchange_strong(held, id + 1, std::memory_order_release, std::memory_order_acquire))
        return id;
      if (pools_.Equal(PoolOf(held - 1), pool)) return held - 1;  // (the entry claimed stays unused)
    }
  }

  struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
  };

  const Pools<N>& pools_;
  const std::size_t capacity_;
  std::function<void()> full_;
  std::unique_ptr<std::int32_t[], FreeDeleter> slots_;
  std::unique_ptr<std::uint64_t[], FreeDeleter> answers_;
  std::unique_ptr<std::uint64_t[], FreeDeleter> poolsOf_;
  std::size_t slotCount_ = 0;
  std::size_t mask_ = 0;
  unsigned shift_ = 64;
  alignas(64) std::atomic<std::size_t> claimed_{0};
  std::atomic<bool> fullTold_{false};
  std::atomic<std::size_t> clears_{0};
};

}  // namespace kl::search
