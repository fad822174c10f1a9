// The tool's window operations (see cli_window.h).

#include "cli_window.h"

#include "engine/cp1252.h"
#include "platform.h"

namespace kl::cli {

CliWindow::CliWindow(Output& out, ProgressLine& progress, bool printRows, bool rowsToTerminal)
    : out_(out), progress_(progress), printRows_(printRows), rowsToTerminal_(rowsToTerminal) {}

void CliWindow::PrintMessage(const std::string& text) {
  progress_.Erase();
  std::string utf8 = Cp1252ToUtf8(text);
  for (char& c : utf8) {
    if (c == '\r') c = '\n';  // the message boxes' line break
  }
  utf8 += '\n';
  Write(Stream::Err, utf8.data(), utf8.size());
}

void CliWindow::StepProgress() {
  progress_.Step();
  progress_.Tick(rows_);
}

void CliWindow::SetResultCell(std::int32_t row, std::string_view text) {
  // The run clears the list with one empty row; every anagram has letters,
  // but for the rows of no text that only counting gets (never row 0: those
  // come this way only past the last 32-bit row, the others at once).
  if (text.empty() && (printRows_ || row == 0)) return;
  ++rows_;
  if (printRows_) out_.WriteRow(text);
}

std::size_t CliWindow::AddResultRows(std::int32_t, std::string_view bytes,
                                     std::span<const std::uint32_t> ends) {
  // (Every line of a search has letters: none is the clearing empty row.)
  if (!printRows_) {
    rows_ += static_cast<std::int64_t>(ends.size());
    return ends.size();
  }
  // Written as they are printed already (RowFormat); a failed write ends the
  // search, whose summary is then not printed.
  rows_ += static_cast<std::int64_t>(ends.size());
  if (!ends.empty()) out_.WriteRows(bytes.substr(0, ends.back()));
  return ends.size();
}

void CliWindow::PumpEvents() {
  // Pressed at every pump once Ctrl-C came: a press before the run's start
  // (which clears the button's state) is pressed again once it runs.
  if (Interrupted() && cancelOnInterrupt_ != nullptr) cancelOnInterrupt_->Cancel();
  // On a terminal the rows show as the search goes on; into a file or a pipe
  // they go in large blocks.
  if (rowsToTerminal_ && !out_.Empty()) {
    progress_.Erase();
    out_.Flush();
  }
  progress_.Tick(rows_);
}

}  // namespace kl::cli
