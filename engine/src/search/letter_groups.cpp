/*
 * Groups the candidates in two passes over them. The first hashes each one, marks the filter and
 * finds or opens the group with its exact letters, counting sizes; the second lays the members out
 * group by group. Group numbers follow first appearance.
 */
#include "search/letter_groups.h"

namespace kl::search {

template <std::size_t N>
LetterGroups<N>::LetterGroups(const Pools<N>& pools) : pools_(pools) {
  const std::int32_t count = pools.Count();
  const std::size_t words = pools.Words();
  // A quarter full at most: most lookups that pass the filter still miss,
  // and a miss ends at a free slot.
  std::size_t slots = 16;
  while (slots < static_cast<std::size_t>(count) * 4) slots *= 2;
  table_.Reset(slots);
  hashOf_.resize(static_cast<std::size_t>(count));
  filter_.assign(kFilterBits / 64, 0);
  std::vector<std::int32_t> groupOf(static_cast<std::size_t>(count));
  std::vector<std::int32_t> size;
  const auto hashOfGroup = [&](std::int32_t g) { return pools.LinearHash(Key(g)); };
  for (std::int32_t c = 0; c < count; ++c) {
    const std::uint64_t h = pools.LinearHash(pools.Of(c));
    hashOf_[static_cast<std::size_t>(c)] = h;
    // The hash's top 16 bits choose the bit: ten for one of 1024 words, six within it. Find must
    // split them the same way, or it would miss existing groups.
    filter_[h >> (64 - kFilterShift + 6)] |= std::uint64_t{1} << ((h >> (64 - kFilterShift)) & 63);
    std::int32_t g = table_.Find(h, [&](std::int32_t other) { return pools.Equal(Key(other), pools.Of(c)); });
    if (g < 0) {
      g = static_cast<std::int32_t>(size.size());
      // The key goes in before Insert, whose callback reads group letters through Key.
      keys_.insert(keys_.end(), pools.Of(c), pools.Of(c) + words);
      size.push_back(0);
      table_.Insert(h, g, hashOfGroup);
    }
    groupOf[static_cast<std::size_t>(c)] = g;
    ++size[static_cast<std::size_t>(g)];
  }
  start_.assign(size.size() + 1, 0);
  // Sizes 2, 1, 3 give starts 0, 2, 3, 6.
  for (std::size_t g = 0; g < size.size(); ++g) start_[g + 1] = start_[g] + size[g];
  members_.resize(static_cast<std::size_t>(count));
  std::vector<std::int32_t> fill(start_.begin(), start_.end() - 1);
  // Ascending order keeps each group's members in candidate order.
  for (std::int32_t c = 0; c < count; ++c) {
    members_[static_cast<std::size_t>(
        fill[static_cast<std::size_t>(groupOf[static_cast<std::size_t>(c)])]++)] = c;
  }
}

template class LetterGroups<0>;
template class LetterGroups<1>;
template class LetterGroups<2>;
template class LetterGroups<3>;
template class LetterGroups<4>;

}  // namespace kl::search
