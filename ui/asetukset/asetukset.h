#pragma once
// The settings dialog (FormAsetukset): the dictionary file, the fonts and
// sizes of the result list and of the printout, the removal of repeated
// anagrams, the hints, and whether the bundled names join the dictionary's words. It changes the settings in
// memory only and applies the screen font and the hints to the main window at once; the settings reach the
// registry when the main window closes.

#include <QDialog>
#include <cstdint>
#include <functional>
#include <string>

#include "settings/settings.h"

class QCheckBox;
class QFileDialog;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace kl {

class TFontComboBox;
class TRxSpinEdit;

/// What the dialog applies to the main window.
class ScreenSettingsTarget {
public:
  virtual ~ScreenSettingsTarget() = default;
  /// The result list takes the font (an empty name keeps the present one),
  /// the point size and the row height that goes with them.
  virtual void ApplyResultFont(const std::string& fontName, std::int32_t pointSize) = 0;
  /// The main window's show-hints switch.
  virtual void SetHintsShown(bool shown) = 0;
  /// The words of the next runs: the dictionary's alone, or with the bundled
  /// names after them. Called with the present state too (then nothing changes).
  virtual void SetNamesUsed(bool used) = 0;
};

/// The message shown when the dictionary name changes.
inline constexpr const char* kNewDictionaryMessage =
    "Uuttaa sanastoa käytetään vasta kun käynnistät ohjelman uudelleen.";

/// The dialog's controls as values (texts in code page 1252).
struct AsetuksetValues {
  std::string Sanasto;
  std::string Font;
  std::int32_t FontSize = 0;
  std::string PrintFont;
  std::int32_t PrintFontSize = 0;
  bool Duplicates = false;  ///< "Poista listalta päällekkäiset anagrammit"
  bool Hints = false;
  bool Names = false;      ///< "Käytä myös nimiä"
  bool Compounds = false;  ///< "Yhdyssanat"
  friend bool operator==(const AsetuksetValues&, const AsetuksetValues&) = default;
};

/// FormShow: the controls filled from the settings.
AsetuksetValues ValuesFromSettings(const Settings& settings);

/// Dictionary names equal when only the ASCII capitals A to Z are folded.
bool SameDictionaryName(const std::string& a, const std::string& b);

/// The dictionary name that "&Selaa" puts in the box for a chosen file: the
/// bare name when the file lies in `programFolder`, where the program looks
/// for a bare name, else the full path with the platform's separators.
QString DictionaryNameFor(const QString& chosenFile, const QString& programFolder);

/// ApplySettings, in its order: the dictionary (with `notifyNewDictionary`
/// called when the name changed, before anything else is applied), the screen
/// font, its size and the result list, the printing font and size, the
/// repeats, the hints, the compounds (from the next run on), and last the
/// names, which act at once (unlike a new dictionary name).
void ApplySettings(const AsetuksetValues& values, Settings& settings, ScreenSettingsTarget& window,
                   const std::function<void()>& notifyNewDictionary);

class TFormAsetukset final : public QDialog {
  Q_OBJECT
public:
  /// `programFolder`: where the program looks for a dictionary named without
  /// a folder (empty: the program's own folder).
  TFormAsetukset(QWidget* parent, Settings& settings, ScreenSettingsTarget& window,
                 const QString& programFolder = QString());

  /// The controls as values, and back (tests, FormShow).
  AsetuksetValues Values() const;
  void SetValues(const AsetuksetValues& values);

  void FormShow();
  void OKClick();
  void CancelClick();
  void Button1Click();

protected:
  void showEvent(QShowEvent* event) override;

private:
  void BuildGroupSaadot();
  void BuildGroupFontit();
  void BuildButtons();
  void SetFocusOrder();

  Settings& settings_;
  ScreenSettingsTarget& window_;
  QString programFolder_;

  QGroupBox* GroupBox2;
  QLabel* Label1;
  QLineEdit* edSanasto;
  QPushButton* Button1;
  QCheckBox* cbDuplicates;
  QCheckBox* cbHints;
  QCheckBox* cbNimet;
  QCheckBox* cbYhdyssanat;
  QGroupBox* GroupBox1;
  QLabel* Label2;
  QLabel* Label3;
  QLabel* Label4;
  QLabel* Label5;
  TFontComboBox* fcScreen;
  TRxSpinEdit* seScreen;
  TFontComboBox* fcPrint;
  TRxSpinEdit* sePrint;
  QPushButton* OK;
  QPushButton* Cancel;
  QFileDialog* OpenDialog = nullptr;
};

}  // namespace kl
