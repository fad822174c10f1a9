#pragma once
// The generation run: everything between a press of "Aloita" and the finished
// result list, over the window operations of window_operations.h. Standard C++
// only; the window, the tests and the command-line tool all drive it the same way.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/search_sink.h"
#include "run/request.h"

namespace kl {

class CommonnessTable;
class FirstParts;
class Engine;
class WindowOperations;

/// A dictionary file that exists but could not be opened or read, or whose
/// words did not fit in memory.
struct DictionaryReadError {
  int Code = 0;              ///< the system's error number
  std::string Text;          ///< the system's text for it (code page 1252)
  bool OutOfMemory = false;  ///< memory ran out: Text is texts::kOutOfMemoryLoading
};

/// Whether a `Sanasto` setting is a full path ("/..." outside Windows; a
/// drive's root or a share on Windows) rather than a name in the program's folder.
bool IsFullPath(const std::string& sanasto);

/// The path LoadDictionary opens for `sanasto` in `programFolder`: the two
/// joined, or the setting alone when it is a full path; the setting converted
/// to the file system's encoding.
std::string DictionaryPath(const std::string& programFolder, const std::string& sanasto);

/// Loads the dictionary named by `sanasto` (code page 1252) from
/// `programFolder` (which ends in a path separator and is in the file
/// system's own encoding: UTF-8 outside Windows) into the engine, as the main window does at start-up:
/// pumps once, shows the not-found message or sets status panel 0 to
/// "N sanaa muistissa". Returns the read error, if any; the words read before
/// it stay loaded. When memory runs out, no word stays loaded (so that the
/// program can go on) and the error says so.
std::optional<DictionaryReadError> LoadDictionary(Engine& engine, const std::string& programFolder,
                                                  const std::string& sanasto, WindowOperations& window);
/// The same, and reads the dictionary's commonness table (its path with
/// ".freq" added) into `commonness` when the dictionary loaded; a dictionary
/// without one leaves `commonness` empty (lines then rank by their shape).
std::optional<DictionaryReadError> LoadDictionary(Engine& engine, const std::string& programFolder,
                                                  const std::string& sanasto, WindowOperations& window,
                                                  CommonnessTable& commonness);

/// The bundled list of Finnish first names and surnames, in the program's
/// folder beside suomi.dic, with its commonness table nimet.dic.freq.
inline constexpr const char* kNamesList = "nimet.dic";

/// What LoadDictionary reads besides the dictionary.
struct DictionaryExtras {
  /// Given: the dictionary's commonness table is named in it, to be read when
  /// a run first ranks, and with the names the names list's table after it
  /// (a name takes its commonness from there unless the dictionary's table
  /// has a line for it).
  CommonnessTable* Commonness = nullptr;
  /// Given: the dictionary's first-parts list (its path with ".alku" added)
  /// is named in it, to be read when a run first makes compounds.
  FirstParts* Compounds = nullptr;
  /// Given: the folder (ending in a path separator, in the file system's
  /// encoding) of the names list `kNamesList`, whose words not already in the
  /// dictionary follow its words (the `Nimet` setting); "N sanaa muistissa"
  /// then counts them all. A names list that is missing or cannot be read is
  /// told in a plain message and leaves the dictionary's words as they are
  /// (those read before a read error are added).
  std::optional<std::string> NamesFolder;
};

/// The same, with what `extras` asks for besides; the other two forms are this one.
std::optional<DictionaryReadError> LoadDictionary(Engine& engine, const std::string& programFolder,
                                                  const std::string& sanasto, WindowOperations& window,
                                                  const DictionaryExtras& extras);

/// The message for a names list that is not found (code page 1252).
std::string NamesListNotFoundMessage();
/// The message for a names list whose name is taken by no regular file (a
/// folder, a pipe, a device), which is not read (code page 1252).
std::string NamesListNotAFileMessage();
/// The message for a names list that could not be read, with the system's
/// text for it (code page 1252).
std::string NamesListReadMessage(const std::string& systemText);

/// The texts of a run and of dictionary loading (code page 1252).
namespace texts {
inline constexpr const char* kNoWords = "Sanoja ei ole ladattu!";
inline constexpr const char* kNoText = "Anna sanat, joista anagrammi luodaan!";
inline constexpr const char* kTooShort = "Antamasi teksti on lyhyempi kuin lyhin sallittu anagrammi!";
inline constexpr const char* kSelecting = "Etsit\xE4\xE4n sopivia sanoja...";
inline constexpr const char* kSearching = "Muodostetaan anagrammeja...";
inline constexpr const char* kCounting = "Lasketaan kaikkia anagrammeja...";
inline constexpr const char* kWordsLoaded = " sanaa muistissa";
inline constexpr const char* kOutOfMemory =
    "Muisti loppui kesken. Haku pys\xE4ytettiin; jo l\xF6ytyneet anagrammit s\xE4ilyv\xE4t.";
inline constexpr const char* kOutOfMemoryLoading = "Muisti loppui kesken sanastoa luettaessa.";
}  // namespace texts

/// The refusal of a run with a pinned word whose letters are not in the
/// source text (after the pinned words before it took theirs), naming it as
/// QuotedInMessage does.
std::string PinnedWordRefusal(const std::string& word, bool afterOtherPinned);

/// The export's extra header line for the pinned and excluded words, e.g.
/// "Pidetyt sanat: kissa, koira. Pois j\xE4tetyt sanat: ja." (code page 1252);
/// "" when neither is set, and then the export has no extra line.
std::string SteeringHeaderLine(const std::vector<std::string>& pinned,
                               const std::vector<std::string>& excluded);

/// The order's settings value (`Jarjestys`): 0 found, 1 best; any other value
/// reads as found.
ResultOrder ResultOrderFromSetting(std::int32_t jarjestys);
std::int32_t SettingFromResultOrder(ResultOrder order);

/// "4115189", or ">=18446744073709551615" when saturated.
std::string TotalCountText(const AnagramTotal& total);
/// The count label beside the count of all: "(32 766 / 4 115 189 kpl)", both
/// numbers in groups of three; with `atLeast` (a count still going on, or
/// stopped) "(32 766 / v\xE4hint\xE4\xE4n 1 024 kpl)"; a saturated count
/// "yli 18 triljoonaa" (code page 1252).
std::string CountLabelWithTotal(std::int64_t shown, const AnagramTotal& total, bool atLeast = false);
/// A number in groups of three digits separated by blanks: "4 115 189".
std::string GroupedNumber(std::uint64_t value);

/// The not-found message of dictionary loading, quoting the `Sanasto` setting.
std::string DictionaryNotFoundMessage(const std::string& sanasto);
/// The message of a run that found nothing: "0 anagrammia sanoille '<text>'.",
/// the text as QuotedInMessage gives it.
std::string NoResultMessage(const std::string& sourceText);
/// The user's text as a message quotes it: whole up to 60 characters, else
/// its first 60 and "\x85" (the ellipsis in code page 1252), so that a pasted
/// book does not make a box larger than the screen.
std::string QuotedInMessage(const std::string& text);

/// How a press of the start button ended.
enum class RunEnd {
  Done,          ///< searched to the end or to the result limit
  Refused,       ///< the request was refused with an error message; nothing ran
  NoDictionary,  ///< no words are loaded: texts::kNoWords shown; nothing ran
  Cancelled,     ///< the cancel button stopped the search
  Quit,          ///< the program's quitting (IsTerminating) stopped the search
  OutOfMemory,   ///< memory ran out: a stopped run, texts::kOutOfMemory shown
  Ignored,       ///< a run was already going on: nothing started
};

struct RunOutcome {
  RunEnd End = RunEnd::Done;
  /// The message shown for Refused (also a pinned word's PinnedWordRefusal), NoDictionary and OutOfMemory
  /// (code page 1252); empty otherwise.
  std::string Message;
};

/// What a run is doing, as its status panel says it.
enum class RunPhase {
  Idle,       ///< no run, or a run's first and last steps
  Selecting,  ///< texts::kSelecting: the candidates are chosen
  Searching,  ///< texts::kSearching: the search lists the anagrams
  Counting,   ///< texts::kCounting: the count of all
};

/// One main window's generation runs (or the tool's one). Holds the last
/// accepted request's source text and counts for the export commands.
class GenerationRun final {
public:
  /// `createdTotal`, when given, is the running total of anagrams created
  /// (the window's `Luodut`): each run adds its count to it, stopping at the
  /// largest 32-bit count, and shows it with SetTotalLabel.
  GenerationRun(Engine& engine, WindowOperations& window, std::int32_t* createdTotal = nullptr);
  ~GenerationRun();
  GenerationRun(const GenerationRun&) = delete;
  GenerationRun& operator=(const GenerationRun&) = delete;

  /// Checks `request`, then runs it to the end. A run that runs out of memory
  /// ends like a stopped one (the rows found so far stay, the run's lists are
  /// released, the window is usable again) and shows texts::kOutOfMemory.
  ///
  /// The best-first order goes on past the result limit (to the visit
  /// bound), keeping the best ResultLimit rows (all with no limit); with
  /// LiveRows the rows show as found during the run (at most ResultLimit of
  /// them), and at its end, or when it is cancelled or runs out of memory, the
  /// list is rewritten with the best rows found, best first (ties in the found
  /// order). With the orderings dropped each row's words are put in one fixed
  /// order (see rank.cpp). ResultCount is then the rows shown; AnagramCount
  /// too, and VisitedCount the anagrams the search went through.
  RunOutcome Start(const Request& request);
  /// The running search stops at its next poll.
  void Cancel();

  /// True from the start of a run until its last step.
  bool IsRunning() const;
  /// The source text as typed when the last accepted request started.
  const std::string& SourceText() const;
  /// Anagrams produced by the last run, as the window counts them: at most
  /// the largest 32-bit count.
  std::int32_t ResultCount() const;
  /// Anagrams produced by the last run, the true number.
  std::int64_t AnagramCount() const;
  /// During a search, the count as it can be told now: the larger of the
  /// anagrams passed on and the search's own count at its last first word
  /// (which lines still on their way to the window, or in the best-first
  /// order those gone through, make larger).
  std::int64_t LiveCount() const;
  /// The phase of the run under way; it changes just before the status
  /// panel's text, and is Idle from the run's end steps on.
  RunPhase Phase() const;
  /// Candidates of the last run (the progress bar's maximum).
  std::int32_t CandidateCount() const;
  /// The timed span of the last run (candidate selection, search and release
  /// of the run's lists), measured on a monotonic clock.
  std::int64_t ElapsedMicroseconds() const;
  /// The result limit and the order of the last request started (before
  /// any: the defaults).
  std::int32_t ResultLimit() const;
  ResultOrder Order() const;
  /// Anagrams the last run's search went through: for the found order the same
  /// as AnagramCount.
  std::int64_t VisitedCount() const;

  /// The commonness table the score uses (null or empty: the line's shape
  /// alone). Not owned; must outlive the runs.
  void SetCommonness(const CommonnessTable* table);
  /// The first parts compounds are made of when a request asks for
  /// compounds (null or empty: none are made; a list that could not be read is told
  /// once in a plain message). Not owned; must outlive the runs.
  void SetFirstParts(const FirstParts* parts);
  /// Whether the last run made compounds (they were asked for and there were
  /// first parts), e.g. for the header of a saved list.
  bool CompoundsUsed() const;
  /// The score of a row of the last run (its source text), higher better,
  /// e.g. for a tooltip; see ScoreLine.
  std::int32_t Score(std::string_view row) const;
  /// A tooltip's text for a row: "Pisteet: 812".
  std::string ScoreText(std::string_view row) const;

  /// SteeringHeaderLine for the words of the last accepted run.
  std::string SteeringHeaderLine() const;

  /// The last run's count of all anagrams, when it made one.
  std::optional<AnagramTotal> Total() const;
  /// The last run's count of all when Cancel stopped it: the anagrams it had
  /// counted by then, at least that many in all.
  std::optional<AnagramTotal> StoppedTotal() const;

private:
  struct State;
  std::unique_ptr<State> state_;
};

/// The speed text of the statistics box: at most three significant digits,
/// "." as the decimal separator, e.g. "2.33", "1.5E3".
std::string FormatSpeed(double anagramsPerSecond);

/// The speed label's text for `resultCount` anagrams in `elapsedMicroseconds`.
/// A span of 0 (shorter than the clock's resolution) counts as one microsecond,
/// so the text always shows a number; 0 anagrams always give "0".
std::string SpeedText(std::int64_t resultCount, std::int64_t elapsedMicroseconds);

/// The text without its spaces (byte 32 only; tabs and byte 160 stay).
std::string StripSpaces(std::string_view text);

/// A spin edit's value as a limit: rounded to the nearest whole number, halves
/// to even. Values beyond the 32-bit range saturate; NaN gives 1.
std::int32_t RoundLimit(double value);

}  // namespace kl
