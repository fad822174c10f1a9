#pragma once
// The words that steer the next runs, as the window's commands change them:
// the list's context menu pins or excludes the word under the pointer
// ("Pidä sana", "Jätä sana pois"), the dialog of the pinned and excluded
// words sets both lists, "Tyhjennä" drops them, and the line above the list
// names them. How the two lists keep apart is the run's rule (SteeringWords);
// this class applies the commands, shows the words and asks for the new run
// that each command starts.

#include <functional>
#include <string>

#include "run/request.h"

class QLabel;
class QPushButton;
class QWidget;

namespace kl {

class SteeringCommands final {
public:
  /// `window` is the dialog's parent; `line` and `clear` are the line above
  /// the list and its "Tyhjennä", after whose showing or hiding `layOut` lays
  /// the list out again; `startRun` asks for a new run; `hasSource` tells
  /// whether a source has been typed.
  SteeringCommands(QWidget& window, QLabel& line, QPushButton& clear, std::function<void()> layOut,
                   std::function<void()> startRun, std::function<bool()> hasSource);

  /// The words the next run is steered by.
  const SteeringWords& Words() const { return words_; }
  /// Whether the context menu offers to pin, or to exclude, `word` (code
  /// page 1252): a word, and not pinned (excluded) already.
  bool CanPin(const std::string& word) const;
  bool CanExclude(const std::string& word) const;

  /// "Pidä sana", "Jätä sana pois": the word, and a new run at once.
  void Pin(const std::string& word);
  void Exclude(const std::string& word);
  /// The dialog of the pinned and excluded words; accepted, a new run once a
  /// source is typed.
  void EditInDialog();
  /// "Tyhjennä": no steering words, and a new run once a source is typed.
  void Clear();

private:
  void ShowWords();

  QWidget& window_;
  QLabel& line_;
  QPushButton& clear_;
  std::function<void()> layOut_;
  std::function<void()> startRun_;
  std::function<bool()> hasSource_;
  SteeringWords words_;
};

}  // namespace kl
