/*
 * Each change of the text or the check box becomes calls on the FindTarget, and the number that
 * comes back is shown under the text. One refresh sets both the row filter and the count; it runs
 * on typing, on toggling and whenever the dialog is shown. Jumping to the next row bypasses it and
 * leaves the filter alone. The target is held by reference and is called on hiding too, so it must
 * outlive the dialog.
 */
#include "etsi/etsi.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "common/ansi.h"
#include "common/application.h"
#include "common/cp1252_input.h"

namespace kl {

QString MatchCountText(std::int32_t matches) {
  if (matches <= 0) return QStringLiteral("Ei osumia.");
  return QStringLiteral("Osumia: %1").arg(matches);
}

TFormEtsi::TFormEtsi(QWidget* parent, FindTarget& target) : QDialog(parent), target_(target) {
  setObjectName(QStringLiteral("FormEtsi"));
  setWindowTitle(QStringLiteral("Etsi"));
  setFont(WindowFont());
  setFixedSize(297, 113);
  setModal(false);

  Label1 = new QLabel(QStringLiteral("&Etsittävä teksti:"), this);
  Label1->setObjectName(QStringLiteral("Label1"));
  Label1->setGeometry(8, 10, 180, 13);
  edEtsi = new QLineEdit(this);
  edEtsi->setObjectName(QStringLiteral("edEtsi"));
  edEtsi->setGeometry(8, 26, 193, 21);
  RefuseOutsideCp1252(edEtsi);
  Label1->setBuddy(edEtsi);
  cbSuodata = new QCheckBox(QStringLiteral("&Näytä vain rivit, joilla teksti on"), this);
  cbSuodata->setObjectName(QStringLiteral("cbSuodata"));
  cbSuodata->setGeometry(8, 56, 200, 17);
  lbOsumat = new QLabel(this);
  lbOsumat->setObjectName(QStringLiteral("lbOsumat"));
  lbOsumat->setGeometry(8, 84, 193, 13);
  btSeuraava = new QPushButton(QStringLiteral("Etsi &seuraava"), this);
  btSeuraava->setObjectName(QStringLiteral("btSeuraava"));
  btSeuraava->setGeometry(211, 24, 78, 25);
  btSeuraava->setDefault(true);  // Enter in the text finds the next row
  btSulje = new QPushButton(QStringLiteral("Sulje"), this);
  btSulje->setObjectName(QStringLiteral("btSulje"));
  btSulje->setGeometry(211, 56, 78, 25);
  btSulje->setAutoDefault(false);

  connect(edEtsi, &QLineEdit::textChanged, this, &TFormEtsi::Refresh);
  connect(cbSuodata, &QCheckBox::toggled, this, &TFormEtsi::Refresh);
  connect(btSeuraava, &QPushButton::clicked, this, &TFormEtsi::FindNext);
  connect(btSulje, &QPushButton::clicked, this, &TFormEtsi::close);
}

std::string TFormEtsi::Text() const {
  return ToAnsi(edEtsi->text());
}

bool TFormEtsi::OnlyMatchingRows() const {
  return cbSuodata->isChecked();
}

void TFormEtsi::Refresh() {
  const std::string text = Text();
  std::int32_t matches = 0;
  if (OnlyMatchingRows()) {
    // The number of rows shown is also the number of matches, so no separate count is needed.
    matches = target_.ShowRowsWith(text);
  } else {
    // This undoes a filter left from before the box was unticked, and it is needed for an empty
    // text too.
    target_.ShowAllRows();
    if (!text.empty()) matches = target_.CountRowsWith(text);
  }
  lbOsumat->setText(text.empty() ? QString() : MatchCountText(matches));
}

void TFormEtsi::FindNext() {
  const std::string text = Text();
  if (text.empty()) return;
  if (!target_.SelectNextRowWith(text)) {
    // The search goes round past the end, so false means that no row holds the text at all.
    lbOsumat->setText(MatchCountText(0));
    QApplication::beep();
  }
}

void TFormEtsi::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  edEtsi->selectAll();
  edEtsi->setFocus();
  // Hiding the dialog showed every row, so a box that is still ticked needs its filter applied
  // again.
  Refresh();
}

// Without the dialog nothing would say why rows are missing: every row is
// shown again.
void TFormEtsi::hideEvent(QHideEvent* event) {
  target_.ShowAllRows();
  QDialog::hideEvent(event);
}

}  // namespace kl
