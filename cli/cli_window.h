#pragma once
// The tool's window: the request comes from the command line (a Request the
// tool fills from its options), each anagram goes to stdout (or is only
// counted), messages go to stderr in UTF-8, the progress bar and the count
// become the terminal's progress line, and a pump is where Ctrl-C becomes a
// press of the cancel button. A failed write ends the search as the program's
// quitting would.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "output.h"
#include "progress.h"
#include "run/generation_run.h"
#include "run/window_operations.h"

namespace kl::cli {

class CliWindow final : public WindowOperations {
public:
  /// `printRows` false: the anagrams are only counted. `rowsToTerminal`: the
  /// rows are written out at every pump, so that they show as they are found.
  CliWindow(Output& out, ProgressLine& progress, bool printRows, bool rowsToTerminal);

  /// The source text the run reads again after its first pump: the
  /// request's own, as nothing edits it here.
  void SetSourceText(std::string text) { sourceText_ = std::move(text); }
  /// The run whose cancel button Ctrl-C presses, at every pump after it.
  void CancelOnInterrupt(GenerationRun* run) { cancelOnInterrupt_ = run; }

  /// Writes a message (code page 1252) to stderr, the progress line erased first.
  void PrintMessage(const std::string& text);

  void SetStatusText(int panel, const std::string& text) override {
    if (panel == kStatusPanelWords) wordsText_ = text;
  }
  /// What the window's first status panel would show ("N sanaa muistissa …").
  const std::string& WordsText() const { return wordsText_; }
  std::string GetSourceText() override { return sourceText_; }
  void SetStartEnabled(bool) override {}
  void SetCancelEnabled(bool) override {}
  void SetCommandsEnabled(bool) override {}
  void SetProgressPosition(std::int32_t) override {}
  void SetProgressMax(std::int32_t maximum) override { progress_.SetTotal(maximum); }
  void StepProgress() override;
  void SetCountLabel(const std::string&) override {}
  void SetResultRowCount(std::int32_t) override {}
  void SetResultCell(std::int32_t row, std::string_view text) override;
  /// The rows of a search on several threads: counted at once, or written
  /// one after another up to a failed write.
  std::size_t AddResultRows(std::int32_t firstRow, std::string_view bytes,
                            std::span<const std::uint32_t> ends) override;
  bool ReadsRowTexts() const override { return printRows_; }
  /// The rows passed at once come as they are printed, and go out so.
  LineFormat RowFormat() const override { return printRows_ ? kUtf8Lines : LineFormat{}; }
  void SetSpeedLabel(const std::string&) override {}
  void SetTotalLabel(const std::string&) override {}
  void ShowPlainMessage(const std::string& text) override { PrintMessage(text); }
  void ShowErrorMessage(const std::string& text) override { PrintMessage(text); }
  void PumpEvents() override;
  bool IsTerminating() override { return out_.Failed(); }

private:
  Output& out_;
  ProgressLine& progress_;
  bool printRows_;
  bool rowsToTerminal_;
  std::string sourceText_;
  std::string wordsText_;
  GenerationRun* cancelOnInterrupt_ = nullptr;
  std::int64_t rows_ = 0;
};

}  // namespace kl::cli
