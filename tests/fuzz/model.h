#pragma once
// Plain, slow models of dictionary loading and of the anagram search, written
// straight from the rules the program follows, for the fuzz targets to compare
// the engine against. Nothing here is shared with the engine's code.

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace kl::model {

/// Stops the process with a message, so that libFuzzer keeps the input.
[[noreturn]] inline void Fail(const char* what) {
  std::fprintf(stderr, "INVARIANT BROKEN: %s\n", what);
  std::fflush(stderr);
  std::abort();
}

inline void Check(bool ok, const char* what) {
  if (!ok) Fail(what);
}

/// The code page 1252 byte of a Unicode character: Latin-1 less 0x80–0x9F,
/// the 27 characters Windows puts there, and the five bytes it leaves
/// undefined, which stand for the C1 control of the same value.
inline std::optional<unsigned char> ModelCp1252(char32_t ch) {
  static constexpr char32_t kHigh[32] = {0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                         0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x8D,   0x017D, 0x8F,
                                         0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                         0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178};
  if (ch < 0x80 || (ch >= 0xA0 && ch <= 0xFF)) return static_cast<unsigned char>(ch);
  for (unsigned i = 0; i < 32; ++i) {
    if (kHigh[i] == ch) return static_cast<unsigned char>(0x80 + i);
  }
  return std::nullopt;
}

/// The characters of UTF-8 text into `out`; false when it is not UTF-8
/// (overlong forms, surrogates and values past U+10FFFF included).
inline bool ModelDecodeUtf8(std::string_view text, std::u32string& out) {
  out.clear();
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const std::size_t extra = lead < 0x80   ? 0
                              : lead < 0xC0 ? 9
                              : lead < 0xE0 ? 1
                              : lead < 0xF0 ? 2
                              : lead < 0xF8 ? 3
                                            : 9;
    if (extra == 9 || extra >= text.size() - i) return false;
    char32_t ch = extra == 0 ? lead : lead & (0x3F >> extra);
    for (std::size_t k = 1; k <= extra; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      ch = (ch << 6) | (next & 0x3F);
    }
    const char32_t least[4] = {0, 0x80, 0x800, 0x10000};
    if (ch < least[extra] || ch > 0x10FFFF || (ch >= 0xD800 && ch <= 0xDFFF)) return false;
    out += ch;
    i += extra + 1;
  }
  return true;
}

/// A dictionary file as the loader reads it.
struct Reading {
  std::vector<std::string> Words;  ///< the accepted words, folded, in file order
  bool Utf8 = false;
  bool LfLineEnds = false;
  std::int64_t SkippedWords = 0;
};

/// The text ends at the first byte 26. A text without a CR has its lines ended
/// by LF; otherwise a CR (with one LF directly after it) ends a line. A text
/// that is UTF-8 throughout with a character beyond ASCII is read as UTF-8:
/// each line is converted to code page 1252 (a byte-order mark opening the
/// text dropped), and a line with a character outside it is skipped and
/// counted. A–Z fold to a–z; lines of 1 to 128 characters are kept.
inline Reading ReadDictionary(std::string_view bytes) {
  if (auto eof = bytes.find('\x1a'); eof != std::string_view::npos) bytes = bytes.substr(0, eof);
  Reading reading;
  const bool lineFeeds = bytes.find('\r') == std::string_view::npos;
  reading.LfLineEnds = lineFeeds && bytes.find('\n') != std::string_view::npos;
  std::u32string chars;
  reading.Utf8 = ModelDecodeUtf8(bytes, chars) &&
                 std::any_of(chars.begin(), chars.end(), [](char32_t c) { return c >= 0x80; });
  std::vector<std::string> lines;
  std::size_t i = 0;
  for (;;) {
    std::string line;
    while (i < bytes.size() && bytes[i] != (lineFeeds ? '\n' : '\r')) line += bytes[i++];
    if (i < bytes.size()) {
      ++i;
      if (!lineFeeds && i < bytes.size() && bytes[i] == '\n') ++i;
    }
    lines.push_back(line);
    if (i >= bytes.size()) break;
  }
  for (std::size_t n = 0; n < lines.size(); ++n) {
    std::string line = lines[n];
    if (reading.Utf8) {
      ModelDecodeUtf8(line, chars);
      if (n == 0 && !chars.empty() && chars[0] == 0xFEFF) chars.erase(0, 1);
      if (chars.empty() || chars.size() > 128) continue;
      line.clear();
      bool outside = false;
      for (char32_t c : chars) {
        const auto b = ModelCp1252(c);
        outside = outside || !b;
        line += static_cast<char>(b.value_or(0));
      }
      if (outside) {
        ++reading.SkippedWords;
        continue;
      }
    }
    for (char& c : line) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    if (!line.empty() && line.size() <= 128) reading.Words.push_back(line);
  }
  return reading;
}

/// The accepted words of a dictionary file (ReadDictionary).
inline std::vector<std::string> LoadWords(std::string_view bytes) {
  return ReadDictionary(bytes).Words;
}

/// True when `word` can be spelled from `letters`, each letter serving once.
inline bool Fits(const std::array<std::int32_t, 256>& letterCounts, std::string_view word) {
  std::array<std::int32_t, 256> used{};
  for (char c : word) {
    const auto b = static_cast<unsigned char>(c);
    if (++used[b] > letterCounts[b]) return false;
  }
  return true;
}

struct Candidate {
  std::string Word;
  std::int32_t Number = 0;
};

/// Dictionary words that fit the letters and have an allowed length, each with
/// its ordinal in the dictionary, in dictionary order.
inline std::vector<Candidate> SelectCandidates(const std::vector<std::string>& words,
                                               std::string_view letters, std::int32_t minLength,
                                               std::int32_t maxLength) {
  std::vector<Candidate> out;
  std::array<std::int32_t, 256> counts{};
  for (char c : letters) ++counts[static_cast<unsigned char>(c)];
  for (std::size_t i = 0; i < words.size(); ++i) {
    const auto length = static_cast<std::int32_t>(words[i].size());
    if (length >= minLength && length <= maxLength && Fits(counts, words[i])) {
      out.push_back({words[i], static_cast<std::int32_t>(i + 1)});
    }
  }
  return out;
}

/// The depth-first search: every candidate tried at every depth against the
/// letters left, anagrams in the order of that walk. With `Toista` false an
/// ordering is dropped when the same words (the same multiset of Numbers) were
/// already shown in the run; the program compares the words themselves, not a
/// 32-bit digest of them, so two different word sets are never taken for one.
/// The walk gives up after `workBudget` fit tests (Exhausted), so that a large
/// input cannot hold the fuzzer; what it found until then is exact.
class Search {
public:
  struct Limits {
    std::int32_t MinWords = 1, MaxWords = 2, MinWordLength = 2;
    bool Toista = false;
    std::int32_t ResultLimit = 0;  // 0: none
  };

  Search(const std::vector<Candidate>& candidates, Limits limits, std::int64_t workBudget)
      : candidates_(candidates), limits_(limits), budget_(workBudget) {}

  void Run(const std::string& letters) {
    Pool pool{};
    for (char c : letters) ++pool[static_cast<unsigned char>(c)];
    Level(1, pool, static_cast<std::int64_t>(letters.size()));
  }

  std::vector<std::string> Anagrams;
  std::vector<std::int32_t> FirstLevelCalls;  // the result count at each depth-1 candidate
  bool Exhausted = false;

private:
  using Pool = std::array<std::int32_t, 256>;

  bool AtLimit() const {
    return limits_.ResultLimit > 0 && static_cast<std::int32_t>(Anagrams.size()) >= limits_.ResultLimit;
  }

  // Takes the word's letters out of the pool; false (and the pool unchanged)
  // when one is missing.
  static bool Take(Pool& pool, const std::string& word) {
    for (std::size_t i = 0; i < word.size(); ++i) {
      if (--pool[static_cast<unsigned char>(word[i])] < 0) {
        for (std::size_t k = 0; k <= i; ++k) ++pool[static_cast<unsigned char>(word[k])];
        return false;
      }
    }
    return true;
  }
  static void Give(Pool& pool, const std::string& word) {
    for (char c : word) ++pool[static_cast<unsigned char>(c)];
  }

  void Level(int depth, Pool& pool, std::int64_t left) {
    for (const auto& c : candidates_) {
      if (depth == 1) FirstLevelCalls.push_back(static_cast<std::int32_t>(Anagrams.size()));
      if (Exhausted || AtLimit()) return;
      if (++work_ > budget_) {
        Exhausted = true;
        return;
      }
      if (!Take(pool, c.Word)) continue;
      words_.resize(static_cast<std::size_t>(depth));
      numbers_.resize(static_cast<std::size_t>(depth));
      words_[depth - 1] = c.Word;
      numbers_[depth - 1] = c.Number;
      const std::int64_t rest = left - static_cast<std::int64_t>(c.Word.size());
      if (rest == 0) {
        work_ += depth;  // a completed anagram costs its words
        std::vector<std::int32_t> set(numbers_.begin(), numbers_.begin() + depth);
        std::sort(set.begin(), set.end());
        const bool duplicate = !limits_.Toista && shown_.count(set) != 0;
        if (!duplicate && depth >= limits_.MinWords) {
          std::string text;
          for (int k = 0; k < depth; ++k) text += (k ? " " : "") + words_[k];
          if (!limits_.Toista) shown_.insert(std::move(set));
          Anagrams.push_back(text);
        }
      } else if (left >= static_cast<std::int64_t>(limits_.MinWords - depth) * limits_.MinWordLength &&
                 depth < limits_.MaxWords) {
        Level(depth + 1, pool, rest);
      }
      Give(pool, c.Word);
    }
  }

  const std::vector<Candidate>& candidates_;
  Limits limits_;
  std::int64_t budget_;
  std::int64_t work_ = 0;
  std::vector<std::string> words_;
  std::vector<std::int32_t> numbers_;
  std::set<std::vector<std::int32_t>> shown_;
};

}  // namespace kl::model
