/*
 * Takes the place of a real window by keeping state in memory instead of drawing. Setters first
 * pass their call to Record as text and then store the value, so the log also shows calls whose
 * value is dropped. Getters return what the fields hold at that moment, and messages queue up in
 * order without waiting for an answer.
 */
#include "run/headless_window.h"

namespace kl {

namespace {
std::string Flag(bool on) {
  return on ? "true" : "false";
}
}  // namespace

HeadlessWindow::HeadlessWindow() {
  // These four limits hold a value from the start, so GetSpinValue works before a caller sets any.
  SetSpinValue(SpinEdit::seWordMinLength, 2);
  SetSpinValue(SpinEdit::seWordMaxLength, 12);
  SetSpinValue(SpinEdit::seMinWords, 1);
  SetSpinValue(SpinEdit::seMaxWords, 2);
}

void HeadlessWindow::SetStatusText(int panel, const std::string& text) {
  Record("SetStatusText(" + std::to_string(panel) + ", " + text + ")");
  // The test comes before the cast, since a panel of -1 would turn into a huge index.
  if (panel == 0 || panel == 1) status_[static_cast<std::size_t>(panel)] = text;
}

std::string HeadlessWindow::GetSourceText() {
  Record("GetSourceText()");
  return sourceText_;
}

double HeadlessWindow::GetSpinValue(SpinEdit edit) {
  // The names must stand in the order Index gives; a further SpinEdit value needs its name here,
  // or the lookup runs past the array.
  static constexpr const char* kNames[] = {"seWordMinLength", "seWordMaxLength", "seMinWords", "seMaxWords"};
  Record(std::string("GetSpinValue(") + kNames[Index(edit)] + ")");
  return spin_[Index(edit)];
}

void HeadlessWindow::SetStartEnabled(bool enabled) {
  Record("SetStartEnabled(" + Flag(enabled) + ")");
  startEnabled_ = enabled;
}

void HeadlessWindow::SetCancelEnabled(bool enabled) {
  Record("SetCancelEnabled(" + Flag(enabled) + ")");
  cancelEnabled_ = enabled;
}

void HeadlessWindow::SetCommandsEnabled(bool enabled) {
  Record("SetCommandsEnabled(" + Flag(enabled) + ")");
  commandsEnabled_ = enabled;
}

void HeadlessWindow::SetProgressPosition(std::int32_t position) {
  Record("SetProgressPosition(" + std::to_string(position) + ")");
  progressPosition_ = position;
}

void HeadlessWindow::SetProgressMax(std::int32_t maximum) {
  Record("SetProgressMax(" + std::to_string(maximum) + ")");
  progressMax_ = maximum;
}

void HeadlessWindow::StepProgress() {
  Record("StepProgress()");
  // Nothing stops at progressMax_: a step from 10 of 10 gives 11.
  ++progressPosition_;
  ++progressSteps_;
}

void HeadlessWindow::SetCountLabel(const std::string& text) {
  Record("SetCountLabel(" + text + ")");
  countLabel_ = text;
}

void HeadlessWindow::SetResultRowCount(std::int32_t rows) {
  Record("SetResultRowCount(" + std::to_string(rows) + ")");
  // Going from 3 rows to 5 keeps the first three texts; zero or a negative count empties the list.
  rows_.resize(rows > 0 ? static_cast<std::size_t>(rows) : 0);
}

void HeadlessWindow::SetResultCell(std::int32_t row, const std::string& text) {
  Record("SetResultCell(" + std::to_string(row) + ", " + text + ")");
  // A grid ignores a cell outside its rows; the log still shows the call.
  if (row >= 0 && static_cast<std::size_t>(row) < rows_.size()) rows_[static_cast<std::size_t>(row)] = text;
}

void HeadlessWindow::SetSpeedLabel(const std::string& text) {
  Record("SetSpeedLabel(" + text + ")");
  speedLabel_ = text;
}

void HeadlessWindow::SetTotalLabel(const std::string& text) {
  Record("SetTotalLabel(" + text + ")");
  totalLabel_ = text;
}

void HeadlessWindow::ShowPlainMessage(const std::string& text) {
  Record("ShowPlainMessage(" + text + ")");
  messages_.push_back({MessageKind::Plain, text});
}

void HeadlessWindow::ShowErrorMessage(const std::string& text) {
  Record("ShowErrorMessage(" + text + ")");
  messages_.push_back({MessageKind::Error, text});
}

void HeadlessWindow::PumpEvents() {
  Record("PumpEvents()");
  ++pumps_;
  // The hook runs last, so it already finds this pump counted and recorded.
  if (pumpHook_) pumpHook_();
}

// Not recorded, so polling it adds nothing to the log.
bool HeadlessWindow::IsTerminating() {
  return terminating_;
}

}  // namespace kl
