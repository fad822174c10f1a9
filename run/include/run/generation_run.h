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

namespace kl {

class CommonnessTable;
class Engine;
class WindowOperations;
struct Settings;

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

/// The order in which a run's rows end up.
enum class ResultOrder {
  Found,  ///< the search's order, as the rows are found (the default)
  Best,   ///< the best rows first by ScoreLine, ties in the found order
};
/// The order's settings value (`Jarjestys`): 0 found, 1 best; any other value
/// reads as found.
ResultOrder ResultOrderFromSetting(std::int32_t jarjestys);
std::int32_t SettingFromResultOrder(ResultOrder order);

/// The exact number of anagrams of a request, counted without listing them.
struct AnagramTotalCount {
  std::uint64_t Count = 0;
  bool Saturated = false;  ///< more than Count: the count stopped at the largest 64-bit number
};
/// "4115189", or ">=18446744073709551615" when saturated.
std::string TotalCountText(const AnagramTotalCount& total);
/// The count label beside the count of all: "(32 766 / 4 115 189 kpl)", both
/// numbers in groups of three; with `atLeast` (a count still going on, or
/// stopped) "(32 766 / v\xE4hint\xE4\xE4n 1 024 kpl)"; a saturated count
/// "yli 18 triljoonaa" (code page 1252).
std::string CountLabelWithTotal(std::int64_t shown, const AnagramTotalCount& total, bool atLeast = false);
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

/// One main window's generation runs. Holds SourceText and ResultCount for the
/// export commands; adds each run's count to `settings.Luodut`.
class GenerationRun final {
public:
  GenerationRun(Engine& engine, Settings& settings, WindowOperations& window);
  ~GenerationRun();
  GenerationRun(const GenerationRun&) = delete;
  GenerationRun& operator=(const GenerationRun&) = delete;

  /// The start button: checks the request, then runs it to the end. A run
  /// that runs out of memory ends like a stopped one (the rows found so far
  /// stay, the run's lists are released, the window is usable again) and
  /// shows texts::kOutOfMemory.
  RunOutcome btOKClick();
  /// The cancel button: the running search stops at its next poll.
  void btCancelClick();

  /// True from the start of a run until its last step.
  bool IsRunning() const;
  /// The source box's text as typed when the last accepted request started.
  const std::string& SourceText() const;
  /// Anagrams produced by the last run, as the window counts them: at most
  /// the largest 32-bit count.
  std::int32_t ResultCount() const;
  /// Anagrams produced by the last run, the true number.
  std::int64_t AnagramCount() const;
  /// Candidates of the last run (the progress bar's maximum).
  std::int32_t CandidateCount() const;
  /// The timed span of the last run (candidate selection, search and release
  /// of the run's lists), measured on a monotonic clock.
  std::int64_t ElapsedMicroseconds() const;

  /// The most anagrams one run produces; 0 (or a negative value) means no
  /// limit. The window keeps the default, 32766; the command-line tool may change it.
  void SetResultLimit(std::int32_t limit);
  std::int32_t ResultLimit() const;
  /// The threads the search uses (0, the default: one per core; 1: the run's
  /// own thread only). The lines and calls are the same.
  void SetThreads(std::int32_t threads);

  /// The order of the rows at the end of a run. Best: the search goes on past
  /// the result limit (to VisitBound anagrams), keeping the best ResultLimit
  /// rows (all with no limit); during the run the rows show as found, as in
  /// the found order (at most ResultLimit of them), and at its end, or when it
  /// is cancelled or runs out of memory, the list is rewritten with the best
  /// rows found, best first (ties in the found order). With the orderings
  /// dropped (Toista false) each row's words are put in one fixed order (see
  /// rank.cpp). ResultCount is then the rows shown; AnagramCount too, and
  /// VisitedCount the anagrams the search went through.
  void SetResultOrder(ResultOrder order);
  ResultOrder Order() const;
  /// The most anagrams a best-first run goes through (0: no bound); by
  /// default kDefaultVisitBound.
  static constexpr std::int64_t kDefaultVisitBound = 100'000'000;
  void SetVisitBound(std::int64_t bound);
  /// Best: whether the first rows show as found during the run (the window:
  /// yes, the default; the command-line tool, which writes rows once: no).
  void SetLiveRows(bool live);
  /// Anagrams the last run's search went through: for the found order the same
  /// as AnagramCount.
  std::int64_t VisitedCount() const;

  /// The commonness table the score uses (null or empty: the line's shape
  /// alone). Not owned; must outlive the runs.
  void SetCommonness(const CommonnessTable* table);
  /// The score of a row of the last run (its source text), higher better,
  /// e.g. for a tooltip; see ScoreLine.
  std::int32_t Score(std::string_view row) const;
  /// A tooltip's text for a row: "Pisteet: 812".
  std::string ScoreText(std::string_view row) const;

  /// Words every anagram must contain (code page 1252; case does not matter;
  /// an entry with spaces is several words; empty entries are ignored). Their
  /// letters are taken out of the source first; a run with one whose letters
  /// are not there is refused with PinnedWordRefusal. The pinned words count
  /// in the word limits but not in the word length limits; each row begins
  /// with them in the found order.
  void SetPinnedWords(std::vector<std::string> words);
  const std::vector<std::string>& PinnedWords() const;
  /// Words no anagram contains (code page 1252, as above).
  void SetExcludedWords(std::vector<std::string> words);
  const std::vector<std::string>& ExcludedWords() const;
  /// SteeringHeaderLine for the words of the last accepted run.
  std::string SteeringHeaderLine() const;

  /// With true, every run also counts all anagrams of its request
  /// (Engine::CountAll on the run's candidates), unless it was cancelled,
  /// quit or ran out of memory; Total gives the count.
  void SetCountAll(bool countAll);
  /// The last run's count of all anagrams, when it made one.
  std::optional<AnagramTotalCount> Total() const;
  /// The last run's count of all when the cancel button stopped it: the
  /// anagrams it had counted by then, at least that many in all.
  std::optional<AnagramTotalCount> StoppedTotal() const;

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
