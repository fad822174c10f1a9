// A run's progress bar, count and speed as the window shows them (see
// run_feedback.h).

#include "main/run_feedback.h"

#include <QLabel>
#include <QProgressBar>
#include <algorithm>

#include "common/ansi.h"
#include "run/generation_run.h"

namespace kl {

void SetRightAligned(QLabel* label, const QString& text, int rightEdge) {
  constexpr int kWidth = 110;
  label->setText(text);
  const QRect place(rightEdge - kWidth, label->y(), kWidth, 13);
  if (label->geometry() != place) label->setGeometry(place);
}

RunFeedback::RunFeedback(const GenerationRun& run, QProgressBar& bar, QLabel& count, QLabel& speed)
    : run_(run), bar_(bar), count_(count), speed_(speed) {}

void RunFeedback::PhaseShown() {
  const RunPhase phase = run_.Phase();
  const bool searching = phase == RunPhase::Searching;
  if (searching && !searching_) {
    searchStart_ = EventPump::Clock::now();
    lastSpeed_ = searchStart_;
    liveCount_ = 0;
  }
  searching_ = searching;
  // The count of all goes by first words too, and its first ones can take long.
  const bool counting = phase == RunPhase::Counting;
  if (counting && !counting_) countStart_ = EventPump::Clock::now();
  counting_ = counting;
  ShowProgress();
}

// The search moves the progress bar and the count label once per first-level
// candidate. A progress bar repaints itself at once on a visible change, so
// both are written to their controls when the window next processes its
// events (and when the run ends), which is also the first moment they could be
// seen.
void RunFeedback::Flush() {
  if (pendingProgress_) {
    progressValue_ = *pendingProgress_;
    pendingProgress_.reset();
  }
  ShowProgress();
  if (run_.IsRunning() && run_.Phase() == RunPhase::Searching) {
    ShowRunCount();
  } else if (pendingCount_) {
    count_.setText(*pendingCount_);
  }
  pendingCount_.reset();
}

// The search tells the count at each first word, which on a long request
// comes seconds apart while the rows pour in: the count shown is the larger
// of that and the rows found, never less than it showed before; the speed is
// that of the rows so far, four times a second.
void RunFeedback::ShowRunCount() {
  const std::int64_t count = run_.LiveCount();
  if (count > liveCount_ || pendingCount_) {
    liveCount_ = std::max(count, liveCount_);
    count_.setText(QStringLiteral("(%1 kpl)").arg(liveCount_));
  }
  const auto now = EventPump::Clock::now();
  if (now - lastSpeed_ >= std::chrono::milliseconds(250)) {
    lastSpeed_ = now;
    const auto us = std::chrono::duration_cast<std::chrono::microseconds>(now - searchStart_).count();
    SetRightAligned(&speed_, FromAnsi(SpeedText(liveCount_, us)));
  }
}

// The bar as far as the first words have come; busy while a search (or a
// count of all) of more than half a second has not come far enough to fill
// a few pixels, or has not moved for half a second (a long first word).
void RunFeedback::ShowProgress() {
  const auto now = EventPump::Clock::now();
  if (progressValue_ != shownValue_) {
    shownValue_ = progressValue_;
    lastProgressStep_ = now;
  }
  constexpr auto kStall = std::chrono::milliseconds(500);
  const RunPhase phase = run_.Phase();
  const bool counting = phase == RunPhase::Counting;
  const auto since = counting ? countStart_ : searchStart_;
  const bool tooSmall =
      std::int64_t{progressValue_} * std::max(bar_.width(), 1) < std::int64_t{4} * progressMax_;
  const bool busy = run_.IsRunning() && (phase == RunPhase::Searching || counting) && now - since >= kStall &&
                    (tooSmall || now - lastProgressStep_ >= kStall);
  if (busy) {
    if (bar_.maximum() != 0) bar_.setRange(0, 0);
    return;
  }
  if (bar_.maximum() != progressMax_) bar_.setRange(0, progressMax_);
  bar_.setValue(progressValue_);
}

void RunFeedback::SetProgressPosition(std::int32_t position) {
  pendingProgress_ = position;
}

void RunFeedback::SetProgressMax(std::int32_t maximum) {
  if (pendingProgress_) {
    progressValue_ = *pendingProgress_;
    pendingProgress_.reset();
  }
  // Qt draws a range of 0 to 0 as a busy indicator: a run without candidates
  // would leave the idle window looking as if it were still working. Such a
  // bar shows empty instead.
  progressMax_ = std::max(maximum, 1);
  ShowProgress();
}

void RunFeedback::StepProgress() {
  pendingProgress_ = pendingProgress_.value_or(progressValue_) + 1;
}

void RunFeedback::SetCountText(const QString& text) {
  pendingCount_ = text;
}

void RunFeedback::SetSpeedText(const QString& text) {
  SetRightAligned(&speed_, text);
}

}  // namespace kl
