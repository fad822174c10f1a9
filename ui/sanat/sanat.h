#pragma once
// The dialog of the words that steer a run (FormSanat): the words every
// anagram must contain ("pitää sisältää") and the words none may use ("ei
// näitä sanoja"). It edits two lists of words; the main window hands them to
// the next run.

#include <QDialog>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;

namespace kl {

/// The words of a box (code page 1252): split at blanks and commas, empty
/// pieces left out, each word once whatever its case, in the order typed.
std::vector<std::string> WordsOfText(const std::string& text);
/// The words as a box shows them: separated by single blanks.
std::string TextOfWords(const std::vector<std::string>& words);

class TFormSanat final : public QDialog {
  Q_OBJECT
public:
  explicit TFormSanat(QWidget* parent);

  void SetWords(const std::vector<std::string>& pinned, const std::vector<std::string>& excluded);
  std::vector<std::string> Pinned() const;
  std::vector<std::string> Excluded() const;

private:
  QLabel* Label1 = nullptr;
  QLineEdit* edPidetyt = nullptr;
  QLabel* Label2 = nullptr;
  QLabel* Label3 = nullptr;  // how to separate the words
  QLineEdit* edPois = nullptr;
  QPushButton* btOK = nullptr;
  QPushButton* btCancel = nullptr;
};

}  // namespace kl
