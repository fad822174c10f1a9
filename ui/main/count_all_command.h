#pragma once
// "Laske kaikki": the runs count all anagrams of their request as well, and
// the count label shows that count beside the run's own, with a tool tip
// that tells the list's limit. Switched on after a run, it runs the request
// again at once.

#include <QString>
#include <cstdint>
#include <functional>

class QAction;
class QLabel;

namespace kl {

class GenerationRun;

/// The count label's tool tip beside a count of all: the list's own limit.
QString CountLimitToolTip(std::int32_t limit);

class CountAllCommand final {
public:
  /// `startRun` asks for a new run.
  CountAllCommand(const GenerationRun& run, QAction& toggle, QLabel& count, std::function<void()> startRun);

  /// Whether the next run counts all.
  bool On() const;
  /// The menu item switched: a new run at once when switched on after a run.
  void Switch(bool on);
  /// A run has ended: its count of all (or as far as a cancelled one came)
  /// beside its own count.
  void AfterRun();

private:
  const GenerationRun& run_;
  QAction& toggle_;
  QLabel& count_;
  std::function<void()> startRun_;
};

}  // namespace kl
