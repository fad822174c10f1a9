/*
 * Builds a small dialog at fixed pixel positions and turns its two text boxes into word lists and
 * back. SetWords joins each list into one line of text; Pinned and Excluded split whatever the
 * boxes hold when they are called, so the text is the only state. The lists are in code page 1252
 * and the boxes in Unicode, converted at that border. Neither box is checked against the other: a
 * word typed in both comes back in both lists.
 */
#include "sanat/sanat.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <unordered_set>

#include "common/ansi.h"
#include "common/application.h"
#include "common/cp1252_input.h"
#include "common/hints.h"
#include "engine/cp1252.h"

namespace kl {

std::vector<std::string> WordsOfText(const std::string& text) {
  std::vector<std::string> words;
  std::unordered_set<std::string> seen;
  std::string word;
  const auto take = [&] {
    // The lower-case form is only the key for duplicates; the list keeps the first spelling, so
    // "Talo, talo TALO" gives just "Talo".
    if (!word.empty() && seen.insert(LowerCaseAnsi(word)).second) words.push_back(word);
    word.clear();
  };
  for (char ch : text) {
    if (ch == ' ' || ch == ',' || ch == '\t') {
      take();
    } else {
      word += ch;
    }
  }
  // The last word has no separator after it: without this call "kissa koira" would give only
  // "kissa".
  take();
  return words;
}

std::string TextOfWords(const std::vector<std::string>& words) {
  std::string text;
  for (const std::string& word : words) {
    if (!text.empty()) text += ' ';
    text += word;
  }
  return text;
}

TFormSanat::TFormSanat(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("FormSanat"));
  // Named as the menu item that opens it.
  setWindowTitle(QStringLiteral("Pidettävät ja pois jätettävät sanat"));
  setFont(WindowFont());
  setFixedSize(297, 153);

  Label1 = new QLabel(QStringLiteral("&Pitää sisältää:"), this);
  Label1->setObjectName(QStringLiteral("Label1"));
  Label1->setGeometry(8, 10, 280, 13);
  edPidetyt = new QLineEdit(this);
  edPidetyt->setObjectName(QStringLiteral("edPidetyt"));
  edPidetyt->setGeometry(8, 26, 281, 21);
  edPidetyt->setToolTip(HintText("Sanat, jotka jokaisessa anagrammissa on oltava."));
  RefuseOutsideCp1252(edPidetyt);
  // Alt+P, from the "&P" of the label, moves the focus to this box.
  Label1->setBuddy(edPidetyt);
  Label2 = new QLabel(QStringLiteral("&Ei näitä sanoja:"), this);
  Label2->setObjectName(QStringLiteral("Label2"));
  Label2->setGeometry(8, 56, 280, 13);
  edPois = new QLineEdit(this);
  edPois->setObjectName(QStringLiteral("edPois"));
  edPois->setGeometry(8, 72, 281, 21);
  edPois->setToolTip(HintText("Sanat, joita anagrammeissa ei käytetä."));
  RefuseOutsideCp1252(edPois);
  Label2->setBuddy(edPois);
  Label3 = new QLabel(QStringLiteral("Erota sanat välilyönnillä tai pilkulla."), this);
  Label3->setObjectName(QStringLiteral("Label3"));
  Label3->setGeometry(8, 100, 280, 13);
  btOK = new QPushButton(QStringLiteral("OK"), this);
  btOK->setObjectName(QStringLiteral("btOK"));
  btOK->setGeometry(133, 120, 75, 25);
  btOK->setDefault(true);
  btCancel = new QPushButton(QStringLiteral("Peruuta"), this);
  btCancel->setObjectName(QStringLiteral("btCancel"));
  btCancel->setGeometry(214, 120, 75, 25);
  // Enter then still means OK while the focus is on this button.
  btCancel->setAutoDefault(false);
  connect(btOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TFormSanat::SetWords(const std::vector<std::string>& pinned, const std::vector<std::string>& excluded) {
  edPidetyt->setText(FromAnsi(TextOfWords(pinned)));
  edPois->setText(FromAnsi(TextOfWords(excluded)));
}

// Also after Peruuta this gives the text as typed, so the caller must look at the dialog's result
// first.
std::vector<std::string> TFormSanat::Pinned() const {
  return WordsOfText(ToAnsi(edPidetyt->text()));
}

std::vector<std::string> TFormSanat::Excluded() const {
  return WordsOfText(ToAnsi(edPois->text()));
}

}  // namespace kl
