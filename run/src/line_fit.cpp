// The fit of a whole line from its words' fits and the pair rules
// (word_fit.cpp): in the order given, as a word set, and the order a row is
// shown in, worked out from the words' fits or from the pair table of a
// run's distinct fits (FitTable). It is apart from the rules so that the
// search for the best order, the part that must be fast, reads on its own.

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <limits>
#include <span>
#include <vector>

#include "run/rank.h"
#include "word_fit.h"

namespace kl {

namespace {

// The orders of N words in the order of std::next_permutation from 0, 1 ... N − 1.
template <std::size_t N>
constexpr auto Orders() {
  constexpr std::size_t kCount = N == 2 ? 2 : N == 3 ? 6 : 24;
  std::array<std::array<std::uint8_t, N>, kCount> all{};
  std::array<std::uint8_t, N> at{};
  for (std::size_t i = 0; i < N; ++i) at[i] = static_cast<std::uint8_t>(i);
  for (std::size_t k = 0; k < kCount; ++k) {
    all[k] = at;
    std::next_permutation(at.begin(), at.end());
  }
  return all;
}

// For each set of the ordered pairs of N words that have a link (bit
// i * N + j for word i before word j), the orders worth trying: those whose
// links are not all among another order's (such an order fits worse, each
// link earning and each word joined losing nothing), the first of those with
// the same links, in the order of Orders<N>.
template <std::size_t N>
struct OrdersWorthTrying {
  std::vector<std::uint32_t> Start;  // by set: where its orders begin in Order
  std::vector<std::uint8_t> Order;   // indices into Orders<N>()

  OrdersWorthTrying() {
    static constexpr auto kOrders = Orders<N>();
    std::array<std::uint32_t, kOrders.size()> pairsOf{};
    for (std::uint32_t set = 0; set < (1u << (N * N)); ++set) {
      Start.push_back(static_cast<std::uint32_t>(Order.size()));
      if ((set & DiagonalOf()) != 0) continue;  // a word is never before itself
      for (std::size_t k = 0; k < kOrders.size(); ++k) {
        std::uint32_t pairs = 0;
        for (std::size_t i = 0; i + 1 < N; ++i) pairs |= 1u << (kOrders[k][i] * N + kOrders[k][i + 1]);
        pairsOf[k] = pairs & set;
      }
      for (std::size_t k = 0; k < kOrders.size(); ++k) {
        bool worth = true;
        for (std::size_t o = 0; o < kOrders.size() && worth; ++o) {
          const bool within = (pairsOf[k] & ~pairsOf[o]) == 0;
          worth = !(within && (pairsOf[k] != pairsOf[o] || o < k));
        }
        if (worth) Order.push_back(static_cast<std::uint8_t>(k));
      }
    }
    Start.push_back(static_cast<std::uint32_t>(Order.size()));
  }
  static constexpr std::uint32_t DiagonalOf() {
    std::uint32_t d = 0;
    for (std::size_t i = 0; i < N; ++i) d |= 1u << (i * N + i);
    return d;
  }
};

// The best fit of N words (no coordinator, no copula, none kept) whose
// links[i * N + j] are word i's before word j and lone[i] what word i loses
// alone; the first best order into `order` when not null.
template <std::size_t N>
int BestOrderOf(const int* links, const int* lone, std::uint8_t* order) {
  static constexpr auto kOrders = Orders<N>();
  static const OrdersWorthTrying<N> kWorth;
  std::uint32_t set = 0;
  for (std::size_t p = 0; p < N * N; ++p) set |= links[p] > 0 ? 1u << p : 0u;
  int best = std::numeric_limits<int>::min();
  std::size_t bestAt = 0;
  for (std::uint32_t w = kWorth.Start[set]; w < kWorth.Start[set + 1]; ++w) {
    const auto& at = kOrders[kWorth.Order[w]];
    std::uint32_t linked = 0;
    int total = 0;
    for (std::size_t i = 0; i + 1 < N; ++i) {
      const int value = links[at[i] * N + at[i + 1]];
      total += value;
      linked |= value > 0 ? (1u << at[i]) | (1u << at[i + 1]) : 0u;
    }
    for (std::uint32_t rest = ((1u << N) - 1) & ~linked; rest != 0; rest &= rest - 1)
      total += lone[std::countr_zero(rest)];
    if (total > best) {
      best = total;
      bestAt = kWorth.Order[w];
    }
  }
  if (order != nullptr) std::copy(kOrders[bestAt].begin(), kOrders[bestAt].end(), order);
  return best;
}

// The fit of the words of a line (see LineFit), word i's fit fitOf(i) and
// the link of word i before word j linkOf(i, j).
template <typename FitOf, typename LinkOf>
int FitOfLine(std::size_t n, const FitOf& fitOf, const LinkOf& linkOf, std::size_t keep, bool reorder,
              std::uint8_t* order) {
  if (order != nullptr) {
    for (std::size_t i = 0; i < n; ++i) order[i] = static_cast<std::uint8_t>(i);
  }
  if (n == 0) return 0;
  if (n == 1) return fitOf(0).Alone;
  // (Words past 32 are not looked at: no line of anagrams has so many.)
  if (n > 32) {
    int total = 0;
    for (std::size_t i = 0; i < n; ++i) total += fitOf(i).Lone;
    return total;
  }
  const int extra = n == 2 && fitOf(0).Alone > 0 && fitOf(1).Alone > 0 ? LineScorer::kTwoCommonWords : 0;
  // What each word is, as bits by its index.
  std::uint32_t coordinators = 0;
  std::uint32_t copulas = 0;
  int lone[32];
  int allLone = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const WordFit& f = fitOf(i);
    if ((f.Roles & kFitCoordinator) != 0) coordinators |= 1u << i;
    if ((f.Roles & kFitCopula) != 0) copulas |= 1u << i;
    lone[i] = f.Lone;
    allLone += f.Lone;
  }
  // The fit in the order `at`, link(i, j) the link of word i before word j.
  const auto inOrder = [&](const std::uint8_t* at, const auto& link) {
    std::uint32_t linked = 0;
    int total = 0;
    int next = link(at[0], at[1]);
    for (std::size_t i = 0; i + 1 < n; ++i) {
      int value = next;
      next = i + 2 < n ? link(at[i + 1], at[i + 2]) : 0;
      // A copula earns from its subject only with a complement after it
      // (talo on iso, not iso talo on).
      if ((copulas >> at[i + 1] & 1u) != 0 && next == 0) value = std::min(value, kSubjectOfCopulaAlone);
      if (value > 0) {
        total += value;
        linked |= (1u << at[i]) | (1u << at[i + 1]);
      }
    }
    if (coordinators != 0) {
      for (std::size_t i = 1; i + 1 < n; ++i) {
        if ((coordinators >> at[i] & 1u) != 0 && Alike(fitOf(at[i - 1]), fitOf(at[i + 1]))) {
          total += kCoordination;
          linked |= (1u << at[i - 1]) | (1u << at[i]) | (1u << at[i + 1]);
        }
      }
    }
    for (std::uint32_t rest = ~linked & ((2u << (n - 1)) - 1); rest != 0; rest &= rest - 1)
      total += lone[std::countr_zero(rest)];
    return total;
  };
  std::uint8_t at[32];
  for (std::size_t i = 0; i < n; ++i) at[i] = static_cast<std::uint8_t>(i);
  if (n > kMostReorderedWords || !reorder || keep + 1 >= n) return extra + inOrder(at, linkOf);
  // Every order of the words after the kept ones (at most 24), from the one given.
  int links[kMostReorderedWords * kMostReorderedWords];
  int nonzero = 0;
  std::size_t from = 0;
  std::size_t to = 0;
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = 0; j < n; ++j) {
      const int value = i == j ? 0 : linkOf(i, j);
      links[i * n + j] = value;
      if (value > 0) {
        ++nonzero;
        from = i;
        to = j;
      }
    }
  }
  if (coordinators == 0 && nonzero == 0) return extra + allLone;
  if (coordinators == 0 && nonzero == 1 && order == nullptr && keep == 0) {
    // One link: any order that puts its two words together is best (a
    // copula then has no complement).
    int value = links[from * n + to];
    if ((copulas >> to & 1u) != 0) value = std::min(value, kSubjectOfCopulaAlone);
    return extra + (value > 0 ? value + allLone - lone[from] - lone[to] : allLone);
  }
  if (keep == 0 && coordinators == 0 && copulas == 0) {
    // The usual line: every order of a table, each by its links and the
    // words they leave alone (the same orders, in the same order, as below).
    switch (n) {
      case 2:
        return extra + BestOrderOf<2>(links, lone, order);
      case 3:
        return extra + BestOrderOf<3>(links, lone, order);
      default:
        return extra + BestOrderOf<4>(links, lone, order);
    }
  }
  const auto link = [&links, n](std::size_t i, std::size_t j) { return links[i * n + j]; };
  int best = std::numeric_limits<int>::min();
  do {
    const int fit = inOrder(at, link);
    if (fit > best) {
      best = fit;
      if (order != nullptr) std::copy(at, at + n, order);
    }
  } while (std::next_permutation(at + keep, at + n));
  return best + extra;
}

// The fit of a word set (see LineFit), word i's fit fitOf(i) and the link
// of word i before word j linkOf(i, j): each word half its best link with
// another in either order, or its loss when it has none.
template <typename FitOf, typename LinkOf>
int FitOfSet(std::size_t n, const FitOf& fitOf, const LinkOf& linkOf) {
  if (n == 0) return 0;
  if (n == 1) return fitOf(0).Alone;
  if (n > 32) {
    int total = 0;
    for (std::size_t i = 0; i < n; ++i) total += fitOf(i).Lone;
    return total;
  }
  int best[32] = {};
  // A copula takes its subject's full link only with a complement (talo on iso).
  std::uint32_t copulaAlone = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if ((fitOf(i).Roles & kFitCopula) == 0) continue;
    bool complement = false;
    for (std::size_t j = 0; j < n && !complement; ++j) complement = j != i && linkOf(i, j) > 0;
    if (!complement) copulaAlone |= 1u << i;
  }
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = i + 1; j < n; ++j) {
      int before = linkOf(i, j);
      int after = linkOf(j, i);
      if ((copulaAlone >> j & 1u) != 0) before = std::min(before, kSubjectOfCopulaAlone);
      if ((copulaAlone >> i & 1u) != 0) after = std::min(after, kSubjectOfCopulaAlone);
      const int value = std::max(before, after);
      best[i] = std::max(best[i], value);
      best[j] = std::max(best[j], value);
    }
  }
  for (std::size_t k = 0; k < n; ++k) {
    if ((fitOf(k).Roles & kFitCoordinator) == 0) continue;
    for (std::size_t i = 0; i < n; ++i) {
      for (std::size_t j = i + 1; j < n; ++j) {
        if (i == k || j == k || !Alike(fitOf(i), fitOf(j))) continue;
        best[k] = std::max(best[k], kCoordination);
        best[i] = std::max(best[i], kCoordination);
        best[j] = std::max(best[j], kCoordination);
      }
    }
  }
  int total = n == 2 && fitOf(0).Alone > 0 && fitOf(1).Alone > 0 ? LineScorer::kTwoCommonWords : 0;
  for (std::size_t i = 0; i < n; ++i) total += best[i] > 0 ? best[i] / 2 : fitOf(i).Lone;
  return total;
}

}  // namespace

std::int32_t LineFit(std::span<const WordFit* const> words, std::size_t keep, bool reorder) {
  const auto fitOf = [&words](std::size_t i) -> const WordFit& { return *words[i]; };
  const auto linkOf = [&words](std::size_t i, std::size_t j) { return Link(*words[i], *words[j]); };
  if (reorder) return FitOfSet(words.size(), fitOf, linkOf);
  return FitOfLine(words.size(), fitOf, linkOf, keep, false, nullptr);
}

void BestOrder(std::span<const WordFit* const> words, std::size_t keep, std::uint8_t* order) {
  FitOfLine(
      words.size(), [&words](std::size_t i) -> const WordFit& { return *words[i]; },
      [&words](std::size_t i, std::size_t j) { return Link(*words[i], *words[j]); }, keep, true, order);
}

std::uint32_t FitTable::Add(const WordFit& fit) {
  std::uint64_t key = 0;
  const auto mix = [&key](std::uint64_t v) { key = (key ^ v) * 0x9E3779B97F4A7C15ull; };
  mix(fit.Attribute);
  mix(fit.Head);
  mix(fit.Roles);
  mix(std::uint64_t{fit.Subject} | std::uint64_t{fit.Finite} << 8 | std::uint64_t{fit.Negation} << 16 |
      std::uint64_t{static_cast<std::uint8_t>(fit.Lone)} << 24 |
      std::uint64_t{static_cast<std::uint16_t>(fit.Reach)} << 32 |
      std::uint64_t{static_cast<std::uint16_t>(fit.Alone)} << 48);
  auto [it, end] = byKey_.equal_range(key);
  for (; it != end; ++it) {
    if (fits_[it->second] == fit) return it->second;
  }
  fits_.push_back(fit);
  const auto number = static_cast<std::uint32_t>(fits_.size() - 1);
  byKey_.emplace(key, number);
  return number;
}

void FitTable::Finish() {
  const std::size_t s = fits_.size();
  links_.clear();
  plain_.clear();
  lone_.clear();
  for (const WordFit& f : fits_) {
    plain_.push_back(PlainFit(f) ? 1 : 0);
    lone_.push_back(f.Lone);
  }
  if (s > kMostTabled) return;
  links_.resize(s * s);
  for (std::size_t i = 0; i < s; ++i) {
    for (std::size_t j = 0; j < s; ++j)
      links_[i * s + j] = static_cast<std::int8_t>(Link(fits_[i], fits_[j]));
  }
  either_.resize(s * s);
  for (std::size_t i = 0; i < s; ++i) {
    for (std::size_t j = 0; j < s; ++j) either_[i * s + j] = std::max(links_[i * s + j], links_[j * s + i]);
  }
}

std::int32_t FitTable::LineFit(std::span<const std::uint32_t> words, std::size_t keep, bool reorder) const {
  const std::size_t n = words.size();
  if (reorder && n >= 2 && n <= 8 && !either_.empty()) {
    // The usual set: no coordinator, no copula; each pair's link in either
    // order looked up once (as FitOfSet works it out).
    bool plain = true;
    for (std::size_t i = 0; i < n; ++i) plain = plain && plain_[words[i]] != 0;
    if (plain) {
      const std::size_t s = fits_.size();
      int best[8] = {};
      for (std::size_t i = 0; i < n; ++i) {
        const std::int8_t* row = either_.data() + words[i] * s;
        for (std::size_t j = i + 1; j < n; ++j) {
          const int value = row[words[j]];
          best[i] = std::max(best[i], value);
          best[j] = std::max(best[j], value);
        }
      }
      int total =
          n == 2 && fits_[words[0]].Alone > 0 && fits_[words[1]].Alone > 0 ? LineScorer::kTwoCommonWords : 0;
      for (std::size_t i = 0; i < n; ++i) total += best[i] > 0 ? best[i] / 2 : lone_[words[i]];
      return total;
    }
  }
  const auto fitOf = [this, &words](std::size_t i) -> const WordFit& { return fits_[words[i]]; };
  const std::size_t s = fits_.size();
  const auto linkOf = [this, &words, &fitOf, s](std::size_t i, std::size_t j) {
    return links_.empty() ? Link(fitOf(i), fitOf(j)) : links_[words[i] * s + words[j]];
  };
  if (reorder) return FitOfSet(n, fitOf, linkOf);
  return FitOfLine(n, fitOf, linkOf, keep, false, nullptr);
}

void FitTable::BestOrder(std::span<const std::uint32_t> words, std::size_t keep, std::uint8_t* order) const {
  const std::size_t n = words.size();
  if (n >= 2 && n <= kMostReorderedWords && keep == 0 && !links_.empty()) {
    // The usual line, its links looked up row by row: as FitOfLine does it.
    const std::size_t s = fits_.size();
    bool plain = true;
    for (std::size_t i = 0; i < n; ++i) plain = plain && plain_[words[i]] != 0;
    if (plain) {
      int links[kMostReorderedWords * kMostReorderedWords] = {};
      int lone[kMostReorderedWords];
      bool any = false;
      for (std::size_t i = 0; i < n; ++i) {
        const std::int8_t* row = links_.data() + words[i] * s;
        for (std::size_t j = 0; j < n; ++j) {
          if (j == i) continue;
          links[i * n + j] = row[words[j]];
          any = any || row[words[j]] != 0;
        }
        lone[i] = lone_[words[i]];
      }
      if (!any) {
        for (std::size_t i = 0; i < n; ++i) order[i] = static_cast<std::uint8_t>(i);
        return;
      }
      switch (n) {
        case 2:
          BestOrderOf<2>(links, lone, order);
          return;
        case 3:
          BestOrderOf<3>(links, lone, order);
          return;
        default:
          BestOrderOf<4>(links, lone, order);
          return;
      }
    }
  }
  const auto fitOf = [this, &words](std::size_t i) -> const WordFit& { return fits_[words[i]]; };
  const std::size_t s = fits_.size();
  const auto linkOf = [this, &words, &fitOf, s](std::size_t i, std::size_t j) {
    return links_.empty() ? Link(fitOf(i), fitOf(j)) : links_[words[i] * s + words[j]];
  };
  FitOfLine(words.size(), fitOf, linkOf, keep, true, order);
}

}  // namespace kl
