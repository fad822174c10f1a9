#include "search/count_by_parts.h"

#include "search/go_on.h"

#include <algorithm>
#include <limits>

namespace kl::search {
namespace {

constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();

// Saturating at 2^64 - 1, with no branch, so that the loops over the words
// allowed stay vector code.
inline std::uint64_t Add(std::uint64_t a, std::uint64_t b) {
  const std::uint64_t s = a + b;
  return s | (std::uint64_t{0} - static_cast<std::uint64_t>(s < a));
}

struct Radix {
  std::vector<std::uint64_t> place;  // each letter's step
  std::uint64_t parts = 1;           // how many parts there are
};

// (None when the parts would not fit in 2^40.)
std::optional<Radix> RadixOf(const std::vector<std::uint32_t>& source) {
  Radix r;
  for (const std::uint32_t count : source) {
    r.place.push_back(r.parts);
    r.parts *= std::uint64_t{count} + 1;
    if (r.parts > (std::uint64_t{1} << 40)) return std::nullopt;
  }
  return r;
}

// Words allowed: no more than letters.
std::int32_t MostWords(const PartsOfLetters& letters, std::int32_t maxWords) {
  std::uint64_t length = 0;
  for (const std::uint32_t count : letters.source) length += count;
  return static_cast<std::int32_t>(
      std::min<std::uint64_t>(static_cast<std::uint64_t>(std::max(maxWords, 0)), length));
}

// Calls `step(from, count)` for each run of `count` parts, from part `from`
// on, of what the source leaves beside candidate `word`'s letters, in
// ascending order (the lowest digit's run at a time).
template <class Step>
void ForEachPartLeft(const PartsOfLetters& letters, const Radix& radix, std::size_t word, Step step) {
  const std::size_t fields = letters.source.size();
  if (fields == 0) {
    step(std::uint64_t{0}, std::uint64_t{1});
    return;
  }
  const std::uint8_t* digits = &letters.digits[word * fields];
  std::vector<std::uint32_t> limit(fields), at(fields, 0);
  for (std::size_t f = 0; f < fields; ++f) limit[f] = letters.source[f] - std::uint32_t{digits[f]};
  const std::uint64_t run = std::uint64_t{limit[0]} + 1;
  std::uint64_t key = 0;
  for (;;) {
    step(key, run);
    std::size_t f = 1;
    for (; f < fields; ++f) {
      if (at[f] < limit[f]) {
        ++at[f];
        key += radix.place[f];
        break;
      }
      key -= std::uint64_t{at[f]} * radix.place[f];
      at[f] = 0;
    }
    if (f == fields) return;
  }
}

std::uint64_t KeyOf(const PartsOfLetters& letters, const Radix& radix, std::size_t word) {
  const std::size_t fields = letters.source.size();
  std::uint64_t key = 0;
  for (std::size_t f = 0; f < fields; ++f)
    key += std::uint64_t{letters.digits[word * fields + f]} * radix.place[f];
  return key;
}

}  // namespace

bool CountByPartsFits(const PartsOfLetters& letters, std::int32_t minWords, std::int32_t maxWords,
                      std::size_t memoryEntries, std::uint64_t workLimit) {
  const std::optional<Radix> radix = RadixOf(letters.source);
  if (!radix) return false;
  for (const std::uint32_t count : letters.source)
    if (count > 255) return false;  // (a digit a byte)
  const auto most = static_cast<std::uint64_t>(MostWords(letters, maxWords));
  if (most == 0 || minWords > maxWords) return true;  // (nothing to count: no work)
  // Sets: a count per part and number of words; sequences: two layers.
  if (radix->parts > memoryEntries / (most + 1)) return false;
  const std::size_t fields = letters.source.size();
  const std::size_t words = fields == 0 ? 0 : letters.digits.size() / fields;
  std::uint64_t work = 0;
  for (std::size_t w = 0; w < words; ++w) {
    std::uint64_t left = 1;
    for (std::size_t f = 0; f < fields; ++f)
      left *= std::uint64_t{letters.source[f]} - letters.digits[w * fields + f] + 1;
    work += left * most;
    if (work > workLimit) return false;
  }
  return true;
}

std::optional<AnagramTotal> CountByParts(const PartsOfLetters& letters, std::int32_t minWords,
                                         std::int32_t maxWords, bool orderings,
                                         const std::function<bool()>* goOn) {
  AnagramTotal result;
  const std::int32_t most = MostWords(letters, maxWords);
  const std::int32_t least = std::max(minWords, 1);
  const std::optional<Radix> radix = RadixOf(letters.source);
  if (most < least || !radix) return result;
  const std::size_t fields = letters.source.size();
  const std::size_t words = fields == 0 ? 0 : letters.digits.size() / fields;
  const auto parts = static_cast<std::size_t>(radix->parts);
  const std::uint64_t whole = radix->parts - 1;  // the source itself
  const auto width = static_cast<std::size_t>(most) + 1;
  std::vector<std::uint64_t> keys(words);
  for (std::size_t w = 0; w < words; ++w) keys[w] = KeyOf(letters, *radix, w);
  GoOnAsker asker(goOn, std::uint64_t{1} << 16);
  std::uint64_t total = 0;
  if (!orderings) {
    // count[part * width + k]: the sets of k candidates, among those passed
    // so far, that use up the part. Adding candidate w to what is left
    // beside it, in ascending order, counts the sets that hold it any number
    // of times.
    std::vector<std::uint64_t> count(parts * width, 0);
    count[0] = 1;
    for (std::size_t w = 0; w < words; ++w) {
      const std::uint64_t step = keys[w];
      std::uint64_t work = 0;
      ForEachPartLeft(letters, *radix, w, [&](std::uint64_t from, std::uint64_t run) {
        const std::uint64_t* in = &count[from * width];
        std::uint64_t* out = &count[(from + step) * width];
        for (std::uint64_t i = 0; i < run; ++i, in += width, out += width) {
          std::uint64_t any = 0;  // (most parts no words use up: nothing to add)
          for (std::size_t k = 0; k + 1 < width; ++k) any |= in[k];
          if (any == 0) continue;
          for (std::size_t k = 1; k < width; ++k) out[k] = Add(out[k], in[k - 1]);
        }
        work += run;
      });
      if (!asker.GoesOn(work * width)) return std::nullopt;
    }
    for (std::int32_t k = least; k <= most; ++k)
      total = Add(total, count[whole * width + static_cast<std::size_t>(k)]);
  } else {
    // Layer k from layer k - 1: each sequence of k - 1 words and one more.
    std::vector<std::uint64_t> below(parts, 0), layer(parts, 0);
    below[0] = 1;
    for (std::int32_t k = 1; k <= most; ++k) {
      std::fill(layer.begin(), layer.end(), 0);
      for (std::size_t w = 0; w < words; ++w) {
        const std::uint64_t step = keys[w];
        std::uint64_t work = 0;
        ForEachPartLeft(letters, *radix, w, [&](std::uint64_t from, std::uint64_t run) {
          const std::uint64_t* in = &below[from];
          std::uint64_t* out = &layer[from + step];
          for (std::uint64_t i = 0; i < run; ++i) out[i] = Add(out[i], in[i]);
          work += run;
        });
        if (!asker.GoesOn(work)) return std::nullopt;
      }
      if (k >= least) total = Add(total, layer[whole]);
      below.swap(layer);
    }
  }
  result.Count = total;
  result.Saturated = total == kMax;
  return result;
}

}  // namespace kl::search
