#pragma once
// The candidates grouped by their exact letters. At the deepest level a line
// can end only with a word that uses up every letter left, and those words are
// exactly the group of that pool: a lookup instead of a test of every
// candidate. Most lookups miss, so a bit table of the groups' hashes answers
// most misses before the hash table is read. The hash is linear in the
// counts, so that the hash of a pool less a word is one subtraction.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "search/open_table.h"
#include "search/pool_layout.h"

namespace kl::search {

template <std::size_t N>
class LetterGroups {
public:
  explicit LetterGroups(const Pools<N>& pools);

  std::size_t Count() const { return start_.size() - 1; }
  /// The group's candidates, in candidate order.
  const std::int32_t* Begin(std::size_t g) const { return members_.data() + start_[g]; }
  const std::int32_t* End(std::size_t g) const { return members_.data() + start_[g + 1]; }
  /// Each candidate's LinearHash.
  std::uint64_t HashOf(std::int32_t c) const { return hashOf_[static_cast<std::size_t>(c)]; }

  /// The group of candidates whose letters are exactly `pool` (whose linear
  /// hash is `hash`), or -1.
  std::int32_t Find(const std::uint64_t* pool, std::uint64_t hash) const {
    if (((filter_[hash >> (64 - kFilterShift + 6)] >> ((hash >> (64 - kFilterShift)) & 63)) & 1) == 0)
      return -1;
    return table_.Find(hash, [&](std::int32_t g) { return pools_.Equal(Key(g), pool); });
  }
  std::int32_t Find(const std::uint64_t* pool) const { return Find(pool, pools_.LinearHash(pool)); }

private:
  const std::uint64_t* Key(std::int32_t g) const {
    return &keys_[static_cast<std::size_t>(g) * pools_.Words()];
  }

  static constexpr unsigned kFilterShift = 16;
  static constexpr std::size_t kFilterBits = std::size_t{1} << kFilterShift;

  const Pools<N>& pools_;
  std::vector<std::uint64_t> hashOf_;
  std::vector<std::uint64_t> filter_;  // a bit per value of the hash's top kFilterShift bits
  OpenTable table_;
  std::vector<std::uint64_t> keys_;  // each group's letters
  std::vector<std::int32_t> start_;  // group g: members_[start_[g], start_[g + 1])
  std::vector<std::int32_t> members_;
};

}  // namespace kl::search
