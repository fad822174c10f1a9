#pragma once
// The generation run: everything between a press of "Aloita" and the finished
// result list, over the window operations of window_operations.h. Standard C++
// only; the window, the tests and the command-line tool all drive it the same way.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace kl {

class Engine;
class WindowOperations;
struct Settings;

/// A dictionary file that exists but could not be opened or read.
struct DictionaryReadError {
  int Code = 0;      ///< the system's error number
  std::string Text;  ///< the system's text for it (code page 1252)
};

/// Loads the dictionary named by `sanasto` from `programFolder` (which ends in
/// a path separator) into the engine, as the main window does at start-up:
/// pumps once, shows the not-found message or sets status panel 0 to
/// "N sanaa muistissa". Returns the read error, if any; the words read before
/// it stay loaded.
std::optional<DictionaryReadError> LoadDictionary(Engine& engine, const std::string& programFolder,
                                                  const std::string& sanasto, WindowOperations& window);

/// One main window's generation runs. Holds SourceText and ResultCount for the
/// export commands; adds each run's count to `settings.Luodut`.
class GenerationRun final {
public:
  GenerationRun(Engine& engine, Settings& settings, WindowOperations& window);
  ~GenerationRun();

  /// The start button: checks the request, then runs it to the end.
  void btOKClick();
  /// The cancel button: the running search stops at its next poll.
  void btCancelClick();

  /// True from the start of a run until its last step.
  bool IsRunning() const;
  /// The source box's text as typed when the last accepted request started.
  const std::string& SourceText() const;
  /// Anagrams produced by the last run.
  std::int32_t ResultCount() const;

  // (further members: see the implementation's header comments)
private:
  struct State;
  std::unique_ptr<State> state_;
};

/// The speed text of the statistics box: at most three significant digits,
/// "." as the decimal separator, e.g. "2.33", "1.5E3".
std::string FormatSpeed(double anagramsPerSecond);

}  // namespace kl
