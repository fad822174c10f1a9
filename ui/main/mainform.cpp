// The main window's widgets, laid out as the program has always had them,
// and its commands connected to them. Each command's own logic lives in a
// class beside the result list (see mainform.h); what is left here reads the
// controls, calls that class or the run, and writes back: the layout, the
// window operations the run calls, and the window's start-up and shut-down.

#include "main/mainform.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QGroupBox>
#include <QIcon>
#include <QItemSelectionModel>
#include <QKeySequence>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QStatusBar>
#include <QToolButton>
#include <algorithm>
#include <limits>
#include <tuple>

#include "about/about.h"
#include "common/ansi.h"
#include "common/application.h"
#include "common/cp1252_input.h"
#include "common/hints.h"
#include "common/messages.h"
#include "common/spinedit.h"
#include "engine/cp1252.h"
#include "main/count_all_command.h"
#include "main/help.h"
#include "main/on_screen.h"
#include "main/result_find.h"
#include "main/result_list.h"
#include "main/result_order.h"
#include "main/run_feedback.h"
#include "main/steering_commands.h"
#include "settings/registry.h"
#include "splash/splash.h"

namespace kl {

// The four limit edits as the coupling sees them.
class TMainForm::Limits final : public LimitEdits {
public:
  explicit Limits(TMainForm& form) : form_(form) {}
  std::int32_t Value(SpinEdit edit) override { return form_.Spin(edit)->Value(); }
  void SetValue(SpinEdit edit, std::int32_t value) override { form_.Spin(edit)->SetValue(value); }

private:
  TMainForm& form_;
};

namespace {

constexpr SpinEdit kLimitEdits[] = {SpinEdit::seWordMinLength, SpinEdit::seWordMaxLength,
                                    SpinEdit::seMinWords, SpinEdit::seMaxWords};

template <typename W>
W* Named(W* widget, const char* name) {
  widget->setObjectName(QString::fromLatin1(name));
  return widget;
}

QLabel* NewLabel(QWidget* parent, const char* name, const QString& text, int left, int top) {
  QLabel* label = Named(new QLabel(text, parent), name);
  label->move(left, top);
  label->adjustSize();
  label->resize(label->width(), 13);
  return label;
}

// A toolbar picture: 32 x 16, the enabled image on the left, the grey one on the right.
QIcon StripIcon(const char* name) {
  const QPixmap strip(QStringLiteral(":/kirjainlaari/%1.png").arg(QString::fromLatin1(name)));
  QIcon icon;
  if (strip.isNull()) return icon;
  icon.addPixmap(strip.copy(0, 0, 16, 16), QIcon::Normal);
  icon.addPixmap(strip.copy(16, 0, 16, 16), QIcon::Disabled);
  return icon;
}

QToolButton* NewSpeedButton(QWidget* parent, const char* name, int left, const char* picture,
                            const char* hint) {
  QToolButton* button = Named(new QToolButton(parent), name);
  button->setGeometry(left, 2, 23, 22);
  button->setAutoRaise(true);
  button->setFocusPolicy(Qt::NoFocus);
  button->setIcon(StripIcon(picture));
  button->setIconSize(QSize(16, 16));
  button->setToolTip(HintText(hint));
  return button;
}

TRxSpinEdit* NewLimitEdit(QWidget* parent, const char* name, int left, int top, int value, const char* hint) {
  TRxSpinEdit* edit = Named(new TRxSpinEdit(SpinEditModel::Bounded(1, 36), parent), name);
  edit->setGeometry(left, top, 93, 21);
  edit->SetValue(value);
  edit->setToolTip(HintText(hint));
  return edit;
}

std::int32_t PlusOne(std::int32_t value) {
  // The counter wraps as a 32-bit register does rather than overflow.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(value) + 1u);
}

}  // namespace

TMainForm::TMainForm(std::unique_ptr<Registry> registry, const QString& programFolder, QWidget* parent)
    : QMainWindow(parent), registry_(std::move(registry)), programFolder_(programFolder), pump_([this] {
        FlushDisplay(false);
        QCoreApplication::processEvents();
      }) {
  setObjectName(QStringLiteral("MainForm"));
  InitResources();
  run_ = std::make_unique<GenerationRun>(engine_, *this, &settings_.Luodut);
  export_ = std::make_unique<ExportCommands>(this);
  limits_ = std::make_unique<Limits>(*this);
  new OnScreenKeeper(this);  // the dialogs, the start-up picture and the boxes
  BuildLayout();
  feedback_ = std::make_unique<RunFeedback>(*run_, *ProgressBar, *lbKpl, *lbNopeus);
  find_ = std::make_unique<ResultFind>(*this, *resultModel_, *sgAnagrammit, [this] { FlushDisplay(true); });
  order_ = std::make_unique<ResultOrdering>(
      *run_, *resultModel_, *sgAnagrammit, *find_, [this] { FlushDisplay(true); },
      [this] { StartRunLater(); });
  countAll_ = std::make_unique<CountAllCommand>(*run_, *LaskeKaikki1, *lbKpl, [this] { StartRunLater(); });
  steering_ = std::make_unique<SteeringCommands>(
      *this, *lbSanat, *btTyhjenna, [this] { LayOutClientArea(); }, [this] { StartRunLater(); },
      [this] { return !edSanat->text().isEmpty(); });
  ConnectCommands();
  starting_ = true;
  FormCreate();
  starting_ = false;
  // An end asked for during start-up (a signal while a message box was up):
  // the close runs once the event loop does, with the start counted.
  if (endAfterStart_) QMetaObject::invokeMethod(this, &TMainForm::EndAsClosed, Qt::QueuedConnection);
}

TMainForm::~TMainForm() {
  // The find dialog shows every row as it closes: it goes while the list is whole.
  find_.reset();
  // Ended without a granted close: the position is stored now.
  if (!placementSaved_) SaveWindowPlacement(true);
}

// The window as laid out: its frame and font, then each part in its place
// (positions relative to the client area or the group box).
void TMainForm::BuildLayout() {
  setWindowTitle(kAppTitle);
  setWindowIcon(QIcon(QStringLiteral(":/kirjainlaari/kirjainlaari.png")));
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
  setFont(WindowFont());

  BuildMenuBar();
  // The client area: 475 x 420 below the menu bar, every control at its place.
  ClientArea = Named(new QWidget(this), "ClientArea");
  // As laid out at the least; a larger window gives the room to the list.
  ClientArea->setMinimumSize(kLaidOutClientWidth, kLaidOutClientHeight);
  setCentralWidget(ClientArea);
  ClientArea->installEventFilter(this);

  BuildToolBar();
  BuildGroupSaadot();
  BuildResultList();
  BuildGroupTilastoja();
  BuildStatusBar();
  SetFocusOrder();
  hints_ = new HintsSwitch(this);
  resize(kLaidOutClientWidth, kLaidOutClientHeight + menuBar()->sizeHint().height());
  LayOutClientArea();
  move(kLaidOutLeft, kLaidOutTop);
}

// The parts that grow with the window: the toolbar's band and the status bar
// span its width, and the list (with the line of its pinned and excluded
// words) takes the rest of the room to the right and below; every other
// control keeps its place.
void TMainForm::LayOutClientArea() {
  const int width = std::max(ClientArea->width(), kLaidOutClientWidth);
  const int height = std::max(ClientArea->height(), kLaidOutClientHeight);
  const int right = width - 10;  // the list's right edge, 465 as laid out
  CoolBar1->setGeometry(0, 0, width, 31);
  ToolBar1->setGeometry(9, 2, width - 17, 27);
  lbKpl->setGeometry(right - 168, 40, 168, 13);
  int listTop = 56;
  if (lbSanat->isVisibleTo(ClientArea)) {
    btTyhjenna->setGeometry(right - 60, listTop, 60, 18);
    lbSanat->setGeometry(240, listTop + 1, right - 60 - 4 - 240, 16);
    lbSanat->setText(lbSanat->fontMetrics().elidedText(lbSanat->toolTip(), Qt::ElideRight, lbSanat->width()));
    listTop += 20;
  }
  sgAnagrammit->setGeometry(240, listTop, right - 240, height - 27 - listTop);
  StatusBar->setGeometry(0, height - 19, width, 19);
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == ClientArea && event->type() == QEvent::Resize) LayOutClientArea();
  return QMainWindow::eventFilter(watched, event);
}

// The menu bar MainMenu1. Beside their access keys, the commands a run is
// controlled with have the desktop's usual shortcuts, shown in the menus, so
// that the keyboard alone can start, cancel, export and quit: Esc cancels,
// Ctrl+S, Ctrl+P and Ctrl+C save, print and copy, F1 is the help, Ctrl+Q
// quits; finding has its usual ones. They are written out rather than taken
// from the platform's standard keys, which on Windows have no Quit.
void TMainForm::BuildMenuBar() {
  QMenuBar* menu = Named(new QMenuBar(this), "MainMenu1");
  setMenuBar(menu);
  QMenu* tiedosto = Named(menu->addMenu(QStringLiteral("&Tiedosto")), "Tiedosto1");
  Tallenna1 = Named(tiedosto->addAction(QStringLiteral("&Tallenna")), "Tallenna1");
  TallennaValitut1 =
      Named(tiedosto->addAction(QStringLiteral("Tallenna &valitut\u2026")), "TallennaValitut1");
  Tulosta1 = Named(tiedosto->addAction(QStringLiteral("Tul&osta")), "Tulosta1");
  Named(tiedosto->addSeparator(), "N3");
  Asetukset1 = Named(tiedosto->addAction(QStringLiteral("&Asetukset")), "Asetukset1");
  Named(tiedosto->addSeparator(), "N1");
  Keskeyta1 = Named(tiedosto->addAction(QStringLiteral("&Keskeytä")), "Keskeyta1");
  Keskeyta1->setShortcut(QKeySequence(Qt::Key_Escape));
  Keskeyta1->setEnabled(false);
  Lopeta1 = Named(tiedosto->addAction(QStringLiteral("&Lopeta")), "Lopeta1");
  Lopeta1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
  Tallenna1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
  Tulosta1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
  QMenu* muokkaa = Named(menu->addMenu(QStringLiteral("&Muokkaa")), "Muokkaa1");
  Kopioi1 = Named(muokkaa->addAction(QStringLiteral("&Kopioi")), "Kopioi1");
  // In the source box and the limits, Ctrl+C copies their own text, as edit
  // boxes do; elsewhere it copies the list.
  Kopioi1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
  KopioiValitut1 = Named(muokkaa->addAction(QStringLiteral("Kopioi &valitut")), "KopioiValitut1");
  Named(muokkaa->addSeparator(), "N4");
  Etsi1 = Named(muokkaa->addAction(QStringLiteral("&Etsi\u2026")), "Etsi1");
  Etsi1->setShortcut(QKeySequence::Find);
  EtsiSeuraava1 = Named(muokkaa->addAction(QStringLiteral("Etsi &seuraava")), "EtsiSeuraava1");
  EtsiSeuraava1->setShortcut(QKeySequence::FindNext);
  Named(muokkaa->addSeparator(), "N5");
  Sanat1 = Named(muokkaa->addAction(QStringLiteral("Pidettävät ja pois jätettävät &sanat\u2026")), "Sanat1");
  QMenu* nayta = Named(menu->addMenu(QStringLiteral("&Näytä")), "Nayta1");
  auto* order = Named(new QActionGroup(this), "Jarjestys1");
  Loytojarjestys1 = Named(nayta->addAction(QStringLiteral("&Löytöjärjestys")), "Loytojarjestys1");
  ParhaatEnsin1 = Named(nayta->addAction(QStringLiteral("&Parhaat ensin")), "ParhaatEnsin1");
  for (QAction* item : {Loytojarjestys1, ParhaatEnsin1}) {
    item->setCheckable(true);
    order->addAction(item);
  }
  Loytojarjestys1->setChecked(true);
  Named(nayta->addSeparator(), "N6");
  LaskeKaikki1 = Named(nayta->addAction(QStringLiteral("Laske &kaikki")), "LaskeKaikki1");
  LaskeKaikki1->setCheckable(true);
  QMenu* ohje = Named(menu->addMenu(QStringLiteral("&Ohje")), "Ohje1");
  Ohjeet1 = Named(ohje->addAction(QStringLiteral("&Ohjeet")), "Ohjeet1");
  Ohjeet1->setShortcut(QKeySequence(Qt::Key_F1));
  Named(ohje->addSeparator(), "N2");
  TietojaKirjainlaarista1 =
      Named(ohje->addAction(QStringLiteral("Tietoja ohjelmasta")), "TietojaKirjainlaarista1");
}

// Top: one cool-bar band with its gripper, flat buttons, gaps and dividers.
void TMainForm::BuildToolBar() {
  CoolBar1 = Named(new QFrame(ClientArea), "CoolBar1");
  CoolBar1->setGeometry(0, 0, 475, 31);
  CoolBar1->setFrameStyle(QFrame::Panel | QFrame::Raised);
  auto* gripper = Named(new QFrame(CoolBar1), "CoolBar1Gripper");
  gripper->setGeometry(3, 3, 4, 25);
  gripper->setFrameStyle(QFrame::Panel | QFrame::Raised);
  ToolBar1 = Named(new QWidget(CoolBar1), "ToolBar1");
  ToolBar1->setGeometry(9, 2, 458, 27);
  SpeedButton1 = NewSpeedButton(ToolBar1, "SpeedButton1", 0, "tallenna", "Tallenna anagrammit");
  SpeedButton2 = NewSpeedButton(ToolBar1, "SpeedButton2", 23, "kopioi", "Kopioi anagrammit leikepöydälle");
  SpeedButton3 = NewSpeedButton(ToolBar1, "SpeedButton3", 46, "tulosta", "Tulosta anagrammit");
  // Gaps between the groups of buttons.
  for (auto [name, left, width] :
       {std::tuple{"Bevel1", 69, 12}, std::tuple{"Bevel2", 120, 265}, std::tuple{"Bevel3", 421, 12}}) {
    auto* gap = Named(new QFrame(ToolBar1), name);
    gap->setGeometry(left, 2, width, 22);
    gap->setFrameStyle(QFrame::NoFrame);
  }
  Bevel4 = Named(new QFrame(ToolBar1), "Bevel4");  // its line at its left edge
  Bevel4->setGeometry(81, 2, 2, 22);
  Bevel4->setFrameStyle(QFrame::VLine | QFrame::Sunken);
  SpeedButton4 = NewSpeedButton(ToolBar1, "SpeedButton4", 97, "asetukset", "Asetukset");
  btCancel = NewSpeedButton(ToolBar1, "btCancel", 385, "keskeyta", "Keskeytä");
  btCancel->setEnabled(false);
  // The one toolbar button that Tab reaches: while a run is under way it
  // follows the limits in place of the disabled start button.
  btCancel->setFocusPolicy(Qt::TabFocus);
  Bevel5 = Named(new QFrame(ToolBar1), "Bevel5");  // its line at its right edge
  Bevel5->setGeometry(408 + 13 - 2, 2, 2, 22);
  Bevel5->setFrameStyle(QFrame::VLine | QFrame::Sunken);
  SpeedButton5 = NewSpeedButton(ToolBar1, "SpeedButton5", 433, "ohjeet", "Ohjeet");
}

// Left: the group " Säädöt ", the source words and the limits of a run.
void TMainForm::BuildGroupSaadot() {
  GroupBox1 = Named(new QGroupBox(QStringLiteral(" Säädöt "), ClientArea), "GroupBox1");
  GroupBox1->setGeometry(8, 40, 225, 241);
  Label1 = NewLabel(GroupBox1, "Label1", QStringLiteral("Sanat, joista anagrammeja luodaan"), 16, 24);
  edSanat = Named(new QLineEdit(GroupBox1), "edSanat");
  edSanat->setGeometry(16, 42, 193, 21);
  edSanat->setMaxLength(std::numeric_limits<int>::max());
  edSanat->setToolTip(HintText("Sana tai sanat, joista haluat tehdä anagrammeja."));
  RefuseOutsideCp1252(edSanat);
  Label5 = NewLabel(GroupBox1, "Label5", QStringLiteral("Sanan minimipituus"), 16, 72);
  Label6 = NewLabel(GroupBox1, "Label6", QStringLiteral("Sanan maksimipituus"), 114, 72);
  seWordMinLength = NewLimitEdit(GroupBox1, "seWordMinLength", 16, 88, 2,
                                 "Määrittää vähimmäispituuden anagrammien sanoille.");
  seWordMaxLength = NewLimitEdit(GroupBox1, "seWordMaxLength", 116, 88, 12,
                                 "Määrittää maksimipituuden anagrammin sanoille.");
  Label10 = NewLabel(GroupBox1, "Label10", QStringLiteral("Sanoja vähintään"), 16, 120);
  Label4 = NewLabel(GroupBox1, "Label4", QStringLiteral("Sanoja korkeintaan"), 114, 120);
  seMinWords = NewLimitEdit(GroupBox1, "seMinWords", 16, 136, 1,
                            "Näyttää vain anagrammit, jotka sisältävät vähintään näin monta sanaa.");
  seMaxWords = NewLimitEdit(GroupBox1, "seMaxWords", 116, 136, 2,
                            "Näyttää vain anagrammit, jotka sisältävät korkeintaan näin monta sanaa.");
  ProgressBar = Named(new QProgressBar(GroupBox1), "ProgressBar");
  ProgressBar->setGeometry(16, 172, 193, 16);
  ProgressBar->setRange(0, 100);
  ProgressBar->setValue(0);
  ProgressBar->setTextVisible(false);
  btOK = Named(new QPushButton(QStringLiteral("Aloita"), GroupBox1), "btOK");
  btOK->setGeometry(135, 200, 75, 25);
  btOK->setAutoDefault(false);
  btOK->setDefault(false);
  btOK->setToolTip(HintText("Aloita anagrammien luominen"));
}

// Right: the result list and its count.
void TMainForm::BuildResultList() {
  Label2 = NewLabel(ClientArea, "Label2", QStringLiteral("Anagrammit"), 240, 40);
  lbKpl = Named(new QLabel(ClientArea), "lbKpl");
  lbKpl->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  lbKpl->setText(QStringLiteral("(0 kpl)"));
  // Wide enough for the count of all beside the run's own; the right edge at 465.
  lbKpl->setGeometry(465 - 168, 40, 168, 13);
  sgAnagrammit = Named(new ResultListView(ClientArea), "sgAnagrammit");
  sgAnagrammit->setGeometry(240, 56, 225, 337);
  resultModel_ = Named(new ResultListModel(sgAnagrammit), "sgAnagrammitRows");
  sgAnagrammit->SetModel(resultModel_);
  sgAnagrammit->setContextMenuPolicy(Qt::CustomContextMenu);
  // Above the list while a run is steered by words: which, and a way to drop them.
  lbSanat = Named(new QLabel(ClientArea), "lbSanat");
  lbSanat->hide();
  btTyhjenna = Named(new QPushButton(QStringLiteral("Tyhjennä"), ClientArea), "btTyhjenna");
  btTyhjenna->setAutoDefault(false);
  btTyhjenna->setToolTip(HintText("Poista pidettävät ja pois jätettävät sanat ja aloita haku uudelleen"));
  btTyhjenna->hide();
}

// Left, below: the group " Tilastoja ", captions and values right-aligned at kStatisticsRightEdge.
void TMainForm::BuildGroupTilastoja() {
  GroupBox2 = Named(new QGroupBox(QStringLiteral(" Tilastoja "), ClientArea), "GroupBox2");
  GroupBox2->setGeometry(8, 296, 225, 97);
  Label3 = NewLabel(GroupBox2, "Label3", QStringLiteral("Ohjelman käynnistyksiä:"), 16, 24);
  Label7 = NewLabel(GroupBox2, "Label7", QStringLiteral("Anagrammeja luotu:"), 16, 40);
  Label8 = NewLabel(GroupBox2, "Label8", QStringLiteral("Nopeus (anagrammia/sek):"), 16, 56);
  Label9 = NewLabel(GroupBox2, "Label9", QStringLiteral("Versio:"), 16, 72);
  int top = 24;
  for (QLabel** value : {&lbKaynnistykset, &lbLuodut, &lbNopeus, &lbVersio}) {
    *value = new QLabel(GroupBox2);
    (*value)->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    (*value)->move(0, top);
    SetRightAligned(*value, QStringLiteral("0"));
    top += 16;
  }
  lbKaynnistykset->setObjectName(QStringLiteral("lbKaynnistykset"));
  lbLuodut->setObjectName(QStringLiteral("lbLuodut"));
  lbNopeus->setObjectName(QStringLiteral("lbNopeus"));
  lbVersio->setObjectName(QStringLiteral("lbVersio"));
}

// Bottom: the status bar with its two panels.
void TMainForm::BuildStatusBar() {
  StatusBar = Named(new QStatusBar(ClientArea), "StatusBar");
  StatusBar->setGeometry(0, 401, 475, 19);
  StatusBar->setSizeGripEnabled(false);
  StatusPanel0 = Named(new QLabel(QStringLiteral("0 words loaded"), StatusBar), "StatusPanel0");
  StatusPanel0->setFixedWidth(130);
  StatusPanel1 = Named(new QLabel(kIdleStatusText, StatusBar), "StatusPanel1");
  for (QLabel* panel : {StatusPanel0, StatusPanel1}) {
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    panel->setIndent(2);
  }
  StatusBar->addWidget(StatusPanel0, 0);
  StatusBar->addWidget(StatusPanel1, 1);
}

// edSanat, the four limits, btOK, btCancel (only while a run is under way,
// being disabled otherwise), sgAnagrammit; labels, the progress bar and the
// rest of the toolbar take no focus.
void TMainForm::SetFocusOrder() {
  setTabOrder(edSanat, seWordMinLength);
  setTabOrder(seWordMinLength, seWordMaxLength);
  setTabOrder(seWordMaxLength, seMinWords);
  setTabOrder(seMinWords, seMaxWords);
  setTabOrder(seMaxWords, btOK);
  setTabOrder(btOK, btCancel);
  setTabOrder(btCancel, sgAnagrammit);
  ProgressBar->setFocusPolicy(Qt::NoFocus);
  StatusBar->setFocusPolicy(Qt::NoFocus);
}

void TMainForm::ConnectCommands() {
  connect(btOK, &QPushButton::clicked, this, &TMainForm::btOKClick);
  connect(btCancel, &QToolButton::clicked, this, &TMainForm::btCancelClick);
  connect(SpeedButton1, &QToolButton::clicked, this, &TMainForm::Tallenna);
  connect(SpeedButton2, &QToolButton::clicked, this, &TMainForm::Kopioi);
  connect(SpeedButton3, &QToolButton::clicked, this, &TMainForm::Tulosta);
  connect(SpeedButton4, &QToolButton::clicked, this, &TMainForm::SpeedButton4Click);
  connect(SpeedButton5, &QToolButton::clicked, this, &TMainForm::Ohjeet);
  connect(Tallenna1, &QAction::triggered, this, &TMainForm::Tallenna);
  connect(Tulosta1, &QAction::triggered, this, &TMainForm::Tulosta);
  connect(Asetukset1, &QAction::triggered, this, &TMainForm::Asetukset1Click);
  connect(Lopeta1, &QAction::triggered, this, &TMainForm::Lopeta1Click);
  connect(Keskeyta1, &QAction::triggered, this, &TMainForm::btCancelClick);
  connect(Kopioi1, &QAction::triggered, this, &TMainForm::Kopioi);
  connect(TallennaValitut1, &QAction::triggered, this, &TMainForm::TallennaValitut);
  connect(KopioiValitut1, &QAction::triggered, this, &TMainForm::KopioiValitut);
  connect(Etsi1, &QAction::triggered, this, &TMainForm::Etsi1Click);
  connect(EtsiSeuraava1, &QAction::triggered, this, &TMainForm::EtsiSeuraava1Click);
  connect(sgAnagrammit, &QWidget::customContextMenuRequested, this, &TMainForm::ShowResultMenu);
  connect(Sanat1, &QAction::triggered, this, &TMainForm::Sanat1Click);
  connect(btTyhjenna, &QPushButton::clicked, this, &TMainForm::btTyhjennaClick);
  connect(Loytojarjestys1, &QAction::triggered, this, [this] { SetResultOrder(ResultOrder::Found); });
  connect(ParhaatEnsin1, &QAction::triggered, this, [this] { SetResultOrder(ResultOrder::Best); });
  connect(LaskeKaikki1, &QAction::triggered, this, &TMainForm::LaskeKaikki1Click);
  connect(Ohjeet1, &QAction::triggered, this, &TMainForm::Ohjeet);
  connect(TietojaKirjainlaarista1, &QAction::triggered, this, &TMainForm::TietojaKirjainlaarista1Click);
  // seWordMinLengthChange, seWordMaxLengthChange, seMinWordsChange, seMaxWordsChange:
  // on the value the user has given, not on each key of it, so that retyping
  // "12" does not first push the partner to 1.
  for (SpinEdit edit : kLimitEdits)
    connect(Spin(edit), &TRxSpinEdit::Committed, this, [this, edit] { CoupleLimits(edit, *limits_); });
}

void TMainForm::FormCreate() {
  formSplash_ = new TFormSplash(this);
  formAsetukset_ = new TFormAsetukset(this, settings_, *this, programFolder_);
  const SettingsLoad load = LoadSettings(settings_, *registry_);
  storedCounters_ = load.Counters;
  if (!load.Problem.empty() && !endAfterStart_) ShowStandardError(MessageParent(), FromAnsi(load.Problem));
  (settings_.Jarjestys == SettingFromResultOrder(ResultOrder::Best) ? ParhaatEnsin1 : Loytojarjestys1)
      ->setChecked(true);
  // Back to the limits and the words the window had when it was last closed
  // (the longest first, so that the pairs' coupling finds them in order).
  seWordMaxLength->SetValue(settings_.MaxPituus);
  seWordMinLength->SetValue(settings_.MinPituus);
  seMaxWords->SetValue(settings_.MaxSanoja);
  seMinWords->SetValue(settings_.MinSanoja);
  edSanat->setText(FromAnsi(settings_.Lahdeteksti));
  run_->SetCommonness(&commonness_);
  run_->SetFirstParts(&firstParts_);
  loadedSanasto_ = settings_.Sanasto;
  LoadWords();
  formSplash_->close();
  formSplash_->deleteLater();
  formSplash_ = nullptr;

  SetRightAligned(lbVersio, kVersion);
  settings_.Kaynnistykset = PlusOne(settings_.Kaynnistykset);
  SetRightAligned(lbKaynnistykset, QString::number(settings_.Kaynnistykset));
  SetRightAligned(lbLuodut, QString::number(settings_.Luodut));
  SetRightAligned(lbNopeus, QStringLiteral("0"));
  SetHintsShown(settings_.Vihjeet);
  ApplyResultFont(settings_.Font, settings_.FontSize);
}

void TMainForm::CreateFormAbout() {
  if (!formAbout_) formAbout_ = new TFormAbout(this);
}

QWidget* TMainForm::MessageParent() {
  if (formSplash_) return formSplash_;
  return this;
}

TRxSpinEdit* TMainForm::Spin(SpinEdit edit) const {
  switch (edit) {
    case SpinEdit::seWordMinLength:
      return seWordMinLength;
    case SpinEdit::seWordMaxLength:
      return seWordMaxLength;
    case SpinEdit::seMinWords:
      return seMinWords;
    case SpinEdit::seMaxWords:
      return seMaxWords;
  }
  return seWordMinLength;
}

// ---- window operations ----

void TMainForm::SetStatusText(int panel, const std::string& text) {
  (panel == kStatusPanelWords ? StatusPanel0 : StatusPanel1)->setText(FromAnsi(text));
  if (panel == kStatusPanelPhase) feedback_->PhaseShown();
}

std::string TMainForm::GetSourceText() {
  return ToAnsi(edSanat->text());
}

double TMainForm::GetSpinValue(SpinEdit edit) {
  return Spin(edit)->Value();
}

Request TMainForm::CurrentRequest() {
  Request request;
  request.SourceText = GetSourceText();
  request.MinWordLength = RoundLimit(GetSpinValue(SpinEdit::seWordMinLength));
  request.MaxWordLength = RoundLimit(GetSpinValue(SpinEdit::seWordMaxLength));
  request.MinWords = RoundLimit(GetSpinValue(SpinEdit::seMinWords));
  request.MaxWords = RoundLimit(GetSpinValue(SpinEdit::seMaxWords));
  request.KeepOrderings = settings_.Toista;
  request.Order = ChosenResultOrder();
  request.Steering = steering_->Words();
  request.Names = settings_.Nimet;
  request.Compounds = settings_.Yhdyssanat;
  request.CountAll = countAll_->On();
  return request;
}

// The focus goes with the run: from the start button to the cancel button
// when a run starts from the keyboard, and back when it ends, so that Space
// pressed again cancels, then starts again.
void TMainForm::SetStartEnabled(bool enabled) {
  if (!enabled && btOK->hasFocus()) focusToCancel_ = true;
  btOK->setEnabled(enabled);
  if (enabled && focusToStart_) btOK->setFocus(Qt::OtherFocusReason);
  focusToStart_ = false;
}

void TMainForm::SetCancelEnabled(bool enabled) {
  if (!enabled && btCancel->hasFocus()) focusToStart_ = true;
  btCancel->setEnabled(enabled);
  Keskeyta1->setEnabled(enabled);
  if (enabled && focusToCancel_) btCancel->setFocus(Qt::OtherFocusReason);
  focusToCancel_ = false;
}

void TMainForm::SetCommandsEnabled(bool enabled) {
  SpeedButton1->setEnabled(enabled);
  SpeedButton2->setEnabled(enabled);
  SpeedButton3->setEnabled(enabled);
  SpeedButton4->setEnabled(enabled);
  Tulosta1->setEnabled(enabled);
  Tallenna1->setEnabled(enabled);
  Kopioi1->setEnabled(enabled);
  Asetukset1->setEnabled(enabled);
  // The list changes under a run: its selection and its finding wait for the end.
  TallennaValitut1->setEnabled(enabled);
  KopioiValitut1->setEnabled(enabled);
  Etsi1->setEnabled(enabled);
  EtsiSeuraava1->setEnabled(enabled);
  LaskeKaikki1->setEnabled(enabled);
  find_->SetEnabled(enabled);
}

// The run's feedback is written to its controls when the window next
// processes its events (see run_feedback.h), and so are the rows: the view is told of new rows as far as they
// fill its screen at once, and of all of them every 100 ms and when the run ends: telling a table view of
// rows costs time in proportion to them, and rows below the screen are not seen until scrolled to.
void TMainForm::FlushDisplay(bool allRows) {
  if (resultModel_) {
    const auto now = EventPump::Clock::now();
    if (allRows || now - lastRowFlush_ >= std::chrono::milliseconds(100)) {
      resultModel_->Flush();
      lastRowFlush_ = now;
    } else {
      const int rowHeight = std::max(1, sgAnagrammit->RowHeight());
      resultModel_->FlushUpTo(sgAnagrammit->viewport()->height() / rowHeight + 1);
    }
  }
  feedback_->Flush();
}

void TMainForm::SetProgressPosition(std::int32_t position) {
  feedback_->SetProgressPosition(position);
}

void TMainForm::SetProgressMax(std::int32_t maximum) {
  feedback_->SetProgressMax(maximum);
}

void TMainForm::StepProgress() {
  feedback_->StepProgress();
}

void TMainForm::SetCountLabel(const std::string& text) {
  feedback_->SetCountText(FromAnsi(text));
}

void TMainForm::SetResultRowCount(std::int32_t rows) {
  resultModel_->SetRowCount(rows);
}

void TMainForm::SetResultCell(std::int32_t row, std::string_view text) {
  resultModel_->SetCell(row, text);
}

void TMainForm::SetSpeedLabel(const std::string& text) {
  feedback_->SetSpeedText(FromAnsi(text));
}

void TMainForm::SetTotalLabel(const std::string& text) {
  SetRightAligned(lbLuodut, FromAnsi(text));
}

// A message shows over the window as the run has left it (the progress bar
// back at 0 before "0 anagrammia ..."). A run ended by a close or by
// "&Lopeta" shows none: the program is ending, and a box would hold it open.
void TMainForm::ShowPlainMessage(const std::string& text) {
  if (terminating_ || endAfterStart_) return;
  FlushDisplay(true);
  kl::ShowPlainMessage(MessageParent(), FromAnsi(text));
}

void TMainForm::ShowErrorMessage(const std::string& text) {
  if (terminating_ || endAfterStart_) return;
  FlushDisplay(true);
  kl::ShowErrorMessage(MessageParent(), FromAnsi(text));
}

void TMainForm::PumpEvents() {
  pump_.Pump();
}

bool TMainForm::IsTerminating() {
  return terminating_;
}

void TMainForm::ApplyResultFont(const std::string& fontName, std::int32_t pointSize) {
  sgAnagrammit->ApplyFont(FromAnsi(fontName), pointSize);
}

void TMainForm::SetHintsShown(bool shown) {
  hints_->SetShown(shown);
}

void TMainForm::SetNamesUsed(bool used) {
  // The words are read again, the names after the dictionary's or without
  // them: from the prepared form, a matter of milliseconds.
  if (used != namesLoaded_) LoadWords();
}

void TMainForm::LoadWords() {
  const std::string folder = QFile::encodeName(programFolder_).toStdString();
  DictionaryExtras extras;
  extras.Commonness = &commonness_;
  // Named only: the first parts are read when a run first makes compounds.
  extras.Compounds = &firstParts_;
  namesLoaded_ = CurrentRequest().Names;
  if (namesLoaded_) extras.NamesFolder = folder;
  if (auto error = LoadDictionary(engine_, folder, loadedSanasto_, *this, extras)) {
    // The words read before the failure stay, and start-up goes on with them.
    QString text = FromAnsi(error->Text);
    if (text.isEmpty()) text = QStringLiteral("I/O error %1").arg(error->Code);
    // The file named, as the settings' errors name theirs ("File name too
    // long." alone said nothing of which).
    if (!error->OutOfMemory) {
      const QString name = FromAnsi(loadedSanasto_);
      const QString path = IsFullPath(loadedSanasto_) ? name : programFolder_ + name;
      text = QStringLiteral("Sanastoa %1 ei voi lukea: %2").arg(QDir::toNativeSeparators(path), text);
    }
    if (!endAfterStart_) ShowStandardError(MessageParent(), text);
  }
}

bool TMainForm::HintsShown() const {
  return hints_->IsShown();
}

bool TMainForm::IsRunning() const {
  return run_->IsRunning();
}

// ---- commands ----

void TMainForm::btOKClick() {
  BeforeRun();
  const RunOutcome outcome = run_->Start(CurrentRequest());
  FlushDisplay(true);
  if (outcome.End != RunEnd::Ignored)
    StatusPanel1->setText(outcome.End == RunEnd::Cancelled ? kCancelledStatusText : kIdleStatusText);
  AfterRun();
  if (closeAfterRun_) {
    // The window was closed during the run: the search has stopped and the
    // run has added its anagrams to the total, so the close goes on now.
    closeAfterRun_ = false;
    terminating_ = quitRequested_;
    close();
  }
}

// What the menus chose reaches the run as it starts (in its request);
// changing them during a run changes the next one.
void TMainForm::BeforeRun() {
  if (run_->IsRunning()) return;
  // A limit still being typed counts as given, coupling and all.
  for (SpinEdit edit : kLimitEdits) Spin(edit)->Commit();
  order_->BeforeRun();
}

// The list as the run left it: the scores of a best-first list as the rows'
// tool tips, the count of all beside the count, and the find dialog's filter
// and count.
void TMainForm::AfterRun() {
  if (run_->IsRunning()) return;
  order_->AfterRun();
  countAll_->AfterRun();
  find_->Refresh();
}

void TMainForm::btCancelClick() {
  run_->Cancel();
}

ExportSource TMainForm::CurrentExportSource() {
  FlushDisplay(true);
  return ExportSource{run_->SourceText(), run_->ResultCount(), resultModel_->Rows(),
                      run_->SteeringHeaderLine(), run_->CompoundsUsed()};
}

ExportSource TMainForm::SelectedExportSource() {
  FlushDisplay(true);
  ExportSource source{run_->SourceText(), 0, {}, run_->SteeringHeaderLine(), run_->CompoundsUsed()};
  for (std::int32_t row : sgAnagrammit->SelectedRows()) source.Rows.emplace_back(resultModel_->Row(row));
  source.ResultCount = static_cast<std::int32_t>(source.Rows.size());
  return source;
}

void TMainForm::KopioiValitut() {
  ExportSource source = SelectedExportSource();
  if (source.Rows.empty()) {
    kl::ShowPlainMessage(this, QStringLiteral("Valitse ensin kopioitavat rivit!"));
    return;
  }
  export_->Kopioi(source);
}

void TMainForm::TallennaValitut() {
  ExportSource source = SelectedExportSource();
  // The guard of the whole list's save comes first, as there is nothing to
  // choose from before a run.
  if (!source.SourceText.empty() && source.Rows.empty()) {
    kl::ShowPlainMessage(this, QStringLiteral("Valitse ensin tallennettavat rivit!"));
    return;
  }
  export_->Tallenna(source);
}

void TMainForm::Etsi1Click() {
  find_->Open();
}

void TMainForm::EtsiSeuraava1Click() {
  find_->FindNext();
}

TFormEtsi* TMainForm::FormEtsi() const {
  return find_->Dialog();
}

FindTarget& TMainForm::Find() {
  return *find_;
}

QMenu* TMainForm::ResultMenuAt(QPoint pos) {
  auto* menu = Named(new QMenu(this), "sgAnagrammitMenu");
  menu->setAttribute(Qt::WA_DeleteOnClose);
  const bool idle = !run_->IsRunning();
  const bool anySelected = !sgAnagrammit->SelectedRows().empty();
  QAction* copy = Named(menu->addAction(QStringLiteral("Kopioi valitut")), "KopioiValitut2");
  copy->setEnabled(idle && anySelected);
  connect(copy, &QAction::triggered, this, &TMainForm::KopioiValitut);
  QAction* save = Named(menu->addAction(QStringLiteral("Tallenna valitut\u2026")), "TallennaValitut2");
  save->setEnabled(idle && anySelected);
  connect(save, &QAction::triggered, this, &TMainForm::TallennaValitut);
  menu->addSeparator();
  QAction* find = Named(menu->addAction(QStringLiteral("Etsi\u2026")), "Etsi2");
  find->setEnabled(idle);
  connect(find, &QAction::triggered, this, &TMainForm::Etsi1Click);

  // The word under the pointer, named above what can be done with it.
  menu->addSeparator();
  const std::string word = sgAnagrammit->WordAt(pos).Word;
  QAction* name = Named(menu->addAction(word.empty() ? QString() : FromAnsi("'" + word + "'")), "Sana2");
  name->setEnabled(false);
  name->setVisible(!word.empty());
  QAction* pin = Named(menu->addAction(QStringLiteral("Pidä sana")), "PidaSana2");
  pin->setEnabled(idle && steering_->CanPin(word));
  connect(pin, &QAction::triggered, this, [this, word] { PidaSana(word); });
  QAction* drop = Named(menu->addAction(QStringLiteral("Jätä sana pois")), "JataSanaPois2");
  drop->setEnabled(idle && steering_->CanExclude(word));
  connect(drop, &QAction::triggered, this, [this, word] { JataSanaPois(word); });
  return menu;
}

void TMainForm::PidaSana(const std::string& word) {
  steering_->Pin(word);
}

void TMainForm::JataSanaPois(const std::string& word) {
  steering_->Exclude(word);
}

void TMainForm::StartRunLater() {
  QMetaObject::invokeMethod(
      this,
      [this] {
        // A run started meanwhile (the start button) has the request
        // already; a window closed meanwhile starts nothing.
        if (!run_->IsRunning() && isVisible()) btOKClick();
      },
      Qt::QueuedConnection);
}

void TMainForm::Sanat1Click() {
  steering_->EditInDialog();
}

void TMainForm::btTyhjennaClick() {
  steering_->Clear();
}

void TMainForm::SetResultOrder(ResultOrder order) {
  settings_.Jarjestys = SettingFromResultOrder(order);
  (order == ResultOrder::Best ? ParhaatEnsin1 : Loytojarjestys1)->setChecked(true);
  order_->Choose(order);
}

ResultOrder TMainForm::ChosenResultOrder() const {
  return ResultOrderFromSetting(settings_.Jarjestys);
}

void TMainForm::LaskeKaikki1Click(bool on) {
  countAll_->Switch(on);
}

void TMainForm::ShowResultMenu(QPoint pos) {
  // A right click on a row outside the selection selects that row, as the
  // desktop's lists do, so that the menu acts on what was clicked.
  const QModelIndex clicked = sgAnagrammit->indexAt(pos);
  if (clicked.isValid() && !sgAnagrammit->selectionModel()->isRowSelected(clicked.row())) {
    sgAnagrammit->selectionModel()->setCurrentIndex(
        clicked, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  }
  ResultMenuAt(pos)->popup(sgAnagrammit->viewport()->mapToGlobal(pos));
}

void TMainForm::Tallenna() {
  export_->Tallenna(CurrentExportSource());
}

void TMainForm::Kopioi() {
  export_->Kopioi(CurrentExportSource());
}

void TMainForm::Tulosta() {
  export_->Tulosta(CurrentExportSource(), settings_.PrintFont, settings_.PrintFontSize);
}

void TMainForm::Ohjeet() {
  kl::Ohjeet(this, programFolder_);
}

TFormAsetukset* TMainForm::FormAsetukset() {
  // After a close query that did not end the program, a new dialog stands in
  // for the released one.
  if (!formAsetukset_) formAsetukset_ = new TFormAsetukset(this, settings_, *this, programFolder_);
  return formAsetukset_;
}

void TMainForm::SpeedButton4Click() {
  FormAsetukset()->exec();
}

void TMainForm::Asetukset1Click() {
  FormAsetukset()->exec();
}

void TMainForm::TietojaKirjainlaarista1Click() {
  CreateFormAbout();
  formAbout_->exec();
}

void TMainForm::Lopeta1Click() {
  // Ends as closing the window does, so that the settings and the counters
  // are saved with the position: a run is stopped first, and a refused save
  // keeps the program running. Open windows of its own (the find dialog) do
  // not hold it open.
  quitRequested_ = true;
  endWhenClosed_ = true;
  close();
}

// ---- start-up and shut-down ----

bool TMainForm::FormCloseQuery() {
  pump_.PumpNow();
  if (!CommitData()) return false;
  delete formAsetukset_;
  formAsetukset_ = nullptr;
  engine_.ReleaseWordList();
  return true;
}

bool TMainForm::CommitData() {
  settings_.MinPituus = seWordMinLength->Value();
  settings_.MaxPituus = seWordMaxLength->Value();
  settings_.MinSanoja = seMinWords->Value();
  settings_.MaxSanoja = seMaxWords->Value();
  // A pasted book is not remembered: every save would carry it, and a
  // settings file past 64 MB could no longer be read.
  constexpr std::size_t kLongestRemembered = std::size_t{64} << 10;
  std::string source = ToAnsi(edSanat->text());
  settings_.Lahdeteksti = source.size() <= kLongestRemembered ? std::move(source) : std::string();
  // The position goes into the same change of the store as the settings.
  const SaveOptions options{[this](Registry&) { SaveWindowPlacement(false); }, [this] { pump_.PumpNow(); }};
  if (auto error = SaveSettings(settings_, *registry_, &storedCounters_, options)) {
    placementSaved_ = false;  // it was not stored with them
    ShowStandardError(this, FromAnsi(error->Message));
    return false;
  }
  return true;
}

void TMainForm::EndAsClosed() {
  endWhenClosed_ = true;
  // A modal window would hold the program open once the main window is gone.
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (window != this && window->isVisible() && window->isModal()) window->close();
  }
  if (starting_) {
    // Inside start-up's message box: start-up goes on without further boxes,
    // and the close follows it.
    endAfterStart_ = true;
    return;
  }
  endAfterStart_ = false;
  close();
}

void TMainForm::closeEvent(QCloseEvent* event) {
  if (run_->IsRunning()) {
    // Stop the search first; the close goes on when the run has finished.
    terminating_ = true;
    closeAfterRun_ = true;
    event->ignore();
    return;
  }
  if (inCloseQuery_) {
    event->ignore();
    return;
  }
  inCloseQuery_ = true;
  const bool canClose = FormCloseQuery();
  inCloseQuery_ = false;
  if (!canClose) {
    endWhenClosed_ = false;
    quitRequested_ = false;
    terminating_ = false;
    event->ignore();
    return;
  }
  event->accept();
  if (endWhenClosed_) QCoreApplication::exit(0);
}

void TMainForm::showEvent(QShowEvent* event) {
  if (!placementRestored_ && !event->spontaneous()) {
    placementRestored_ = true;
    PlaceFrame(*this, *ClientArea, *registry_);
  }
  QMainWindow::showEvent(event);
}

void TMainForm::SaveWindowPlacement(bool visible) {
  placementSaved_ = true;
  kl::SaveWindowPlacement(*this, *ClientArea, *registry_, visible);
}

}  // namespace kl
