#pragma once
// A run's feedback as it goes: the progress bar, the count label and the
// speed. The run tells them through the window operations at every first
// word, far more often than they could be seen; this class keeps what was
// told and writes it to the controls when the window next processes its
// events. The count and the speed follow the rows found, and the bar turns
// busy while a first word takes long. What the run is doing comes from the
// run itself (its phase and its count), never from the texts it shows.

#include <QString>
#include <cstdint>
#include <optional>

#include "main/event_pump.h"

class QLabel;
class QProgressBar;

namespace kl {

class GenerationRun;

/// The statistics' values end at this x, right-aligned.
inline constexpr int kStatisticsRightEdge = 209;
/// Sets a right-aligned value label: wide enough for any of its texts, so
/// that its right edge stays put without measuring each new text.
void SetRightAligned(QLabel* label, const QString& text, int rightEdge = kStatisticsRightEdge);

class RunFeedback final {
public:
  RunFeedback(const GenerationRun& run, QProgressBar& bar, QLabel& count, QLabel& speed);

  /// The run's status panel has changed: a search or a count of all that
  /// begins starts its clocks.
  void PhaseShown();
  void SetProgressPosition(std::int32_t position);
  void SetProgressMax(std::int32_t maximum);
  void StepProgress();
  /// The count label's text as the run tells it, e.g. "(37 kpl)".
  void SetCountText(const QString& text);
  void SetSpeedText(const QString& text);
  /// Writes what was told since the last time to the controls.
  void Flush();

private:
  void ShowRunCount();
  void ShowProgress();

  const GenerationRun& run_;
  QProgressBar& bar_;
  QLabel& count_;
  QLabel& speed_;

  std::optional<std::int32_t> pendingProgress_;
  std::optional<QString> pendingCount_;
  std::int32_t progressMax_ = 100;
  std::int32_t progressValue_ = 0;
  std::int32_t shownValue_ = 0;
  EventPump::Clock::time_point lastProgressStep_{};  // the bar's position, also while it is busy
  bool searching_ = false;                           // the phase last shown
  bool counting_ = false;
  EventPump::Clock::time_point countStart_{};
  EventPump::Clock::time_point searchStart_{};
  EventPump::Clock::time_point lastSpeed_{};
  std::int64_t liveCount_ = 0;  // the most the count label has shown in this run
};

}  // namespace kl
