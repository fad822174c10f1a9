#pragma once
// A main window without widgets: it records every operation the run and the
// engine perform on it, and returns the source text that its user has set (the
// rest of a run's request comes in its Request). Tests drive runs through it (the window tests too, beside
// the real window); it belongs to the tests, not to the program.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "run/window_operations.h"

namespace kl {

class HeadlessWindow : public WindowOperations {
public:
  enum class MessageKind { Plain, Error };
  struct Message {
    MessageKind Kind;
    std::string Text;
    friend bool operator==(const Message&, const Message&) = default;
  };

  HeadlessWindow();

  // --- what the user has typed ---
  void SetSourceText(std::string text) { sourceText_ = std::move(text); }
  /// What IsTerminating answers from now on (a quit taken in a pump).
  void SetTerminating(bool terminating) { terminating_ = terminating; }
  /// Called inside every PumpEvents, as the window's waiting events would be.
  void SetPumpHook(std::function<void()> hook) { pumpHook_ = std::move(hook); }
  /// Whether operations are written to Log(); on by default. Off, the window
  /// still keeps all its state.
  void SetLogging(bool on) { logging_ = on; }

  // --- what the window shows ---
  const std::string& StatusText(int panel) const { return status_.at(static_cast<std::size_t>(panel)); }
  const std::string& CountLabel() const { return countLabel_; }
  const std::string& SpeedLabel() const { return speedLabel_; }
  const std::string& TotalLabel() const { return totalLabel_; }
  std::int32_t ProgressPosition() const { return progressPosition_; }
  std::int32_t ProgressMax() const { return progressMax_; }
  /// How many times StepProgress was called since the window was made.
  std::int64_t ProgressSteps() const { return progressSteps_; }
  const std::vector<std::string>& Rows() const { return rows_; }
  bool StartEnabled() const { return startEnabled_; }
  bool CancelEnabled() const { return cancelEnabled_; }
  bool CommandsEnabled() const { return commandsEnabled_; }
  const std::vector<Message>& Messages() const { return messages_; }
  std::int64_t PumpCount() const { return pumps_; }
  /// The operations in call order, e.g. "SetStatusText(1, Muodostetaan anagrammeja...)",
  /// "StepProgress()". SetResultRowCount and SetResultCell are logged too;
  /// IsTerminating, asked at every step of the search, is not.
  const std::vector<std::string>& Log() const { return log_; }
  void ClearLog() { log_.clear(); }

  // --- WindowOperations ---
  void SetStatusText(int panel, const std::string& text) override;
  std::string GetSourceText() override;
  void SetStartEnabled(bool enabled) override;
  void SetCancelEnabled(bool enabled) override;
  void SetCommandsEnabled(bool enabled) override;
  void SetProgressPosition(std::int32_t position) override;
  void SetProgressMax(std::int32_t maximum) override;
  void StepProgress() override;
  void SetCountLabel(const std::string& text) override;
  void SetResultRowCount(std::int32_t rows) override;
  void SetResultCell(std::int32_t row, std::string_view text) override;
  void SetSpeedLabel(const std::string& text) override;
  void SetTotalLabel(const std::string& text) override;
  void ShowPlainMessage(const std::string& text) override;
  void ShowErrorMessage(const std::string& text) override;
  void PumpEvents() override;
  bool IsTerminating() override;

protected:
  // The entry is made only while logging: the search calls some of these
  // once per candidate or anagram.
  template <class MakeEntry>
  void Record(MakeEntry&& makeEntry) {
    if (logging_) log_.push_back(makeEntry());
  }

private:
  std::string sourceText_;
  bool terminating_ = false;
  std::function<void()> pumpHook_;
  bool logging_ = true;

  std::array<std::string, 2> status_{"0 words loaded", ""};
  std::string countLabel_ = "(0 kpl)";
  std::string speedLabel_;
  std::string totalLabel_;
  std::int32_t progressPosition_ = 0;
  std::int32_t progressMax_ = 100;
  std::int64_t progressSteps_ = 0;
  std::vector<std::string> rows_{std::string()};
  bool startEnabled_ = true;
  bool cancelEnabled_ = false;
  bool commandsEnabled_ = true;
  std::vector<Message> messages_;
  std::int64_t pumps_ = 0;
  std::vector<std::string> log_;
};

}  // namespace kl
