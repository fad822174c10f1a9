#pragma once
// The one hash table of the search: the groups of candidates with the same
// letters, the memoised nodes and the entries of the pair table are all found
// by their letters through it. It holds only ids (small non-negative
// numbers); the keys stay where the rest of each id's data is, and the caller
// says which id matches, so the table is a few bytes a slot and knows nothing
// of pools. Open addressing with linear probing over a power of two of slots,
// a hash's high bits choosing its first slot, at most half full; it grows by
// building the larger table first, so that a failed allocation leaves it whole.
// Header only: its probe loops must inline into the lookups.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kl::search {

class OpenTable {
public:
  static constexpr std::int32_t kNone = -1;

  /// An empty table of `slots` (a power of two, at least 2) slots.
  explicit OpenTable(std::size_t slots = 1024) { Reset(slots); }

  void Reset(std::size_t slots) {
    std::vector<std::int32_t>(slots, kNone).swap(slots_);
    shift_ = 64 - Log2(slots);
    size_ = 0;
  }
  /// Gives back the table's memory; Reset makes it usable again.
  void Release() {
    std::vector<std::int32_t>().swap(slots_);
    size_ = 0;
  }
  std::size_t Size() const { return size_; }

  /// The id whose key `same(id)` says is the one sought (its hash `hash`), or kNone.
  template <class Same>
  std::int32_t Find(std::uint64_t hash, Same same) const {
    const std::size_t mask = slots_.size() - 1;
    for (auto slot = static_cast<std::size_t>(hash >> shift_);; slot = (slot + 1) & mask) {
      const std::int32_t id = slots_[slot];
      if (id == kNone || same(id)) return id;
    }
  }

  /// Enters `id` (its key's hash `hash`), in place of an id of the same key
  /// (`same`) when there is one. `hashOf(id)` gives any id's hash, for growing.
  template <class Same, class HashOf>
  void Put(std::uint64_t hash, std::int32_t id, Same same, HashOf hashOf) {
    const std::size_t mask = slots_.size() - 1;
    for (auto slot = static_cast<std::size_t>(hash >> shift_);; slot = (slot + 1) & mask) {
      std::int32_t& held = slots_[slot];
      if (held == kNone) break;
      if (same(held)) {
        held = id;
        return;
      }
    }
    Insert(hash, id, hashOf);
  }

  /// Enters `id`, whose key is not in the table yet.
  template <class HashOf>
  void Insert(std::uint64_t hash, std::int32_t id, HashOf hashOf) {
    if ((size_ + 1) * 2 > slots_.size()) Grow(hashOf);
    Place(slots_, shift_, hash, id);
    ++size_;
  }

private:
  static unsigned Log2(std::size_t slots) {
    unsigned bits = 0;
    while ((std::size_t{1} << bits) < slots) ++bits;
    return bits;
  }
  static void Place(std::vector<std::int32_t>& slots, unsigned shift, std::uint64_t hash, std::int32_t id) {
    const std::size_t mask = slots.size() - 1;
    auto slot = static_cast<std::size_t>(hash >> shift);
    while (slots[slot] != kNone) slot = (slot + 1) & mask;
    slots[slot] = id;
  }
  template <class HashOf>
  void Grow(HashOf hashOf) {
    std::vector<std::int32_t> grown(slots_.size() * 2, kNone);
    for (const std::int32_t id : slots_) {
      if (id != kNone) Place(grown, shift_ - 1, hashOf(id), id);
    }
    slots_.swap(grown);
    --shift_;
  }

  std::vector<std::int32_t> slots_;
  unsigned shift_ = 54;
  std::size_t size_ = 0;
};

}  // namespace kl::search
