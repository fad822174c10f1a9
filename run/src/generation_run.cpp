// The generation run: it checks a request, prepares the engine, runs the
// candidates and the search (or the count) through a sink that decides whether
// to go on, and finishes the run. Loading the dictionary and the texts it shows
// are in units of their own.

#include "run/generation_run.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <limits>
#include <optional>
#include <unordered_set>

#include "best_texts.h"
#include "engine/cp1252.h"
#include "engine/engine.h"
#include "engine/letters.h"
#include "run/first_parts.h"
#include "steering_sink.h"
#include "window_sink.h"

namespace kl {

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

// ---------------------------------------------------------------------------
// The run.

using Clock = std::chrono::steady_clock;

struct GenerationRun::State {
  State(Engine& e, WindowOperations& w, std::int32_t* total) : engine(e), window(w), createdTotal(total) {}

  Engine& engine;
  WindowOperations& window;
  std::int32_t* createdTotal;

  Request Asked;  // the request of the run under way or last started
  std::string SourceText;
  std::string SourceLetters;
  std::int32_t ResultCount = 0;   // the window's count, at most the largest 32-bit one
  std::int64_t AnagramCount = 0;  // the true count
  std::int64_t ToldCount = 0;     // the search's own count at its last first word
  bool CancelRequested = false;
  RunPhase Phase = RunPhase::Idle;

  bool Running = false;
  std::int32_t CandidateCount = 0;
  // A monotonic clock: a change of the system time cannot distort the speed.
  Clock::time_point Start = Clock::now();
  std::int64_t ElapsedMicroseconds = 0;

  std::int64_t VisitedCount = 0;
  const CommonnessTable* Commonness = nullptr;
  const FirstParts* Parts = nullptr;
  bool CompoundsUsed = false;                       // by the last run
  std::vector<std::string> RunPinned, RunExcluded;  // of the last accepted run, as RunWords makes them
  std::optional<AnagramTotal> Total;
  std::optional<AnagramTotal> StoppedTotal;
  // The best rows of a best-first run, kept here so that a run that runs out
  // of memory can still show them.
  std::unique_ptr<BestRows> Best;
  std::unique_ptr<CandidateScores> BestCandidates;  // their words' scores and texts

  /// The phase, then its text in the status panel.
  void Enter(RunPhase phase, const char* text);
  void ShowBestRows();
  RunEnd GenerateAnagrams();
  void FinishRun();
  void FinishAfterMemoryRanOut();
};

void GenerationRun::State::Enter(RunPhase phase, const char* text) {
  Phase = phase;
  window.SetStatusText(kStatusPanelPhase, text);
}

RunEnd GenerationRun::State::GenerateAnagrams() {
  window.SetProgressPosition(0);
  window.SetCancelEnabled(true);
  CancelRequested = false;
  Enter(RunPhase::Selecting, texts::kSelecting);
  ResultCount = 0;
  AnagramCount = 0;
  ToldCount = 0;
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
  CandidateCount = engine.SelectCandidates(remainder.Letters, Asked.MinWordLength, Asked.MaxWordLength);
  // Compounds join the words as candidates of their own, before the excluded
  // words leave: an excluded word is never used, whether a word or a compound.
  CompoundsUsed = false;
  if (Asked.Compounds && Parts) {
    const std::vector<std::string>& parts = Parts->Parts();
    for (const std::string& text : Parts->TakeProblems()) window.ShowPlainMessage(text);
    CompoundsUsed = !parts.empty();
    if (CompoundsUsed) CandidateCount = engine.AddCompounds(parts, Asked.MinWordLength, Asked.MaxWordLength);
  }
  // Excluded words are never used: they leave the candidates, and the search
  // and the count never meet them.
  if (!RunExcluded.empty()) {
    const std::unordered_set<std::string_view> excluded(RunExcluded.begin(), RunExcluded.end());
    CandidateCount = engine.DropCandidates([&](std::string_view w) { return excluded.count(w) != 0; });
  }
  window.SetProgressMax(CandidateCount);
  Enter(RunPhase::Searching, texts::kSearching);
  window.PumpEvents();

  SearchLimits limits;
  limits.MinWords = std::max(Asked.MinWords - pinnedCount, 1);
  limits.MaxWords = Asked.MaxWords - pinnedCount;
  limits.MinWordLength = Asked.MinWordLength;
  limits.KeepOrderings = Asked.KeepOrderings;
  limits.Threads = Asked.Threads;
  // What the search is asked: nothing, the pinned words alone, or the rest.
  const bool pinnedAlone = !remainder.Missing && !RunPinned.empty() && remainder.Letters.empty();
  const bool nothing = remainder.Missing ||
                       (pinnedAlone && (pinnedCount < Asked.MinWords || pinnedCount > Asked.MaxWords)) ||
                       (!pinnedAlone && limits.MaxWords < 1);

  WindowSink windowSink(window, AnagramCount, ResultCount, CancelRequested, Asked.ResultLimit, &ToldCount);
  const bool best = Asked.Order == ResultOrder::Best;
  const bool plain = !best && RunPinned.empty();
  // A count of all for a window that shows no row (the tool's --count-all)
  // lists nothing first: the rows a search would find are the first of the
  // counted lines, up to the limit, so the count alone gives both figures.
  const bool countOnly = plain && Asked.CountAll && !window.ReadsRowTexts() && !nothing;
  if (countOnly) {
    AnagramCount = 0;
    VisitedCount = 0;
  } else if (plain) {
    // The plain run: the window's sink alone, at the search's own speed.
    AnagramCount = engine.Search(limits, windowSink);
    VisitedCount = AnagramCount;
  } else {
    SteeringOptions options;
    options.Pinned = RunPinned;
    options.Best = best;
    options.LiveRows = Asked.LiveRows;
    options.ResultLimit = Asked.ResultLimit;
    options.VisitBound = Asked.VisitBound;
    std::vector<WordScore> pinnedScores;
    if (best) {
      const LineScorer scorer(SourceText, Commonness);
      for (const std::string& w : RunPinned) pinnedScores.push_back(scorer.Word(w));
      BestCandidates = std::make_unique<CandidateScores>();
      for (std::int32_t i = 0; i < CandidateCount; ++i) {
        const std::string_view w = engine.CandidateWord(i);
        const auto firstLength = static_cast<std::size_t>(engine.CandidateFirstPartLength(i));
        if (firstLength == 0) {
          BestCandidates->Add(w, scorer.Word(w));
        } else {
          const std::optional<FirstPart> first = Parts ? Parts->Find(w.substr(0, firstLength)) : std::nullopt;
          BestCandidates->Add(w, scorer.Compound(w, firstLength, first ? &*first : nullptr));
        }
      }
      BestCandidates->SetRowText(RunPinned, pinnedScores, !Asked.KeepOrderings);
      BestCandidates->Finish();
      // A table that is there but cannot be read is said once; the lines
      // rank without it.
      if (Commonness) {
        for (const std::string& text : Commonness->TakeProblems()) window.ShowPlainMessage(text);
        // The words' fits are made: the grammar table's memory goes to the rows.
        Commonness->RestGrammar();
      }
      // A window that reads no row (a count) is shown none: none is kept.
      if (window.ReadsRowTexts())
        Best = std::make_unique<BestRows>(static_cast<std::size_t>(std::max(Asked.ResultLimit, 0)));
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
        // As many as would be shown: the best Asked.ResultLimit.
        if (Asked.ResultLimit > 0) AnagramCount = std::min<std::int64_t>(AnagramCount, Asked.ResultLimit);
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

  if (Asked.CountAll && end == RunEnd::Done) {
    if (nothing) {
      Total = AnagramTotal{};
    } else if (pinnedAlone) {
      Total = AnagramTotal{1, false};
    } else if (plain && !countOnly && (Asked.ResultLimit <= 0 || AnagramCount < Asked.ResultLimit)) {
      // The search came to its end below the limit: its lines are all.
      Total = AnagramTotal{static_cast<std::uint64_t>(AnagramCount), false};
    } else {
      // The count of big requests takes minutes: the first words counted move
      // the progress bar, and what they began shows as "at least" beside the
      // rows. The count sums the search's memoised graph over the same
      // candidates (the excluded words already left out) without listing.
      Enter(RunPhase::Counting, texts::kCounting);
      CountProgress progress;
      std::int32_t firstWords = 0;
      Total = engine.CountAll(
          limits,
          [this, &progress, &firstWords] {
            if (progress.FirstWords != firstWords) {
              firstWords = progress.FirstWords;
              window.SetProgressMax(firstWords);
            }
            window.SetProgressPosition(progress.FirstWordsDone);
            window.SetCountLabel(CountLabelWithTotal(AnagramCount, progress.Counted, true));
            window.PumpEvents();
            return !window.IsTerminating() && !CancelRequested;
          },
          progress);
      if (!Total) {
        end = endNow();  // (the count was stopped: as a stopped search)
        if (end == RunEnd::Cancelled) StoppedTotal = progress.Counted;
      }
      if (countOnly) {
        // The rows found: the lines counted, up to the limit (those counted
        // so far when the count was stopped).
        const std::optional<AnagramTotal>& counted = Total ? Total : StoppedTotal;
        const std::uint64_t lines = counted ? counted->Count : 0;
        const auto most = static_cast<std::uint64_t>(
            Asked.ResultLimit > 0 ? Asked.ResultLimit : std::numeric_limits<std::int64_t>::max());
        AnagramCount = static_cast<std::int64_t>(std::min(lines, most));
        VisitedCount = AnagramCount;
        ResultCount = Saturate(AnagramCount);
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
    PassBestRows(*Best, *BestCandidates, Asked.Threads,
                 [&](std::string_view text) { window.SetResultCell(Saturate(row++), text); });
  }
  Best.reset();
  BestCandidates.reset();
}

void GenerationRun::State::FinishRun() {
  Phase = RunPhase::Idle;  // (the run's end texts from here on)
  window.SetCommandsEnabled(true);
  window.SetCountLabel(CountText(AnagramCount));
  engine.ReleaseRunLists();
  ElapsedMicroseconds = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - Start).count();
  window.SetSpeedLabel(SpeedText(AnagramCount, ElapsedMicroseconds));
  window.SetCancelEnabled(false);
  window.SetProgressPosition(0);
  // The total stops at the largest 32-bit count instead of wrapping round.
  if (createdTotal) {
    *createdTotal = Saturate(std::int64_t{*createdTotal} + AnagramCount);
    window.SetTotalLabel(std::to_string(*createdTotal));
  }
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

GenerationRun::GenerationRun(Engine& engine, WindowOperations& window, std::int32_t* createdTotal)
    : state_(std::make_unique<State>(engine, window, createdTotal)) {}

GenerationRun::~GenerationRun() = default;

RunOutcome GenerationRun::Start(const Request& request) {
  State& s = *state_;
  // The start button is disabled during a run; a click that still arrives
  // from inside one of its pumps must not start a second run on the same state.
  if (s.Running) return {RunEnd::Ignored, {}};

  const auto refuse = [&s](RunEnd end, const std::string& message) {
    s.window.ShowErrorMessage(message);
    return RunOutcome{end, message};
  };
  s.Asked = request;
  s.Asked.ResultLimit = std::max(request.ResultLimit, 0);
  s.Asked.Threads = std::max(request.Threads, 0);
  s.Asked.VisitBound = std::max<std::int64_t>(request.VisitBound, 0);
  if (s.engine.WordCount() == 0) return refuse(RunEnd::NoDictionary, texts::kNoWords);
  const std::string& text = request.SourceText;
  if (text.empty()) return refuse(RunEnd::Refused, texts::kNoText);
  // One byte is one character in code page 1252; spaces count.
  if (static_cast<std::int64_t>(text.size()) < std::int64_t{request.MinWords} * request.MinWordLength)
    return refuse(RunEnd::Refused, texts::kTooShort);
  // Each pinned word must find its letters in the source, after those before it took theirs.
  std::vector<std::string> pinned = RunWords(request.Steering.Pinned());
  const std::string letters = LowerCaseAnsi(StripSpaces(text));
  if (const auto missing = TakeOutPinned(letters, pinned).Missing) {
    const std::string& word = pinned[*missing];
    return refuse(RunEnd::Refused, PinnedWordRefusal(word, FitsInLetters(letters, word)));
  }
  s.RunPinned = std::move(pinned);
  s.RunExcluded = RunWords(request.Steering.Excluded());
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

void GenerationRun::Cancel() {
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
std::int64_t GenerationRun::LiveCount() const {
  return std::max(state_->AnagramCount, state_->ToldCount);
}
RunPhase GenerationRun::Phase() const {
  return state_->Phase;
}
std::int32_t GenerationRun::CandidateCount() const {
  return state_->CandidateCount;
}
std::int64_t GenerationRun::ElapsedMicroseconds() const {
  return state_->ElapsedMicroseconds;
}
ResultOrder GenerationRun::Order() const {
  return state_->Asked.Order;
}
std::int64_t GenerationRun::VisitedCount() const {
  return state_->VisitedCount;
}
void GenerationRun::SetCommonness(const CommonnessTable* table) {
  state_->Commonness = table;
}
void GenerationRun::SetFirstParts(const FirstParts* parts) {
  state_->Parts = parts;
}
bool GenerationRun::CompoundsUsed() const {
  return state_->CompoundsUsed;
}
std::int32_t GenerationRun::Score(std::string_view row) const {
  // A row is scored in the order it is shown: its best when the orderings
  // of the same words are dropped (the shown order is that), else as it is.
  return ScoreLine(row, state_->SourceText, state_->Commonness, !state_->Asked.KeepOrderings,
                   state_->RunPinned.size());
}
std::string GenerationRun::ScoreText(std::string_view row) const {
  return "Pisteet: " + std::to_string(Score(row));
}
std::string GenerationRun::SteeringHeaderLine() const {
  return kl::SteeringHeaderLine(state_->RunPinned, state_->RunExcluded);
}
std::optional<AnagramTotal> GenerationRun::StoppedTotal() const {
  return state_->StoppedTotal;
}
std::optional<AnagramTotal> GenerationRun::Total() const {
  return state_->Total;
}
std::int32_t GenerationRun::ResultLimit() const {
  return state_->Asked.ResultLimit;
}

}  // namespace kl
