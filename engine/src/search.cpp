// The anagram search. It gives exactly the anagrams, in exactly the order, of a
// depth-first walk that tries every candidate at every depth against the
// letters left (the first word varying slowest), and makes the same calls at
// depth 1, but does far less work:
//
// - Letter pools are counts packed into 64-bit words, one bit field per letter
//   of the source, wide enough for the source's count plus a guard bit, so that
//   the fit test is an OR, a subtraction and a mask per word and taking a word
//   out of the pool is a subtraction.
// - A level walks only the candidates that fitted its parent's letters, in
//   their order: a word that did not fit the larger pool cannot fit the smaller.
// - When orderings of the same words are dropped, the first ordering of a word
//   set that the walk meets is the one whose candidate positions never
//   decrease, so every level starts at its parent's candidate and no set of
//   shown anagrams needs to be kept at all.
// - At the deepest allowed level only words that use up every letter left
//   count; they are looked up by their letter counts instead of walked.
// - A level that cannot cover the letters left with the words still allowed,
//   each at most as long as its longest fitting word, is not entered.
// - Pools already found to give nothing at a depth (from a start position on)
//   are remembered and not searched again.

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <limits>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine_impl.h"

namespace kl {
namespace {

// Where each letter's count lives in a packed pool.
struct Layout {
  std::size_t words = 1;
  std::array<std::int32_t, 256> wordOf{};
  std::array<std::uint8_t, 256> shiftOf{};
  std::vector<std::uint64_t> guards;  // the guard bit of every field, per word

  explicit Layout(std::string_view source) {
    std::array<std::int64_t, 256> counts{};
    for (char c : source) ++counts[static_cast<unsigned char>(c)];
    words = 0;
    unsigned used = 64;  // bits used in the current word; 64 opens a new one
    for (int b = 0; b < 256; ++b) {
      wordOf[static_cast<std::size_t>(b)] = -1;
      const std::int64_t count = counts[static_cast<std::size_t>(b)];
      if (count == 0) continue;
      const unsigned width = static_cast<unsigned>(std::bit_width(static_cast<std::uint64_t>(count))) + 1;
      if (used + width > 64) {
        ++words;
        guards.push_back(0);
        used = 0;
      }
      wordOf[static_cast<std::size_t>(b)] = static_cast<std::int32_t>(words - 1);
      shiftOf[static_cast<std::size_t>(b)] = static_cast<std::uint8_t>(used);
      guards.back() |= std::uint64_t{1} << (used + width - 1);
      used += width;
    }
    if (words == 0) {
      words = 1;
      guards.push_back(0);
    }
  }

  // The counts of `text`, whose letters all occur in the source no more often
  // than there (true of every candidate and of the source itself).
  void Pack(std::string_view text, std::uint64_t* out) const {
    std::fill(out, out + words, 0);
    for (char c : text) {
      const auto b = static_cast<unsigned char>(c);
      out[wordOf[b]] += std::uint64_t{1} << shiftOf[b];
    }
  }
};

std::uint64_t HashPool(const std::uint64_t* pool, std::size_t n) {
  std::uint64_t h = 0x9E3779B97F4A7C15ull;
  for (std::size_t k = 0; k < n; ++k) {
    h ^= pool[k] + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
    h *= 0xFF51AFD7ED558CCDull;
  }
  return h ^ (h >> 33);
}

// N is the number of 64-bit words of a pool, or 0 for a number known only at
// run time (sources with very many different letters or very many repeats).
template <std::size_t N>
class Searcher {
public:
  Searcher(const WordStore& candidates, std::string_view source, const Layout& layout,
           const SearchLimits& limits, SearchSink& sink)
      : candidates_(candidates), n_(N ? N : layout.words), sink_(sink) {
    const std::int32_t count = candidates.Count();
    sourceLength_ = static_cast<std::int64_t>(source.size());
    minWords_ = limits.MinWords;
    // Every word has at least one letter, so no anagram has more words than
    // the source has letters; this also keeps the depth finite.
    maxWords_ = static_cast<std::int32_t>(std::min<std::int64_t>(limits.MaxWords, sourceLength_));
    minWordLength_ = limits.MinWordLength;
    toista_ = limits.Toista;
    limit_ = limits.ResultLimit > 0 ? limits.ResultLimit : std::numeric_limits<std::int32_t>::max();
    guards_ = layout.guards;

    packed_.resize(static_cast<std::size_t>(count) * n_);
    lengths_.resize(static_cast<std::size_t>(count));
    for (std::int32_t c = 0; c < count; ++c) {
      const std::string_view w = candidates.At(c);
      layout.Pack(w, &packed_[static_cast<std::size_t>(c) * n_]);
      lengths_[static_cast<std::size_t>(c)] = static_cast<std::int64_t>(w.size());
    }
    BuildCompletionTable(count);

    const std::size_t levels = static_cast<std::size_t>(std::max(maxWords_, 1)) + 2;
    lists_.resize(levels);
    pools_.resize(levels * n_);
    poolLengths_.resize(levels);
    prefixEnds_.resize(levels);
    lists_[1].resize(static_cast<std::size_t>(count));
    for (std::int32_t c = 0; c < count; ++c) lists_[1][static_cast<std::size_t>(c)] = c;
    layout.Pack(source, Pool(1));
    poolLengths_[1] = sourceLength_;
    prefixEnds_[0] = 0;
  }

  std::int32_t Run() {
    if (sink_.ShouldStop()) stopped_ = true;
    Walk(1);
    return results_;
  }

private:
  std::size_t Words() const {
    if constexpr (N != 0) {
      return N;
    } else {
      return n_;
    }
  }
  std::uint64_t* Pool(std::size_t depth) { return &pools_[depth * n_]; }
  const std::uint64_t* Packed(std::int32_t c) const { return &packed_[static_cast<std::size_t>(c) * n_]; }

  // The guard bit of a field stays set after the subtraction exactly when the
  // pool holds at least as many of that letter as the word.
  bool Fits(const std::uint64_t* pool, const std::uint64_t* word) const {
    std::uint64_t bad = 0;
    for (std::size_t k = 0; k < Words(); ++k) {
      bad |= (((pool[k] | guards_[k]) - word[k]) & guards_[k]) ^ guards_[k];
    }
    return bad == 0;
  }
  bool Equal(const std::uint64_t* a, const std::uint64_t* b) const {
    for (std::size_t k = 0; k < Words(); ++k) {
      if (a[k] != b[k]) return false;
    }
    return true;
  }

  // Candidates grouped by their exact letters, each group in candidate order.
  void BuildCompletionTable(std::int32_t count) {
    std::size_t capacity = 16;
    while (capacity < static_cast<std::size_t>(count) * 2) capacity *= 2;
    table_.assign(capacity, -1);
    std::vector<std::int32_t> groupOf(static_cast<std::size_t>(count));
    std::vector<std::int32_t> groupFirst;  // a member, for comparing pools
    std::vector<std::int32_t> groupSize;
    for (std::int32_t c = 0; c < count; ++c) {
      std::size_t slot = HashPool(Packed(c), Words()) & (capacity - 1);
      for (;;) {
        const std::int32_t g = table_[slot];
        if (g < 0) {
          table_[slot] = static_cast<std::int32_t>(groupFirst.size());
          groupOf[static_cast<std::size_t>(c)] = table_[slot];
          groupFirst.push_back(c);
          groupSize.push_back(1);
          break;
        }
        if (Equal(Packed(groupFirst[static_cast<std::size_t>(g)]), Packed(c))) {
          groupOf[static_cast<std::size_t>(c)] = g;
          ++groupSize[static_cast<std::size_t>(g)];
          break;
        }
        slot = (slot + 1) & (capacity - 1);
      }
    }
    groupStart_.assign(groupFirst.size() + 1, 0);
    for (std::size_t g = 0; g < groupFirst.size(); ++g) groupStart_[g + 1] = groupStart_[g] + groupSize[g];
    members_.resize(static_cast<std::size_t>(count));
    std::vector<std::int32_t> fill(groupStart_.begin(), groupStart_.end() - 1);
    for (std::int32_t c = 0; c < count; ++c) {
      members_[static_cast<std::size_t>(
          fill[static_cast<std::size_t>(groupOf[static_cast<std::size_t>(c)])]++)] = c;
    }
    groupFirst_ = std::move(groupFirst);
  }

  // The group of candidates whose letters are exactly `pool`, or -1.
  std::int32_t FindGroup(const std::uint64_t* pool) const {
    const std::size_t mask = table_.size() - 1;
    std::size_t slot = HashPool(pool, Words()) & mask;
    for (;;) {
      const std::int32_t g = table_[slot];
      if (g < 0) return -1;
      if (Equal(Packed(groupFirst_[static_cast<std::size_t>(g)]), pool)) return g;
      slot = (slot + 1) & mask;
    }
  }

  void Emit(std::size_t depth, std::int32_t c) {
    if (depth < static_cast<std::size_t>(std::max(minWords_, 0))) return;
    line_.resize(prefixEnds_[depth - 1]);
    if (depth > 1) line_ += ' ';
    line_ += candidates_.At(c);
    ++results_;
    sink_.OnAnagram(results_, line_);
    if (results_ >= limit_ || sink_.ShouldStop()) stopped_ = true;
  }

  // Chooses candidate `c` at `depth` and goes one level deeper. `from` is the
  // position in this level's list where the child's walk begins.
  void Extend(std::size_t depth, std::int32_t c, std::size_t from) {
    const std::size_t child = depth + 1;
    const std::uint64_t* pool = Pool(depth);
    const std::uint64_t* word = Packed(c);
    std::uint64_t* childPool = Pool(child);
    for (std::size_t k = 0; k < Words(); ++k) childPool[k] = pool[k] - word[k];
    const std::int64_t left = poolLengths_[depth] - lengths_[static_cast<std::size_t>(c)];
    poolLengths_[child] = left;
    const auto wordsAllowed = static_cast<std::int64_t>(maxWords_) - static_cast<std::int64_t>(child) + 1;

    if (static_cast<std::int64_t>(child) == maxWords_) {
      // The deepest level: only words that use up every letter left count.
      if (static_cast<std::int64_t>(child) < minWords_) return;
      const std::int32_t g = FindGroup(childPool);
      if (g < 0) return;
      SetPrefix(depth, c);
      const auto* first =
          members_.data() + (static_cast<std::size_t>(groupStart_[static_cast<std::size_t>(g)]));
      const auto* last =
          members_.data() + (static_cast<std::size_t>(groupStart_[static_cast<std::size_t>(g) + 1]));
      if (!toista_) first = std::lower_bound(first, last, c);
      for (; first != last; ++first) {
        if (stopped_) return;
        Emit(child, *first);
      }
      if (!stopped_) LevelEnd();
      return;
    }

    const std::vector<std::int32_t>& parentList = lists_[depth];
    std::vector<std::int32_t>& list = lists_[child];
    list.clear();
    std::int64_t longest = 0;
    for (std::size_t i = from; i < parentList.size(); ++i) {
      const std::int32_t d = parentList[i];
      if (Fits(childPool, Packed(d))) {
        list.push_back(d);
        longest = std::max(longest, lengths_[static_cast<std::size_t>(d)]);
      }
    }
    if (longest * wordsAllowed < left) return;  // nothing here can use up the letters
    SetPrefix(depth, c);
    Walk(child);
  }

  void SetPrefix(std::size_t depth, std::int32_t c) {
    line_.resize(prefixEnds_[depth - 1]);
    if (depth > 1) line_ += ' ';
    line_ += candidates_.At(c);
    prefixEnds_[depth] = line_.size();
  }

  void LevelEnd() {
    sink_.OnLevelEnd();
    if (sink_.ShouldStop()) stopped_ = true;
  }

  void Walk(std::size_t depth) {
    const std::int64_t left = poolLengths_[depth];
    const std::int64_t needed =
        (static_cast<std::int64_t>(minWords_) - static_cast<std::int64_t>(depth)) * minWordLength_;
    const bool deeper = static_cast<std::int64_t>(depth) < maxWords_ && left >= needed;
    for (std::size_t i = 0; i < lists_[depth].size(); ++i) {
      if (depth == 1) {
        sink_.OnFirstLevelCandidate(results_);
        if (!stopped_ && sink_.ShouldStop()) stopped_ = true;
      }
      if (stopped_) return;
      const std::int32_t c = lists_[depth][i];
      const std::int64_t length = lengths_[static_cast<std::size_t>(c)];
      if (length == left) {
        Emit(depth, c);
      } else if (deeper) {
        Extend(depth, c, toista_ ? 0 : i);
      }
    }
    LevelEnd();
  }

  const WordStore& candidates_;
  const std::size_t n_;
  SearchSink& sink_;
  std::int64_t sourceLength_ = 0;
  std::int32_t minWords_ = 1;
  std::int32_t maxWords_ = 1;
  std::int64_t minWordLength_ = 1;
  bool toista_ = false;
  std::int32_t limit_ = 0;
  std::vector<std::uint64_t> guards_;

  std::vector<std::uint64_t> packed_;
  std::vector<std::int64_t> lengths_;
  std::vector<std::int32_t> table_;
  std::vector<std::int32_t> groupFirst_;
  std::vector<std::int32_t> groupStart_;
  std::vector<std::int32_t> members_;

  std::vector<std::vector<std::int32_t>> lists_;
  std::vector<std::uint64_t> pools_;
  std::vector<std::int64_t> poolLengths_;
  std::vector<std::size_t> prefixEnds_;
  std::string line_;

  std::int32_t results_ = 0;
  bool stopped_ = false;
};

template <std::size_t N>
std::int32_t SearchWith(const WordStore& candidates, std::string_view source, const Layout& layout,
                        const SearchLimits& limits, SearchSink& sink) {
  Searcher<N> searcher(candidates, source, layout, limits, sink);
  return searcher.Run();
}

}  // namespace

std::int32_t RunSearch(const WordStore& candidates, std::string_view source, const SearchLimits& limits,
                       SearchSink& sink) {
  const Layout layout(source);
  switch (layout.words) {
    case 1:
      return SearchWith<1>(candidates, source, layout, limits, sink);
    case 2:
      return SearchWith<2>(candidates, source, layout, limits, sink);
    case 3:
      return SearchWith<3>(candidates, source, layout, limits, sink);
    case 4:
      return SearchWith<4>(candidates, source, layout, limits, sink);
    default:
      return SearchWith<0>(candidates, source, layout, limits, sink);
  }
}

}  // namespace kl
