// The settings dialog on its own, over a stand-in for the main window: its
// controls and hints, FormShow, OK and the dictionary message with its case
// rule, Cancel, Esc and the close button, "&Selaa" through the real file
// dialog, and the font boxes.

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "asetukset/asetukset.h"
#include "common/ansi.h"
#include "common/fontcombo.h"
#include "common/messages.h"
#include "common/spinedit.h"

using namespace kl;
using namespace Qt::StringLiterals;

namespace {

// The hook is a plain function with no object behind it, so the list it fills is global. init()
// empties it before each test.
std::vector<MessageRecord> g_messages;
void Record(const MessageRecord& record) {
  g_messages.push_back(record);
}

// Turns each call into one line of text, so that a single comparison covers the values and the
// order of the calls: font "MS Sans Serif" with size 8 becomes "MS Sans Serif 8".
class FakeMainWindow final : public ScreenSettingsTarget {
public:
  std::vector<std::string> calls;
  void ApplyResultFont(const std::string& font, std::int32_t size) override {
    calls.push_back(font + " " + std::to_string(size));
  }
  void SetHintsShown(bool shown) override { calls.push_back(shown ? "hints on" : "hints off"); }
  void SetNamesUsed(bool used) override { calls.push_back(used ? "names on" : "names off"); }
};

}  // namespace

class TestAsetukset : public QObject {
  Q_OBJECT

  Settings settings_;
  // This and settings_ are handed to the dialog, which works on them directly. They are declared
  // before dialog_ so that they outlive it, as members are destroyed in reverse order.
  FakeMainWindow window_;
  std::unique_ptr<TFormAsetukset> dialog_;

  // Finds a control by its object name and its type together, so a wrong T gives null just as a
  // wrong name does. The warning then names the culprit before the caller goes on to use the
  // pointer.
  template <typename T>
  T* C(const char* name) {
    T* child = dialog_->findChild<T*>(QString::fromLatin1(name));
    if (!child) qWarning("no child %s", name);
    return child;
  }
  // Shows the dialog modally and lets `act` work in it.
  int Exec(const std::function<void()>& act) {
    // exec() does not return until the dialog closes, so `act` is queued first and runs once the
    // dialog's event loop turns. It must end by closing the dialog, or the test hangs in exec().
    QTimer::singleShot(0, this, act);
    return dialog_->exec();
  }

private slots:
  void initTestCase() { SetMessageHook(&Record); }
  // Qt Test calls this before each test function and each data row, so no row sees what another
  // changed. A test may still alter settings_ afterwards, because the dialog reads them when it is
  // shown.
  void init() {
    g_messages.clear();
    settings_ = DefaultSettings();
    window_.calls.clear();
    dialog_ = std::make_unique<TFormAsetukset>(nullptr, settings_, window_);
  }

  // The dialog is never shown here, so these are the texts, sizes and places that its constructor
  // gives it.
  void layoutAndHints() {
    QCOMPARE(dialog_->windowTitle(), u"Asetukset"_s);
    QCOMPARE(dialog_->size(), QSize(353, 338));
    QVERIFY2(!dialog_->testAttribute(Qt::WA_Moved), "placed as it opens: over the main window");
    QCOMPARE(C<QGroupBox>("GroupBox2")->title(), u" Säädöt "_s);
    QCOMPARE(C<QGroupBox>("GroupBox1")->title(), u" Fontit "_s);
    QCOMPARE(C<QPushButton>("Button1")->text(), u"&Selaa"_s);
    QCOMPARE(C<QCheckBox>("cbDuplicates")->text(), u"Poista listalta päällekkäiset anagrammit"_s);
    QCOMPARE(C<QCheckBox>("cbHints")->text(), u"Näytä vihjeet"_s);
    QCOMPARE(C<QWidget>("edSanasto")->toolTip(),
             u"Sanastotiedosto on tiedosto, joka sisältää kaikki\nsanat, joita ohjelma käyttää "
             "muodostaessaan\nanagrammeja."_s);
    QCOMPARE(C<QWidget>("cbDuplicates")->toolTip(),
             u"Poistaa listalta anagrammit, joissa on samat\nsanat, mutta eri järjestyksessä.\n\nEsim: Alla "
             u"olevista "
             "anagrammeista vain \nensimmäinen  näytetään.\ngrahamin laaman, laaman grahamin"_s);
    QCOMPARE(C<QWidget>("cbHints")->toolTip(), u"Näyttää ohjeita, kun hiiri viedään nappien ym. päälle."_s);
    QCOMPARE(C<QWidget>("Label5")->toolTip(), u"Tulostusfontin koko."_s);
    QCOMPARE(C<QWidget>("fcScreen")->toolTip(), u"Anagrammilistan fontti, joka näkyy ruudulla."_s);
    QCOMPARE(C<QWidget>("seScreen")->toolTip(), u"Anagrammilistan fontin koko."_s);
    QCOMPARE(C<QWidget>("fcPrint")->toolTip(),
             u"Fontti, jota käytetään, kun tulostat listan\nanagrammeista."_s);
    QCOMPARE(C<QWidget>("sePrint")->toolTip(), u"Tulostuksessa käytettävän fontin koko."_s);
    QVERIFY(C<QPushButton>("OK")->isDefault());
    QCOMPARE(C<QPushButton>("Cancel")->text(), u"Cancel"_s);
    QCOMPARE(C<QWidget>("edSanasto")->geometry(), QRect(24, 40, 209, 21));
    QCOMPARE(C<QWidget>("sePrint")->geometry(), QRect(240, 88, 65, 21));
    // The names box sits beside the hints, inside the group and clear of the laid-out controls.
    QCOMPARE(C<QCheckBox>("cbNimet")->text(), u"Käytä myös nimiä"_s);
    QCOMPARE(C<QWidget>("cbNimet")->parentWidget(), C<QWidget>("GroupBox2"));
    const QRect names = C<QWidget>("cbNimet")->geometry();
    // geometry() is relative to the parent widget, so this rectangle means the inside of the group
    // only because the parent was checked just before.
    QVERIFY(QRect(0, 0, 337, 145).contains(names));
    // The size hint includes the caption in the current font; a narrower box would cut the text
    // off.
    QVERIFY(C<QCheckBox>("cbNimet")->sizeHint().width() <= names.width());
    for (const char* other : {"Label1", "edSanasto", "Button1", "cbDuplicates", "cbHints"})
      QVERIFY2(!names.intersects(C<QWidget>(other)->geometry()), other);
    // The compounds box below it, likewise.
    QCOMPARE(C<QCheckBox>("cbYhdyssanat")->text(), u"Yhdyssanat"_s);
    QCOMPARE(C<QWidget>("cbYhdyssanat")->parentWidget(), C<QWidget>("GroupBox2"));
    const QRect compounds = C<QWidget>("cbYhdyssanat")->geometry();
    QVERIFY(QRect(0, 0, 337, 145).contains(compounds));
    QVERIFY(C<QCheckBox>("cbYhdyssanat")->sizeHint().width() <= compounds.width());
    // cbNimet joins the list here, so that the two boxes are also checked against each other.
    for (const char* other : {"Label1", "edSanasto", "Button1", "cbDuplicates", "cbHints", "cbNimet"})
      QVERIFY2(!compounds.intersects(C<QWidget>(other)->geometry()), other);
    QCOMPARE(C<QWidget>("cbYhdyssanat")->toolTip(),
             u"Anagrammin sana voi olla myös yhdyssana: alkuosa\n(kahvi-) ja sanaston sana yhteen "
             u"kirjoitettuina,\nesim. kahvikuppi. Käytössä seuraavasta hausta."_s);
  }

  void focusOrder() {
    dialog_->show();
    dialog_->activateWindow();
    // Without an active window focusWidget() can be null, and the next line would dereference it.
    // A failed wait ends the test before that.
    QVERIFY(QTest::qWaitForWindowActive(dialog_.get()));
    QStringList order{QApplication::focusWidget()->objectName()};
    // There are twelve controls in the chain, so the starting name and twelve Tabs give thirteen
    // names. The last must repeat the first, which shows that the chain closes on itself.
    for (int i = 0; i < 12; ++i) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      order << QApplication::focusWidget()->objectName();
    }
    QCOMPARE(order, (QStringList{u"cbDuplicates"_s, u"cbHints"_s, u"cbNimet"_s, u"cbYhdyssanat"_s,
                                 u"edSanasto"_s, u"Button1"_s, u"fcScreen"_s, u"fcPrint"_s, u"seScreen"_s,
                                 u"sePrint"_s, u"OK"_s, u"Cancel"_s, u"cbDuplicates"_s}));
    dialog_->hide();
  }

  void formShowFillsFromSettings() {
    // The dialog already exists by now, so finding these values in it shows that they are read at
    // each showing and not just at construction.
    settings_.Toista = true;
    settings_.Vihjeet = false;
    settings_.Sanasto = "omat.dic";
    settings_.FontSize = 10;
    settings_.PrintFontSize = 14;
    AsetuksetValues shown;
    Exec([&] {
      shown = dialog_->Values();
      dialog_->reject();
    });
    QCOMPARE(shown.Sanasto, std::string("omat.dic"));
    QVERIFY(!shown.Duplicates);  // Toista on: the box opens unchecked
    QVERIFY(!shown.Hints);
    QCOMPARE(shown.FontSize, 10);
    QCOMPARE(shown.PrintFontSize, 14);
  }

  // The compounds box shows the setting and OK stores its state, either way.
  void compoundsBox_data() {
    QTest::addColumn<bool>("stored");
    QTest::newRow("off to on") << false;
    QTest::newRow("on to off") << true;
  }
  void compoundsBox() {
    QFETCH(bool, stored);
    settings_.Yhdyssanat = stored;
    // Starts as the opposite of what is expected, so the comparison fails if the lambda never ran.
    bool shown = !stored;
    Exec([&] {
      shown = C<QCheckBox>("cbYhdyssanat")->isChecked();
      // The point lies near the left edge, where the check mark is drawn. By default QTest clicks
      // the middle of the widget, which can lie beyond the caption, where a check box does not
      // react.
      QTest::mouseClick(C<QCheckBox>("cbYhdyssanat"), Qt::LeftButton, {}, QPoint(6, 8));
      QTest::mouseClick(C<QPushButton>("OK"), Qt::LeftButton);
    });
    QCOMPARE(shown, stored);
    QCOMPARE(settings_.Yhdyssanat, !stored);
  }

  void okWithoutChanges() {
    const Settings before = settings_;
    QCOMPARE(Exec([&] { QTest::keyClick(C<QPushButton>("OK"), Qt::Key_Space); }), int(QDialog::Accepted));
    QVERIFY(g_messages.empty());
    // The stored font names have no family of their own here; untouched, they are kept.
    QVERIFY(settings_ == before);
    // OK passes the font, hints and names on to the main window even when nothing was changed, and
    // in this order.
    QCOMPARE(window_.calls, (std::vector<std::string>{"MS Sans Serif 8", "hints on", "names off"}));
  }

  void dictionaryMessage_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("message");
    QTest::addColumn<QString>("stored");
    // The stored name is the default suomi.dic. A name that differs from it only in the case of
    // A-Z counts as the same, so there is no message and the old spelling stays.
    QTest::newRow("other capitals of A-Z: kept") << u"SUOMI.DIC"_s << false << u"suomi.dic"_s;
    QTest::newRow("another name") << u"Sanat.dic"_s << true << u"Sanat.dic"_s;
    QTest::newRow("cleared") << QString() << true << QString();
  }
  void dictionaryMessage() {
    QFETCH(QString, typed);
    QFETCH(bool, message);
    QFETCH(QString, stored);
    Exec([&] {
      C<QLineEdit>("edSanasto")->setText(typed);
      QTest::mouseClick(C<QPushButton>("OK"), Qt::LeftButton);
    });
    // Checking the count first also guards the indexing below, since a mismatch leaves the test
    // here.
    QCOMPARE(g_messages.size(), std::size_t{message ? 1u : 0u});
    if (message) {
      QCOMPARE(g_messages[0].kind, MessageRecord::Kind::Plain);
      QCOMPARE(g_messages[0].title, u"Kirjainlaari"_s);
      QCOMPARE(g_messages[0].text, u"Uuttaa sanastoa käytetään vasta kun käynnistät ohjelman uudelleen."_s);
    }
    QCOMPARE(QString::fromStdString(settings_.Sanasto), stored);
  }

  void nonAsciiCaseIsAChange() {
    // A hex escape takes in every hex digit that follows it. It ends here only because "i" is not
    // one; a letter from a to f would need the literal split in two.
    settings_.Sanasto = "\xE4iti.dic";  // "äiti.dic" in code page 1252
    Exec([&] {
      // Only the case of the first letter differs, but it lies outside A-Z, so unlike SUOMI.DIC
      // this counts as another name: the message comes and the new byte is stored.
      C<QLineEdit>("edSanasto")->setText(u"Äiti.dic"_s);
      QTest::mouseClick(C<QPushButton>("OK"), Qt::LeftButton);
    });
    QCOMPARE(g_messages.size(), std::size_t{1});
    QCOMPARE(settings_.Sanasto, std::string("\xC4iti.dic"));
  }

  void cancelEscAndCloseLeaveAll_data() {
    QTest::addColumn<int>("how");
    QTest::newRow("Cancel") << 0;
    QTest::newRow("Esc") << 1;
    QTest::newRow("close button") << 2;
  }
  void cancelEscAndCloseLeaveAll() {
    QFETCH(int, how);
    const Settings before = settings_;
    const int result = Exec([&] {
      // A text, a check box and a size are changed first, so that a way out which stored any of
      // them would show in the comparison with `before`.
      C<QLineEdit>("edSanasto")->setText(u"muu.dic"_s);
      C<QCheckBox>("cbHints")->setChecked(false);
      C<TRxSpinEdit>("seScreen")->SetValue(30);
      if (how == 0) QTest::mouseClick(C<QPushButton>("Cancel"), Qt::LeftButton);
      // The key goes to the size box and not to the dialog, so the row also shows that the spin
      // edit lets Esc through.
      if (how == 1) QTest::keyClick(C<QWidget>("seScreen"), Qt::Key_Escape);
      if (how == 2) dialog_->close();
    });
    QCOMPARE(result, int(QDialog::Rejected));
    QVERIFY(settings_ == before);
    QVERIFY(window_.calls.empty());
    QVERIFY(g_messages.empty());
    // The next showing starts again from the settings.
    QString shownAgain;
    // The same dialog object is shown again, still holding "muu.dic" from the first round unless
    // showing it refills the controls.
    Exec([&] {
      shownAgain = C<QLineEdit>("edSanasto")->text();
      dialog_->reject();
    });
    QCOMPARE(shownAgain, u"suomi.dic"_s);
  }

  void enterInASizeBoxIsOK() {
    Exec([&] {
      auto* size = C<TRxSpinEdit>("sePrint");
      size->setFocus();
      // With the old number selected, the typed sign replaces it instead of joining it.
      size->selectAll();
      QTest::keyClicks(size, u"-"_s);  // a sign alone reads 0
      // Return in the box has to reach the default button, OK; the stored 0 proves that it did.
      QTest::keyClick(size, Qt::Key_Return);
    });
    QCOMPARE(settings_.PrintFontSize, 0);
  }

  // "&Selaa": a file in the program's folder by its name alone, a file from
  // elsewhere by its full path, so that the next start finds it.
  void selaaKeepsWhatFindsTheFile_data() {
    QTest::addColumn<bool>("inProgramFolder");
    QTest::newRow("in the program's folder") << true;
    QTest::newRow("from another folder") << false;
  }
  void selaaKeepsWhatFindsTheFile() {
    QFETCH(bool, inProgramFolder);
    QTemporaryDir program;
    QTemporaryDir elsewhere;
    // Replaces the dialog made by init() with one that is told the program's folder, in native
    // form and with a closing separator. The file's folder is compared with this one.
    dialog_ = std::make_unique<TFormAsetukset>(nullptr, settings_, window_,
                                               QDir::toNativeSeparators(program.path() + u'/'));
    const QString folder = inProgramFolder ? program.path() : elsewhere.path();
    const QString chosen = QDir(folder).filePath(u"omat.dic"_s);
    QFile file(chosen);
    // The file has to exist on disk, because the file dialog refuses a choice that it cannot find.
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("sana\r\n");
    file.close();
    const QString expected = inProgramFolder ? u"omat.dic"_s : QDir::toNativeSeparators(chosen);
    QStringList filters;
    Exec([&] {
      // The click on Button1 returns only when the file dialog has closed, so the work to be done
      // in that dialog is queued before the click. The same holds for the cancelled browse further
      // down.
      QTimer::singleShot(0, this, [&] {
        auto* open = C<QFileDialog>("OpenDialog");
        QVERIFY(open && open->isVisible());
        filters = open->nameFilters();
        // Appending the selected filter lets one comparison check both the list and the
        // preselection: the third entry must equal the first.
        filters << open->selectedNameFilter();
        open->setDirectory(folder);
        open->selectFile(chosen);
        // accept() is protected in QFileDialog but public in QDialog. As it is virtual, the call
        // through the base still reaches QFileDialog's version.
        static_cast<QDialog*>(open)->accept();  // QFileDialog::accept checks the choice
      });
      QTest::mouseClick(C<QPushButton>("Button1"), Qt::LeftButton);
      QCOMPARE(C<QLineEdit>("edSanasto")->text(), expected);
      // A cancelled browse leaves the box as it was.
      QTimer::singleShot(0, this, [&] { C<QFileDialog>("OpenDialog")->reject(); });
      QTest::mouseClick(C<QPushButton>("Button1"), Qt::LeftButton);
      QCOMPARE(C<QLineEdit>("edSanasto")->text(), expected);
      QCOMPARE(settings_.Sanasto, std::string("suomi.dic"));  // nothing until OK
      QTest::mouseClick(C<QPushButton>("OK"), Qt::LeftButton);
    });
    QCOMPARE(filters, (QStringList{u"Sanastotiedostot (*.dic)"_s, u"Kaikki tiedostot (*.*)"_s,
                                   u"Sanastotiedostot (*.dic)"_s}));
    QCOMPARE(settings_.Sanasto, ToAnsi(expected));
    // Either row changes the stored name from suomi.dic, so OK brings up the dictionary message
    // once.
    QCOMPARE(g_messages.size(), std::size_t{1});
  }

  void fontBoxes() {
    const QStringList families = ScreenFontFamilies();
    QVERIFY(!families.isEmpty());
    // Each family once, by its plain name, not "C059 [urw]" beside "C059 [UKWN]".
    QCOMPARE(QSet<QString>(families.begin(), families.end()).size(), families.size());
    for (const QString& family : families) QVERIFY2(!family.contains(u" ["_s), qPrintable(family));
    TFontComboBox box;
    QVERIFY(!box.isEditable());
    QCOMPARE(box.count(), families.size());
    box.SetFontName(families.first().toUpper());  // case does not matter
    QCOMPARE(box.currentText(), families.first());
    QCOMPARE(box.FontName(), families.first());  // read back as listed
    box.setCurrentIndex(0);
    // QComboBox sends activated() only for a choice made by the user, not for setCurrentIndex(),
    // so the test emits it to play the user's part.
    emit box.activated(0);
    QCOMPARE(box.FontName(), families.first());
  }

  // A stored name that is no font of this screen shows the font drawn in its
  // place, and reads back unchanged until the user picks another.
  void fontBoxStandIn_data() {
    QTest::addColumn<QString>("stored");
    QTest::newRow("the screen font's default") << u"MS Sans Serif"_s;
    QTest::newRow("the printing font's default") << u"Arial"_s;
    QTest::newRow("no such family") << u"No Such Family"_s;
  }
  void fontBoxStandIn() {
    QFETCH(QString, stored);
    TFontComboBox box;
    box.SetFontName(stored);
    QVERIFY(box.currentIndex() >= 0);
    // QFontInfo names the family that Qt really uses for the requested font, which varies from
    // machine to machine. The expected text is therefore worked out here rather than written down.
    QCOMPARE(box.currentText(), PlainFamilyName(QFontInfo(QFont(stored)).family()));
    QCOMPARE(box.FontName(), stored);
    // Picks an entry other than the one shown: index 1 when 0 is shown, otherwise 0. This needs a
    // screen with at least two families.
    const int other = box.currentIndex() == 0 ? 1 : 0;
    box.setCurrentIndex(other);
    emit box.activated(other);
    QCOMPARE(box.FontName(), box.itemText(other));
  }

  void plainFamilyName_data() {
    QTest::addColumn<QString>("listed");
    QTest::addColumn<QString>("plain");
    QTest::newRow("foundry") << u"C059 [urw]"_s << u"C059"_s;
    QTest::newRow("no foundry") << u"DejaVu Sans"_s << u"DejaVu Sans"_s;
    // Only a bracket at the end of the name is a foundry; one in the middle belongs to the name
    // and must stay.
    QTest::newRow("bracket inside the name") << u"Odd [x] Sans"_s << u"Odd [x] Sans"_s;
  }
  void plainFamilyName() {
    QFETCH(QString, listed);
    QFETCH(QString, plain);
    QCOMPARE(PlainFamilyName(listed), plain);
  }

  void chosenFontsAndSizesApplied() {
    // Taken from the screen's own list, because no fixed family name can be counted on to exist on
    // each machine.
    const QString family = ScreenFontFamilies().last();
    Exec([&] {
      auto* screen = C<TFontComboBox>("fcScreen");
      screen->setCurrentIndex(screen->findText(family));
      emit screen->activated(screen->currentIndex());
      auto* size = C<TRxSpinEdit>("seScreen");
      size->setFocus();
      size->selectAll();
      QTest::keyClicks(size, u"11"_s);
      // The box means the opposite of the setting: clearing it asks for repeated anagrams to stay,
      // so Toista must come out true.
      C<QCheckBox>("cbDuplicates")->setChecked(false);
      QTest::mouseClick(C<QPushButton>("OK"), Qt::LeftButton);
    });
    QCOMPARE(QString::fromStdString(settings_.Font), family);
    QCOMPARE(settings_.FontSize, 11);
    QVERIFY(settings_.Toista);
    // The font call is the first one that OK makes, and it must carry the newly chosen family and
    // size.
    QCOMPARE(window_.calls.front(), family.toStdString() + " 11");
  }
};

// QTEST_MAIN supplies the main function and the QApplication that widgets need. The .moc include
// after it is required because a class with Q_OBJECT is defined in a .cpp file.
QTEST_MAIN(TestAsetukset)
#include "test_asetukset.moc"
