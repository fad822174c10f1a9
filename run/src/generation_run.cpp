#include "run/generation_run.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <new>
#include <optional>
#include <span>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "best_rows.h"
#include "best_texts.h"
#include "candidate_scores.h"
#include "count_all.h"
#include "engine/cp1252.h"
#include "engine/engine.h"
#include "engine/letters.h"
#include "run/rank.h"
#include "run/window_operations.h"
#include "settings/settings.h"
#include "steering_sink.h"
#include "window_sink.h"

namespace kl {

// ---------------------------------------------------------------------------
// Dictionary loading as the window does it at start-up.

std::string DictionaryNotFoundMessage(const std::string& sanasto) {
  // A lone carriage return parts the two lines, as the message box expects.
  return "Sanastotiedostoa ei l\xF6ydy! Aseta uusi sanasto asetuksista.\r(Nykyinen asetus: " + sanasto + ")";
}

bool IsFullPath(const std::string& sanasto) {
#ifdef _WIN32
  // A drive's root (C:\sanat\omat.dic) or a share (\\palvelin\sanat\omat.dic).
  const auto separator = [](char c) { return c == '/' || c == '\\'; };
  const auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  if (sanasto.size() >= 3 && letter(sanasto[0]) && sanasto[1] == ':' && separator(sanasto[2])) return true;
  return sanasto.size() >= 2 && separator(sanasto[0]) && separator(sanasto[1]);
#else
  return !sanasto.empty() && sanasto[0] == '/';
#endif
}

std::string DictionaryPath(const std::string& programFolder, const std::string& sanasto) {
  // A bare name is the usual case, and a relative path is taken relative to
  // the program's folder; a full path (a file chosen from another folder)
  // names the file itself. The setting is code page 1252 text; the folder is
  // in the file system's own encoding, which outside Windows is UTF-8, so the
  // name is converted to match.
  const std::string folder = IsFullPath(sanasto) ? std::string() : programFolder;
#ifdef _WIN32
  return folder + sanasto;
#else
  return folder + Cp1252ToUtf8(sanasto);
#endif
}

namespace {

// The dictionary's prepared form is kept in the user's cache folder
// (${XDG_CACHE_HOME:-~/.cache}/kirjainlaari; on Windows
// %LOCALAPPDATA%\Kirjainlaari\cache), so that a start seldom reads the text
// itself.
std::string DictionaryCacheFolder() {
#ifdef _WIN32
  const char* local = std::getenv("LOCALAPPDATA");
  if (local != nullptr && local[0] != '\0') return std::string(local) + "\\Kirjainlaari\\cache";
  return std::string();
#else
  const char* cache = std::getenv("XDG_CACHE_HOME");
  if (cache != nullptr && cache[0] == '/') return std::string(cache) + "/kirjainlaari";
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') return std::string(home) + "/.cache/kirjainlaari";
  return std::string();
#endif
}

}  // namespace

std::string NamesListNotFoundMessage() {
  // "löydy", "nimiä", "käytetä" in code page 1252.
  return std::string("Nimiluetteloa ") + kNamesList + " ei l\xF6ydy, joten nimi\xE4 ei k\xE4ytet\xE4.";
}

std::string NamesListNotAFileMessage() {
  // "nimiä", "käytetä" in code page 1252.
  return std::string("Nimiluettelo ") + kNamesList +
         " ei ole tavallinen tiedosto, joten nimi\xE4 ei k\xE4ytet\xE4.";
}

std::string NamesListReadMessage(const std::string& systemText) {
  return std::string("Nimiluettelon ") + kNamesList + " lukeminen ep\xE4onnistui: " + systemText;
}

std::optional<DictionaryReadError> LoadDictionary(Engine& engine, const std::string& programFolder,
                                                  const std::string& sanasto, WindowOperations& window) {
  return LoadDictionary(engine, programFolder, sanasto, window, DictionaryExtras{});
}

std::optional<DictionaryReadError> LoadDictionary(Engine& engine, const std::string& programFolder,
                                                  const std::string& sanasto, WindowOperations& window,
                                                  CommonnessTable& commonness) {
  DictionaryExtras extras;
  extras.Commonness = &commonness;
  return LoadDictionary(engine, programFolder, sanasto, window, extras);
}

std::optional<DictionaryReadError> LoadDictionary(Engine& engine, const std::string& programFolder,
                                                  const std::string& sanasto, WindowOperations& window,
                                                  const DictionaryExtras& extras) {
  if (extras.Commonness) extras.Commonness->Clear();
  const std::string dictionaryPath = DictionaryPath(programFolder, sanasto);
  // Windows already on screen (the start-up picture) are drawn before the load.
  window.PumpEvents();
  LoadResult result;
  try {
    result = engine.LoadDictionary(dictionaryPath, DictionaryCacheFolder());
  } catch (const std::bad_alloc&) {
    // A dictionary larger than the memory: what was read goes, so that the
    // program starts with room to spare and says why it has no words.
    engine.ReleaseWordList();
    return DictionaryReadError{ENOMEM, texts::kOutOfMemoryLoading, true};
  }
  switch (result.Status) {
    case LoadStatus::NotFound:
      // The status panel keeps the text it had.
      window.ShowPlainMessage(DictionaryNotFoundMessage(sanasto));
      return std::nullopt;
    case LoadStatus::ReadError:
      // The caller reports it; the status panel is not touched.
      return DictionaryReadError{result.ErrorCode, result.ErrorText};
    case LoadStatus::Ok:
      break;
  }
  // The names follow the dictionary's words, so that those keep their places.
  std::optional<DictionaryReadError> namesError;
  bool namesRead = false;
  if (extras.NamesFolder) {
    try {
      const LoadResult names = engine.AppendDictionary(DictionaryPath(*extras.NamesFolder, kNamesList));
      namesRead = names.Status != LoadStatus::NotFound;
      if (names.Status == LoadStatus::NotFound)
        window.ShowPlainMessage(names.NotAFile ? NamesListNotAFileMessage() : NamesListNotFoundMessage());
      if (names.Status == LoadStatus::ReadError)
        window.ShowPlainMessage(NamesListReadMessage(names.ErrorText));
    } catch (const std::bad_alloc&) {
      // The dictionary stays; the names do not fit beside it.
      namesError = DictionaryReadError{ENOMEM, texts::kOutOfMemoryLoading, true};
    }
  }
  // A code page 1252 file with CR line ends shows the count alone; any other
  // reading says which, and a UTF-8 file how many words it lost.
  std::string text = std::to_string(engine.WordCount()) + texts::kWordsLoaded;
  std::string reading;
  if (result.Utf8) reading = "UTF-8";
  if (result.LfLineEnds) reading += std::string(reading.empty() ? "" : ", ") + "LF-rivinvaihdot";
  if (result.Utf8) reading += ", " + std::to_string(result.SkippedWords) + " ohitettu";
  if (!reading.empty()) text += " (" + reading + ")";
  window.SetStatusText(kStatusPanelWords, text);
  // A dictionary of the user's own usually has no table: its lines rank by their shape.
  // It is read when a run first ranks, so that a start costs nothing more.
  if (extras.Commonness && engine.WordCount() > 0) {
    extras.Commonness->LoadLater(CommonnessPath(dictionaryPath));
    if (namesRead)
      extras.Commonness->AlsoLater(CommonnessPath(DictionaryPath(*extras.NamesFolder, kNamesList)));
  }
  return namesError;
}

// ---------------------------------------------------------------------------
// Helpers of the run.

std::string QuotedInMessage(const std::string& text) {
  constexpr std::size_t kQuoted = 60;  // one byte is one character in code page 1252
  if (text.size() <= kQuoted) return text;
  return text.substr(0, kQuoted) + "\x85";
}

std::string NoResultMessage(const std::string& sourceText) {
  return "0 anagrammia sanoille '" + QuotedInMessage(sourceText) + "'.";
}

std::string PinnedWordRefusal(const std::string& word, bool afterOtherPinned) {
  // "Pidettävän", "tekstissä", "eivät", "riitä", "jälkeen" in code page 1252.
  const std::string quoted = QuotedInMessage(word);
  if (afterOtherPinned)
    return "Pidett\xE4v\xE4n sanan '" + quoted +
           "' kirjaimet eiv\xE4t riit\xE4 muiden pidett\xE4vien sanojen j\xE4lkeen!";
  return "Pidett\xE4v\xE4n sanan '" + quoted + "' kirjaimia ei ole annetussa tekstiss\xE4!";
}

std::string SteeringHeaderLine(const std::vector<std::string>& pinned,
                               const std::vector<std::string>& excluded) {
  const auto list = [](const std::vector<std::string>& words) {
    std::string out;
    for (const std::string& w : words) {
      if (!out.empty()) out += ", ";
      out += w;
    }
    return out;
  };
  std::string line;
  if (!pinned.empty()) line = "Pidetyt sanat: " + list(pinned) + ".";
  if (!excluded.empty())
    line += (line.empty() ? "" : " ") + std::string("Pois j\xE4tetyt sanat: ") + list(excluded) + ".";
  return line;
}

ResultOrder ResultOrderFromSetting(std::int32_t jarjestys) {
  return jarjestys == 1 ? ResultOrder::Best : ResultOrder::Found;
}

std::int32_t SettingFromResultOrder(ResultOrder order) {
  return order == ResultOrder::Best ? 1 : 0;
}

std::string TotalCountText(const AnagramTotalCount& total) {
  return (total.Saturated ? ">=" : "") + std::to_string(total.Count);
}

std::string GroupedNumber(std::uint64_t value) {
  std::string digits = std::to_string(value);
  for (std::ptrdiff_t at = static_cast<std::ptrdiff_t>(digits.size()) - 3; at > 0; at -= 3)
    digits.insert(static_cast<std::size_t>(at), 1, ' ');
  return digits;
}

std::string CountLabelWithTotal(std::int64_t shown, const AnagramTotalCount& total, bool atLeast) {
  const std::string all = total.Saturated
                              ? "yli 18 triljoonaa"
                              : (atLeast ? "v\xE4hint\xE4\xE4n " : "") + GroupedNumber(total.Count);
  return "(" + GroupedNumber(static_cast<std::uint64_t>(std::max<std::int64_t>(shown, 0))) + " / " + all +
         " kpl)";
}

namespace {

// The words of a pinned or excluded list as the run uses them: lower case, an
// entry with spaces parted into its words, empty entries dropped.
std::vector<std::string> RunWords(const std::vector<std::string>& entries) {
  std::vector<std::string> words;
  for (const std::string& entry : entries) {
    const std::string lower = LowerCaseAnsi(entry);
    std::size_t pos = 0;
    while (pos <= lower.size()) {
      std::size_t end = lower.find(' ', pos);
      if (end == std::string::npos) end = lower.size();
      if (end > pos) words.push_back(lower.substr(pos, end - pos));
      pos = end + 1;
    }
  }
  return words;
}

// The letters of `source` with those of `pinned` taken out, one each, the
// rest in their order. Without a value the index of the first pinned word
// whose letters are not left.
struct Remainder {
  std::string Letters;
  std::optional<std::size_t> Missing;
};

Remainder TakeOutPinned(std::string_view source, const std::vector<std::string>& pinned) {
  std::array<std::int32_t, 256> counts{};
  for (char c : source) ++counts[static_cast<unsigned char>(c)];
  for (std::size_t i = 0; i < pinned.size(); ++i) {
    for (char c : pinned[i]) {
      if (--counts[static_cast<unsigned char>(c)] < 0) return {{}, i};
    }
  }
  Remainder r;
  for (char c : source) {
    std::int32_t& left = counts[static_cast<unsigned char>(c)];
    // The letters taken out are counted off the first ones of a kind.
    if (left > 0) {
      r.Letters += c;
      --left;
    }
  }
  return r;
}

}  // namespace

std::string StripSpaces(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c != ' ') out += c;
  }
  return out;
}

std::int32_t RoundLimit(double value) {
  if (std::isnan(value)) return 1;
  // Halves go to even, whatever the floating-point environment's rounding mode.
  const double lower = std::floor(value);
  const double fraction = value - lower;
  double rounded = lower;
  if (fraction > 0.5 || (fraction == 0.5 && std::fmod(lower, 2.0) != 0.0)) rounded = lower + 1.0;
  if (rounded >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
    return std::numeric_limits<std::int32_t>::max();
  if (rounded <= static_cast<double>(std::numeric_limits<std::int32_t>::min()))
    return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(rounded);
}

std::string FormatSpeed(double speed) {
  if (std::isnan(speed)) return "NAN";
  if (std::isinf(speed)) return speed > 0 ? "INF" : "-INF";
  if (speed == 0) return "0";
  std::string sign;
  if (speed < 0) {
    sign = "-";
    speed = -speed;
  }

  // The exact decimal expansion of the double (800 digits cover every double),
  // so that "the fourth significant digit is 5 or more" is decided on the value
  // itself, not on an already rounded form. to_chars ignores the locale.
  std::array<char, 1024> buffer{};
  const auto [end, ec] =
      std::to_chars(buffer.data(), buffer.data() + buffer.size(), speed, std::chars_format::scientific, 800);
  if (ec != std::errc()) return "0";
  const std::string_view expansion(buffer.data(), static_cast<std::size_t>(end - buffer.data()));
  const std::size_t ePos = expansion.find('e');
  std::string digits;
  for (char c : expansion.substr(0, ePos)) {
    if (c >= '0' && c <= '9') digits += c;
  }
  std::string_view exponentText = expansion.substr(ePos + 1);
  if (!exponentText.empty() && exponentText.front() == '+') exponentText.remove_prefix(1);
  int exponent = 0;  // speed = d1.d2d3... × 10^exponent
  std::from_chars(exponentText.data(), exponentText.data() + exponentText.size(), exponent);

  std::string kept = digits.substr(0, 3);
  if (digits.size() > 3 && digits[3] >= '5') {
    int i = 2;
    while (i >= 0 && kept[static_cast<std::size_t>(i)] == '9') kept[static_cast<std::size_t>(i--)] = '0';
    if (i >= 0) {
      ++kept[static_cast<std::size_t>(i)];
    } else {  // 999.5 → 1000: one more digit before the point
      kept = "100";
      ++exponent;
    }
  }
  while (kept.size() > 1 && kept.back() == '0') kept.pop_back();

  const int e = exponent + 1;  // speed = 0.d1d2d3 × 10^e
  std::string out = sign;
  if (e >= -3 && e <= 3) {
    if (e > 0) {
      const auto whole = static_cast<std::size_t>(e);
      out += kept.substr(0, whole);
      if (kept.size() < whole) out.append(whole - kept.size(), '0');
      if (kept.size() > whole) out += "." + kept.substr(whole);
    } else {
      out += "0.";
      out.append(static_cast<std::size_t>(-e), '0');
      out += kept;
    }
  } else {
    out += kept[0];
    if (kept.size() > 1) out += "." + kept.substr(1);
    out += "E";
    if (e - 1 < 0) out += "-";
    out += std::to_string(std::abs(e - 1));
  }
  return out;
}

std::string SpeedText(std::int64_t resultCount, std::int64_t elapsedMicroseconds) {
  if (resultCount == 0) return "0";
  // A span shorter than the clock's resolution counts as one tick, so the speed
  // is finite: an upper bound rather than no figure at all.
  const std::int64_t span = std::max<std::int64_t>(elapsedMicroseconds, 1);
  return FormatSpeed(static_cast<double>(resultCount) / (static_cast<double>(span) / 1e6));
}

// ---------------------------------------------------------------------------
// The run.

using Clock = std::chrono::steady_clock;

struct GenerationRun::State {
  State(Engine& e, Settings& s, WindowOperations& w) : engine(e), settings(s), window(w) {}

  Engine& engine;
  Settings& settings;
  WindowOperations& window;

  std::int32_t MinWords = 1;
  std::int32_t MaxWords = 2;
  std::int32_t MinWordLength = 2;
  std::int32_t MaxWordLength = 12;
  std::string SourceText;
  std::string SourceLetters;
  std::int32_t ResultCount = 0;   // the window's count, at most the largest 32-bit one
  std::int64_t AnagramCount = 0;  // the true count
  bool CancelRequested = false;

  bool Running = false;
  std::int32_t CandidateCount = 0;
  // A monotonic clock: a change of the system time cannot distort the speed.
  Clock::time_point Start = Clock::now();
  std::int64_t ElapsedMicroseconds = 0;
  std::int32_t ResultLimit = kResultLimit;
  std::int32_t Threads = 0;

  ResultOrder Order = ResultOrder::Found;
  std::int64_t VisitBound = GenerationRun::kDefaultVisitBound;
  std::int64_t VisitedCount = 0;
  bool LiveRows = true;
  const CommonnessTable* Commonness = nullptr;
  std::vector<std::string> Pinned, Excluded;        // as set
  std::vector<std::string> RunPinned, RunExcluded;  // of the last accepted run, as RunWords makes them
  bool CountAll = false;
  std::optional<AnagramTotalCount> Total;
  std::optional<AnagramTotalCount> StoppedTotal;
  // The best rows of a best-first run, kept here so that a run that runs out
  // of memory can still show them.
  std::unique_ptr<BestRows> Best;
  std::unique_ptr<CandidateScores> BestCandidates;  // their words' scores and texts

  void ReadLimits();
  void ShowBestRows();
  RunEnd GenerateAnagrams();
  void FinishRun();
  void FinishAfterMemoryRanOut();
};

void GenerationRun::State::ReadLimits() {
  MinWords = RoundLimit(window.GetSpinValue(SpinEdit::seMinWords));
  MaxWords = RoundLimit(window.GetSpinValue(SpinEdit::seMaxWords));
  MinWordLength = RoundLimit(window.GetSpinValue(SpinEdit::seWordMinLength));
  MaxWordLength = RoundLimit(window.GetSpinValue(SpinEdit::seWordMaxLength));
}

RunEnd GenerationRun::State::GenerateAnagrams() {
  window.SetProgressPosition(0);
  window.SetCancelEnabled(true);
  CancelRequested = false;
  window.SetStatusText(kStatusPanelPhase, texts::kSelecting);
  ResultCount = 0;
  AnagramCount = 0;
  window.PumpEvents();
  // Read again: an edit made during the pump above reaches the letters.
  SourceLetters = LowerCaseAnsi(StripSpaces(window.GetSourceText()));
  Start = Clock::now();
  window.SetCommandsEnabled(false);
  window.SetResultRowCount(1);
  window.SetResultCell(0, {});
  // The pinned words' letters are taken out first; the search makes the rest.
  // A source edited during the pump so that they no longer fit gives no anagrams.
  const Remainder remainder = TakeOutPinned(SourceLetters, RunPinned);
  const auto pinnedCount = static_cast<std::int32_t>(std::min<std::size_t>(RunPinned.size(), 1000));
  CandidateCount = engine.SelectCandidates(remainder.Letters, MinWordLength, MaxWordLength);
  // Excluded words are never used: they leave the candidates, and the search
  // and the count never meet them.
  if (!RunExcluded.empty()) {
    const std::unordered_set<std::string_view> excluded(RunExcluded.begin(), RunExcluded.end());
    CandidateCount = engine.DropCandidates([&](std::string_view w) { return excluded.count(w) != 0; });
  }
  window.SetProgressMax(CandidateCount);
  window.SetStatusText(kStatusPanelPhase, texts::kSearching);
  window.PumpEvents();

  SearchLimits limits;
  limits.MinWords = std::max(MinWords - pinnedCount, 1);
  limits.MaxWords = MaxWords - pinnedCount;
  limits.MinWordLength = MinWordLength;
  limits.Toista = settings.Toista;
  limits.Threads = Threads;
  // What the search is asked: nothing, the pinned words alone, or the rest.
  const bool pinnedAlone = !remainder.Missing && !RunPinned.empty() && remainder.Letters.empty();
  const bool nothing = remainder.Missing ||
                       (pinnedAlone && (pinnedCount < MinWords || pinnedCount > MaxWords)) ||
                       (!pinnedAlone && limits.MaxWords < 1);

  WindowSink windowSink(window, AnagramCount, ResultCount, CancelRequested, ResultLimit);
  const bool best = Order == ResultOrder::Best;
  if (!best && RunPinned.empty()) {
    // The plain run: the window's sink alone, at the search's own speed.
    AnagramCount = engine.Search(limits, windowSink);
    VisitedCount = AnagramCount;
  } else {
    SteeringOptions options;
    options.Pinned = RunPinned;
    options.Best = best;
    options.LiveRows = LiveRows;
    options.ResultLimit = ResultLimit;
    options.VisitBound = VisitBound;
    std::vector<WordScore> pinnedScores;
    if (best) {
      const LineScorer scorer(SourceText, Commonness);
      for (const std::string& w : RunPinned) pinnedScores.push_back(scorer.Word(w));
      BestCandidates = std::make_unique<CandidateScores>();
      for (std::int32_t i = 0; i < CandidateCount; ++i) {
        const std::string_view w = engine.CandidateWord(i);
        BestCandidates->Add(w, scorer.Word(w));
      }
      BestCandidates->SetRowText(RunPinned, !settings.Toista);
      // A table that is there but cannot be read is said once; the lines
      // rank without it.
      if (Commonness) {
        for (const std::string& text : Commonness->TakeProblems()) window.ShowPlainMessage(text);
      }
      // A window that reads no row (a count) is shown none: none is kept.
      if (window.ReadsRowTexts())
        Best = std::make_unique<BestRows>(static_cast<std::size_t>(std::max(ResultLimit, 0)));
    }
    SteeringSink sink(windowSink, window, options, pinnedScores, BestCandidates.get(), Best.get());
    if (pinnedAlone) {
      if (!nothing && sink.OnFirstLevelCandidate(0)) sink.OnAnagram(1, {});
    } else if (!nothing) {
      engine.Search(limits, sink);
    }
    VisitedCount = sink.Visited();
    AnagramCount = VisitedCount;
    if (best) {
      if (Best) {
        ShowBestRows();
      } else {
        // As many as would be shown: the best ResultLimit.
        if (ResultLimit > 0) AnagramCount = std::min<std::int64_t>(AnagramCount, ResultLimit);
        BestCandidates.reset();
      }
    }
  }
  ResultCount = Saturate(AnagramCount);
  // Read before the end steps, which pump no events.
  const auto endNow = [this] {
    return window.IsTerminating() ? RunEnd::Quit : (CancelRequested ? RunEnd::Cancelled : RunEnd::Done);
  };
  RunEnd end = endNow();

  if (CountAll && end == RunEnd::Done) {
    if (nothing) {
      Total = AnagramTotalCount{};
    } else if (pinnedAlone) {
      Total = AnagramTotalCount{1, false};
    } else {
      // The count of big requests takes minutes: the first words counted move
      // the progress bar, and what they began shows as "at least" beside the rows.
      window.SetStatusText(kStatusPanelPhase, texts::kCounting);
      CountProgress progress;
      std::int32_t firstWords = 0;
      Total = CountAllAnagrams(
          engine, limits,
          [this, &progress, &firstWords] {
            if (progress.FirstWords != firstWords) {
              firstWords = progress.FirstWords;
              window.SetProgressMax(firstWords);
            }
            window.SetProgressPosition(progress.FirstWordsDone);
            window.SetCountLabel(CountLabelWithTotal(
                AnagramCount, {progress.Counted.Count, progress.Counted.Saturated}, true));
            window.PumpEvents();
            return !window.IsTerminating() && !CancelRequested;
          },
          progress);
      if (!Total) {
        end = endNow();  // (the count was stopped: as a stopped search)
        if (end == RunEnd::Cancelled)
          StoppedTotal = AnagramTotalCount{progress.Counted.Count, progress.Counted.Saturated};
      }
    }
  }

  FinishRun();
  // A stopped run has not found that there is nothing: its status says so.
  if (AnagramCount == 0 && end == RunEnd::Done) window.ShowPlainMessage(NoResultMessage(SourceText));
  return end;
}

void GenerationRun::State::ShowBestRows() {
  if (!Best) return;
  Best->Finish();
  AnagramCount = static_cast<std::int64_t>(Best->Size());
  ResultCount = Saturate(AnagramCount);
  // No rows: the list keeps its one empty row, as in the found order.
  if (Best->Size() > 0) {
    window.SetResultRowCount(ResultCount);
    std::int64_t row = 0;
    PassBestRows(*Best, *BestCandidates, Threads,
                 [&](std::string_view text) { window.SetResultCell(Saturate(row++), text); });
  }
  Best.reset();
  BestCandidates.reset();
}

void GenerationRun::State::FinishRun() {
  window.SetCommandsEnabled(true);
  window.SetCountLabel(CountText(AnagramCount));
  engine.ReleaseRunLists();
  ElapsedMicroseconds = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - Start).count();
  window.SetSpeedLabel(SpeedText(AnagramCount, ElapsedMicroseconds));
  window.SetCancelEnabled(false);
  window.SetProgressPosition(0);
  // The total stops at the largest 32-bit count instead of wrapping round.
  settings.Luodut = Saturate(std::int64_t{settings.Luodut} + AnagramCount);
  window.SetTotalLabel(std::to_string(settings.Luodut));
}

void GenerationRun::State::FinishAfterMemoryRanOut() {
  // The search's own structures went with the unwinding; the run's lists go
  // first, so that the steps below have memory to work with.
  engine.ReleaseRunLists();
  // The rows the window was given are the anagrams found so far; a
  // best-first run shows the best of them.
  AnagramCount = std::max<std::int64_t>(AnagramCount, ResultCount);
  VisitedCount = AnagramCount;
  if (Best) {
    try {
      ShowBestRows();
    } catch (const std::bad_alloc&) {
      // The sort's buffer did not fit: the rows found as shown stay.
      Best.reset();
      BestCandidates.reset();
    }
  }
  FinishRun();
  window.ShowErrorMessage(texts::kOutOfMemory);
}

GenerationRun::GenerationRun(Engine& engine, Settings& settings, WindowOperations& window)
    : state_(std::make_unique<State>(engine, settings, window)) {}

GenerationRun::~GenerationRun() = default;

RunOutcome GenerationRun::btOKClick() {
  State& s = *state_;
  // The start button is disabled during a run; a click that still arrives
  // from inside one of its pumps must not start a second run on the same state.
  if (s.Running) return {RunEnd::Ignored, {}};

  const auto refuse = [&s](RunEnd end, const std::string& message) {
    s.window.ShowErrorMessage(message);
    return RunOutcome{end, message};
  };
  s.ReadLimits();
  if (s.engine.WordCount() == 0) return refuse(RunEnd::NoDictionary, texts::kNoWords);
  const std::string text = s.window.GetSourceText();
  if (text.empty()) return refuse(RunEnd::Refused, texts::kNoText);
  // One byte is one character in code page 1252; spaces count.
  if (static_cast<std::int64_t>(text.size()) < std::int64_t{s.MinWords} * s.MinWordLength)
    return refuse(RunEnd::Refused, texts::kTooShort);
  // Each pinned word must find its letters in the source, after those before it took theirs.
  std::vector<std::string> pinned = RunWords(s.Pinned);
  const std::string letters = LowerCaseAnsi(StripSpaces(text));
  if (const auto missing = TakeOutPinned(letters, pinned).Missing) {
    const std::string& word = pinned[*missing];
    return refuse(RunEnd::Refused, PinnedWordRefusal(word, FitsInLetters(letters, word)));
  }
  s.RunPinned = std::move(pinned);
  s.RunExcluded = RunWords(s.Excluded);
  s.Total.reset();
  s.StoppedTotal.reset();
  s.Best.reset();
  s.BestCandidates.reset();

  struct RunningFlag {
    bool& flag;
    explicit RunningFlag(bool& f) : flag(f) { flag = true; }
    ~RunningFlag() { flag = false; }
  } running(s.Running);

  s.window.SetCountLabel(CountText(0));
  s.SourceText = text;
  s.window.SetStartEnabled(false);
  RunOutcome outcome;
  try {
    outcome.End = s.GenerateAnagrams();
  } catch (const std::bad_alloc&) {
    s.FinishAfterMemoryRanOut();
    outcome = {RunEnd::OutOfMemory, texts::kOutOfMemory};
  }
  s.window.SetStartEnabled(true);
  return outcome;
}

void GenerationRun::btCancelClick() {
  state_->CancelRequested = true;
}

bool GenerationRun::IsRunning() const {
  return state_->Running;
}
const std::string& GenerationRun::SourceText() const {
  return state_->SourceText;
}
std::int32_t GenerationRun::ResultCount() const {
  return state_->ResultCount;
}
std::int64_t GenerationRun::AnagramCount() const {
  return state_->AnagramCount;
}
std::int32_t GenerationRun::CandidateCount() const {
  return state_->CandidateCount;
}
std::int64_t GenerationRun::ElapsedMicroseconds() const {
  return state_->ElapsedMicroseconds;
}
void GenerationRun::SetResultOrder(ResultOrder order) {
  state_->Order = order;
}
ResultOrder GenerationRun::Order() const {
  return state_->Order;
}
void GenerationRun::SetVisitBound(std::int64_t bound) {
  state_->VisitBound = std::max<std::int64_t>(bound, 0);
}
std::int64_t GenerationRun::VisitedCount() const {
  return state_->VisitedCount;
}
void GenerationRun::SetLiveRows(bool live) {
  state_->LiveRows = live;
}
void GenerationRun::SetCommonness(const CommonnessTable* table) {
  state_->Commonness = table;
}
std::int32_t GenerationRun::Score(std::string_view row) const {
  return ScoreLine(row, state_->SourceText, state_->Commonness);
}
std::string GenerationRun::ScoreText(std::string_view row) const {
  return "Pisteet: " + std::to_string(Score(row));
}
void GenerationRun::SetPinnedWords(std::vector<std::string> words) {
  state_->Pinned = std::move(words);
}
const std::vector<std::string>& GenerationRun::PinnedWords() const {
  return state_->Pinned;
}
void GenerationRun::SetExcludedWords(std::vector<std::string> words) {
  state_->Excluded = std::move(words);
}
const std::vector<std::string>& GenerationRun::ExcludedWords() const {
  return state_->Excluded;
}
std::string GenerationRun::SteeringHeaderLine() const {
  return kl::SteeringHeaderLine(state_->RunPinned, state_->RunExcluded);
}
void GenerationRun::SetCountAll(bool countAll) {
  state_->CountAll = countAll;
}
std::optional<AnagramTotalCount> GenerationRun::StoppedTotal() const {
  return state_->StoppedTotal;
}
std::optional<AnagramTotalCount> GenerationRun::Total() const {
  return state_->Total;
}

void GenerationRun::SetResultLimit(std::int32_t limit) {
  state_->ResultLimit = std::max(limit, 0);
}
void GenerationRun::SetThreads(std::int32_t threads) {
  state_->Threads = std::max(threads, 0);
}
std::int32_t GenerationRun::ResultLimit() const {
  return state_->ResultLimit;
}

}  // namespace kl
