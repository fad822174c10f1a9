#pragma once
// Whether some words, at most k of them, use up a pool of letters exactly, in
// any order: a question with a cheap answer that the ordered walk cannot give
// itself. The walk learns that letters lead nowhere only by trying every
// candidate that fits them, and a long request (many words allowed, many
// letters left) tries tens of thousands below each dead end before its first
// line. But every way of using up the letters holds a word with each of its
// letters, so only the candidates with the letter that the fewest fitting
// words hold need trying, then again for what they leave. The answers are
// kept per pool (cover_memo.h), so each pool is settled once. A pool the answer
// says no to is dead for the walk too, whatever its order; a yes says
// nothing, and the walk goes on as before.

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "search/cover_memo.h"
#include "search/fitting.h"
#include "search/letter_groups.h"
#include "search/letter_sets.h"
#include "search/pool_layout.h"

namespace kl::search {

template <std::size_t N, class Memo = LocalCoverMemo<N>>
class Coverings {
public:
  /// `memo`: what is known of the pools. `all` holds every candidate, in order.
  Coverings(const Pools<N>& pools, const LetterGroups<N>& groups, LetterSets& sets,
            const std::vector<std::int32_t>& all, Memo memo)
      : pools_(pools), groups_(groups), sets_(sets), all_(all), memo_(std::move(memo)) {
    usable_ = pools.Fields().size() <= 64;  // a bit per letter
  }

  /// A test may take long: once `*stop` is set, it gives up and answers true
  /// (keeping nothing it did not finish), so that its caller sees the stop.
  void StopWhen(const std::atomic<bool>* stop) { stop_ = stop; }

  /// False only when no `words` candidates or fewer use up `pool` (of `left`
  /// letters) exactly.
  bool Possible(const std::uint64_t* pool, std::int64_t left, std::int64_t words) {
    if (!usable_) return true;
    givenUp_ = false;
    // Each grown on its own: when memory runs out between them (the caller
    // goes on without its nodes), the next test grows the other.
    const auto levels = static_cast<std::size_t>(left) + 2;
    if (lists_.size() < levels) lists_.resize(levels);
    if (scratch_.size() < levels * pools_.Words()) scratch_.resize(levels * pools_.Words());
    return Covers(pool, left, words, nullptr, 0, 0);
  }

private:
  // `list`, `count`: candidates that fit a pool holding `pool` (null: all).
  bool Covers(const std::uint64_t* pool, std::int64_t left, std::int64_t words, const std::int32_t* list,
              std::size_t count, std::size_t depth) {
    if (left == 0) return true;
    if (words <= 0) return false;
    if (words == 1) return groups_.Find(pool) >= 0;
    if (stop_ != nullptr && (givenUp_ || stop_->load(std::memory_order_relaxed))) {
      givenUp_ = true;
      return true;
    }
    const std::uint64_t hash = pools_.Hash(pool);
    if (const std::optional<CoverAnswer> known = memo_.Known(pool, hash)) {
      if (words <= known->tooFew) return false;
      if (words >= known->enough) return true;
    }
    std::vector<std::int32_t>& fits = lists_[depth];
    std::size_t kept;
    if (list == nullptr) {
      kept = FitsInto(fits, pools_, sets_, all_, pool, all_.data(), all_.data() + all_.size());
    } else {
      kept = FitsInto(fits, pools_, sets_, all_, pool, list, list + count);
    }
    const Reach reach = ReachOf(pools_, fits.data(), kept);
    bool found = false;
    if (reach.longest * words >= left && HoldsAllLetters(pools_, pool, reach)) {
      // Some word holds the letter of the pool that the fewest of the words
      // that fit it hold.
      const std::uint64_t in = pools_.LettersIn(pool);
      std::array<std::uint32_t, 64> holders{};
      for (std::size_t i = 0; i < kept; ++i) {
        for (std::uint64_t bits = pools_.Letters(fits[i]) & in; bits != 0; bits &= bits - 1)
          ++holders[static_cast<std::size_t>(std::countr_zero(bits))];
      }
      unsigned rarest = 0;
      std::uint32_t fewest = std::numeric_limits<std::uint32_t>::max();
      for (std::uint64_t bits = in; bits != 0; bits &= bits - 1) {
        const auto f = static_cast<unsigned>(std::countr_zero(bits));
        if (holders[f] < fewest) {
          fewest = holders[f];
          rarest = f;
        }
      }
      const std::uint64_t letter = std::uint64_t{1} << rarest;
      const std::int64_t shortest = left - (words - 1) * reach.longest;
      std::uint64_t* rest = &scratch_[depth * pools_.Words()];
      for (std::size_t i = 0; i < kept && !found; ++i) {
        const std::int32_t c = fits[i];
        if ((pools_.Letters(c) & letter) == 0 || pools_.Length(c) < shortest) continue;
        pools_.Subtract(rest, pool, pools_.Of(c));
        found = Covers(rest, left - pools_.Length(c), words - 1, fits.data(), kept, depth + 1);
      }
    }
    if (givenUp_) return true;
    memo_.Learn(pool, hash, static_cast<std::int32_t>(words), found);
    return found;
  }

  const Pools<N>& pools_;
  const LetterGroups<N>& groups_;
  LetterSets& sets_;
  const std::vector<std::int32_t>& all_;
  Memo memo_;
  bool usable_ = false;
  const std::atomic<bool>* stop_ = nullptr;
  bool givenUp_ = false;                          // the test now running saw the stop
  std::vector<std::uint64_t> scratch_;            // per depth: the letters left
  std::vector<std::vector<std::int32_t>> lists_;  // per depth: the candidates that fit
};

}  // namespace kl::search
