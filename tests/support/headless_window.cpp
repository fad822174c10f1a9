/*
 * Apart from IsTerminating, the operations first hand Record a lambda that spells out the call,
 * and then touch the fields that the header's getters read back. A test can therefore check the
 * order of calls through the log and the end result through the state. The lambda runs only while
 * logging is on, so a long search pays nothing for text that nobody reads. The values are kept as
 * given, with no link between them.
 */
#include "headless_window.h"

namespace kl {

namespace {
std::string Flag(bool on) {
  return on ? "true" : "false";
}
}  // namespace

HeadlessWindow::HeadlessWindow() = default;

void HeadlessWindow::SetStatusText(int panel, const std::string& text) {
  Record([&] { return std::string("SetStatusText(" + std::to_string(panel) + ", " + text + ")"); });
  // A panel other than 0 or 1 appears in the log but is stored nowhere, which keeps the index
  // inside the two-element array.
  if (panel == 0 || panel == 1) status_[static_cast<std::size_t>(panel)] = text;
}

std::string HeadlessWindow::GetSourceText() {
  Record([&] { return std::string("GetSourceText()"); });
  return sourceText_;
}

void HeadlessWindow::SetStartEnabled(bool enabled) {
  Record([&] { return std::string("SetStartEnabled(" + Flag(enabled) + ")"); });
  startEnabled_ = enabled;
}

void HeadlessWindow::SetCancelEnabled(bool enabled) {
  Record([&] { return std::string("SetCancelEnabled(" + Flag(enabled) + ")"); });
  cancelEnabled_ = enabled;
}

void HeadlessWindow::SetCommandsEnabled(bool enabled) {
  Record([&] { return std::string("SetCommandsEnabled(" + Flag(enabled) + ")"); });
  commandsEnabled_ = enabled;
}

void HeadlessWindow::SetProgressPosition(std::int32_t position) {
  Record([&] { return std::string("SetProgressPosition(" + std::to_string(position) + ")"); });
  progressPosition_ = position;
}

void HeadlessWindow::SetProgressMax(std::int32_t maximum) {
  Record([&] { return std::string("SetProgressMax(" + std::to_string(maximum) + ")"); });
  progressMax_ = maximum;
}

void HeadlessWindow::StepProgress() {
  Record([&] { return std::string("StepProgress()"); });
  // The position is not held to progressMax_, so it can pass the maximum. SetProgressPosition
  // moves the position but leaves progressSteps_ alone, so the steps stay countable across several
  // runs.
  ++progressPosition_;
  ++progressSteps_;
}

void HeadlessWindow::SetCountLabel(const std::string& text) {
  Record([&] { return std::string("SetCountLabel(" + text + ")"); });
  countLabel_ = text;
}

void HeadlessWindow::SetResultRowCount(std::int32_t rows) {
  Record([&] { return std::string("SetResultRowCount(" + std::to_string(rows) + ")"); });
  // A negative count becomes 0, since cast to size_t it would ask for an enormous vector. Resizing
  // keeps the surviving rows: going from 3 to 5 keeps three texts and adds two empty ones.
  rows_.resize(rows > 0 ? static_cast<std::size_t>(rows) : 0);
}

void HeadlessWindow::SetResultCell(std::int32_t row, std::string_view text) {
  Record([&] { return "SetResultCell(" + std::to_string(row) + ", " + std::string(text) + ")"; });
  // A grid ignores a cell outside its rows; the log still shows the call.
  if (row >= 0 && static_cast<std::size_t>(row) < rows_.size())
    rows_[static_cast<std::size_t>(row)].assign(text);
}

void HeadlessWindow::SetSpeedLabel(const std::string& text) {
  Record([&] { return std::string("SetSpeedLabel(" + text + ")"); });
  speedLabel_ = text;
}

void HeadlessWindow::SetTotalLabel(const std::string& text) {
  Record([&] { return std::string("SetTotalLabel(" + text + ")"); });
  totalLabel_ = text;
}

void HeadlessWindow::ShowPlainMessage(const std::string& text) {
  Record([&] { return std::string("ShowPlainMessage(" + text + ")"); });
  messages_.push_back({MessageKind::Plain, text});
}

void HeadlessWindow::ShowErrorMessage(const std::string& text) {
  Record([&] { return std::string("ShowErrorMessage(" + text + ")"); });
  messages_.push_back({MessageKind::Error, text});
}

void HeadlessWindow::PumpEvents() {
  Record([&] { return std::string("PumpEvents()"); });
  ++pumps_;
  // The hook runs after the log entry and the count, so it sees this pump included. It runs before
  // PumpEvents returns, so a SetTerminating(true) made in it already holds for the caller's next
  // IsTerminating. Calling an empty std::function would throw, hence the test.
  if (pumpHook_) pumpHook_();
}

bool HeadlessWindow::IsTerminating() {
  return terminating_;
}

}  // namespace kl
