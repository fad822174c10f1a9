#pragma once
// The table of the last two words. When orderings are dropped and at least
// four words are allowed, every pair of candidates a <= b (by position) that
// fits the source is entered under the letters a and b make together, in the
// order a, then b: the order in which a walk over the letters that the words
// above leave would find them. A line's last two words are then one lookup,
// and with four words the first two are the pairs themselves. An entry also
// knows the candidates that make its letters alone (for lines that end a word
// earlier). Entries are found by a key that is linear in the letter counts,
// so that the key of two words is the sum of theirs, in one of two schemes:
// when the source has few sub-multisets of its letters (as phrases do), the
// key is the pool's place among them and the entries sit in an array of every
// place, found without hashing; otherwise the key is the linear hash and the
// entries are found through the hash tables, one for each shard of the keys.
// It is made in rounds of tasks that any number of threads run together
// (task_pool.h): the second words of the first words, a task for each few;
// the entries, and then their pairs laid out, a task for each shard, which
// alone writes its entries. Once built the table is only read (the
// complements it learns are kept atomically), so the workers of a search on
// several threads share one.

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

#include "search/letter_groups.h"
#include "search/open_table.h"
#include "search/pool_layout.h"
#include "search/task_pool.h"

namespace kl::search {

/// The bytes that the pair table of a search of at most `maxWords` words
/// with the search memory `searchMemory` (choices of about 16 bytes) may
/// take. With four words the table gives the whole walk below each first
/// word, several times as fast as the nodes: a quarter more than that
/// memory. With more it gives only the last two words below the deeper
/// levels, where the nodes do about as well: half of that memory. Either way
/// few enough pairs that their places fit in 32 bits.
inline std::size_t PairTableBudget(std::size_t searchMemory, std::int64_t maxWords) {
  const std::size_t memory = std::min<std::size_t>(searchMemory, std::size_t{1} << 30);
  return maxWords == 4 ? memory * 20 : memory * 8;
}

template <std::size_t N>
class PairTable {
public:
  struct Entry {
    // (No initializers: the table's entries are made on the threads, and
    // their memory first touched there.)
    std::int32_t group;   ///< the candidates that make the letters alone, or -1
    std::uint32_t begin;  ///< the entry's pairs in Pairs()
    std::uint32_t end;
    std::int32_t lastFirst;  ///< the last candidate that can begin a line here, or -1
  };
  /// The candidates from `a` on that fit `rest`, in order, into `out`; returns
  /// how many. Called on every lane of the pool at once, `lane` telling which.
  using SecondWords = std::function<std::size_t(std::size_t lane, std::int32_t a, const std::uint64_t* rest,
                                                std::int32_t* out)>;

  PairTable(const Pools<N>& pools, const LetterGroups<N>& groups);

  /// Enters every pair of candidates that fits `source` (the whole source's pool) (and, with `singles`, every
  /// group), finding each first word's second words by `secondWords`, on the threads of `pool`. False, the
  /// table left empty, when it would take more than `budget` bytes, when the candidates are too many for
  /// their positions to fit in 16 bits (their pairs would be far too many anyway), or once `*abandon` is set.
  bool Build(const std::uint64_t* source, bool singles, std::size_t budget, const SecondWords& secondWords,
             TaskPool& pool, const std::atomic<bool>* abandon = nullptr);
  /// Gives back what the table took.
  void Release();

  const Entry& At(std::int32_t e) const { return entries_[static_cast<std::size_t>(e)]; }
  /// The pairs by entry, each as (first << 16) | second, so that their order
  /// as numbers is the order of their words.
  const std::uint32_t* Pairs() const { return pairs_.get(); }
  static std::int32_t First(std::uint32_t pair) { return static_cast<std::int32_t>(pair >> 16); }
  static std::int32_t Second(std::uint32_t pair) { return static_cast<std::int32_t>(pair & 0xFFFF); }

  /// The entry of `pool`, or -1.
  std::int32_t Find(const std::uint64_t* pool) const { return Find(pool, Key(pool)); }

  /// The second words of the pairs that begin with `a`, in order.
  const std::uint16_t* SecondsOf(std::int32_t a) const { return found_.get() + pairsOf_[Index(a)]; }
  std::size_t SecondCount(std::int32_t a) const { return pairsOf_[Index(a) + 1] - pairsOf_[Index(a)]; }

  /// The entry of the letters that the source less a and its `i`-th second
  /// word b leaves, when a line can go on there from b on; else -1.
  std::int32_t RestAfter(std::int32_t a, std::size_t i, std::int32_t b) const {
    if (direct_) {
      // The rest's place is the source's less the pair's, and one look tells
      // whether a line can go on there from b on.
      const std::uint64_t rest = sourceKey_ - keyOf_[Index(a)] - keyOf_[Index(b)];
      return beginsAt_[rest] > b ? entryAt_[rest] - 1 : -1;
    }
    const std::int32_t e = Complement(foundEntry_[pairsOf_[Index(a)] + i]);
    return e >= 0 && At(e).lastFirst >= b ? e : -1;
  }

private:
  struct FreeDeleter {
    void operator()(std::int32_t* p) const { std::free(p); }
  };
  using Places = std::unique_ptr<std::int32_t[], FreeDeleter>;
  // The entries of one shard of the keys while the table is made: the
  // entries are made and their pairs laid out a shard on each thread, each
  // shard's pairs a range of their own in pairs_ (Making::shardStart).
  struct Shard {
    std::vector<Entry> entries;
    std::vector<std::uint64_t> keys;
    std::vector<std::uint64_t> pools;  // hashed keys: each entry's letters
    std::vector<std::uint32_t> fill;   // each entry's pairs
  };
  struct Making;

  static std::size_t Index(std::int32_t c) { return static_cast<std::size_t>(c); }
  void SetUpKeys(std::size_t shards, std::size_t budget);
  std::uint64_t Key(const std::uint64_t* pool) const;
  std::size_t ShardOf(std::uint64_t key) const {
    return static_cast<std::size_t>((key * 0xD6E8FEB86659FD93ull) >> shardShift_) & shardMask_;
  }
  std::size_t ShardOf(std::int32_t a, std::int32_t b) const {
    return ShardOf(keyOf_[Index(a)] + keyOf_[Index(b)]);
  }
  std::int32_t Find(const std::uint64_t* pool, std::uint64_t key) const;
  std::int32_t AddEntry(Shard& shard, std::size_t s, const std::uint64_t* pool, std::uint64_t key);
  std::size_t PairBytes() const;
  std::size_t EntryBytes() const;
  std::size_t PlaceBytes() const;
  void EnterGroups(Making& making);
  bool CountPairs(std::size_t budget, Making& making);
  void FindPairs(Making& making);
  void MakeEntries(Making& making);
  void JoinShards(Making& making);
  void LayOutPairs(Making& making);
  void KeepEntriesOfPairs(Making& making);
  std::int32_t Complement(std::int32_t e) const;
  const std::uint64_t* PoolOf(std::int32_t e) const { return &entryPools_[Index(e) * pools_.Words()]; }

  static constexpr std::int32_t kMaxCandidates = 1 << 16;
  static constexpr std::uint64_t kDirectPlaces = std::uint64_t{1} << 22;  // arrays of 32 MiB
  static constexpr std::int32_t kUnknown = -2;
  static constexpr std::size_t kFirstWordsEach = 16;  // first words of a task

  const Pools<N>& pools_;
  const LetterGroups<N>& groups_;
  std::vector<std::uint64_t> source_;

  std::unique_ptr<Entry[]> entries_;
  std::unique_ptr<std::uint64_t[]> keys_;  // each entry's key
  std::size_t entryCount_ = 0;
  std::vector<std::uint64_t> keyOf_;  // each candidate's key
  std::uint64_t sourceKey_ = 0;
  bool direct_ = false;                 // keys are places
  std::vector<std::uint64_t> strides_;  // places: each letter's digit's weight
  std::uint64_t places_ = 0;
  Places entryAt_;                               // places: entry + 1, 0 for none
  Places beginsAt_;                              // places: the entry's lastFirst + 1
  std::unique_ptr<std::uint64_t[]> entryPools_;  // hashed keys: each entry's letters
  // Hashed keys: the entries of each shard, by their number in it.
  std::vector<OpenTable> slots_;
  std::vector<std::int32_t> shardBase_;  // each shard's first entry
  unsigned shardShift_ = 63;
  std::size_t shardMask_ = 0;

  std::unique_ptr<std::uint32_t[]> pairs_;
  // The pairs in the order found: those of first word a are
  // [pairsOf_[a], pairsOf_[a + 1]) in found_ (their second words) and, with
  // hashed keys, in foundEntry_ (their entries).
  std::vector<std::uint32_t> pairsOf_;
  std::unique_ptr<std::uint16_t[]> found_;
  std::unique_ptr<std::int32_t[]> foundEntry_;
  // Hashed keys: each entry's Complement, once known.
  std::unique_ptr<std::atomic<std::int32_t>[]> complementOf_;
};

}  // namespace kl::search
