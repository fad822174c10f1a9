#include "search/pair_table.h"

#include <algorithm>
#include <bit>
#include <new>

namespace kl::search {

template <std::size_t N>
PairTable<N>::PairTable(const Pools<N>& pools, const LetterGroups<N>& groups)
    : pools_(pools), groups_(groups) {}

// What the making of the table works with: the threads and what each lane
// keeps, the shards, and where each task's pairs of each shard go.
template <std::size_t N>
struct PairTable<N>::Making {
  struct Lane {
    std::vector<std::int32_t> seconds;
    std::vector<std::uint64_t> rest;
    std::vector<std::uint64_t> both;
    std::vector<std::uint32_t> pairs;
    std::vector<std::uint32_t> next;
  };
  Making(TaskPool& pool, const SecondWords& secondWords, const std::atomic<bool>* abandon, std::size_t shards,
         std::size_t count)
      : pool(pool),
        secondWords(secondWords),
        abandon(abandon),
        lanes(pool.Lanes()),
        shards(shards),
        tasks((count + kFirstWordsEach - 1) / kFirstWordsEach),
        parts(shards),
        shardStart(shards + 1, 0),
        at(tasks * shards, 0) {}
  bool Abandoned() const { return abandon != nullptr && abandon->load(std::memory_order_relaxed); }
  // The second words of first word `a` into the lane's list; how many.
  std::size_t SecondsOf(const PairTable& table, std::size_t lane, std::size_t a) {
    Lane& own = lanes[lane];
    own.seconds.resize(static_cast<std::size_t>(table.pools_.Count()));
    own.rest.resize(table.pools_.Words());
    table.pools_.Subtract(own.rest.data(), table.source_.data(),
                          table.pools_.Of(static_cast<std::int32_t>(a)));
    return secondWords(lane, static_cast<std::int32_t>(a), own.rest.data(), own.seconds.data());
  }
  // The first words of a task.
  std::size_t Begin(std::size_t task) const { return task * kFirstWordsEach; }
  std::size_t End(std::size_t task, std::size_t count) const {
    return std::min(count, (task + 1) * kFirstWordsEach);
  }

  TaskPool& pool;
  const SecondWords& secondWords;
  const std::atomic<bool>* abandon;
  std::vector<Lane> lanes;
  const std::size_t shards;
  const std::size_t tasks;  // of first words
  std::vector<Shard> parts;
  std::vector<std::uint32_t> shardStart;  // each shard's pairs in pairs_
  // Each task's pairs of each shard (task * shards + shard): counted, then
  // where they go in pairs_.
  std::vector<std::uint32_t> at;
  // Hashed keys: the entry of each pair (its number in its shard), as the
  // pairs are in pairs_ before they are laid out.
  std::unique_ptr<std::int32_t[]> ids;
};

template <std::size_t N>
bool PairTable<N>::Build(const std::uint64_t* source, bool singles, std::size_t budget,
                         const SecondWords& secondWords, TaskPool& pool, const std::atomic<bool>* abandon) {
  if (pools_.Count() > kMaxCandidates) return false;
  source_.assign(source, source + pools_.Words());
  // Enough shards that the threads share their work evenly, and that a
  // pool's owner pauses now and then (each shard reads only its own pairs:
  // more of them cost nothing).
  std::size_t shards = 8;
  while (shards < 4 * pool.Lanes() && shards < 128) shards *= 2;
  try {
    Making making(pool, secondWords, abandon, shards, static_cast<std::size_t>(pools_.Count()));
    SetUpKeys(shards, budget);
    // The pairs are counted first, and found again: what is found twice
    // costs far less than a table found to be too large only when made.
    if (!CountPairs(budget, making)) {
      Release();
      return false;
    }
    FindPairs(making);
    if (singles) EnterGroups(making);
    MakeEntries(making);
    std::size_t entries = 0;
    for (const Shard& part : making.parts) entries += part.entries.size();
    if (making.Abandoned() ||
        pairsOf_.back() * PairBytes() + entries * EntryBytes() + PlaceBytes() > budget) {
      Release();
      return false;
    }
    JoinShards(making);
    LayOutPairs(making);
    if (!direct_) KeepEntriesOfPairs(making);
  } catch (...) {
    Release();
    throw;
  }
  if (!direct_) {
    complementOf_ = std::make_unique<std::atomic<std::int32_t>[]>(entryCount_);
    for (std::size_t e = 0; e < entryCount_; ++e) complementOf_[e].store(kUnknown, std::memory_order_relaxed);
  }
  return true;
}

// What the table keeps for each pair (its place among the entries' pairs,
// its second word as found and, with hashed keys, its entry) and for each
// entry (the entry, its key, its count while made and, with hashed keys, its
// letters, its slots and its complement).
template <std::size_t N>
std::size_t PairTable<N>::PairBytes() const {
  return sizeof(std::uint32_t) + sizeof(std::uint16_t) + (direct_ ? 0 : sizeof(std::int32_t));
}
// With places, the two arrays of every place (charged whole: the entries
// of a large table touch most of their pages).
template <std::size_t N>
std::size_t PairTable<N>::PlaceBytes() const {
  return direct_ ? static_cast<std::size_t>(places_) * 2 * sizeof(std::int32_t) : 0;
}
template <std::size_t N>
std::size_t PairTable<N>::EntryBytes() const {
  // (Its slots: two of four bytes, the table being at most half full.)
  return sizeof(Entry) + sizeof(std::uint64_t) + sizeof(std::uint32_t) +
         (direct_ ? 0 : pools_.Words() * sizeof(std::uint64_t) + 3 * sizeof(std::int32_t));
}

// The second words of every first word, counted, by first word (pairsOf_,
// then where each one's pairs begin) and by task and shard (then where they
// go in pairs_). False past the budget (as soon as that is seen) or once
// abandoned.
template <std::size_t N>
bool PairTable<N>::CountPairs(std::size_t budget, Making& making) {
  const auto count = static_cast<std::size_t>(pools_.Count());
  pairsOf_.assign(count + 1, 0);
  std::atomic<std::size_t> counted{0};
  std::atomic<bool> over{false};
  making.pool.Run(making.tasks, [&](std::size_t task, std::size_t lane) {
    if (over.load(std::memory_order_relaxed) || making.Abandoned()) {
      over.store(true, std::memory_order_relaxed);
      return;
    }
    std::uint32_t* at = &making.at[task * making.shards];
    std::size_t pairs = 0;
    for (std::size_t a = making.Begin(task); a < making.End(task, count); ++a) {
      const std::size_t kept = making.SecondsOf(*this, lane, a);
      const std::int32_t* seconds = making.lanes[lane].seconds.data();
      for (std::size_t i = 0; i < kept; ++i) ++at[ShardOf(static_cast<std::int32_t>(a), seconds[i])];
      pairsOf_[a + 1] = static_cast<std::uint32_t>(kept);
      pairs += kept;
    }
    if ((counted.fetch_add(pairs, std::memory_order_relaxed) + pairs) * PairBytes() > budget)
      over.store(true, std::memory_order_relaxed);
  });
  if (over.load(std::memory_order_relaxed)) return false;
  for (std::size_t a = 0; a < count; ++a) pairsOf_[a + 1] += pairsOf_[a];
  // The shards' ranges, one after another, each its tasks' pairs in order.
  std::uint32_t place = 0;
  for (std::size_t s = 0; s < making.shards; ++s) {
    making.shardStart[s] = place;
    for (std::size_t task = 0; task < making.tasks; ++task) {
      std::uint32_t& at = making.at[task * making.shards + s];
      const std::uint32_t pairs = at;
      at = place;
      place += pairs;
    }
  }
  making.shardStart[making.shards] = place;
  return true;
}

// The second words found again, each first word's into its place in found_,
// and each pair into its shard's range of pairs_, in the order found.
template <std::size_t N>
void PairTable<N>::FindPairs(Making& making) {
  const auto count = static_cast<std::size_t>(pools_.Count());
  found_ = std::make_unique_for_overwrite<std::uint16_t[]>(pairsOf_[count]);
  pairs_ = std::make_unique_for_overwrite<std::uint32_t[]>(pairsOf_[count]);
  making.pool.Run(making.tasks, [&](std::size_t task, std::size_t lane) {
    std::uint32_t* at = &making.at[task * making.shards];
    for (std::size_t a = making.Begin(task); a < making.End(task, count); ++a) {
      const std::size_t kept =
          std::min<std::size_t>(making.SecondsOf(*this, lane, a), pairsOf_[a + 1] - pairsOf_[a]);
      const std::int32_t* seconds = making.lanes[lane].seconds.data();
      std::uint16_t* out = found_.get() + pairsOf_[a];
      for (std::size_t i = 0; i < kept; ++i) {
        const std::int32_t b = seconds[i];
        out[i] = static_cast<std::uint16_t>(b);
        pairs_[at[ShardOf(static_cast<std::int32_t>(a), b)]++] =
            (static_cast<std::uint32_t>(a) << 16) | static_cast<std::uint32_t>(b);
      }
    }
  });
}

// An entry for each group, for the lines whose last word makes its letters alone.
template <std::size_t N>
void PairTable<N>::EnterGroups(Making& making) {
  for (std::size_t g = 0; g < groups_.Count(); ++g) {
    const std::int32_t first = *groups_.Begin(g);
    const std::uint64_t key = keyOf_[Index(first)];
    const std::size_t s = ShardOf(key);
    Shard& shard = making.parts[s];
    Entry& entry = shard.entries[Index(AddEntry(shard, s, pools_.Of(first), key))];
    entry.group = static_cast<std::int32_t>(g);
    entry.lastFirst = *(groups_.End(g) - 1);
  }
}

// The entries, a shard on each task, made as their pairs come, each one's
// pairs counted; with hashed keys each pair's entry kept in ids.
template <std::size_t N>
void PairTable<N>::MakeEntries(Making& making) {
  if (!direct_) making.ids = std::make_unique_for_overwrite<std::int32_t[]>(pairsOf_.back());
  making.pool.Run(making.shards, [&](std::size_t s, std::size_t lane) {
    if (making.Abandoned()) return;
    Shard& shard = making.parts[s];
    std::vector<std::uint64_t>& both = making.lanes[lane].both;
    both.resize(pools_.Words());
    for (std::size_t p = making.shardStart[s]; p < making.shardStart[s + 1]; ++p) {
      const std::int32_t a = First(pairs_[p]);
      const std::int32_t b = Second(pairs_[p]);
      const std::uint64_t key = keyOf_[Index(a)] + keyOf_[Index(b)];
      std::int32_t e;
      if (direct_) {
        e = entryAt_[key] - 1;
      } else {
        pools_.Add(both.data(), pools_.Of(a), pools_.Of(b));
        e = slots_[s].Find(key, [&](std::int32_t other) {
          return pools_.Equal(&shard.pools[Index(other) * pools_.Words()], both.data());
        });
      }
      if (e < 0) e = AddEntry(shard, s, both.data(), key);
      if (!direct_) making.ids[p] = e;
      ++shard.fill[Index(e)];
    }
  });
}

// The shards' entries, one after another, become the table's, and each
// entry's count where its pairs begin: a shard's entries take up its range.
// A shard on each task, which alone writes its entries' places.
template <std::size_t N>
void PairTable<N>::JoinShards(Making& making) {
  shardBase_.assign(making.shards + 1, 0);
  for (std::size_t s = 0; s < making.shards; ++s)
    shardBase_[s + 1] = shardBase_[s] + static_cast<std::int32_t>(making.parts[s].entries.size());
  const auto total = static_cast<std::size_t>(shardBase_.back());
  entries_ = std::make_unique_for_overwrite<Entry[]>(total);
  keys_ = std::make_unique_for_overwrite<std::uint64_t[]>(total);
  entryCount_ = total;
  if (!direct_) entryPools_ = std::make_unique_for_overwrite<std::uint64_t[]>(total * pools_.Words());
  making.pool.Run(making.shards, [&](std::size_t s, std::size_t) {
    Shard& shard = making.parts[s];
    const auto base = Index(shardBase_[s]);
    std::uint32_t at = making.shardStart[s];
    for (std::size_t i = 0; i < shard.entries.size(); ++i) {
      Entry& entry = entries_[base + i];
      entry = shard.entries[i];
      entry.begin = at;
      at += shard.fill[i];
      entry.end = at;
      keys_[base + i] = shard.keys[i];
      if (direct_) entryAt_[shard.keys[i]] = static_cast<std::int32_t>(base + i) + 1;
    }
    if (!direct_)
      std::copy(shard.pools.begin(), shard.pools.end(), entryPools_.get() + base * pools_.Words());
    shard = {};
  });
}

// The pairs laid out by entry, a shard on each task, within the shard's
// range, in the order found (which is their words' order); an entry's last
// first word is then known (and, with places, kept at its place).
template <std::size_t N>
void PairTable<N>::LayOutPairs(Making& making) {
  making.pool.Run(making.shards, [&](std::size_t s, std::size_t lane) {
    const std::size_t begin = making.shardStart[s];
    typename Making::Lane& own = making.lanes[lane];
    own.pairs.assign(pairs_.get() + begin, pairs_.get() + making.shardStart[s + 1]);
    const auto base = Index(shardBase_[s]);
    const auto end = Index(shardBase_[s + 1]);
    std::vector<std::uint32_t>& next = own.next;  // where each entry's next pair goes
    next.resize(end - base);
    for (std::size_t e = base; e < end; ++e) next[e - base] = entries_[e].begin;
    for (std::size_t i = 0; i < own.pairs.size(); ++i) {
      const std::uint32_t pair = own.pairs[i];
      const std::size_t e =
          direct_ ? Index(entryAt_[keyOf_[Index(First(pair))] + keyOf_[Index(Second(pair))]] - 1)
                  : base + Index(making.ids[begin + i]);
      pairs_[next[e - base]++] = pair;
    }
    for (std::size_t e = base; e < end; ++e) {
      Entry& entry = entries_[e];
      if (entry.end > entry.begin) entry.lastFirst = std::max(entry.lastFirst, First(pairs_[entry.end - 1]));
      if (direct_) beginsAt_[keys_[e]] = entry.lastFirst + 1;
    }
  });
}

// With hashed keys, each pair's entry in foundEntry_, from ids, a task for
// each few first words (which alone writes their pairs').
template <std::size_t N>
void PairTable<N>::KeepEntriesOfPairs(Making& making) {
  const auto count = static_cast<std::size_t>(pools_.Count());
  foundEntry_ = std::make_unique_for_overwrite<std::int32_t[]>(pairsOf_[count]);
  making.pool.Run(making.tasks, [&](std::size_t task, std::size_t) {
    // Finding the pairs moved each task's places in pairs_ past its pairs:
    // they are walked back from there.
    std::vector<std::uint32_t> at(&making.at[task * making.shards], &making.at[(task + 1) * making.shards]);
    for (std::size_t a = making.End(task, count); a-- > making.Begin(task);) {
      for (std::size_t p = pairsOf_[a + 1]; p-- > pairsOf_[a];) {
        const std::size_t s = ShardOf(static_cast<std::int32_t>(a), found_[p]);
        foundEntry_[p] = shardBase_[s] + making.ids[--at[s]];
      }
    }
  });
  making.ids.reset();
}

template <std::size_t N>
void PairTable<N>::Release() {
  entries_.reset();
  keys_.reset();
  entryCount_ = 0;
  keyOf_ = {};
  entryAt_.reset();
  beginsAt_.reset();
  entryPools_.reset();
  slots_ = {};
  shardBase_ = {};
  pairs_.reset();
  pairsOf_ = {};
  found_.reset();
  foundEntry_.reset();
  complementOf_.reset();
}

// Places when the sub-multisets of the source's letters are few enough that
// their arrays take at most half of the budget: each count a digit, in the
// base of its count in the source plus one.
template <std::size_t N>
void PairTable<N>::SetUpKeys(std::size_t shards, std::size_t budget) {
  shardMask_ = shards - 1;
  shardShift_ = 64 - static_cast<unsigned>(std::countr_zero(shards));
  if (shards == 1) shardShift_ = 63;  // (the mask keeps nothing)
  std::uint64_t places = 1;
  strides_.clear();
  for (const PoolLayout::Field& field : pools_.Fields()) {
    strides_.push_back(places);
    places = field.count + 1 > kDirectPlaces / places ? kDirectPlaces + 1 : places * (field.count + 1);
  }
  places_ = places;
  direct_ = places <= kDirectPlaces;
  if (direct_ && PlaceBytes() > budget / 2) direct_ = false;
  keyOf_.resize(static_cast<std::size_t>(pools_.Count()));
  for (std::int32_t c = 0; c < pools_.Count(); ++c) keyOf_[Index(c)] = Key(pools_.Of(c));
  sourceKey_ = Key(source_.data());
  if (direct_) {
    // Zeroed by the system: only the places used are ever touched.
    entryAt_.reset(
        static_cast<std::int32_t*>(std::calloc(static_cast<std::size_t>(places), sizeof(std::int32_t))));
    beginsAt_.reset(
        static_cast<std::int32_t*>(std::calloc(static_cast<std::size_t>(places), sizeof(std::int32_t))));
    if (!entryAt_ || !beginsAt_) throw std::bad_alloc();
  } else {
    slots_.assign(shards, OpenTable(1024));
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
  const std::size_t s = ShardOf(key);
  const std::int32_t base = shardBase_[s];
  const std::int32_t e =
      slots_[s].Find(key, [&](std::int32_t i) { return pools_.Equal(PoolOf(base + i), pool); });
  return e < 0 ? -1 : base + e;
}

// A new entry of shard `s`, numbered in it.
template <std::size_t N>
std::int32_t PairTable<N>::AddEntry(Shard& shard, std::size_t s, const std::uint64_t* pool,
                                    std::uint64_t key) {
  const auto e = static_cast<std::int32_t>(shard.entries.size());
  shard.entries.push_back(Entry{-1, 0, 0, -1});
  shard.keys.push_back(key);
  shard.fill.push_back(0);
  if (direct_) {
    entryAt_[key] = e + 1;
  } else {
    // Hashed keys need the letters to tell entries apart.
    shard.pools.insert(shard.pools.end(), pool, pool + pools_.Words());
    slots_[s].Insert(key, e, [&](std::int32_t other) { return shard.keys[Index(other)]; });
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
