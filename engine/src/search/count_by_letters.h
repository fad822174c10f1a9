#pragma once
// The number of anagrams counted over the letters left, remembered per pool
// of letters. Every line that uses up a pool holds words with one of its
// letters, L; those words together take all of the pool's L, and the rest of
// the line uses up what they leave, which has no L. So the lines of a pool
// are, for each multiset S of words with L that takes exactly its L, the
// lines of what S leaves, each with S's words added: the count of a pool
// (one figure per number of words) depends on its letters alone, whatever
// the words before it and wherever the walk that reached it began, and is
// made once. L is the letter that the fewest such multisets take, most often
// one the pool holds once; what S leaves is found among the words without L,
// so the lists shrink a letter at a time. Words with the same letters (a
// group) count together: a group taken j times is C(m + j - 1, j) sets of its
// m words, or m^j sequences; sequences of the whole line are S's and the
// rest's interleaved, C(n, |S|) ways. The count is exact, the same on any
// thread count; past its memory it gives up, and the caller counts by the
// search's nodes instead.

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <new>
#include <numeric>
#include <vector>

#include "engine/search_sink.h"
#include "search/go_on.h"
#include "search/letter_groups.h"
#include "search/letter_sets.h"
#include "search/open_table.h"
#include "search/pool_layout.h"

namespace kl::search {

template <std::size_t N>
class CountByLetters {
public:
  enum class End { kCounted, kStopped, kOverBudget };

  /// What the counts of one source on several threads share: the source's
  /// multisets of its letter's words, taken in turn by their first group,
  /// each thread's count of those it took, and whether to stop.
  struct Share {
    explicit Share(unsigned threads) : counted(threads) {}
    std::atomic<std::size_t> next{0};
    std::atomic<std::int32_t> done{0};
    std::atomic<std::int32_t> items{0};
    std::atomic<bool> stop{false};
    std::atomic<bool> over{false};  // a thread ran past its memory
    std::vector<std::atomic<std::uint64_t>> counted;
    /// The count of the multisets finished by the threads from `slot` on.
    std::uint64_t Counted(std::size_t slot = 0) const {
      std::uint64_t sum = 0;
      for (; slot < counted.size(); ++slot) sum = Add(sum, counted[slot].load(std::memory_order_relaxed));
      return sum;
    }
  };

  /// `memoryWords`: the 64-bit words of counts and keys kept at most.
  CountByLetters(const Pools<N>& pools, const LetterGroups<N>& groups, std::int32_t minWords,
                 std::int32_t maxWords, bool orderings, std::size_t memoryWords,
                 const std::function<bool()>* goOn, CountProgress* progress)
      : pools_(pools),
        groups_(groups),
        fields_(pools.Fields()),
        words_(pools.Words()),
        minWords_(minWords),
        maxWords_(maxWords),
        orderings_(orderings),
        budget_(memoryWords),
        pump_([this, goOn] {
          Refresh();
          return (*goOn)();
        }),
        asker_(goOn != nullptr ? &pump_ : nullptr, kAskEvery),
        progress_(progress) {
    const auto count = static_cast<std::int32_t>(groups.Count());
    groupPools_.reserve(static_cast<std::size_t>(count) * words_);
    for (std::int32_t g = 0; g < count; ++g) {
      const std::int32_t first = *groups.Begin(static_cast<std::size_t>(g));
      groupPools_.insert(groupPools_.end(), pools.Of(first), pools.Of(first) + words_);
      lengths_.push_back(pools.Length(first));
      letters_.push_back(pools.Letters(first));
      members_.push_back(static_cast<std::uint64_t>(groups.End(static_cast<std::size_t>(g)) -
                                                    groups.Begin(static_cast<std::size_t>(g))));
      all_.push_back(g);
    }
    Index(all_, allByLetter_);
    sets_ = std::make_unique<LetterSets>(fields_, groupPools_.data(), words_, letters_.data(), count);
    const auto width = static_cast<std::size_t>(std::max(maxWords_, 0)) + 1;
    // Pascal's triangle for the interleavings, saturated.
    choose_.assign(width * width, 0);
    for (std::size_t n = 0; n < width; ++n) {
      choose_[n * width] = 1;
      for (std::size_t k = 1; k <= n; ++k)
        choose_[n * width + k] =
            Add(choose_[(n - 1) * width + k - 1], k < n ? choose_[(n - 1) * width + k] : 0);
    }
    // The empty pool: one line of no words; and a block of no lines.
    counts_.assign(2 * width, 0);
    counts_[0] = 1;
    zeros_ = width;
    const std::size_t levels = fields_.size() + 2;
    fits_.resize(levels);
    without_.resize(levels);
    with_.resize(levels);
    sums_.resize(levels);
    byLetter_.resize(levels);
    scratch_.resize((2 * static_cast<std::size_t>(SourceLength()) + 2 * levels + 4) * words_);
  }

  /// Whether the count applies: a bit per letter, and so few words at most
  /// that a pool's counts stay small.
  static bool Applies(const Pools<N>& pools, std::int32_t maxWords) {
    return pools.Fields().size() <= 64 && maxWords <= 64;
  }

  /// Counts the source's multisets with `share`'s other threads, as thread
  /// `slot`; `between`, when given, is called after each of this thread's.
  void Join(Share* share, unsigned slot, std::function<void()> between = {}) {
    share_ = share;
    slot_ = slot;
    between_ = std::move(between);
  }
  /// With a share: its figures as the progress, if followed.
  void Refresh() {
    if (share_ == nullptr || progress_ == nullptr) return;
    *progress_ = {share_->done.load(std::memory_order_relaxed), share_->items.load(std::memory_order_relaxed),
                  AnagramTotal{share_->Counted(), false}};
  }

  /// The count of the source `source` into `total` (with a share: of the
  /// multisets this thread took).
  End Run(const std::uint64_t* source, AnagramTotal& total) {
    // Asked once at the start, as a walk is at its first word.
    if (!asker_.GoesOn(kAskEvery)) return End::kStopped;
    std::int64_t at = 0;
    try {
      at = Solve(source, SourceLength(), maxWords_, all_.data(), all_.size(), &allByLetter_, 0);
    } catch (const std::bad_alloc&) {
      return End::kOverBudget;
    }
    if (at == kGaveUp) return asker_.Stopped() || halted_ ? End::kStopped : End::kOverBudget;
    total = Total(&counts_[static_cast<std::size_t>(at)]);
    return End::kCounted;
  }

private:
  // The groups of a list by the letters they hold, each letter's in order.
  struct ByLetter {
    std::vector<std::int32_t> groups;
    std::vector<std::size_t> start;  // per letter, and the end
  };

  static constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  static constexpr std::uint64_t kAskEvery = 4096;
  static constexpr std::int64_t kGaveUp = -1;

  bool Going(std::uint64_t work) {
    if (share_ != nullptr && share_->stop.load(std::memory_order_relaxed)) {
      halted_ = true;
      return false;
    }
    return asker_.GoesOn(work);
  }

  static std::uint64_t Add(std::uint64_t a, std::uint64_t b) {
    const std::uint64_t s = a + b;
    return s < a ? kMax : s;
  }
  static std::uint64_t Times(std::uint64_t a, std::uint64_t b) {
    std::uint64_t p = 0;
    return __builtin_mul_overflow(a, b, &p) ? kMax : p;
  }

  std::int64_t SourceLength() const {
    std::int64_t n = 0;
    for (const PoolLayout::Field& f : fields_) n += static_cast<std::int64_t>(f.count);
    return n;
  }
  const std::uint64_t* GroupPool(std::int32_t g) const {
    return &groupPools_[static_cast<std::size_t>(g) * words_];
  }
  std::uint64_t Held(std::int32_t g, std::size_t field) const {
    return PoolLayout::Count(GroupPool(g), fields_[field]);
  }

  // The lines of `counts` (the source's) of the words allowed.
  AnagramTotal Total(const std::uint64_t* counts) const {
    std::uint64_t sum = 0;
    for (std::int32_t n = std::max(minWords_, 1); n <= maxWords_; ++n) sum = Add(sum, counts[n]);
    return AnagramTotal{sum, sum == kMax};
  }

  // --- Pools remembered -----------------------------------------------------

  const std::uint64_t* KeyOf(std::int32_t id) const { return &keys_[static_cast<std::size_t>(id) * words_]; }
  std::int32_t Find(const std::uint64_t* pool, std::uint64_t hash) const {
    return table_.Find(hash, [&](std::int32_t id) { return pools_.Equal(KeyOf(id), pool); });
  }
  bool Room(std::size_t more) const { return keys_.size() + counts_.size() + more <= budget_; }
  // Remembers `counts` (words + 1 of them, at `at` when already kept) as
  // the pool's; its offset, or kGaveUp past the memory.
  std::int64_t Keep(const std::uint64_t* pool, std::uint64_t hash, std::int32_t id, std::int32_t words,
                    const std::uint64_t* counts, std::int64_t at = -1) {
    const auto width = static_cast<std::size_t>(words) + 1;
    if (!Room(width + words_ + 2)) return kGaveUp;
    if (at < 0) {
      at = static_cast<std::int64_t>(counts_.size());
      counts_.insert(counts_.end(), counts, counts + width);
    }
    if (id < 0) {
      id = static_cast<std::int32_t>(offsets_.size());
      keys_.insert(keys_.end(), pool, pool + words_);
      offsets_.push_back(at);
      widths_.push_back(words);
      table_.Insert(hash, id, [&](std::int32_t e) { return pools_.Hash(KeyOf(e)); });
    } else {
      offsets_[static_cast<std::size_t>(id)] = at;
      widths_[static_cast<std::size_t>(id)] = words;
    }
    return at;
  }

  // --- The count of a pool --------------------------------------------------

  // The offset in counts_ of the lines of `pool` (`left` letters) of 0 to
  // `words` words, `list` holding every group that fits it (and perhaps
  // more); kGaveUp when stopped or past the memory.
  std::int64_t Solve(const std::uint64_t* pool, std::int64_t left, std::int32_t words,
                     const std::int32_t* list, std::size_t count, const ByLetter* index, std::size_t depth) {
    if (left == 0) return 0;
    if (words <= 0) return static_cast<std::int64_t>(zeros_);
    const std::uint64_t hash = pools_.Hash(pool);
    const std::int32_t id = Find(pool, hash);
    if (id >= 0 && widths_[static_cast<std::size_t>(id)] >= words)
      return offsets_[static_cast<std::size_t>(id)];
    if (words <= 2) return Last(pool, hash, id, words, *index);
    if (!Going(count)) return kGaveUp;

    // The groups that fit, what they reach, and how many hold each letter.
    std::vector<std::int32_t>& fits = fits_[depth];
    std::size_t kept = 0;
    if (sets_->ScratchWords() > 0 && fields_.size() * (all_.size() / 64 + 2) < count * words_) {
      if (fits.size() < all_.size()) fits.resize(all_.size());
      kept = sets_->FitsInRange(pool, 0, static_cast<std::int32_t>(all_.size()), fits.data());
    } else {
      if (fits.size() < count) fits.resize(count);
      for (std::size_t i = 0; i < count; ++i) {
        fits[kept] = list[i];
        kept += pools_.Fits(pool, GroupPool(list[i])) ? 1 : 0;
      }
    }
    std::int64_t longest = 0;
    std::uint64_t reach = 0;
    std::array<std::uint32_t, 64> holders{};
    for (std::size_t i = 0; i < kept; ++i) {
      const std::int32_t g = fits[i];
      longest = std::max(longest, lengths_[static_cast<std::size_t>(g)]);
      const std::uint64_t in = letters_[static_cast<std::size_t>(g)];
      reach |= in;
      for (std::uint64_t bits = in; bits != 0; bits &= bits - 1)
        ++holders[static_cast<std::size_t>(std::countr_zero(bits))];
    }
    const std::uint64_t in = pools_.LettersIn(pool);
    if ((in & ~reach) != 0 || longest * words < left)
      return Keep(pool, hash, id, (in & ~reach) != 0 ? maxWords_ : words, nullptr,
                  static_cast<std::int64_t>(zeros_));

    // The letter whose multisets are fewest: C(h + c - 1, c) at most for h
    // holders and c of the letter.
    std::size_t letter = 0;
    double fewest = std::numeric_limits<double>::infinity();
    for (std::uint64_t bits = in; bits != 0; bits &= bits - 1) {
      const auto f = static_cast<std::size_t>(std::countr_zero(bits));
      const auto c = PoolLayout::Count(pool, fields_[f]);
      double ways = 1;
      for (std::uint64_t i = 0; i < c; ++i)
        ways = ways * (holders[f] + static_cast<double>(i)) / static_cast<double>(i + 1);
      if (ways < fewest) {
        fewest = ways;
        letter = f;
      }
    }
    const std::uint64_t bit = std::uint64_t{1} << letter;
    std::vector<std::int32_t>& with = with_[depth];
    std::vector<std::int32_t>& without = without_[depth];
    with.clear();
    without.clear();
    for (std::size_t i = 0; i < kept; ++i)
      ((letters_[static_cast<std::size_t>(fits[i])] & bit) != 0 ? with : without).push_back(fits[i]);
    Index(without, byLetter_[depth]);

    std::vector<std::uint64_t>& sums = sums_[depth];
    sums.assign(static_cast<std::size_t>(words) + 1, 0);
    const Taking t{depth, letter, words};
    if (!Take(t, 0, pool, left, PoolLayout::Count(pool, fields_[letter]), 0, 1)) return kGaveUp;
    return Keep(pool, hash, id, words, sums.data());
  }

  void Index(const std::vector<std::int32_t>& list, ByLetter& out) const {
    out.start.assign(fields_.size() + 1, 0);
    for (const std::int32_t g : list)
      for (std::uint64_t in = letters_[static_cast<std::size_t>(g)]; in != 0; in &= in - 1)
        ++out.start[static_cast<std::size_t>(std::countr_zero(in)) + 1];
    for (std::size_t f = 0; f < fields_.size(); ++f) out.start[f + 1] += out.start[f];
    out.groups.resize(out.start.back());
    std::vector<std::size_t>& fill = fill_;
    fill.assign(out.start.begin(), out.start.end() - 1);
    for (const std::int32_t g : list)
      for (std::uint64_t in = letters_[static_cast<std::size_t>(g)]; in != 0; in &= in - 1)
        out.groups[fill[static_cast<std::size_t>(std::countr_zero(in))]++] = g;
  }

  // The lines of one or two words of `pool`: its group, and the pairs of a
  // group with the letter of the pool that the fewest groups of `index`
  // hold (every group that fits the pool is in it) and the group of what it
  // leaves, each pair once.
  std::int64_t Last(const std::uint64_t* pool, std::uint64_t hash, std::int32_t id, std::int32_t words,
                    const ByLetter& index) {
    std::array<std::uint64_t, 3> lines{};
    const std::int32_t whole = groups_.Find(pool);
    if (whole >= 0) lines[1] = members_[static_cast<std::size_t>(whole)];
    if (words == 2) {
      std::size_t letter = 0;
      std::size_t fewest = std::numeric_limits<std::size_t>::max();
      for (std::uint64_t bits = pools_.LettersIn(pool); bits != 0; bits &= bits - 1) {
        const auto f = static_cast<std::size_t>(std::countr_zero(bits));
        if (index.start[f + 1] - index.start[f] < fewest) {
          fewest = index.start[f + 1] - index.start[f];
          letter = f;
        }
      }
      const std::uint64_t bit = std::uint64_t{1} << letter;
      const std::int32_t* list = index.groups.data() + index.start[letter];
      const std::size_t count = fewest;
      if (!Going(count)) return kGaveUp;
      std::uint64_t* rest = &scratch_[scratchTop_];
      std::uint64_t pairs = 0;
      for (std::size_t i = 0; i < count; ++i) {
        const std::int32_t a = list[i];
        if ((letters_[static_cast<std::size_t>(a)] & bit) == 0 || !pools_.Fits(pool, GroupPool(a))) continue;
        pools_.Subtract(rest, pool, GroupPool(a));
        const std::int32_t b = a == whole ? -1 : groups_.Find(rest);
        if (b < 0 || (b < a && (letters_[static_cast<std::size_t>(b)] & bit) != 0)) continue;
        const std::uint64_t ma = members_[static_cast<std::size_t>(a)];
        const std::uint64_t mb = members_[static_cast<std::size_t>(b)];
        std::uint64_t n = 0;
        if (a == b) {
          n = orderings_ ? Times(ma, ma) : SetsStep(ma, ma, 2);  // (C(m + 1, 2) from C(m, 1))
        } else {
          n = Times(Times(ma, mb), orderings_ ? 2 : 1);
        }
        pairs = Add(pairs, n);
      }
      lines[2] = pairs;
    }
    return Keep(pool, hash, id, words, lines.data());
  }

  struct Taking {
    std::size_t depth;   // the pool's
    std::size_t letter;  // L's field
    std::int32_t words;  // allowed in the pool's lines
  };

  // The multisets S of the groups with L from with_[depth][from] on, added
  // to those taken (`taken` words of weight `weight`, leaving `rest` of
  // `left` letters, with `need` of L still to take), each S's lines added
  // to the pool's sums.
  bool Take(const Taking& t, std::size_t from, const std::uint64_t* rest, std::int64_t left,
            std::uint64_t need, std::int32_t taken, std::uint64_t weight) {
    const std::vector<std::int32_t>& with = with_[t.depth];
    std::uint64_t* next = &scratch_[scratchTop_];
    scratchTop_ += words_;
    bool ok = true;
    const bool top = t.depth == 0 && taken == 0;
    if (top && share_ != nullptr) share_->items.store(static_cast<std::int32_t>(with.size()));
    for (std::size_t i = from; ok; ++i) {
      if (top && share_ != nullptr) i = share_->next.fetch_add(1, std::memory_order_relaxed);
      if (i >= with.size()) break;
      const std::int32_t g = with[i];
      const std::uint64_t each = Held(g, t.letter);
      const std::uint64_t m = members_[static_cast<std::size_t>(g)];
      const std::int64_t length = lengths_[static_cast<std::size_t>(g)];
      const std::uint64_t* before = rest;
      std::uint64_t still = need;
      std::int64_t after = left;
      std::uint64_t sets = 1;  // C(m + j - 1, j): the sets of j of the group's m words
      for (std::int32_t j = 1; ok && taken + j <= t.words && each <= still; ++j) {
        if (!pools_.Fits(before, GroupPool(g))) break;
        pools_.Subtract(next, before, GroupPool(g));
        before = next;
        still -= each;
        after -= length;
        sets = SetsStep(sets, m, static_cast<std::uint64_t>(j));
        const std::uint64_t ways = orderings_ ? SequenceWeight(weight, m, taken, j) : Times(weight, sets);
        ok = still == 0 ? Lines(t, next, after, taken + j, ways)
                        : Take(t, i + 1, next, after, still, taken + j, ways);
      }
      if (top && ok && share_ != nullptr) {
        share_->counted[slot_].store(Total(sums_[0].data()).Count, std::memory_order_relaxed);
        share_->done.fetch_add(1, std::memory_order_relaxed);
        if (between_) between_();
      } else if (top && ok && progress_ != nullptr) {
        *progress_ = {static_cast<std::int32_t>(i + 1), static_cast<std::int32_t>(with.size()),
                      Total(sums_[0].data())};
      }
    }
    scratchTop_ -= words_;
    return ok;
  }

  std::uint64_t Choose(std::size_t n, std::size_t k) const {
    const auto width = static_cast<std::size_t>(std::max(maxWords_, 0)) + 1;
    return choose_[n * width + k];
  }
  // C(m + j - 1, j) from C(m + j - 2, j - 1).
  static std::uint64_t SetsStep(std::uint64_t sets, std::uint64_t m, std::uint64_t j) {
    if (sets == kMax) return kMax;
    // j / g divides m + j - 1, g being what j and the count share.
    const std::uint64_t g = std::gcd(sets, j);
    return Times(sets / g, (m + j - 1) / (j / g));
  }
  // The sequences of S: those of the `taken` words before (weight), with j
  // words of a group of m placed among them: C(taken + j, j) m^j.
  std::uint64_t SequenceWeight(std::uint64_t weight, std::uint64_t m, std::int32_t taken,
                               std::int32_t j) const {
    std::uint64_t w = Times(weight, Choose(static_cast<std::size_t>(taken + j), static_cast<std::size_t>(j)));
    for (std::int32_t i = 0; i < j; ++i) w = Times(w, m);
    return w;
  }

  // A multiset S of `size` words of weight `ways`, leaving `rest` (`left`
  // letters): the lines of the rest, each with S's words among them, into
  // the pool's sums.
  bool Lines(const Taking& t, const std::uint64_t* rest, std::int64_t left, std::int32_t size,
             std::uint64_t ways) {
    std::vector<std::uint64_t>& sums = sums_[t.depth];
    if (left > 0 && t.words - size <= 1) {
      // One word more at most: the group of the rest, if any.
      const std::int32_t g = t.words - size == 1 ? groups_.Find(rest) : -1;
      if (g < 0) return true;
      std::uint64_t add = Times(ways, members_[static_cast<std::size_t>(g)]);
      if (orderings_) add = Times(add, static_cast<std::uint64_t>(size) + 1);
      sums[static_cast<std::size_t>(size) + 1] = Add(sums[static_cast<std::size_t>(size) + 1], add);
      return true;
    }
    const std::vector<std::int32_t>& without = without_[t.depth];
    const std::int64_t at =
        Solve(rest, left, t.words - size, without.data(), without.size(), &byLetter_[t.depth], t.depth + 1);
    if (at == kGaveUp) return false;
    const std::uint64_t* child = &counts_[static_cast<std::size_t>(at)];
    for (std::int32_t n = size; n <= t.words; ++n) {
      const std::uint64_t lines = child[n - size];
      if (lines == 0) continue;
      std::uint64_t add = Times(ways, lines);
      if (orderings_) add = Times(add, Choose(static_cast<std::size_t>(n), static_cast<std::size_t>(size)));
      sums[static_cast<std::size_t>(n)] = Add(sums[static_cast<std::size_t>(n)], add);
    }
    return true;
  }

  const Pools<N>& pools_;
  const LetterGroups<N>& groups_;
  const std::vector<PoolLayout::Field>& fields_;
  const std::size_t words_;  // a pool's machine words
  const std::int32_t minWords_;
  const std::int32_t maxWords_;
  const bool orderings_;
  const std::size_t budget_;
  std::function<bool()> pump_;  // the caller's goOn, the progress refreshed first
  GoOnAsker asker_;
  CountProgress* progress_;
  Share* share_ = nullptr;
  unsigned slot_ = 0;
  std::function<void()> between_;
  bool halted_ = false;  // stopped by the share

  // Per group: its letters, length, which letters it holds, its words.
  std::vector<std::uint64_t> groupPools_;
  std::vector<std::int64_t> lengths_;
  std::vector<std::uint64_t> letters_;
  std::vector<std::uint64_t> members_;
  std::vector<std::int32_t> all_;
  ByLetter allByLetter_;
  mutable std::vector<std::size_t> fill_;  // (Index's)
  std::unique_ptr<LetterSets> sets_;
  std::vector<std::uint64_t> choose_;

  // The pools remembered: their letters, where their counts are and how many
  // words they count up to.
  std::vector<std::uint64_t> keys_;
  std::vector<std::int64_t> offsets_;
  std::vector<std::int32_t> widths_;
  std::vector<std::uint64_t> counts_;
  std::size_t zeros_ = 0;
  OpenTable table_{1024};

  // Per depth of pools: the groups that fit, those with L and without, the
  // sums of lines by words; and the letters left, a stack.
  std::vector<std::vector<std::int32_t>> fits_, without_, with_;
  std::vector<std::vector<std::uint64_t>> sums_;
  std::vector<ByLetter> byLetter_;  // without_ by letter
  std::vector<std::uint64_t> scratch_;
  std::size_t scratchTop_ = 0;
};

}  // namespace kl::search
