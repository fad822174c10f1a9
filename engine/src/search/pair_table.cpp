#include "search/pair_table.h"

#include <algorithm>
#include <new>

namespace kl::search {

template <std::size_t N>
PairTable<N>::PairTable(const Pools<N>& pools, const LetterGroups<N>& groups)
    : pools_(pools), groups_(groups) {}

template <std::size_t N>
bool PairTable<N>::Build(const std::uint64_t* source, bool singles, std::size_t budget,
                         const SecondWords& secondWords) {
  if (pools_.Count() > kMaxCandidates) return false;
  source_.assign(source, source + pools_.Words());
  if (!MayFit(budget, secondWords)) return false;
  SetUpKeys();
  if (singles) EnterGroups();
  // Twice through the pairs in the order found (by first word, then second):
  // to make the entries and count their pairs, then to lay the pairs out by
  // entry, which keeps that order in each. Each entry's pairs are counted in
  // a list of their own (it is small and often read, where the entries are not).
  std::vector<std::uint32_t> fill(entries_.size(), 0);
  if (!EnterPairs(budget, secondWords, fill)) {
    Release();
    return false;
  }
  LayOutPairs(fill);
  if (direct_) {
    beginsAt_.reset(
        static_cast<std::int32_t*>(std::calloc(static_cast<std::size_t>(places_), sizeof(std::int32_t))));
    if (!beginsAt_) throw std::bad_alloc();
    for (std::size_t e = 0; e < entries_.size(); ++e) beginsAt_[keys_[e]] = entries_[e].lastFirst + 1;
  } else {
    complementOf_ = std::make_unique<std::atomic<std::int32_t>[]>(entries_.size());
    for (std::size_t e = 0; e < entries_.size(); ++e)
      complementOf_[e].store(kUnknown, std::memory_order_relaxed);
  }
  return true;
}

// A table past its budget is seen from every kSampleEvery-th first word's
// pairs before it is made: failing at the budget costs most of the making (on
// several threads, a core for most of the search). A sample that misjudges
// only leaves the search without the table (one within a few per cent of its
// budget), or lets the making fail at the budget as before.
template <std::size_t N>
bool PairTable<N>::MayFit(std::size_t budget, const SecondWords& secondWords) const {
  const auto count = static_cast<std::size_t>(pools_.Count());
  if (count < kSampleEvery * 64) return true;  // (soon made, or soon failed)
  std::vector<std::int32_t> seconds(count);
  std::vector<std::uint64_t> rest(pools_.Words());
  std::size_t sampled = 0;
  for (std::size_t a = kSampleEvery / 2; a < count; a += kSampleEvery) {
    pools_.Subtract(rest.data(), source_.data(), pools_.Of(static_cast<std::int32_t>(a)));
    sampled += secondWords(static_cast<std::int32_t>(a), rest.data(), seconds.data());
    // (The entries add a few per cent to the pairs.)
    if (sampled * kSampleEvery / 16 * 17 >= budget) return false;
  }
  return true;
}

// An entry for each group, for the lines whose last word makes its letters alone.
template <std::size_t N>
void PairTable<N>::EnterGroups() {
  for (std::size_t g = 0; g < groups_.Count(); ++g) {
    const std::int32_t first = *groups_.Begin(g);
    const std::int32_t e = AddEntry(pools_.Of(first), keyOf_[Index(first)]);
    entries_[Index(e)].group = static_cast<std::int32_t>(g);
    entries_[Index(e)].lastFirst = *(groups_.End(g) - 1);
  }
}

// The first time through: the second words of each first word a, kept in the
// order found (16 bits each) for the second time and for the walk, with
// hashed keys each pair's entry too; the entries made as their pairs come and
// each one's pairs counted in `fill`. False past the budget.
template <std::size_t N>
bool PairTable<N>::EnterPairs(std::size_t budget, const SecondWords& secondWords,
                              std::vector<std::uint32_t>& fill) {
  const auto count = static_cast<std::size_t>(pools_.Count());
  std::vector<std::int32_t> seconds(count);
  std::vector<std::uint64_t> rest(pools_.Words());
  std::vector<std::uint64_t> both(pools_.Words());
  std::size_t pairs = 0;
  pairsOf_.resize(count + 1);
  found_.reserve(std::min(count * (count + 1) / 2, budget));
  if (direct_) fill.reserve(static_cast<std::size_t>(places_));
  for (std::int32_t a = 0; Index(a) < count; ++a) {
    pairsOf_[Index(a)] = static_cast<std::uint32_t>(pairs);
    pools_.Subtract(rest.data(), source_.data(), pools_.Of(a));
    const std::size_t kept = secondWords(a, rest.data(), seconds.data());
    pairs += kept;
    if (pairs + entries_.size() >= budget) return false;
    for (std::size_t i = 0; i < kept; ++i) found_.push_back(static_cast<std::uint16_t>(seconds[i]));
    const std::uint64_t keyA = keyOf_[Index(a)];
    for (std::size_t i = 0; i < kept; ++i) {
      const std::int32_t b = seconds[i];
      const std::uint64_t key = keyA + keyOf_[Index(b)];
      std::int32_t e;
      if (direct_) {
        e = entryAt_[key] - 1;
      } else {
        pools_.Add(both.data(), pools_.Of(a), pools_.Of(b));
        e = Find(both.data(), key);
        foundEntry_.push_back(e);  // -1 for now when new
      }
      if (e < 0) {
        e = AddEntry(both.data(), key);
        fill.push_back(0);
        if (!direct_) foundEntry_.back() = e;
      }
      ++fill[Index(e)];
    }
  }
  pairsOf_[count] = static_cast<std::uint32_t>(pairs);
  return true;
}

// Each entry's count in `fill` becomes where its next pair goes, and the pairs
// go there in the order found; an entry's last first word is then known.
template <std::size_t N>
void PairTable<N>::LayOutPairs(std::vector<std::uint32_t>& fill) {
  std::uint32_t at = 0;
  for (std::size_t e = 0; e < entries_.size(); ++e) {
    entries_[e].begin = at;
    at += fill[e];
    fill[e] = entries_[e].begin;
    entries_[e].end = at;
  }
  const std::size_t count = pairsOf_.size() - 1;
  pairs_ = std::make_unique_for_overwrite<std::uint32_t[]>(pairsOf_[count]);
  std::size_t p = 0;
  for (std::size_t a = 0; a < count; ++a) {
    const std::uint64_t keyA = keyOf_[a];
    for (; p < pairsOf_[a + 1]; ++p) {
      const std::int32_t b = found_[p];
      const std::int32_t e = direct_ ? entryAt_[keyA + keyOf_[Index(b)]] - 1 : foundEntry_[p];
      pairs_[fill[Index(e)]++] = (static_cast<std::uint32_t>(a) << 16) | static_cast<std::uint32_t>(b);
    }
  }
  for (Entry& entry : entries_) {
    if (entry.end > entry.begin) entry.lastFirst = std::max(entry.lastFirst, First(pairs_[entry.end - 1]));
  }
}

template <std::size_t N>
void PairTable<N>::Release() {
  entries_ = {};
  keys_ = {};
  keyOf_ = {};
  entryAt_.reset();
  beginsAt_.reset();
  entryPools_ = {};
  slots_.Release();
  pairs_.reset();
  pairsOf_ = {};
  found_ = {};
  foundEntry_ = {};
  complementOf_.reset();
}

// Places when the sub-multisets of the source's letters are few: each count a
// digit, in the base of its count in the source plus one.
template <std::size_t N>
void PairTable<N>::SetUpKeys() {
  std::uint64_t places = 1;
  strides_.clear();
  for (const PoolLayout::Field& field : pools_.Fields()) {
    strides_.push_back(places);
    places = field.count + 1 > kDirectPlaces / places ? kDirectPlaces + 1 : places * (field.count + 1);
  }
  direct_ = places <= kDirectPlaces;
  places_ = places;
  keyOf_.resize(static_cast<std::size_t>(pools_.Count()));
  for (std::int32_t c = 0; c < pools_.Count(); ++c) keyOf_[Index(c)] = Key(pools_.Of(c));
  sourceKey_ = Key(source_.data());
  if (direct_) {
    // Room for an entry at every place, reserved, not written.
    entries_.reserve(static_cast<std::size_t>(places));
    keys_.reserve(static_cast<std::size_t>(places));
    // Zeroed by the system: only the places used are ever touched.
    entryAt_.reset(
        static_cast<std::int32_t*>(std::calloc(static_cast<std::size_t>(places), sizeof(std::int32_t))));
    if (!entryAt_) throw std::bad_alloc();
  } else {
    slots_.Reset(1024);
  }
}

template <std::size_t N>
std::uint64_t PairTable<N>::Key(const std::uint64_t* pool) const {
  if (!direct_) return pools_.LinearHash(pool);
  std::uint64_t key = 0;
  const auto& fields = pools_.Fields();
  for (std::size_t f = 0; f < fields.size(); ++f) key += PoolLayout::Count(pool, fields[f]) * strides_[f];
  return key;
}

template <std::size_t N>
std::int32_t PairTable<N>::Find(const std::uint64_t* pool, std::uint64_t key) const {
  if (direct_) return entryAt_[key] - 1;
  return slots_.Find(key, [&](std::int32_t e) { return pools_.Equal(PoolOf(e), pool); });
}

template <std::size_t N>
std::int32_t PairTable<N>::AddEntry(const std::uint64_t* pool, std::uint64_t key) {
  const auto e = static_cast<std::int32_t>(entries_.size());
  entries_.push_back(Entry{});
  keys_.push_back(key);
  if (direct_) {
    entryAt_[key] = e + 1;
  } else {
    // Hashed keys need the letters to tell entries apart.
    entryPools_.insert(entryPools_.end(), pool, pool + pools_.Words());
    slots_.Insert(key, e, [&](std::int32_t other) { return keys_[Index(other)]; });
  }
  return e;
}

// The entry of the letters that the source less entry `e` leaves, or -1
// (with hashed keys).
template <std::size_t N>
std::int32_t PairTable<N>::Complement(std::int32_t e) const {
  // Several searchers may ask at once: each finds the same answer, and the
  // first to keep it spares the others the lookup.
  std::atomic<std::int32_t>& known = complementOf_[Index(e)];
  std::int32_t found = known.load(std::memory_order_relaxed);
  if (found == kUnknown) {
    std::uint64_t small[4];
    std::vector<std::uint64_t> large;
    std::uint64_t* rest = small;
    if (pools_.Words() > 4) {
      large.resize(pools_.Words());
      rest = large.data();
    }
    pools_.Subtract(rest, source_.data(), PoolOf(e));
    found = Find(rest, sourceKey_ - keys_[Index(e)]);
    known.store(found, std::memory_order_relaxed);
  }
  return found;
}

template class PairTable<0>;
template class PairTable<1>;
template class PairTable<2>;
template class PairTable<3>;
template class PairTable<4>;

}  // namespace kl::search
