// The anagram search. It gives exactly the anagrams, in exactly the order, of a
// depth-first walk that tries every candidate at every depth against the
// letters left (the first word varying slowest), and makes the same calls at
// depth 1, but does far less work:
//
// - Letter pools are counts packed into 64-bit words, one bit field per letter
//   of the source, wide enough for the source's count plus a guard bit, so that
//   the fit test is an OR, a subtraction and a mask per word and taking a word
//   out of the pool is a subtraction.
// - What a level produces depends only on its letters left and its depth (and,
//   when orderings are dropped, on where its walk begins), never on the words
//   chosen before it. So each (letters left, depth) is worked out once, as a
//   node that keeps only the choices that lead to an anagram; meeting the same
//   letters again costs a table lookup, and dead ends cost nothing.
// - A node tests only the candidates that fitted its parent's letters, in their
//   order: a word that did not fit the larger pool cannot fit the smaller.
// - When orderings of the same words are dropped, the first ordering of a word
//   set that the walk meets is the one whose candidate positions never
//   decrease, so each level begins at its parent's candidate and no set of
//   shown anagrams is kept at all.
// - At the deepest allowed level only words that use up every letter left
//   count; they are looked up by their letter counts instead of tested.
// - Where a level walks a run of all candidates from one on (below the first
//   word), the fitting ones come from bit sets, one per letter and count, of
//   the candidates that hold too many of a letter, instead of a test each.
// - When orderings are dropped and at least four words are allowed, the last
//   two words come from a table of every pair of candidates that fits the
//   source, by the letters the two make together: a line's last two words are
//   one lookup, and with four words the first two are the pairs themselves.
//   When the source has few sub-multisets of its letters (as phrases do), a
//   pool's place among them is its key, and tables by place need no hashing.
// - A node that cannot cover its letters with the words still allowed, each at
//   most as long as its longest fitting word, is dead without further work.
// - The nodes kept are bounded: past the bound a first word's anagrams come
//   from the plain walk (the same pruning, nothing kept), in the same order.
//
// The sink decides whether the search goes on, at the points where the plain
// walk would learn of a stop: after each anagram (the result limit, a failed
// write), at the end of a level (OnLevelEnd, where the window's events are
// processed: every node made or walked ends one) and at each first-level
// candidate's announcement.

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <new>
#include <string>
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
  // Each letter's field and the source's count of it, in the fields' order.
  struct Field {
    std::size_t word;
    unsigned shift;
    std::uint64_t count;
    std::uint64_t mask;  // the count's bits, below the guard bit, from bit 0
  };
  std::vector<Field> fields;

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
      fields.push_back(
          Field{words - 1, used, static_cast<std::uint64_t>(count), (std::uint64_t{1} << (width - 1)) - 1});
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
           const SearchLimits& limits, SearchSink& sink, std::size_t memoLimit)
      : candidates_(candidates), n_(N ? N : layout.words), sink_(sink), memoLimit_(memoLimit) {
    const std::int32_t count = candidates.Count();
    sourceLength_ = static_cast<std::int64_t>(source.size());
    minWords_ = limits.MinWords;
    // Every word has at least one letter, so no anagram has more words than
    // the source has letters; this also keeps the depth finite.
    maxWords_ = static_cast<std::int32_t>(std::min<std::int64_t>(limits.MaxWords, sourceLength_));
    minWordLength_ = limits.MinWordLength;
    toista_ = limits.Toista;
    guards_ = layout.guards;

    packed_.resize(static_cast<std::size_t>(count) * n_);
    lengths_.resize(static_cast<std::size_t>(count));
    for (std::int32_t c = 0; c < count; ++c) {
      const std::string_view w = candidates.At(c);
      layout.Pack(w, &packed_[static_cast<std::size_t>(c) * n_]);
      lengths_[static_cast<std::size_t>(c)] = static_cast<std::int64_t>(w.size());
    }
    BuildCompletionTable(count);
    fields_ = layout.fields;
    BuildLetterSets(count);

    const std::size_t levels = static_cast<std::size_t>(std::max(maxWords_, 1)) + 2;
    lists_.resize(levels);
    edgeScratch_.resize(levels);
    childScratch_.resize(levels);
    memo_.assign(kFirstMemoSize, -1);
    pools_.resize(levels * n_);
    prefixEnds_.resize(levels);
    lists_[0].resize(static_cast<std::size_t>(count));
    for (std::int32_t c = 0; c < count; ++c) lists_[0][static_cast<std::size_t>(c)] = c;
    layout.Pack(source, Pool(1));
    prefixEnds_[0] = 0;
    pairBase_ = kGroupBase - static_cast<std::int32_t>(groupStart_.size() - 1);
    // The last two words come from a table of pairs when orderings are dropped
    // and there is a level above them; with too little memory for the table,
    // the nodes and the group lookups find them as they find every other word.
    if (!toista_ && maxWords_ >= 4 && minWords_ <= maxWords_) {
      SetUpPairKeys(count);
      usePairs_ = BuildPairTable(count);
      if (!usePairs_) ReleasePairTable();
    }
    // The longest line: every source letter, and a space between words.
    line_.resize(static_cast<std::size_t>(sourceLength_) * 2 + kShortWord);
  }

  std::int64_t Run() {
    if (usePairs_ && maxWords_ == 4) {
      WalkPairs();
    } else {
      Walk();
    }
    return results_;
  }

private:
  // An entry of the table of the last two words (see BuildPairTable).
  struct PairEntry {
    std::int32_t group = -1;  // the candidates that make the letters alone, if counted
    std::uint32_t begin = 0;  // the pairs in pairs_
    std::uint32_t end = 0;
    std::int32_t lastFirst = -1;  // the last candidate that can begin a line here
  };

  std::size_t Words() const {
    if constexpr (N != 0) {
      return N;
    } else {
      return n_;
    }
  }
  std::uint64_t* Pool(std::size_t depth) { return &pools_[depth * Words()]; }
  const std::uint64_t* Packed(std::int32_t c) const {
    return &packed_[static_cast<std::size_t>(c) * Words()];
  }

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
    // A quarter full at most: most lookups miss, and a miss ends at a free slot.
    while (capacity < static_cast<std::size_t>(count) * 4) capacity *= 2;
    table_.assign(capacity, -1);
    tableShift_ = static_cast<unsigned>(64 - std::countr_zero(capacity));
    linear_.resize(static_cast<std::size_t>(count));
    filter_.assign(kFilterBits / 64, 0);
    for (std::int32_t c = 0; c < count; ++c) {
      const std::uint64_t h = LinearHash(Packed(c));
      linear_[static_cast<std::size_t>(c)] = h;
      filter_[h >> (64 - kFilterShift + 6)] |= std::uint64_t{1} << ((h >> (64 - kFilterShift)) & 63);
    }
    std::vector<std::int32_t> groupOf(static_cast<std::size_t>(count));
    std::vector<std::int32_t> groupFirst;  // a member, for comparing pools
    std::vector<std::int32_t> groupSize;
    for (std::int32_t c = 0; c < count; ++c) {
      std::size_t slot = static_cast<std::size_t>(linear_[static_cast<std::size_t>(c)] >> tableShift_);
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
    tableKeys_.assign(capacity * Words(), kFreeKey);
    for (std::size_t slot = 0; slot < capacity; ++slot) {
      if (table_[slot] < 0) continue;
      const std::uint64_t* key = Packed(groupFirst[static_cast<std::size_t>(table_[slot])]);
      std::copy(key, key + Words(), &tableKeys_[slot * Words()]);
    }
  }

  // The group of candidates whose letters are exactly `pool`, or -1.
  // A hash that is linear in the letter counts: the hash of a pool less a
  // word is the pool's hash less the word's, one subtraction per lookup.
  std::uint64_t LinearHash(const std::uint64_t* pool) const {
    std::uint64_t h = 0;
    for (std::size_t k = 0; k < Words(); ++k) h += pool[k] * (0x9E3779B97F4A7C15ull + 2 * k);
    return h;
  }

  // The group of candidates whose letters are exactly `pool` (whose linear
  // hash is `hash`), or -1. Most lookups miss; a bit table of the groups'
  // hashes answers most misses at once. The table's keys are kept in the table
  // itself, so that a probe reads one place. A packed pool never has all bits
  // set (its guard bits are clear), which marks a free slot.
  std::int32_t FindGroup(const std::uint64_t* pool, std::uint64_t hash) const {
    if (((filter_[hash >> (64 - kFilterShift + 6)] >> ((hash >> (64 - kFilterShift)) & 63)) & 1) == 0)
      return -1;
    const std::size_t mask = table_.size() - 1;
    auto slot = static_cast<std::size_t>(hash >> tableShift_);
    for (;;) {
      const std::uint64_t* key = &tableKeys_[slot * Words()];
      if (key[0] == kFreeKey) return -1;
      if (Equal(key, pool)) return table_[slot];
      slot = (slot + 1) & mask;
    }
  }
  std::int32_t FindGroup(const std::uint64_t* pool) const { return FindGroup(pool, LinearHash(pool)); }

  // The line is built in place: the words chosen above `depth` stay in the
  // buffer, and each level writes its word after them.
  std::size_t Put(std::size_t depth, std::int32_t c) {
    std::size_t at = prefixEnds_[depth - 1];
    if (depth > 1) line_[at++] = ' ';
    const std::string_view word = candidates_.At(c);
    // Most words are short: one fixed move, the bytes after the word being
    // written over by the next word or left unused past the line's end.
    static_assert(WordStore::kSlack >= kShortWord);
    if (word.size() <= kShortWord) {
      std::memcpy(line_.data() + at, word.data(), kShortWord);
    } else {
      std::memcpy(line_.data() + at, word.data(), word.size());
    }
    return at + word.size();
  }

  void Emit(std::size_t depth, std::int32_t c) {
    const std::size_t end = Put(depth, c);
    ++results_;
    if (!sink_.OnAnagram(results_, std::string_view(line_.data(), end))) stopped_ = true;
  }

  void SetPrefix(std::size_t depth, std::int32_t c) { prefixEnds_[depth] = Put(depth, c); }

  void LevelEnd() {
    if (!sink_.OnLevelEnd()) stopped_ = true;
  }

  bool ProducesAt(std::size_t depth) const { return static_cast<std::int64_t>(depth) >= minWords_; }
  // The extending branch's tests: a deeper level exists, and the letters left
  // are not fewer than the fewest words still needed could take.
  bool ExtendsAt(std::size_t depth, std::int64_t left) const {
    const std::int64_t needed =
        (static_cast<std::int64_t>(minWords_) - static_cast<std::int64_t>(depth)) * minWordLength_;
    return static_cast<std::int64_t>(depth) < maxWords_ && left >= needed;
  }

  // The candidates of [first, last) that fit `pool`, in their order, written
  // to `out`; returns how many.
  std::size_t FitsOf(const std::uint64_t* pool, const std::int32_t* first, const std::int32_t* last,
                     std::int32_t* out) {
    const std::int32_t* all = lists_[0].data();
    const auto n = static_cast<std::size_t>(last - first);
    // A run of all candidates from one on (the level below the first word,
    // the pairs) can skip every candidate with too many of a letter at once,
    // when that costs less than testing each.
    const std::less_equal<const std::int32_t*> within;  // a total order, also across lists
    if (within(all, first) && within(last, all + lists_[0].size()) && letterSetWords_ > 0 &&
        fields_.size() * (n / 64 + 2) < n * Words()) {
      return FitsInRange(pool, *first, *first + static_cast<std::int32_t>(n), out);
    }
    // Every candidate is written, and kept by moving on when it fits.
    std::size_t kept = 0;
    for (const std::int32_t* it = first; it != last; ++it) {
      out[kept] = *it;
      kept += Fits(pool, Packed(*it)) ? 1 : 0;
    }
    return kept;
  }

  // For each letter of the source and each count up to the source's, the set
  // of candidates (one bit each) that hold at least that many of the letter.
  // A candidate fits a pool exactly when it is in no set of a count above the
  // pool's.
  void BuildLetterSets(std::int32_t count) {
    letterSetWords_ = (static_cast<std::size_t>(count) + 63) / 64;
    std::size_t sets = 0;
    setStart_.clear();
    for (const Layout::Field& field : fields_) {
      setStart_.push_back(sets);
      sets += static_cast<std::size_t>(field.count);
    }
    // Only where the sets stay small (a source of many letters would need many).
    if (sets * letterSetWords_ > kMaxLetterSetWords || count == 0) {
      letterSetWords_ = 0;
      return;
    }
    letterSets_.assign(sets * letterSetWords_, 0);
    for (std::int32_t c = 0; c < count; ++c) {
      const std::uint64_t* word = Packed(c);
      const std::uint64_t bit = std::uint64_t{1} << (c & 63);
      const auto at = static_cast<std::size_t>(c) / 64;
      for (std::size_t f = 0; f < fields_.size(); ++f) {
        const std::uint64_t held = FieldValue(word, f);
        for (std::uint64_t j = 1; j <= held; ++j) {
          letterSets_[(setStart_[f] + static_cast<std::size_t>(j) - 1) * letterSetWords_ + at] |= bit;
        }
      }
    }
    excluded_.resize(letterSetWords_);
  }

  // The count of letter `f` in `pool`.
  std::uint64_t FieldValue(const std::uint64_t* pool, std::size_t f) const {
    const Layout::Field& field = fields_[f];
    return (pool[field.word] >> field.shift) & field.mask;
  }

  // FitsOf for the candidates begin, begin + 1, ..., end - 1.
  std::size_t FitsInRange(const std::uint64_t* pool, std::int32_t begin, std::int32_t end,
                          std::int32_t* out) {
    if (begin >= end) return 0;
    const std::size_t firstWord = static_cast<std::size_t>(begin) / 64;
    const std::size_t lastWord = static_cast<std::size_t>(end - 1) / 64;
    std::uint64_t* excluded = excluded_.data();
    std::fill(excluded + firstWord, excluded + lastWord + 1, 0);
    for (std::size_t f = 0; f < fields_.size(); ++f) {
      const std::uint64_t held = FieldValue(pool, f);
      if (held >= fields_[f].count) continue;
      const std::uint64_t* set =
          &letterSets_[(setStart_[f] + static_cast<std::size_t>(held)) * letterSetWords_];
      for (std::size_t w = firstWord; w <= lastWord; ++w) excluded[w] |= set[w];
    }
    std::size_t kept = 0;
    for (std::size_t w = firstWord; w <= lastWord; ++w) {
      std::uint64_t bits = ~excluded[w];
      if (w == firstWord) bits &= ~std::uint64_t{0} << (static_cast<unsigned>(begin) & 63);
      if (w == lastWord) bits &= ~std::uint64_t{0} >> (63 - (static_cast<unsigned>(end - 1) & 63));
      for (; bits != 0; bits &= bits - 1) {
        out[kept++] = static_cast<std::int32_t>(w * 64 + static_cast<std::size_t>(std::countr_zero(bits)));
      }
    }
    return kept;
  }

  // True when the node's choices from candidate `from` on give an anagram.
  bool Alive(std::int32_t node, std::int32_t from) const {
    if (node == kDead) return false;
    if (node <= pairBase_) return pairEntries_[static_cast<std::size_t>(pairBase_ - node)].lastFirst >= from;
    if (node <= kGroupBase) {
      const auto g = static_cast<std::size_t>(kGroupBase - node);
      return toista_ || members_[static_cast<std::size_t>(groupStart_[g + 1]) - 1] >= from;
    }
    const Node& n = nodes_[static_cast<std::size_t>(node)];
    if (n.begin == n.end) return false;
    return toista_ || edgeWord_[n.end - 1] >= from;
  }

  // The node of `pool` (with `left` letters) at `depth`, made if new.
  // `parentFits` are the candidates that fit the parent's pool (when orderings
  // are dropped, from `from` on: the walk's own beginning). Returns
  // kStopped when the search was stopped while the node was being made.
  // When orderings are dropped, a node is made only for the walk from `from`
  // on (the candidate its parent chose) and serves every later walk that
  // begins there or further on; an earlier beginning makes it anew.
  std::int32_t Build(const std::uint64_t* pool, std::int64_t left, std::size_t depth, std::int32_t from,
                     const std::int32_t* parentFits, std::size_t parentCount) {
    if (static_cast<std::int64_t>(depth) == maxWords_) {
      // The deepest level: only words that use up every letter left count, and
      // they are the candidates with exactly these letters.
      if (!ProducesAt(depth)) return kDead;
      const std::int32_t g = FindGroup(pool);
      return g < 0 ? kDead : kGroupBase - g;
    }
    if (usePairs_ && static_cast<std::int64_t>(depth) + 1 == maxWords_) {
      const std::int32_t e = FindPairEntry(pool, PairKey(pool));
      return e < 0 ? kDead : pairBase_ - e;
    }
    const std::uint64_t hash = NodeHash(pool, depth);
    std::size_t slot = hash & (memo_.size() - 1);
    // A node made for a later beginning: the new one makes only the choices
    // before that beginning and takes over the rest, which do not depend on
    // where the walk began.
    std::int32_t older = -1;
    for (;;) {
      const std::int32_t id = memo_[slot];
      if (id < 0) break;
      const Node& n = nodes_[static_cast<std::size_t>(id)];
      if (n.depth == depth && Equal(&nodePools_[static_cast<std::size_t>(id) * Words()], pool)) {
        if (from >= n.start) return id;
        older = id;
        break;
      }
      slot = (slot + 1) & (memo_.size() - 1);
    }

    // Past the hard limit a first word's nodes are given up and its anagrams
    // are found by the plain walk instead, which keeps nothing.
    if (edgeWord_.size() + nodes_.size() > memoLimit_) return kOverBudget;
    std::vector<std::int32_t>& words = edgeScratch_[depth];
    std::vector<std::int32_t>& children = childScratch_[depth];
    words.clear();
    children.clear();
    {
      std::vector<std::int32_t>& fits = lists_[depth];
      const std::int32_t* first = parentFits;
      const std::int32_t* last = parentFits + parentCount;
      const bool childDeepest = static_cast<std::int64_t>(depth) + 1 == maxWords_;
      const std::int32_t olderStart = older >= 0 ? nodes_[static_cast<std::size_t>(older)].start
                                                 : std::numeric_limits<std::int32_t>::max();
      // Below the level above the deepest no list is handed down, so only the
      // choices to be made need testing.
      if (older >= 0 && childDeepest) last = std::lower_bound(first, last, olderStart);
      if (fits.size() < static_cast<std::size_t>(last - first))
        fits.resize(static_cast<std::size_t>(last - first));
      std::int32_t* out = fits.data();
      const std::size_t kept = FitsOf(pool, first, last, out);
      std::int64_t longest = 0;
      for (std::size_t i = 0; i < kept; ++i)
        longest = std::max(longest, lengths_[static_cast<std::size_t>(out[i])]);
      const auto wordsAllowed = static_cast<std::int64_t>(maxWords_) - static_cast<std::int64_t>(depth) + 1;
      // (With an older node the list may be cut short, so its longest word
      // says nothing of the words after it.)
      if (older >= 0 || longest * wordsAllowed >= left) {
        const bool extends = ExtendsAt(depth, left);
        // A shorter word leaves more than the words still allowed after it
        // could use up, none of them longer than the longest here.
        const std::int64_t shortestUseful = older >= 0 ? 0 : left - (wordsAllowed - 1) * longest;
        std::uint64_t* childPool = Pool(depth + 1);
        const std::uint64_t poolHash = LinearHash(pool);
        for (std::size_t i = 0; i < kept; ++i) {
          const std::int32_t c = fits[i];
          if (c >= olderStart) break;
          const std::int64_t length = lengths_[static_cast<std::size_t>(c)];
          if (length == left) {
            if (ProducesAt(depth)) {
              words.push_back(c);
              children.push_back(kComplete);
            }
          } else if (extends && length >= shortestUseful) {
            const std::uint64_t* word = Packed(c);
            for (std::size_t k = 0; k < Words(); ++k) childPool[k] = pool[k] - word[k];
            std::int32_t child = kDead;
            if (!childDeepest) {
              child = toista_ ? Build(childPool, left - length, depth + 1, 0, fits.data(), kept)
                              : Build(childPool, left - length, depth + 1, c, fits.data() + i, kept - i);
            } else if (ProducesAt(depth + 1)) {
              // The deepest level, looked up here rather than made.
              const std::int32_t g = FindGroup(childPool, poolHash - linear_[static_cast<std::size_t>(c)]);
              if (g >= 0) child = kGroupBase - g;
            }
            if (child == kStopped || child == kOverBudget) return child;
            if (Alive(child, c)) {
              words.push_back(c);
              children.push_back(child);
            }
          }
        }
      }
    }

    if (older >= 0) {
      const Node& n = nodes_[static_cast<std::size_t>(older)];
      words.insert(words.end(), edgeWord_.begin() + static_cast<std::ptrdiff_t>(n.begin),
                   edgeWord_.begin() + static_cast<std::ptrdiff_t>(n.end));
      children.insert(children.end(), edgeChild_.begin() + static_cast<std::ptrdiff_t>(n.begin),
                      edgeChild_.begin() + static_cast<std::ptrdiff_t>(n.end));
    }
    const auto id = static_cast<std::int32_t>(nodes_.size());
    nodes_.push_back(Node{edgeWord_.size(), edgeWord_.size() + words.size(), depth, toista_ ? 0 : from});
    edgeWord_.insert(edgeWord_.end(), words.begin(), words.end());
    edgeChild_.insert(edgeChild_.end(), children.begin(), children.end());
    nodePools_.insert(nodePools_.end(), pool, pool + Words());
    Remember(id, hash);
    LevelEnd();
    return stopped_ ? kStopped : id;
  }

  // Enters node `id` in the table, in place of an older node of the same pool
  // and depth (one made for a later beginning).
  void Remember(std::int32_t id, std::uint64_t hash) {
    const Node& n = nodes_[static_cast<std::size_t>(id)];
    const std::uint64_t* pool = &nodePools_[static_cast<std::size_t>(id) * Words()];
    std::size_t slot = hash & (memo_.size() - 1);
    for (;;) {
      const std::int32_t other = memo_[slot];
      if (other < 0) break;
      if (nodes_[static_cast<std::size_t>(other)].depth == n.depth &&
          Equal(&nodePools_[static_cast<std::size_t>(other) * Words()], pool)) {
        memo_[slot] = id;
        return;
      }
      slot = (slot + 1) & (memo_.size() - 1);
    }
    memo_[slot] = id;
    if (++memoEntries_ * 2 > memo_.size()) GrowMemo();
  }

  // A node is known by its letters left and its depth.
  std::uint64_t NodeHash(const std::uint64_t* pool, std::size_t depth) const {
    return HashPool(pool, Words()) ^ (depth * 0xC2B2AE3D27D4EB4Full);
  }

  void GrowMemo() {
    std::vector<std::int32_t> old = std::move(memo_);
    memo_.assign(old.size() * 2, -1);
    for (const std::int32_t entry : old) {
      if (entry < 0) continue;
      const auto id = static_cast<std::size_t>(entry);
      const std::uint64_t* pool = &nodePools_[id * Words()];
      const std::uint64_t hash = NodeHash(pool, nodes_[id].depth);
      std::size_t slot = hash & (memo_.size() - 1);
      while (memo_[slot] >= 0) slot = (slot + 1) & (memo_.size() - 1);
      memo_[slot] = entry;
    }
  }

  void ClearMemo() {
    nodes_.clear();
    edgeWord_.clear();
    edgeChild_.clear();
    nodePools_.clear();
    memo_.assign(kFirstMemoSize, -1);
    memoEntries_ = 0;
  }

  // The table of the last two words. Every pair of candidates a <= b (by
  // position) that fits the source is entered under the letters a and b make
  // together, in the order a, then b: the order in which a walk over the
  // letters that the words above leave would find them, each pair being the
  // non-decreasing ordering of its words. Beside the pairs, an entry knows the
  // candidates that make its letters alone (when a line may end a word
  // earlier). False when the table would take more than its share of the
  // search's memory, or when the candidates are too many for their positions
  // to fit in 16 bits (their pairs would be far too many anyway).
  bool BuildPairTable(std::int32_t count) {
    if (count > kMaxPairCandidates) return false;
    const std::size_t budget = std::min<std::size_t>(memoLimit_ / 2, std::size_t{1} << 28);
    const bool singles = ProducesAt(static_cast<std::size_t>(maxWords_) - 1);
    const std::size_t groups = groupStart_.size() - 1;
    if (singles) {
      for (std::size_t g = 0; g < groups; ++g) {
        const std::int32_t member = members_[static_cast<std::size_t>(groupStart_[g])];
        const std::int32_t e = AddPairEntry(Packed(member), pairKeyOf_[static_cast<std::size_t>(member)]);
        pairEntries_[static_cast<std::size_t>(e)].group = static_cast<std::int32_t>(g);
        pairEntries_[static_cast<std::size_t>(e)].lastFirst =
            members_[static_cast<std::size_t>(groupStart_[g + 1]) - 1];
      }
    }
    // Twice through the pairs in the order found (by first word, then second):
    // to make the entries and count their pairs, then to lay the pairs out by
    // entry, which keeps that order in each. The pairs' second words are kept
    // in the order found (16 bits each), for the second time and for the walk,
    // and with hashed keys each pair's entry too.
    const std::uint64_t* source = Pool(1);
    std::uint64_t* rest = Pool(2);
    std::uint64_t* sum = Pool(3);
    std::vector<std::int32_t>& fits = lists_[1];  // free: the levels below begin at 2
    fits.resize(static_cast<std::size_t>(count));
    std::size_t pairs = 0;
    pairsOf_.resize(static_cast<std::size_t>(count) + 1);
    // Each entry's pairs, counted in a list of its own (it is small and
    // often read, where the entries are not).
    std::vector<std::uint32_t> fill(pairEntries_.size(), 0);
    const auto n = static_cast<std::size_t>(count);
    found_.reserve(std::min(n * (n + 1) / 2, budget));
    if (direct_) fill.reserve(static_cast<std::size_t>(places_));
    for (std::int32_t a = 0; a < count; ++a) {
      pairsOf_[static_cast<std::size_t>(a)] = static_cast<std::uint32_t>(pairs);
      const std::uint64_t* wordA = Packed(a);
      for (std::size_t k = 0; k < Words(); ++k) rest[k] = source[k] - wordA[k];
      const std::size_t kept = SecondWords(a, rest);
      pairs += kept;
      if (pairs + pairEntries_.size() >= budget) return false;
      for (std::size_t i = 0; i < kept; ++i) found_.push_back(static_cast<std::uint16_t>(fits[i]));
      const std::uint64_t keyA = pairKeyOf_[static_cast<std::size_t>(a)];
      for (std::size_t i = 0; i < kept; ++i) {
        const std::int32_t b = fits[i];
        const std::uint64_t key = keyA + pairKeyOf_[static_cast<std::size_t>(b)];
        std::int32_t e;
        if (direct_) {
          e = entryAt_[key] - 1;
        } else {
          const std::uint64_t* wordB = Packed(b);
          for (std::size_t k = 0; k < Words(); ++k) sum[k] = wordA[k] + wordB[k];
          e = FindPairEntry(sum, key);
          foundEntry_.push_back(e);  // -1 for now when new
        }
        if (e < 0) {
          e = AddPairEntry(sum, key);
          fill.push_back(0);
          if (!direct_) foundEntry_.back() = e;
        }
        ++fill[static_cast<std::size_t>(e)];
      }
    }
    pairsOf_[static_cast<std::size_t>(count)] = static_cast<std::uint32_t>(pairs);
    // Each entry's count becomes where its next pair goes.
    std::uint32_t at = 0;
    for (std::size_t e = 0; e < pairEntries_.size(); ++e) {
      pairEntries_[e].begin = at;
      at += fill[e];
      fill[e] = pairEntries_[e].begin;
      pairEntries_[e].end = at;
    }
    pairs_ = std::make_unique_for_overwrite<std::uint32_t[]>(pairs);
    std::size_t p = 0;
    for (std::int32_t a = 0; a < count; ++a) {
      const std::uint64_t keyA = pairKeyOf_[static_cast<std::size_t>(a)];
      for (; p < pairsOf_[static_cast<std::size_t>(a) + 1]; ++p) {
        const std::int32_t b = found_[p];
        const std::int32_t e =
            direct_ ? entryAt_[keyA + pairKeyOf_[static_cast<std::size_t>(b)]] - 1 : foundEntry_[p];
        pairs_[fill[static_cast<std::size_t>(e)]++] =
            (static_cast<std::uint32_t>(a) << 16) | static_cast<std::uint32_t>(b);
      }
    }
    for (PairEntry& entry : pairEntries_) {
      if (entry.end > entry.begin)
        entry.lastFirst = std::max(entry.lastFirst, PairFirst(pairs_[entry.end - 1]));
    }
    if (direct_) {
      beginsAt_.reset(
          static_cast<std::int32_t*>(std::calloc(static_cast<std::size_t>(places_), sizeof(std::int32_t))));
      if (!beginsAt_) throw std::bad_alloc();
      for (std::size_t e = 0; e < pairEntries_.size(); ++e) {
        beginsAt_[pairKeys_[e]] = pairEntries_[e].lastFirst + 1;
      }
    }
    return true;
  }

  // The candidates from `a` on that fit `rest` (the source less `a`) into
  // lists_[1]: the second words of the pairs that begin with `a`, in order.
  std::size_t SecondWords(std::int32_t a, const std::uint64_t* rest) {
    const std::int32_t* all = lists_[0].data();
    return FitsOf(rest, all + a, all + lists_[0].size(), lists_[1].data());
  }

  // The entry of the letters that the source less entry `e` leaves, or -1
  // (with hashed keys).
  std::int32_t Complement(std::int32_t e) {
    std::int32_t& known = complementOf_[static_cast<std::size_t>(e)];
    if (known == kUnknown) {
      const std::uint64_t* source = Pool(1);
      const std::uint64_t* used = &pairEntryPools_[static_cast<std::size_t>(e) * Words()];
      std::uint64_t* rest = Pool(3);
      for (std::size_t k = 0; k < Words(); ++k) rest[k] = source[k] - used[k];
      known = FindPairEntry(rest, sourceKey_ - pairKeys_[static_cast<std::size_t>(e)]);
    }
    return known;
  }

  // The whole search when at most four words are allowed and orderings are
  // dropped: a first word and the pairs it begins, in the order found, are
  // the walk's first two words, and the table gives the rest of the line
  // for the letters they leave. The same lines in the same order as the
  // walk over all candidates, with the same calls before each first word.
  void WalkPairs() {
    const std::int64_t left = sourceLength_;
    const auto count = static_cast<std::int32_t>(pairsOf_.size() - 1);
    if (!direct_) complementOf_.assign(pairEntries_.size(), kUnknown);
    for (std::int32_t c = 0; c < count; ++c) {
      if (!AnnounceFirstWord()) return;
      const std::int64_t length = lengths_[static_cast<std::size_t>(c)];
      if (length == left) {
        if (ProducesAt(1)) Emit(1, c);
        continue;
      }
      if (!ExtendsAt(1, left)) continue;
      SetPrefix(1, c);
      const std::int64_t after = left - length;
      const bool extends = ExtendsAt(2, after);
      const std::uint16_t* seconds = found_.data() + pairsOf_[static_cast<std::size_t>(c)];
      const std::size_t kept =
          pairsOf_[static_cast<std::size_t>(c) + 1] - pairsOf_[static_cast<std::size_t>(c)];
      for (std::size_t i = 0; i < kept; ++i) {
        if (stopped_) break;  // seen at the next candidate, as any stop
        const std::int32_t b = seconds[i];
        const std::int64_t length2 = lengths_[static_cast<std::size_t>(b)];
        if (length2 == after) {
          if (ProducesAt(2)) Emit(2, b);
        } else if (extends) {
          std::int32_t e = -1;
          if (direct_) {
            // The rest's place is the source's less the pair's, and one look
            // tells whether a line can go on there from b on.
            const std::uint64_t rest = sourceKey_ - pairKeyOf_[static_cast<std::size_t>(c)] -
                                       pairKeyOf_[static_cast<std::size_t>(b)];
            if (beginsAt_[rest] > b) e = entryAt_[rest] - 1;
          } else {
            e = Complement(foundEntry_[pairsOf_[static_cast<std::size_t>(c)] + i]);
            if (e >= 0 && pairEntries_[static_cast<std::size_t>(e)].lastFirst < b) e = -1;
          }
          if (e >= 0) {
            SetPrefix(2, b);
            ProducePairs(pairEntries_[static_cast<std::size_t>(e)], 3, b);
          }
        }
      }
      if (!stopped_) LevelEnd();
    }
    LevelEnd();
  }

  // The pair table finds an entry by a key that is linear in the letter
  // counts, like the linear hash, so that the key of two words together is
  // the sum of theirs. When the source has few sub-multisets, the key is the
  // place of the letters among them (each count a digit, in the base of its
  // count in the source plus one), and the entries are found directly in a
  // table of every place; otherwise the key is the linear hash.
  void SetUpPairKeys(std::int32_t count) {
    std::uint64_t places = 1;
    strides_.clear();
    for (const Layout::Field& field : fields_) {
      strides_.push_back(places);
      places = field.count + 1 > kDirectPlaces / places ? kDirectPlaces + 1 : places * (field.count + 1);
    }
    direct_ = places <= kDirectPlaces;
    places_ = places;
    pairKeyOf_.resize(static_cast<std::size_t>(count));
    for (std::int32_t c = 0; c < count; ++c) pairKeyOf_[static_cast<std::size_t>(c)] = PairKey(Packed(c));
    sourceKey_ = PairKey(Pool(1));
    if (direct_) {
      // Room for an entry at every place, reserved, not written.
      pairEntries_.reserve(static_cast<std::size_t>(places));
      pairKeys_.reserve(static_cast<std::size_t>(places));
      // Zeroed by the system: only the places used are ever touched.
      entryAt_.reset(
          static_cast<std::int32_t*>(std::calloc(static_cast<std::size_t>(places), sizeof(std::int32_t))));
      if (!entryAt_) throw std::bad_alloc();
    } else {
      pairSlots_.assign(1024, -1);
      pairShift_ = 64 - 10;
    }
  }

  std::uint64_t PairKey(const std::uint64_t* pool) const {
    if (!direct_) return LinearHash(pool);
    std::uint64_t key = 0;
    for (std::size_t f = 0; f < fields_.size(); ++f) key += FieldValue(pool, f) * strides_[f];
    return key;
  }

  // The entry of `pool` (whose key is `key`) in the pair table, or -1.
  std::int32_t FindPairEntry(const std::uint64_t* pool, std::uint64_t key) const {
    if (direct_) return entryAt_[key] - 1;
    const std::size_t mask = pairSlots_.size() - 1;
    for (auto slot = static_cast<std::size_t>(key >> pairShift_);; slot = (slot + 1) & mask) {
      const std::int32_t e = pairSlots_[slot];
      if (e < 0) return -1;
      if (Equal(&pairEntryPools_[static_cast<std::size_t>(e) * Words()], pool)) return e;
    }
  }

  std::int32_t AddPairEntry(const std::uint64_t* pool, std::uint64_t key) {
    const auto e = static_cast<std::int32_t>(pairEntries_.size());
    pairEntries_.push_back(PairEntry{});
    // Hashed keys need the letters to tell entries apart.
    if (!direct_) pairEntryPools_.insert(pairEntryPools_.end(), pool, pool + Words());
    pairKeys_.push_back(key);
    if (direct_) {
      entryAt_[key] = e + 1;
    } else if (pairEntries_.size() * 2 > pairSlots_.size()) {
      // Half full at most; the entries are entered anew in the larger table.
      pairSlots_.assign(pairSlots_.size() * 2, -1);
      --pairShift_;
      for (std::size_t i = 0; i < pairEntries_.size(); ++i) InsertPairSlot(static_cast<std::int32_t>(i));
    } else {
      InsertPairSlot(e);
    }
    return e;
  }

  void InsertPairSlot(std::int32_t e) {
    const std::size_t mask = pairSlots_.size() - 1;
    auto slot = static_cast<std::size_t>(pairKeys_[static_cast<std::size_t>(e)] >> pairShift_);
    while (pairSlots_[slot] >= 0) slot = (slot + 1) & mask;
    pairSlots_[slot] = e;
  }

  // Gives back what a table that did not fit took.
  void ReleasePairTable() {
    entryAt_.reset();
    beginsAt_.reset();
    pairs_.reset();
    pairSlots_ = decltype(pairSlots_)();
    found_ = decltype(found_)();
    foundEntry_ = decltype(foundEntry_)();
    pairEntries_ = decltype(pairEntries_)();
    pairEntryPools_ = decltype(pairEntryPools_)();
    pairKeys_ = decltype(pairKeys_)();
  }

  // The last two levels from the pair table: at `depth`, the candidates from
  // `from` on that use up the letters alone, and the pairs whose first word is
  // from `from` on, merged in candidate order.
  void ProducePairs(const PairEntry& entry, std::size_t depth, std::int32_t from) {
    const std::int32_t* single = nullptr;
    const std::int32_t* singlesEnd = nullptr;
    if (entry.group >= 0) {
      const auto g = static_cast<std::size_t>(entry.group);
      single = std::lower_bound(members_.data() + groupStart_[g], members_.data() + groupStart_[g + 1], from);
      singlesEnd = members_.data() + groupStart_[g + 1];
    }
    // Pairs are ordered as their words are, and from a first word on.
    const std::uint32_t* pairs = pairs_.get();
    const std::uint32_t lowest = static_cast<std::uint32_t>(from) << 16;
    std::size_t p = entry.begin;
    if (entry.end - entry.begin > 16) {
      p = static_cast<std::size_t>(std::lower_bound(pairs + entry.begin, pairs + entry.end, lowest) - pairs);
    } else {
      while (p < entry.end && pairs[p] < lowest) ++p;  // most entries hold a few pairs
    }
    std::int32_t inLine = -1;  // the first word of a pair now in the line
    for (;;) {
      if (stopped_) return;
      const bool pairLeft = p < entry.end;
      if (single != singlesEnd && (!pairLeft || *single < PairFirst(pairs[p]))) {
        Emit(depth, *single++);
        inLine = -1;
      } else if (pairLeft) {
        if (PairFirst(pairs[p]) != inLine) {
          inLine = PairFirst(pairs[p]);
          SetPrefix(depth, inLine);
        }
        Emit(depth + 1, static_cast<std::int32_t>(pairs[p] & 0xFFFF));
        ++p;
      } else {
        break;
      }
    }
    LevelEnd();
  }

  // Produces the anagrams of `node` at `depth`, its walk beginning at
  // candidate `from`.
  void Produce(std::int32_t node, std::size_t depth, std::int32_t from) {
    if (node <= pairBase_) {
      ProducePairs(pairEntries_[static_cast<std::size_t>(pairBase_ - node)], depth, from);
      return;
    }
    if (node <= kGroupBase) {
      const auto g = static_cast<std::size_t>(kGroupBase - node);
      const std::int32_t* first = members_.data() + groupStart_[g];
      const std::int32_t* last = members_.data() + groupStart_[g + 1];
      if (!toista_) first = std::lower_bound(first, last, from);
      for (; first != last; ++first) {
        if (stopped_) return;
        Emit(depth, *first);
      }
      LevelEnd();
      return;
    }
    const Node& n = nodes_[static_cast<std::size_t>(node)];
    std::size_t e = n.begin;
    if (!toista_) {
      e = static_cast<std::size_t>(std::lower_bound(edgeWord_.begin() + static_cast<std::ptrdiff_t>(n.begin),
                                                    edgeWord_.begin() + static_cast<std::ptrdiff_t>(n.end),
                                                    from) -
                                   edgeWord_.begin());
    }
    for (; e < n.end; ++e) {
      if (stopped_) return;
      const std::int32_t c = edgeWord_[e];
      const std::int32_t child = edgeChild_[e];
      if (child == kComplete) {
        Emit(depth, c);
      } else {
        SetPrefix(depth, c);
        Produce(child, depth + 1, toista_ ? 0 : c);
      }
    }
    LevelEnd();
  }

  // The plain walk of the level at `depth` (its letters in Pool(depth)),
  // producing as it goes: the same anagrams in the same order as the nodes.
  void Walk(std::size_t depth, std::int64_t left, const std::int32_t* parentFits, std::size_t parentCount) {
    std::vector<std::int32_t>& fits = lists_[depth];
    const std::uint64_t* pool = Pool(depth);
    const std::int32_t* first = parentFits;
    const std::int32_t* last = parentFits + parentCount;
    if (fits.size() < static_cast<std::size_t>(last - first))
      fits.resize(static_cast<std::size_t>(last - first));
    std::size_t kept = 0;
    std::int64_t longest = 0;
    for (const std::int32_t* it = first; it != last; ++it) {
      fits[kept] = *it;
      if (Fits(pool, Packed(*it))) {
        longest = std::max(longest, lengths_[static_cast<std::size_t>(*it)]);
        ++kept;
      }
    }
    const auto wordsAllowed = static_cast<std::int64_t>(maxWords_) - static_cast<std::int64_t>(depth) + 1;
    if (longest * wordsAllowed < left) return;
    const bool extends = ExtendsAt(depth, left);
    const std::int64_t shortestUseful = left - (wordsAllowed - 1) * longest;
    const std::uint64_t poolHash = LinearHash(pool);
    std::uint64_t* childPool = Pool(depth + 1);
    for (std::size_t i = 0; i < kept; ++i) {
      if (stopped_) return;
      const std::int32_t c = fits[i];
      const std::int64_t length = lengths_[static_cast<std::size_t>(c)];
      if (length == left) {
        if (ProducesAt(depth)) Emit(depth, c);
      } else if (extends && length >= shortestUseful) {
        const std::uint64_t* word = Packed(c);
        for (std::size_t k = 0; k < Words(); ++k) childPool[k] = pool[k] - word[k];
        SetPrefix(depth, c);
        if (static_cast<std::int64_t>(depth) + 1 == maxWords_) {
          if (!ProducesAt(depth + 1)) continue;
          const std::int32_t g = FindGroup(childPool, poolHash - linear_[static_cast<std::size_t>(c)]);
          if (g >= 0 && Alive(kGroupBase - g, c)) Produce(kGroupBase - g, depth + 1, toista_ ? 0 : c);
        } else {
          if (toista_) {
            Walk(depth + 1, left - length, fits.data(), kept);
          } else {
            Walk(depth + 1, left - length, fits.data() + i, kept - i);
          }
        }
      }
    }
    if (!stopped_) LevelEnd();
  }

  // Before each first word, as in the plain walk: the announcement, then the
  // stop check. False when the search ends there.
  bool AnnounceFirstWord() {
    if (!sink_.OnFirstLevelCandidate(results_)) stopped_ = true;
    return !stopped_;
  }

  void Walk() {
    const std::int64_t left = sourceLength_;
    const bool extends = ExtendsAt(1, left);
    const std::vector<std::int32_t>& all = lists_[0];
    std::uint64_t* childPool = Pool(2);
    for (const std::int32_t c : all) {
      if (!AnnounceFirstWord()) return;
      const std::int64_t length = lengths_[static_cast<std::size_t>(c)];
      if (length == left) {
        if (ProducesAt(1)) Emit(1, c);
      } else if (extends) {
        if (edgeWord_.size() + nodes_.size() > memoLimit_ / 2) ClearMemo();
        const std::uint64_t* pool = Pool(1);
        const std::uint64_t* word = Packed(c);
        for (std::size_t k = 0; k < Words(); ++k) childPool[k] = pool[k] - word[k];
        // When orderings are dropped the level below begins at this word
        // (in the list of all candidates, a candidate's position is itself).
        const auto at = static_cast<std::size_t>(toista_ ? 0 : c);
        const std::int32_t child =
            Build(childPool, left - length, 2, toista_ ? 0 : c, all.data() + at, all.size() - at);
        if (child == kStopped) continue;  // seen at the next candidate, as any stop
        if (child == kOverBudget) {
          ClearMemo();
          SetPrefix(1, c);
          Walk(2, left - length, all.data() + at, all.size() - at);
        } else if (Alive(child, c)) {
          SetPrefix(1, c);
          Produce(child, 2, toista_ ? 0 : c);
        }
      }
    }
    LevelEnd();
  }

  struct Node {
    std::size_t begin;  // the node's choices in edgeWord_/edgeChild_
    std::size_t end;
    std::size_t depth;
    std::int32_t start;  // the first candidate its walk may take
  };
  // A choice leads to one of: a node (its index), the last word (kComplete), a
  // group of candidates that use up every letter left (kGroupBase - group), or
  // nothing (kDead).
  static constexpr std::int32_t kComplete = -1;
  static constexpr std::int32_t kStopped = -2;
  static constexpr std::int32_t kDead = -3;
  static constexpr std::int32_t kOverBudget = -4;
  static constexpr std::int32_t kGroupBase = -5;
  // Below the groups: the entries of the pair table (pairBase_ - entry).
  std::int32_t pairBase_ = kGroupBase;
  static constexpr std::size_t kFirstMemoSize = 1024;
  static constexpr std::size_t kShortWord = 16;

  const WordStore& candidates_;
  const std::size_t n_;
  SearchSink& sink_;
  std::int64_t sourceLength_ = 0;
  std::int32_t minWords_ = 1;
  std::int32_t maxWords_ = 1;
  std::int64_t minWordLength_ = 1;
  bool toista_ = false;
  std::vector<std::uint64_t> guards_;

  std::vector<std::uint64_t> packed_;
  std::vector<std::int64_t> lengths_;
  static constexpr std::uint64_t kFreeKey = ~std::uint64_t{0};
  std::vector<std::int32_t> table_;
  std::vector<std::uint64_t> tableKeys_;
  unsigned tableShift_ = 60;
  std::vector<std::uint64_t> linear_;  // each candidate's LinearHash
  static constexpr unsigned kFilterShift = 16;
  static constexpr std::size_t kFilterBits = std::size_t{1} << kFilterShift;
  std::vector<std::uint64_t> filter_;
  std::vector<std::int32_t> groupStart_;
  std::vector<std::int32_t> members_;

  std::vector<Layout::Field> fields_;
  std::vector<std::size_t> setStart_;  // each letter's first set
  std::size_t letterSetWords_ = 0;     // 64-bit words of one set; 0: no sets
  std::vector<std::uint64_t> letterSets_;
  std::vector<std::uint64_t> excluded_;
  static constexpr std::size_t kMaxLetterSetWords = std::size_t{1} << 17;

  bool usePairs_ = false;
  std::vector<PairEntry> pairEntries_;
  std::vector<std::uint64_t> pairEntryPools_;
  std::vector<std::uint64_t> pairKeys_;   // each entry's key
  std::vector<std::uint64_t> pairKeyOf_;  // each candidate's key
  std::uint64_t sourceKey_ = 0;
  bool direct_ = false;
  static constexpr std::uint64_t kDirectPlaces = std::uint64_t{1} << 16;
  std::vector<std::uint64_t> strides_;
  struct FreeDeleter {
    void operator()(std::int32_t* p) const { std::free(p); }
  };
  std::unique_ptr<std::int32_t[], FreeDeleter> entryAt_;   // direct keys: entry + 1, 0 for none
  std::unique_ptr<std::int32_t[], FreeDeleter> beginsAt_;  // direct keys: the entry's lastFirst + 1
  std::uint64_t places_ = 0;
  std::vector<std::int32_t> pairSlots_;
  unsigned pairShift_ = 54;
  // The pairs by entry, each as (first << 16) | second, so that their order
  // as numbers is the order of their words.
  static constexpr std::int32_t kMaxPairCandidates = 1 << 16;
  static std::int32_t PairFirst(std::uint32_t pair) { return static_cast<std::int32_t>(pair >> 16); }
  std::unique_ptr<std::uint32_t[]> pairs_;
  // The pairs in the order found: those of first word a are
  // [pairsOf_[a], pairsOf_[a + 1]) in found_ (their second words) and, with
  // hashed keys, in foundEntry_ (their entries).
  std::vector<std::uint32_t> pairsOf_;
  std::vector<std::uint16_t> found_;
  std::vector<std::int32_t> foundEntry_;
  static constexpr std::int32_t kUnknown = -2;
  std::vector<std::int32_t> complementOf_;

  std::vector<std::vector<std::int32_t>> lists_;  // per depth: the candidates that fit its pool (a prefix)
  std::vector<std::vector<std::int32_t>> edgeScratch_;
  std::vector<std::vector<std::int32_t>> childScratch_;
  std::vector<Node> nodes_;
  std::vector<std::int32_t> edgeWord_;
  std::vector<std::int32_t> edgeChild_;
  std::vector<std::uint64_t> nodePools_;
  std::vector<std::int32_t> memo_;
  std::size_t memoEntries_ = 0;
  // Choices and nodes kept at most (about 16 bytes each, with the pools); the
  // table is emptied between first words once past half of it.
  std::size_t memoLimit_;
  std::vector<std::uint64_t> pools_;
  std::vector<std::size_t> prefixEnds_;
  std::string line_;

  std::int64_t results_ = 0;
  bool stopped_ = false;
};

template <std::size_t N>
std::int64_t SearchWith(const WordStore& candidates, std::string_view source, const Layout& layout,
                        const SearchLimits& limits, SearchSink& sink, std::size_t memoLimit) {
  Searcher<N> searcher(candidates, source, layout, limits, sink, memoLimit);
  return searcher.Run();
}

}  // namespace

std::int64_t RunSearch(const WordStore& candidates, std::string_view source, const SearchLimits& limits,
                       SearchSink& sink, std::size_t memoLimit) {
  const Layout layout(source);
  switch (layout.words) {
    case 1:
      return SearchWith<1>(candidates, source, layout, limits, sink, memoLimit);
    case 2:
      return SearchWith<2>(candidates, source, layout, limits, sink, memoLimit);
    case 3:
      return SearchWith<3>(candidates, source, layout, limits, sink, memoLimit);
    case 4:
      return SearchWith<4>(candidates, source, layout, limits, sink, memoLimit);
    default:
      return SearchWith<0>(candidates, source, layout, limits, sink, memoLimit);
  }
}

}  // namespace kl
