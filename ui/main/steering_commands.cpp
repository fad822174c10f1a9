// The steering words' commands in the main window (see steering_commands.h).

#include "main/steering_commands.h"

#include <QLabel>
#include <QPushButton>

#include "common/ansi.h"
#include "run/generation_run.h"
#include "sanat/sanat.h"

namespace kl {

SteeringCommands::SteeringCommands(QWidget& window, QLabel& line, QPushButton& clear,
                                   std::function<void()> layOut, std::function<void()> startRun,
                                   std::function<bool()> hasSource)
    : window_(window),
      line_(line),
      clear_(clear),
      layOut_(std::move(layOut)),
      startRun_(std::move(startRun)),
      hasSource_(std::move(hasSource)) {}

bool SteeringCommands::CanPin(const std::string& word) const {
  return !word.empty() && !words_.IsPinned(word);
}

bool SteeringCommands::CanExclude(const std::string& word) const {
  return !word.empty() && !words_.IsExcluded(word);
}

// A word is pinned or excluded, never both: the later choice wins (SteeringWords).
void SteeringCommands::Pin(const std::string& word) {
  words_.Pin(word);
  ShowWords();
  startRun_();
}

void SteeringCommands::Exclude(const std::string& word) {
  words_.Exclude(word);
  ShowWords();
  startRun_();
}

void SteeringCommands::EditInDialog() {
  TFormSanat dialog(&window_);
  dialog.SetWords(words_.Pinned(), words_.Excluded());
  if (dialog.exec() != QDialog::Accepted) return;
  words_.Set(dialog.Pinned(), dialog.Excluded());
  ShowWords();
  // A new run at once, as the list's "Pidä sana" starts one (there is
  // nothing to run before a source is typed).
  if (hasSource_()) startRun_();
}

void SteeringCommands::Clear() {
  words_.Clear();
  ShowWords();
  if (hasSource_()) startRun_();
}

void SteeringCommands::ShowWords() {
  const std::string line = SteeringHeaderLine(words_.Pinned(), words_.Excluded());
  line_.setToolTip(FromAnsi(line));
  line_.setVisible(!line.empty());
  clear_.setVisible(!line.empty());
  layOut_();
}

}  // namespace kl
