/*
 * Fills a modal dialog from the program's settings and, on OK, writes the controls back to them
 * and passes the screen font, the hints and the names on to the main window. Data travels as an
 * AsetuksetValues: ValuesFromSettings and SetValues bring it into the controls, Values and
 * ApplySettings take it out again. The settings object is shared with the caller and changes only
 * on OK, so Cancel has nothing to undo. The controls must all be built before the focus order, the
 * connections or any transfer of values uses them.
 */
#include "asetukset/asetukset.h"

#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>

#include "common/ansi.h"
#include "common/application.h"
#include "common/cp1252_input.h"
#include "common/file_dialogs.h"
#include "common/fontcombo.h"
#include "common/hints.h"
#include "common/messages.h"
#include "common/spinedit.h"

namespace kl {

// Duplicates is the opposite of Toista, since a ticked box removes repeats: Toista true gives an
// unticked box, and ApplySettings inverts it again on the way back. A new setting has to be added
// here, in ApplySettings, in Values and in SetValues.
AsetuksetValues ValuesFromSettings(const Settings& settings) {
  AsetuksetValues values;
  values.Font = settings.Font;
  values.FontSize = settings.FontSize;
  values.PrintFont = settings.PrintFont;
  values.PrintFontSize = settings.PrintFontSize;
  values.Sanasto = settings.Sanasto;
  values.Duplicates = !settings.Toista;
  values.Hints = settings.Vihjeet;
  values.Names = settings.Nimet;
  values.Compounds = settings.Yhdyssanat;
  return values;
}

// Compares bytes, so "Suomi.DIC" equals "suomi.dic", while "Ä" and "ä" stay different. The size
// check comes first because the loop indexes both strings by the length of the first. Paths are
// not resolved: a bare name and the full path of the same file count as different.
bool SameDictionaryName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (fold(a[i]) != fold(b[i])) return false;
  }
  return true;
}

QString DictionaryNameFor(const QString& chosenFile, const QString& programFolder) {
  const QFileInfo file(chosenFile);
  // QDir compares the folders as the file system names them (links
  // resolved, and on Windows whatever the case).
  if (file.absoluteDir() == QDir(programFolder)) return file.fileName();
  return QDir::toNativeSeparators(file.absoluteFilePath());
}

// The caller's values are a finished copy, so nothing that happens while the notification runs can
// alter what is applied after it. The window calls read from the settings just written, which
// keeps the two in step.
void ApplySettings(const AsetuksetValues& values, Settings& settings, ScreenSettingsTarget& window,
                   const std::function<void()>& notifyNewDictionary) {
  // A name that differs only in the case of A to Z counts as unchanged: the stored spelling stays
  // and no message appears.
  if (!SameDictionaryName(settings.Sanasto, values.Sanasto)) {
    settings.Sanasto = values.Sanasto;
    notifyNewDictionary();
  }
  settings.Font = values.Font;
  settings.FontSize = values.FontSize;
  window.ApplyResultFont(settings.Font, settings.FontSize);
  settings.PrintFont = values.PrintFont;
  settings.PrintFontSize = values.PrintFontSize;
  settings.Toista = !values.Duplicates;
  settings.Vihjeet = values.Hints;
  window.SetHintsShown(settings.Vihjeet);
  // No window call goes with this one, as the setting only matters when the next run starts.
  settings.Yhdyssanat = values.Compounds;
  settings.Nimet = values.Names;
  window.SetNamesUsed(settings.Nimet);
}

namespace {

// Returns the widget with its own type, so that creating, naming and storing it in a member fit in
// one expression.
template <typename W>
W* Named(W* widget, const char* name) {
  widget->setObjectName(QString::fromLatin1(name));
  return widget;
}

}  // namespace

// The dialog keeps references to settings and window, so both must outlive it. CustomizeWindowHint
// turns off the default title bar buttons, leaving the ones listed here.
TFormAsetukset::TFormAsetukset(QWidget* parent, Settings& settings, ScreenSettingsTarget& window,
                               const QString& programFolder)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      settings_(settings),
      window_(window),
      programFolder_(programFolder.isEmpty() ? ProgramFolder() : programFolder) {
  setObjectName(QStringLiteral("FormAsetukset"));
  setWindowTitle(QStringLiteral("Asetukset"));
  // Set before the controls are made: they inherit it, and the labels' adjustSize measures their
  // text with it.
  setFont(WindowFont());
  setFixedSize(353, 338);
  setModal(true);

  // The control pointers have no initial values, so these three calls must come before
  // SetFocusOrder and the connections.
  BuildGroupSaadot();
  BuildGroupFontit();
  BuildButtons();
  SetFocusOrder();
  connect(OK, &QPushButton::clicked, this, &TFormAsetukset::OKClick);
  connect(Cancel, &QPushButton::clicked, this, &TFormAsetukset::CancelClick);
  connect(Button1, &QPushButton::clicked, this, &TFormAsetukset::Button1Click);
  // Not moved: a dialog opens centred over the main window (its parent).
}

// The group " Säädöt ": the dictionary file, the repeats, the hints, the names and the compounds.
void TFormAsetukset::BuildGroupSaadot() {
  GroupBox2 = Named(new QGroupBox(QStringLiteral(" Säädöt "), this), "GroupBox2");
  // Positions inside a group count from the group's corner: the box edSanasto at (24, 40) lies at
  // (32, 48) in the dialog. There is no layout, so a control that is moved or widened does not
  // push its neighbours.
  GroupBox2->setGeometry(8, 8, 337, 145);
  Label1 = Named(new QLabel(QStringLiteral("Sanasto"), GroupBox2), "Label1");
  Label1->move(24, 24);
  Label1->adjustSize();
  edSanasto = Named(new QLineEdit(GroupBox2), "edSanasto");
  edSanasto->setGeometry(24, 40, 209, 21);
  edSanasto->setToolTip(
      HintText("Sanastotiedosto on tiedosto, joka sisältää kaikki\r\nsanat, joita ohjelma käyttää "
               "muodostaessaan\r\nanagrammeja."));
  RefuseOutsideCp1252(edSanasto);
  Button1 = Named(new QPushButton(QStringLiteral("&Selaa"), GroupBox2), "Button1");
  Button1->setGeometry(240, 39, 75, 25);
  // Push buttons in a QDialog are auto-default, and a focused one would take over as the default
  // button; switching that off leaves Enter to OK.
  Button1->setAutoDefault(false);
  cbDuplicates = Named(new QCheckBox(QStringLiteral("Poista listalta päällekkäiset anagrammit"), GroupBox2),
                       "cbDuplicates");
  cbDuplicates->setGeometry(24, 80, 281, 17);
  cbDuplicates->setToolTip(HintText(
      "Poistaa listalta anagrammit, joissa on samat\r\nsanat, mutta eri järjestyksessä.\r\n\r\nEsim: Alla "
      "olevista anagrammeista vain \r\nensimmäinen  näytetään.\r\ngrahamin laaman, laaman grahamin"));
  cbHints = Named(new QCheckBox(QStringLiteral("Näytä vihjeet"), GroupBox2), "cbHints");
  cbHints->setGeometry(24, 104, 97, 17);
  cbHints->setToolTip(HintText("Näyttää ohjeita, kun hiiri viedään nappien ym. päälle."));
  // Beside the hints, on the group's last row, where the other controls leave room.
  cbNimet = Named(new QCheckBox(QStringLiteral("Käytä myös nimiä"), GroupBox2), "cbNimet");
  cbNimet->setGeometry(144, 104, 161, 17);
  cbNimet->setToolTip(HintText(
      "Lisää sanaston sanojen perään suomalaiset etu- ja\r\nsukunimet (nimet.dic), jotta nimestä voi "
      "tulla\r\nnimiä ja sanoja. Käytössä heti."));
  // Below the names, on the row the group still has room for.
  cbYhdyssanat = Named(new QCheckBox(QStringLiteral("Yhdyssanat"), GroupBox2), "cbYhdyssanat");
  // Ends at 124 + 17 = 141 of the group's 145 pixels, so another row would need a taller group and
  // everything below it moved.
  cbYhdyssanat->setGeometry(144, 124, 161, 17);
  cbYhdyssanat->setToolTip(
      HintText("Anagrammin sana voi olla myös yhdyssana: alkuosa\r\n(kahvi-) ja sanaston sana yhteen "
               "kirjoitettuina,\r\nesim. kahvikuppi. Käytössä seuraavasta hausta."));
}

// The group " Fontit ": the fonts and sizes of the list and of the printout.
void TFormAsetukset::BuildGroupFontit() {
  GroupBox1 = Named(new QGroupBox(QStringLiteral(" Fontit "), this), "GroupBox1");
  GroupBox1->setGeometry(8, 160, 337, 129);
  Label2 = Named(new QLabel(QStringLiteral("Fontti ruudulla"), GroupBox1), "Label2");
  Label2->move(24, 24);
  Label3 = Named(new QLabel(QStringLiteral("Koko"), GroupBox1), "Label3");
  Label3->move(240, 24);
  Label4 = Named(new QLabel(QStringLiteral("Fontti tulostaessa"), GroupBox1), "Label4");
  Label4->move(24, 72);
  Label5 = Named(new QLabel(QStringLiteral("Koko"), GroupBox1), "Label5");
  Label5->move(240, 72);
  Label5->setToolTip(HintText("Tulostusfontin koko."));
  for (QLabel* label : {Label2, Label3, Label4, Label5}) label->adjustSize();
  fcScreen = Named(new TFontComboBox(GroupBox1), "fcScreen");
  fcScreen->setGeometry(24, 40, 201, 20);
  fcScreen->setToolTip(HintText("Anagrammilistan fontti, joka näkyy ruudulla."));
  seScreen = Named(new TRxSpinEdit(SpinEditModel::Unbounded(), GroupBox1), "seScreen");
  seScreen->setGeometry(240, 40, 65, 21);
  seScreen->setToolTip(HintText("Anagrammilistan fontin koko."));
  fcPrint = Named(new TFontComboBox(GroupBox1), "fcPrint");
  fcPrint->setGeometry(24, 88, 201, 20);
  fcPrint->setToolTip(HintText("Fontti, jota käytetään, kun tulostat listan\r\nanagrammeista."));
  sePrint = Named(new TRxSpinEdit(SpinEditModel::Unbounded(), GroupBox1), "sePrint");
  sePrint->setGeometry(240, 88, 65, 21);
  sePrint->setToolTip(HintText("Tulostuksessa käytettävän fontin koko."));
}

// OK is the default button (Enter), Cancel the cancel button (Esc).
void TFormAsetukset::BuildButtons() {
  OK = Named(new QPushButton(QStringLiteral("OK"), this), "OK");
  OK->setGeometry(264, 304, 75, 25);
  OK->setDefault(true);
  Cancel = Named(new QPushButton(QStringLiteral("Cancel"), this), "Cancel");
  Cancel->setGeometry(176, 304, 75, 25);
  Cancel->setAutoDefault(false);
}

// Each call places its second widget right after its first, so the calls must run from the head of
// the chain to its end. A control put in between needs the link on both sides of it changed. Both
// font boxes come before both sizes.
void TFormAsetukset::SetFocusOrder() {
  setTabOrder(cbDuplicates, cbHints);
  setTabOrder(cbHints, cbNimet);
  setTabOrder(cbNimet, cbYhdyssanat);
  setTabOrder(cbYhdyssanat, edSanasto);
  setTabOrder(edSanasto, Button1);
  setTabOrder(Button1, fcScreen);
  setTabOrder(fcScreen, fcPrint);
  setTabOrder(fcPrint, seScreen);
  setTabOrder(seScreen, sePrint);
  setTabOrder(sePrint, OK);
  setTabOrder(OK, Cancel);
}

// Reads the controls without checking them. ToAnsi would turn a character outside code page 1252
// into "?", which is why edSanasto is guarded both while typing and after browsing.
AsetuksetValues TFormAsetukset::Values() const {
  AsetuksetValues values;
  values.Sanasto = ToAnsi(edSanasto->text());
  values.Font = ToAnsi(fcScreen->FontName());
  values.FontSize = seScreen->Value();
  values.PrintFont = ToAnsi(fcPrint->FontName());
  values.PrintFontSize = sePrint->Value();
  values.Duplicates = cbDuplicates->isChecked();
  values.Hints = cbHints->isChecked();
  values.Names = cbNimet->isChecked();
  values.Compounds = cbYhdyssanat->isChecked();
  return values;
}

// Changes the controls only; the settings and the main window stay as they are until OK.
void TFormAsetukset::SetValues(const AsetuksetValues& values) {
  fcScreen->SetFontName(FromAnsi(values.Font));
  seScreen->SetValue(values.FontSize);
  fcPrint->SetFontName(FromAnsi(values.PrintFont));
  sePrint->SetValue(values.PrintFontSize);
  edSanasto->setText(FromAnsi(values.Sanasto));
  cbDuplicates->setChecked(values.Duplicates);
  cbHints->setChecked(values.Hints);
  cbNimet->setChecked(values.Names);
  cbYhdyssanat->setChecked(values.Compounds);
}

// Starting again from the settings drops edits left from an earlier showing that was cancelled.
// The focus goes to the head of the chain made in SetFocusOrder.
void TFormAsetukset::FormShow() {
  SetValues(ValuesFromSettings(settings_));
  cbDuplicates->setFocus();
}

void TFormAsetukset::showEvent(QShowEvent* event) {
  // A window shown again after being minimised keeps what the user typed.
  if (!event->spontaneous()) FormShow();
  QDialog::showEvent(event);
}

// Values() is read before ApplySettings begins, and accept() comes last, so the dialog is still
// open as parent when the message about a new dictionary appears.
void TFormAsetukset::OKClick() {
  ApplySettings(Values(), settings_, window_,
                [this] { ShowPlainMessage(this, QString::fromUtf8(kNewDictionaryMessage)); });
  accept();
}

void TFormAsetukset::CancelClick() {
  reject();
}

void TFormAsetukset::Button1Click() {
  // Made at the first browse: a file dialog starts watching the file system
  // as soon as it exists.
  if (!OpenDialog) {
    // Owned by this dialog and kept for later browses, so the set-up below is done once.
    OpenDialog = Named(new QFileDialog(this), "OpenDialog");
    OpenDialog->setFileMode(QFileDialog::ExistingFile);
    OpenDialog->setAcceptMode(QFileDialog::AcceptOpen);
    UseFinnishFileDialog(*OpenDialog);
    OpenDialog->setNameFilters(
        {QStringLiteral("Sanastotiedostot (*.dic)"), QStringLiteral("Kaikki tiedostot (*.*)")});
    OpenDialog->selectNameFilter(QStringLiteral("Sanastotiedostot (*.dic)"));
  }
  // Cancelling the browse leaves the name in the box as it was.
  if (OpenDialog->exec() != QDialog::Accepted) return;
  const QStringList chosen = OpenDialog->selectedFiles();
  if (chosen.isEmpty()) return;
  const QString name = DictionaryNameFor(chosen.first(), programFolder_);
  // A name that code page 1252 cannot hold could not be found again.
  if (auto ch = FirstOutsideCp1252(name)) {
    ShowErrorMessage(this, OutsideCp1252Message(*ch));
    return;
  }
  // Only the box changes; the name reaches the settings when OK is pressed.
  edSanasto->setText(name);
}

}  // namespace kl
