// The count of all as a command of the main window (see count_all_command.h).

#include "main/count_all_command.h"

#include <QAction>
#include <QLabel>
#include <algorithm>
#include <optional>

#include "common/ansi.h"
#include "run/generation_run.h"

namespace kl {

QString CountLimitToolTip(std::int32_t limit) {
  // A negative limit is shown as 0; cast to unsigned as it is, it would become a huge number.
  return QStringLiteral(
             "Listaan mahtuu enint\u00E4\u00E4n %1 anagrammia; kauttaviivan j\u00E4lkeen on "
             "kaikkien anagrammien m\u00E4\u00E4r\u00E4.")
      .arg(FromAnsi(GroupedNumber(static_cast<std::uint64_t>(std::max(limit, 0)))));
}

// Keeps references to the run, the action and the label, so all three must outlive this object.
CountAllCommand::CountAllCommand(const GenerationRun& run, QAction& toggle, QLabel& count,
                                 std::function<void()> startRun)
    : run_(run), toggle_(toggle), count_(count), startRun_(std::move(startRun)) {}

bool CountAllCommand::On() const {
  return toggle_.isChecked();
}

void CountAllCommand::Switch(bool on) {
  toggle_.setChecked(on);
  // A run already going is not restarted, and an empty source text means there is no request to
  // repeat.
  if (on && !run_.IsRunning() && !run_.SourceText().empty()) startRun_();
}

void CountAllCommand::AfterRun() {
  // Cleared first, so that a run without a count of all does not keep the previous run's tip; the
  // label's text is then left alone.
  count_.setToolTip({});
  const std::optional<AnagramTotal> total = run_.Total();
  const std::optional<AnagramTotal> stopped = run_.StoppedTotal();
  if (total || stopped) {
    // A complete total wins over a stopped one; the last argument is true when only the stopped
    // count exists.
    count_.setText(FromAnsi(CountLabelWithTotal(run_.ResultCount(), total ? *total : *stopped, !total)));
    count_.setToolTip(CountLimitToolTip(run_.ResultLimit()));
  }
}

}  // namespace kl
