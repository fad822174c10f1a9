// The grammar table read beside a dictionary: the file's bytes kept as they
// are, an index of its lines in the order of their words, and each word's
// readings parsed when the word is asked for (most words of a dictionary
// never are).

#include "run/word_grammar.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <limits>
#include <new>
#include <type_traits>
#include <utility>
#include "side_table_file.h"

namespace kl {

namespace {

// One field of a reading's code and what it sets.
struct Field {
  std::string_view Code;
  void (*Set)(GrammarReading&);
};

// Sets one member of a reading to a fixed value.
template <auto Member, auto Value>
void Set(GrammarReading& r) {
  r.*Member = static_cast<std::remove_reference_t<decltype(r.*Member)>>(Value);
}
template <int P, GrammarNumber N>
void SetPerson(GrammarReading& r) {
  r.Person = static_cast<decltype(r.Person)>(P);
  r.Number = N;
}

using C = GrammarCase;
using N = GrammarNumber;
constexpr std::array kFields = {
    Field{"nom", Set<&GrammarReading::Case, C::Nominative>},
    Field{"gen", Set<&GrammarReading::Case, C::Genitive>},
    Field{"par", Set<&GrammarReading::Case, C::Partitive>},
    Field{"ine", Set<&GrammarReading::Case, C::Inessive>},
    Field{"ela", Set<&GrammarReading::Case, C::Elative>},
    Field{"ill", Set<&GrammarReading::Case, C::Illative>},
    Field{"ade", Set<&GrammarReading::Case, C::Adessive>},
    Field{"abl", Set<&GrammarReading::Case, C::Ablative>},
    Field{"all", Set<&GrammarReading::Case, C::Allative>},
    Field{"ess", Set<&GrammarReading::Case, C::Essive>},
    Field{"tra", Set<&GrammarReading::Case, C::Translative>},
    Field{"ins", Set<&GrammarReading::Case, C::Instructive>},
    Field{"com", Set<&GrammarReading::Case, C::Comitative>},
    Field{"abe", Set<&GrammarReading::Case, C::Abessive>},
    Field{"acc", Set<&GrammarReading::Case, C::Accusative>},
    Field{"sti", Set<&GrammarReading::Case, C::Adverbial>},
    Field{"sg", Set<&GrammarReading::Number, N::Singular>},
    Field{"pl", Set<&GrammarReading::Number, N::Plural>},
    Field{"ind", Set<&GrammarReading::Mood, GrammarMood::Indicative>},
    Field{"cnd", Set<&GrammarReading::Mood, GrammarMood::Conditional>},
    Field{"imp", Set<&GrammarReading::Mood, GrammarMood::Imperative>},
    Field{"pot", Set<&GrammarReading::Mood, GrammarMood::Potential>},
    Field{"prs", Set<&GrammarReading::Tense, GrammarTense::Present>},
    Field{"pst", Set<&GrammarReading::Tense, GrammarTense::Past>},
    Field{"1s", SetPerson<1, N::Singular>},
    Field{"2s", SetPerson<2, N::Singular>},
    Field{"3s", SetPerson<3, N::Singular>},
    Field{"1p", SetPerson<1, N::Plural>},
    Field{"2p", SetPerson<2, N::Plural>},
    Field{"3p", SetPerson<3, N::Plural>},
    Field{"pass", Set<&GrammarReading::Passive, true>},
    Field{"cng", Set<&GrammarReading::Connegative, true>},
    Field{"inf1", Set<&GrammarReading::Infinitive, 1>},
    Field{"inf2", Set<&GrammarReading::Infinitive, 2>},
    Field{"inf3", Set<&GrammarReading::Infinitive, 3>},
    Field{"inf4", Set<&GrammarReading::Infinitive, 4>},
    Field{"inf5", Set<&GrammarReading::Infinitive, 5>},
    Field{"pcp1", Set<&GrammarReading::Participle, GrammarParticiple::PresentActive>},
    Field{"pcp1p", Set<&GrammarReading::Participle, GrammarParticiple::PresentPassive>},
    Field{"pcp2", Set<&GrammarReading::Participle, GrammarParticiple::PastActive>},
    Field{"pcp2p", Set<&GrammarReading::Participle, GrammarParticiple::PastPassive>},
    Field{"agt", Set<&GrammarReading::Participle, GrammarParticiple::Agent>},
    Field{"pcpneg", Set<&GrammarReading::Participle, GrammarParticiple::Negation>},
    Field{"px1s", Set<&GrammarReading::Possessive, GrammarPossessive::Singular1>},
    Field{"px2s", Set<&GrammarReading::Possessive, GrammarPossessive::Singular2>},
    Field{"px1p", Set<&GrammarReading::Possessive, GrammarPossessive::Plural1>},
    Field{"px2p", Set<&GrammarReading::Possessive, GrammarPossessive::Plural2>},
    Field{"px3", Set<&GrammarReading::Possessive, GrammarPossessive::Third>},
    Field{"cmp", Set<&GrammarReading::Comparison, GrammarComparison::Comparative>},
    Field{"sup", Set<&GrammarReading::Comparison, GrammarComparison::Superlative>},
};

constexpr std::array<std::pair<std::string_view, std::uint8_t>, 5> kClitics = {{
    {"kin", kCliticKin},
    {"kaan", kCliticKaan},
    {"ko", kCliticKo},
    {"han", kCliticHan},
    {"pa", kCliticPa},
}};

constexpr std::string_view kClasses = "nasvpucknrhelix";

// The part of `text` up to the first `stop` (all of it if none), taken off.
std::string_view TakeUntil(std::string_view& text, char stop) {
  const std::size_t at = text.find(stop);
  const std::string_view part = text.substr(0, at);
  text.remove_prefix(at == std::string_view::npos ? text.size() : at + 1);
  return part;
}

}  // namespace

bool ParseGrammarReading(std::string_view code, GrammarReading& out) {
  const std::size_t plus = code.find('+');
  std::string_view fields = code.substr(0, plus);
  GrammarReading r;
  const std::string_view cls = TakeUntil(fields, '.');
  if (cls.size() != 1 || kClasses.find(cls[0]) == std::string_view::npos) return false;
  r.Class = cls[0];
  while (!fields.empty()) {
    const std::string_view field = TakeUntil(fields, '.');
    const auto it =
        std::find_if(kFields.begin(), kFields.end(), [field](const Field& f) { return f.Code == field; });
    if (it == kFields.end()) return false;
    it->Set(r);
  }
  // A code ending in "." has an empty last field.
  if (!code.substr(0, plus).empty() && code.substr(0, plus).back() == '.') return false;
  if (plus != std::string_view::npos) {
    std::string_view rest = code.substr(plus + 1);
    for (;;) {
      const std::size_t at = rest.find('+');
      const std::string_view clitic = rest.substr(0, at);
      const auto it = std::find_if(kClitics.begin(), kClitics.end(),
                                   [clitic](const auto& c) { return c.first == clitic; });
      if (it == kClitics.end()) return false;
      r.Clitics |= it->second;
      if (at == std::string_view::npos) break;
      rest.remove_prefix(at + 1);
    }
  }
  out = r;
  return true;
}

// ---------------------------------------------------------------------------

namespace {

struct Line {
  std::uint32_t Offset = 0;  // where its word starts
  std::uint16_t Word = 0;    // the word's length
  std::uint16_t Codes = 0;   // the length of the codes after the tab
};

}  // namespace

struct GrammarTable::Data {
  std::string Bytes;
  std::vector<Line> Lines;
  bool Loaded = false;
  std::string Pending;  // a table named by LoadLater and not read yet
  std::string Path;     // the file it was read from, to be read again after Rest

  std::string_view WordOf(const Line& l) const { return std::string_view(Bytes).substr(l.Offset, l.Word); }
};

GrammarTable::GrammarTable() : data_(std::make_unique<Data>()) {}
GrammarTable::~GrammarTable() = default;
GrammarTable::GrammarTable(GrammarTable&&) noexcept = default;
GrammarTable& GrammarTable::operator=(GrammarTable&&) noexcept = default;

void GrammarTable::LoadFromBytes(std::string_view bytes) {
  Adopt(std::string(bytes));
}

void GrammarTable::Adopt(std::string bytes) {
  Data data;
  data.Bytes = std::move(bytes);
  data.Loaded = true;
  // Offsets are 32-bit: a table of 4 GiB is not a grammar table.
  if (data.Bytes.size() >= std::numeric_limits<std::uint32_t>::max()) data.Bytes.clear();
  const std::string_view all(data.Bytes);
  bool sorted = true;
  std::size_t p = 0;
  while (p < all.size()) {
    std::size_t end = all.find('\n', p);
    if (end == std::string_view::npos) end = all.size();
    std::string_view line = all.substr(p, end - p);
    const std::size_t start = p;
    p = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // WORD TAB CODES: a word of 1 to 128 bytes, something after the tab.
    const std::size_t tab = line.find('\t');
    if (tab == 0 || tab > 128 || tab == std::string_view::npos || line.size() - tab - 1 == 0 ||
        line.size() - tab - 1 > std::numeric_limits<std::uint16_t>::max())
      continue;
    const Line l{static_cast<std::uint32_t>(start), static_cast<std::uint16_t>(tab),
                 static_cast<std::uint16_t>(line.size() - tab - 1)};
    if (!data.Lines.empty() && !(data.WordOf(data.Lines.back()) < data.WordOf(l))) sorted = false;
    data.Lines.push_back(l);
  }
  if (!sorted) {
    // A table written by hand: sorted here, the first line of a word kept.
    std::stable_sort(data.Lines.begin(), data.Lines.end(),
                     [&data](const Line& a, const Line& b) { return data.WordOf(a) < data.WordOf(b); });
    data.Lines.erase(
        std::unique(data.Lines.begin(), data.Lines.end(),
                    [&data](const Line& a, const Line& b) { return data.WordOf(a) == data.WordOf(b); }),
        data.Lines.end());
  }
  data.Lines.shrink_to_fit();
  *data_ = std::move(data);
}

bool GrammarTable::Load(const std::string& path) {
  Clear();
  // Only a regular file of a table's size, as for the commonness table: a
  // pipe in its place would hold the run for ever, a device fill the memory.
  InputFile file = InputFile::Open(path, kMostGrammarBytes);
  if (!file.IsOpen()) {
    if (file.Problem() != InputProblem::Missing) problems_.push_back(GrammarProblemMessage(path, file));
    return false;
  }
  // One read of the whole file (a character at a time was most of the load).
  // A file that grew since it was opened is read as long as it was then.
  std::string bytes(static_cast<std::size_t>(file.Size()), '\0');
  int error = 0;
  if (!bytes.empty() && !file.ReadAt(0, bytes.data(), bytes.size(), error)) {
    problems_.push_back(GrammarProblemMessage(path, InputFile{}, error));
    return false;
  }
  Adopt(std::move(bytes));
  data_->Path = path;
  return true;
}

void GrammarTable::Rest() const {
  if (data_->Path.empty()) return;
  std::string path = std::move(data_->Path);
  *data_ = Data{};
  data_->Pending = std::move(path);
}

std::vector<std::string> GrammarTable::TakeProblems() const {
  std::vector<std::string> all = std::move(problems_);
  problems_.clear();
  return all;
}

std::string GrammarProblemMessage(const std::string& path, const InputFile& file, int readError) {
  // "järjestetään" in code page 1252.
  return SideTableProblemMessage("Kielioppitaulukkoa", FileNameOf(path), file, readError, kMostGrammarBytes,
                                 "Rivit j\xE4rjestet\xE4\xE4n ilman sit\xE4.");
}

void GrammarTable::LoadLater(const std::string& path) {
  Clear();
  data_->Pending = path;
}

const GrammarTable::Data& GrammarTable::Ready() const {
  if (!data_->Pending.empty()) {
    const std::string path = std::move(data_->Pending);
    data_->Pending.clear();
    // The table is the ranking's help, not its need: without memory for it,
    // words have no known readings. (The table is owned as a non-const
    // object; a run only sees it through a const view.)
    try {
      const_cast<GrammarTable*>(this)->Load(path);
    } catch (const std::bad_alloc&) {
      *data_ = Data{};
    }
  }
  return *data_;
}

void GrammarTable::Clear() {
  *data_ = Data{};
  problems_.clear();
}

bool GrammarTable::Loaded() const {
  return Ready().Loaded;
}

std::size_t GrammarTable::Size() const {
  return Ready().Lines.size();
}

std::vector<GrammarReading> GrammarTable::Find(std::string_view word) const {
  const Data& d = Ready();
  const auto it = std::lower_bound(d.Lines.begin(), d.Lines.end(), word,
                                   [&d](const Line& l, std::string_view w) { return d.WordOf(l) < w; });
  std::vector<GrammarReading> readings;
  if (it == d.Lines.end() || d.WordOf(*it) != word) return readings;
  std::string_view codes = std::string_view(d.Bytes).substr(it->Offset + it->Word + 1u, it->Codes);
  while (!codes.empty()) {
    const std::string_view code = TakeUntil(codes, ' ');
    GrammarReading r;
    if (ParseGrammarReading(code, r)) readings.push_back(r);
  }
  return readings;
}

std::string GrammarPath(const std::string& dictionaryPath) {
  return dictionaryPath + ".gram";
}

}  // namespace kl
