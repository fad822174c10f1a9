#pragma once
// The one door between the anagram engine, the generation run and the main
// window. The window implements it (ui/main), and so does the command-line
// tool (cli/); the tests use a recording HeadlessWindow (tests/support/).
// Nothing here knows a widget.
//
// Every text crossing this interface is a single-byte string in code page 1252,
// the program's own character set ("ä" is the byte 0xE4).

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "engine/line_format.h"

namespace kl {

/// Status bar panels.
inline constexpr int kStatusPanelWords = 0;  ///< "… sanaa muistissa"
inline constexpr int kStatusPanelPhase = 1;  ///< the phase texts of a run

/// Operations the engine and the run perform on the main window.
class WindowOperations {
public:
  virtual ~WindowOperations() = default;

  /// Sets the text of status panel 0 (the first) or 1 (the second).
  virtual void SetStatusText(int panel, const std::string& text) = 0;
  /// The source text as it is now: a run reads it again after its first
  /// pump, so that an edit made meanwhile reaches the letters. (The rest of
  /// what a run is asked comes whole in its Request.)
  virtual std::string GetSourceText() = 0;
  /// Enables or disables the command that starts a run.
  virtual void SetStartEnabled(bool enabled) = 0;
  /// Enables or disables the command that cancels a run.
  virtual void SetCancelEnabled(bool enabled) = 0;
  /// Enables or disables the save, copy, print and settings commands.
  virtual void SetCommandsEnabled(bool enabled) = 0;
  /// Sets the progress bar's position.
  virtual void SetProgressPosition(std::int32_t position) = 0;
  /// Sets the progress bar's maximum; its minimum stays 0.
  virtual void SetProgressMax(std::int32_t maximum) = 0;
  /// Advances the progress bar's position by one.
  virtual void StepProgress() = 0;
  /// Sets the count of the result rows, e.g. "(37 kpl)".
  virtual void SetCountLabel(const std::string& text) = 0;
  /// Sets the number of rows of the one-column result list.
  virtual void SetResultRowCount(std::int32_t rows) = 0;
  /// Sets the text of a result row, rows counted from 0.
  virtual void SetResultCell(std::int32_t row, std::string_view text) = 0;
  /// Adds rows `firstRow`, `firstRow + 1`, … at the list's end, one a line of
  /// `bytes`, line i ending at `ends[i]` (the lines of a search on several
  /// threads come so), each written in RowFormat: unless overridden, for each
  /// SetResultRowCount(row + 1) and SetResultCell(row, line), up to the first
  /// line after which IsTerminating is true. Returns how many rows were
  /// added. Past the last 32-bit row the rows come as the last row's.
  virtual std::size_t AddResultRows(std::int32_t firstRow, std::string_view bytes,
                                    std::span<const std::uint32_t> ends) {
    std::uint32_t begin = 0;
    for (std::size_t i = 0; i < ends.size(); ++i) {
      const std::int32_t row = firstRow + static_cast<std::int32_t>(i);
      SetResultRowCount(row + 1);
      SetResultCell(row, bytes.substr(begin, ends[i] - begin));
      begin = ends[i];
      if (IsTerminating()) return i + 1;
    }
    return ends.size();
  }
  /// False when the window only counts its rows and never shows their text
  /// (the tool's count): the rows of a search on several threads may then
  /// come with no text, and so cost the search no memory while they wait.
  virtual bool ReadsRowTexts() const { return true; }
  /// How the rows passed to AddResultRows are written: as SetResultCell gets
  /// them, unless a window that writes them out as they are (the tool's
  /// output) overrides it, and AddResultRows with it.
  virtual LineFormat RowFormat() const { return {}; }
  /// Sets the speed of the last run (anagrams a second).
  virtual void SetSpeedLabel(const std::string& text) = 0;
  /// Sets the running total of anagrams created.
  virtual void SetTotalLabel(const std::string& text) = 0;
  /// Modal box without icon, titled "Kirjainlaari", one OK button.
  virtual void ShowPlainMessage(const std::string& text) = 0;
  /// Modal box with the error icon, titled "Error", one OK button.
  virtual void ShowErrorMessage(const std::string& text) = 0;
  /// Processes the window events that are waiting, then returns.
  virtual void PumpEvents() = 0;
  /// True once the application has been asked to quit.
  virtual bool IsTerminating() = 0;
};

}  // namespace kl
