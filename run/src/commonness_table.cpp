// The commonness table beside a dictionary (suomi.dic.freq): its file read
// whole and indexed in the order of its words, loaded when a run first
// needs it, and looked up word by word. It is apart from the score so that
// reading the file is one unit and what the numbers mean another
// (rank.cpp).

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "run/rank.h"
#include "side_table_file.h"

namespace kl {

// ---------------------------------------------------------------------------
// The table: the file's bytes kept as they are, and for each understood line
// where its word is and its three fields, in the order of the words' bytes.

namespace {

struct Entry {
  std::uint32_t Offset = 0;
  std::uint16_t Length = 0;
  WordCommonness Info;
};

}  // namespace

struct CommonnessTable::Data {
  std::unique_ptr<char[]> Bytes;  // the file as it was read (not zeroed first: all of it is written)
  std::size_t Size = 0;
  std::vector<Entry> Entries;
  bool Loaded = false;
  std::string Pending;  // a table named by LoadLater and not read yet

  std::string_view WordOf(const Entry& e) const { return std::string_view(Bytes.get() + e.Offset, e.Length); }
};

CommonnessTable::CommonnessTable() : data_(std::make_unique<Data>()) {}
CommonnessTable::~CommonnessTable() = default;
CommonnessTable::CommonnessTable(CommonnessTable&&) noexcept = default;
CommonnessTable& CommonnessTable::operator=(CommonnessTable&&) noexcept = default;

namespace {

// Where the first tab or line feed from p is (stop if none): eight bytes at
// a time, the word being most of a line.
const char* FirstTabOrLineEnd(const char* p, const char* stop) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ull;
  constexpr std::uint64_t kHigh = kOnes << 7;
  if constexpr (std::endian::native == std::endian::little) {
    while (stop - p >= 8) {
      std::uint64_t x = 0;
      std::memcpy(&x, p, 8);
      const std::uint64_t tab = x ^ (kOnes * '\t');
      const std::uint64_t feed = x ^ (kOnes * '\n');
      // The lowest byte marked is a zero byte of tab or feed (marks above it may be false).
      const std::uint64_t marks = (((tab - kOnes) & ~tab) | ((feed - kOnes) & ~feed)) & kHigh;
      if (marks != 0) return p + std::countr_zero(marks) / 8;
      p += 8;
    }
  }
  while (p < stop && *p != '\t' && *p != '\n') ++p;
  return p;
}

}  // namespace

void CommonnessTable::LoadFromBytes(std::string_view bytes) {
  auto copy = std::make_unique_for_overwrite<char[]>(bytes.size());
  if (!bytes.empty()) std::memcpy(copy.get(), bytes.data(), bytes.size());
  Adopt(std::move(copy), bytes.size());
}

void CommonnessTable::Adopt(std::unique_ptr<char[]> bytes, std::size_t size) {
  Data data;
  data.Bytes = std::move(bytes);
  data.Size = size;
  data.Loaded = true;
  // Offsets are 32-bit: a table of 4 GiB is not a commonness table.
  if (size >= std::numeric_limits<std::uint32_t>::max()) {
    *data_ = Data{};
    data_->Loaded = true;
    return;
  }
  // About twenty bytes a line in the bundled table.
  data.Entries.reserve(size / 16 + 16);
  const char* const begin = data.Bytes.get();
  const char* const stop = begin + size;
  const char* p = begin;
  bool sorted = true;
  std::string_view last;
  while (p < stop) {
    // One pass over the line: where its first three tabs and its end are.
    const char* const start = p;
    const char* tabs[3] = {nullptr, nullptr, nullptr};
    int found = 0;
    p = FirstTabOrLineEnd(p, stop);
    if (p < stop && *p == '\t' && p > start && p - start <= 128) {
      // The usual line, read as it goes; anything else is read below.
      Entry e;
      const char* q = p + 1;
      const auto level = [&q, stop](std::uint8_t& out) {
        if (q == stop || *q < '0' || *q > '9') return false;
        int value = *q++ - '0';
        if (q != stop && *q >= '0' && *q <= '9') value = value * 10 + (*q++ - '0');
        if (value > 15 || q == stop || *q != '\t') return false;
        ++q;
        out = static_cast<std::uint8_t>(value);
        return true;
      };
      if (level(e.Info.Form) && level(e.Info.Base) && q != stop && *q != '\t' && *q != '\r' && *q != '\n') {
        e.Info.Class = *q++;
        // The line ends here: at the end, LF, CR LF, or CR at the end.
        const char* next = nullptr;
        if (q == stop) {
          next = stop;
        } else if (*q == '\n') {
          next = q + 1;
        } else if (*q == '\r' && (q + 1 == stop || q[1] == '\n')) {
          next = q + 1 == stop ? stop : q + 2;
        }
        if (next != nullptr) {
          e.Offset = static_cast<std::uint32_t>(start - begin);
          e.Length = static_cast<std::uint16_t>(p - start);
          const std::string_view word(start, e.Length);
          if (!data.Entries.empty() && !(last < word)) sorted = false;
          last = word;
          data.Entries.push_back(e);
          p = next;
          continue;
        }
      }
    }
    while (p < stop && *p != '\n') {
      if (*p == '\t' && found < 3) tabs[found++] = p;
      ++p;
    }
    const char* end = p;
    ++p;
    if (end > start && end[-1] == '\r') --end;
    // WORD TAB F TAB L TAB K: a word of 1 to 128 bytes, one letter after the last tab.
    if (found < 3 || tabs[0] == start || tabs[0] - start > 128 || end - tabs[2] != 2) continue;
    Entry e;
    if (!ReadLevel(std::string_view(tabs[0] + 1, static_cast<std::size_t>(tabs[1] - tabs[0] - 1)),
                   e.Info.Form))
      continue;
    if (!ReadLevel(std::string_view(tabs[1] + 1, static_cast<std::size_t>(tabs[2] - tabs[1] - 1)),
                   e.Info.Base))
      continue;
    e.Info.Class = tabs[2][1];
    e.Offset = static_cast<std::uint32_t>(start - begin);
    e.Length = static_cast<std::uint16_t>(tabs[0] - start);
    const std::string_view word(start, e.Length);
    if (!data.Entries.empty() && !(last < word)) sorted = false;
    last = word;
    data.Entries.push_back(e);
  }
  if (!sorted) {
    // A table written by hand: sorted here, the first line of a word kept.
    std::stable_sort(data.Entries.begin(), data.Entries.end(),
                     [&data](const Entry& a, const Entry& b) { return data.WordOf(a) < data.WordOf(b); });
    data.Entries.erase(
        std::unique(data.Entries.begin(), data.Entries.end(),
                    [&data](const Entry& a, const Entry& b) { return data.WordOf(a) == data.WordOf(b); }),
        data.Entries.end());
  }
  // The room reserved was a guess: given back when much of it is unused.
  if (data.Entries.capacity() > data.Entries.size() + data.Entries.size() / 4) data.Entries.shrink_to_fit();
  *data_ = std::move(data);
}

bool CommonnessTable::Load(const std::string& path) {
  Clear();
  return Read(path);
}

bool CommonnessTable::Read(const std::string& path) {
  // Only a regular file of a table's size: a pipe put in its place would hold
  // the run for ever, a device (/dev/zero) would fill the memory.
  InputFile file = InputFile::Open(path, kMostCommonnessBytes);
  if (!file.IsOpen()) {
    if (file.Problem() != InputProblem::Missing) problems_.push_back(CommonnessProblemMessage(path, file));
    return false;
  }
  // One read of the whole file (a stream read a character at a time took
  // most of a best-first run's start). A file that grew since it was opened
  // is read as long as it was then.
  const auto size = static_cast<std::size_t>(file.Size());
  auto bytes = std::make_unique_for_overwrite<char[]>(size);
  int error = 0;
  if (size > 0 && !file.ReadAt(0, bytes.get(), size, error)) {
    InputFile failed;
    problems_.push_back(CommonnessProblemMessage(path, failed, error));
    return false;
  }
  Adopt(std::move(bytes), size);
  return true;
}

std::vector<std::string> CommonnessTable::TakeProblems() const {
  std::vector<std::string> all = std::move(problems_);
  problems_.clear();
  if (also_) {
    for (std::string& text : also_->TakeProblems()) all.push_back(std::move(text));
  }
  if (grammar_) {
    for (std::string& text : grammar_->TakeProblems()) all.push_back(std::move(text));
  }
  return all;
}

std::string CommonnessProblemMessage(const std::string& path, const InputFile& file, int readError) {
  // The table's own name: the dictionary's, with ".freq"; "järjestetään" in code page 1252.
  return SideTableProblemMessage("Yleisyystaulukkoa", FileNameOf(path), file, readError, kMostCommonnessBytes,
                                 "Rivit j\xE4rjestet\xE4\xE4n ilman sit\xE4.");
}

void CommonnessTable::LoadLater(const std::string& path) {
  Clear();
  data_->Pending = path;
}

void CommonnessTable::AlsoLater(const std::string& path) {
  also_ = std::make_unique<CommonnessTable>();
  also_->LoadLater(path);
}

const CommonnessTable::Data& CommonnessTable::Ready() const {
  if (!data_->Pending.empty()) {
    const std::string path = std::move(data_->Pending);
    data_->Pending.clear();
    // The table is the rank's help, not its need: without memory for it,
    // lines rank by their shape. (The tables are owned as non-const objects;
    // a run only sees them through a const view.)
    try {
      const_cast<CommonnessTable*>(this)->Read(path);
    } catch (const std::bad_alloc&) {
      *data_ = Data{};
    }
  }
  return *data_;
}

void CommonnessTable::Clear() {
  *data_ = Data{};
  also_.reset();
  grammar_.reset();
  problems_.clear();
}

void CommonnessTable::GrammarLater(const std::string& path) {
  grammar_ = std::make_unique<GrammarTable>();
  grammar_->LoadLater(path);
}

void CommonnessTable::GrammarFromBytes(std::string_view bytes) {
  grammar_ = std::make_unique<GrammarTable>();
  grammar_->LoadFromBytes(bytes);
}

const GrammarTable* CommonnessTable::Grammar() const {
  return grammar_ && grammar_->Loaded() ? grammar_.get() : nullptr;
}

void CommonnessTable::RestGrammar() const {
  if (grammar_) grammar_->Rest();
}

bool CommonnessTable::Loaded() const {
  return Ready().Loaded || (also_ && also_->Loaded());
}

std::size_t CommonnessTable::Size() const {
  return Ready().Entries.size() + (also_ ? also_->Size() : 0);
}

WordCommonness CommonnessTable::Find(std::string_view word) const {
  const Data& d = Ready();
  const auto it = std::lower_bound(d.Entries.begin(), d.Entries.end(), word,
                                   [&d](const Entry& e, std::string_view w) { return d.WordOf(e) < w; });
  if (it != d.Entries.end() && d.WordOf(*it) == word) return it->Info;
  if (also_) return also_->Find(word);
  return {};
}

bool CommonnessTable::FindOwn(std::string_view word, WordCommonness& out) const {
  const Data& d = Ready();
  const auto it = std::lower_bound(d.Entries.begin(), d.Entries.end(), word,
                                   [&d](const Entry& e, std::string_view w) { return d.WordOf(e) < w; });
  if (it == d.Entries.end() || d.WordOf(*it) != word) return false;
  out = it->Info;
  return true;
}

std::string CommonnessPath(const std::string& dictionaryPath) {
  return dictionaryPath + ".freq";
}

}  // namespace kl
