#pragma once
// The main window (MainForm): the source words, the four limits, start and
// cancel, the progress bar, the result list with its count, the statistics,
// the toolbar, the menus and the status bar. It is the one implementation of
// the window operations through which the engine and the run reach the window,
// and it brings the program up (FormCreate) and down (FormCloseQuery).
//
// The window is the wiring of its widgets and its commands. The handlers are
// plain member functions named after their command; the Qt connections only
// forward to them, so that tests can drive the window as a user would or call
// the handlers directly. What a command does lives in a class of its own
// beside the result list: the run's feedback (run_feedback.h), finding
// (result_find.h), the order of the rows (result_order.h), the count of all
// (count_all_command.h), the steering words (steering_commands.h), the
// frame's placement (window_placement.h) and the export (export.h).

#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <memory>
#include <string>

#include "asetukset/asetukset.h"
#include "engine/engine.h"
#include "etsi/etsi.h"
#include "main/event_pump.h"
#include "main/export.h"
#include "main/limit_coupling.h"
#include "main/window_placement.h"
#include "run/first_parts.h"
#include "run/generation_run.h"
#include "run/rank.h"
#include "run/window_operations.h"
#include "settings/settings.h"

class QAction;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;
class QStatusBar;
class QToolButton;

namespace kl {

class CountAllCommand;
class HintsSwitch;
class Registry;
class ResultFind;
class ResultOrdering;
class RunFeedback;
class SteeringCommands;
class ResultListModel;
class ResultListView;
class TFormAbout;
class TFormSplash;
class TRxSpinEdit;

/// The version shown in the statistics.
inline const QString kVersion = QStringLiteral("1.11");
/// The second status panel while no run is under way.
inline const QString kIdleStatusText = QStringLiteral("Valmis");
/// The second status panel after a run that the cancel button stopped.
inline const QString kCancelledStatusText = QStringLiteral("Keskeytetty");
class TMainForm final : public QMainWindow, public WindowOperations, public ScreenSettingsTarget {
  Q_OBJECT
public:
  /// Creates the window and runs its start-up (FormCreate): the start-up
  /// picture, the settings, the dictionary from `programFolder` (which ends in
  /// a separator), the counted start and the first values of the window.
  TMainForm(std::unique_ptr<Registry> registry, const QString& programFolder, QWidget* parent = nullptr);
  ~TMainForm() override;

  // Window operations.
  void SetStatusText(int panel, const std::string& text) override;
  std::string GetSourceText() override;
  void SetStartEnabled(bool enabled) override;
  void SetCancelEnabled(bool enabled) override;
  void SetCommandsEnabled(bool enabled) override;
  void SetProgressPosition(std::int32_t position) override;
  void SetProgressMax(std::int32_t maximum) override;
  void StepProgress() override;
  void SetCountLabel(const std::string& text) override;
  void SetResultRowCount(std::int32_t rows) override;
  void SetResultCell(std::int32_t row, std::string_view text) override;
  void SetSpeedLabel(const std::string& text) override;
  void SetTotalLabel(const std::string& text) override;
  void ShowPlainMessage(const std::string& text) override;
  void ShowErrorMessage(const std::string& text) override;
  void PumpEvents() override;
  bool IsTerminating() override;

  /// A limit edit's value; a text that is not a whole number (an empty box
  /// included) gives the minimum, 1.
  double GetSpinValue(SpinEdit edit);
  /// What a press of the start button asks now: the source text and the
  /// limits as the controls have them, the menus' choices, the pinned and
  /// excluded words and the settings.
  Request CurrentRequest();

  // What the settings dialog applies.
  void ApplyResultFont(const std::string& fontName, std::int32_t pointSize) override;
  void SetHintsShown(bool shown) override;
  void SetNamesUsed(bool used) override;

  // Commands.
  void btOKClick();
  void btCancelClick();
  void Tallenna();
  void Kopioi();
  void Tulosta();
  /// The selected rows only, with the same header (its count the rows exported).
  void KopioiValitut();
  void TallennaValitut();
  /// The find dialog; "Etsi seuraava" finds the dialog's text again.
  void Etsi1Click();
  void EtsiSeuraava1Click();
  /// "&Näytä": the order of the next runs' rows, kept in the settings
  /// (`Jarjestys`).
  void SetResultOrder(ResultOrder order);
  ResultOrder ChosenResultOrder() const;
  /// "Laske kaikki": the runs count all anagrams of their request as well and
  /// show the count beside their own; switched on after a run, it runs the
  /// request again at once.
  void LaskeKaikki1Click(bool on);
  /// The dialog of the pinned and excluded words; they steer the next run.
  void Sanat1Click();
  /// "Tyhjennä" beside the words' line: no pinned or excluded words, and a new run.
  void btTyhjennaClick();
  /// The context menu's "Pidä sana" and "Jätä sana pois": the word (code page
  /// 1252) pinned or excluded, and a new run at once.
  void PidaSana(const std::string& word);
  void JataSanaPois(const std::string& word);
  /// A run asked for by a menu item or a dialog: it starts once the handler
  /// has returned and its menu or dialog has closed, from the event loop.
  /// Started inside the handler, the run's event processing would deliver
  /// events to a menu still in the middle of handling its click.
  void StartRunLater();
  void Ohjeet();
  void SpeedButton4Click();
  void Asetukset1Click();
  void TietojaKirjainlaarista1Click();
  void Lopeta1Click();

  /// The close query: processes the waiting events, saves the settings store,
  /// releases the settings dialog and the word list. False, with the error box
  /// shown and nothing released, when the save is refused.
  bool FormCloseQuery();
  /// The operating system's query before a log-off: the settings are saved
  /// (false when refused), nothing is released, since the log-off may yet be
  /// cancelled and the program then carries on as it was.
  bool CommitData();

  /// A request from outside to end the program as closing the window does
  /// (SIGTERM, SIGINT): open dialogs and message boxes are closed, the close
  /// query runs (during a run, once the run has stopped) and, once the close
  /// is granted, the program ends. A refused save keeps it running. During
  /// start-up (a message box of FormCreate) the box is closed, start-up goes
  /// on without showing more, and the close follows from the event loop.
  void EndAsClosed();

  /// The About dialog, created hidden right after the window is shown.
  void CreateFormAbout();

  // For the export commands and for tests.
  ExportSource CurrentExportSource();
  /// The export of the selected rows; its count is theirs.
  ExportSource SelectedExportSource();
  TFormEtsi* FormEtsi() const;
  /// What the find dialog asks of the result list.
  FindTarget& Find();
  /// The result list's context menu for a point of its viewport, as a right
  /// click opens it (the menu's owner deletes it).
  QMenu* ResultMenuAt(QPoint pos);
  const Settings& CurrentSettings() const { return settings_; }
  Settings& MutableSettings() { return settings_; }
  const Engine& WordEngine() const { return engine_; }
  bool IsRunning() const;
  bool HintsShown() const;
  TFormAsetukset* FormAsetukset();
  bool SettingsDialogReleased() const { return formAsetukset_ == nullptr; }
  const QString& ProgramFolder() const { return programFolder_; }

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;

private:
  class Limits;

  void BuildLayout();
  void BuildMenuBar();
  void BuildToolBar();
  void BuildGroupSaadot();
  void BuildResultList();
  void BuildGroupTilastoja();
  void BuildStatusBar();
  void LayOutClientArea();
  void SetFocusOrder();
  void FormCreate();
  void ConnectCommands();
  QWidget* MessageParent();
  TRxSpinEdit* Spin(SpinEdit edit) const;
  void SaveWindowPlacement(bool visible);
  void FlushDisplay(bool allRows);
  void ShowResultMenu(QPoint pos);
  void BeforeRun();
  void AfterRun();

  std::unique_ptr<Registry> registry_;
  QString programFolder_;
  Settings settings_;
  StoredCounters storedCounters_;  // the counters as last loaded or saved
  Engine engine_;
  CommonnessTable commonness_;  // the dictionary's, for the best-first order and the scores
  FirstParts firstParts_;       // the dictionary's first parts of compounds (.alku)
  // The words as loaded: the dictionary named at start (a new name acts at the
  // next start), and whether the names follow it.
  std::string loadedSanasto_;
  bool namesLoaded_ = false;
  void LoadWords();
  std::unique_ptr<GenerationRun> run_;
  std::unique_ptr<ExportCommands> export_;
  std::unique_ptr<Limits> limits_;
  std::unique_ptr<RunFeedback> feedback_;
  std::unique_ptr<ResultFind> find_;
  std::unique_ptr<ResultOrdering> order_;
  std::unique_ptr<CountAllCommand> countAll_;
  std::unique_ptr<SteeringCommands> steering_;
  EventPump pump_;

  TFormSplash* formSplash_ = nullptr;
  TFormAsetukset* formAsetukset_ = nullptr;
  QPointer<TFormAbout> formAbout_;
  HintsSwitch* hints_ = nullptr;

  EventPump::Clock::time_point lastRowFlush_{};

  bool terminating_ = false;    // a quit or close request taken during a run
  bool closeAfterRun_ = false;  // a close arrived during a run
  bool inCloseQuery_ = false;
  bool quitRequested_ = false;  // "&Lopeta"
  bool endWhenClosed_ = false;  // EndAsClosed
  bool starting_ = false;       // FormCreate is under way
  bool endAfterStart_ = false;  // EndAsClosed during FormCreate
  bool placementSaved_ = false;
  bool placementRestored_ = false;
  bool focusToCancel_ = false;  // the start button had the focus as the run started
  bool focusToStart_ = false;   // the cancel button had it as the run ended

  // Controls, named as the program's texts name them.
  QWidget* ClientArea = nullptr;
  QFrame* CoolBar1 = nullptr;
  QWidget* ToolBar1 = nullptr;
  QToolButton* SpeedButton1 = nullptr;
  QToolButton* SpeedButton2 = nullptr;
  QToolButton* SpeedButton3 = nullptr;
  QToolButton* SpeedButton4 = nullptr;
  QToolButton* btCancel = nullptr;
  QToolButton* SpeedButton5 = nullptr;
  QFrame* Bevel4 = nullptr;
  QFrame* Bevel5 = nullptr;
  QGroupBox* GroupBox1 = nullptr;
  QLabel* Label1 = nullptr;
  QLineEdit* edSanat = nullptr;
  QLabel* Label5 = nullptr;
  QLabel* Label6 = nullptr;
  TRxSpinEdit* seWordMinLength = nullptr;
  TRxSpinEdit* seWordMaxLength = nullptr;
  QLabel* Label10 = nullptr;
  QLabel* Label4 = nullptr;
  TRxSpinEdit* seMinWords = nullptr;
  TRxSpinEdit* seMaxWords = nullptr;
  QProgressBar* ProgressBar = nullptr;
  QPushButton* btOK = nullptr;
  QLabel* Label2 = nullptr;
  QLabel* lbKpl = nullptr;
  ResultListView* sgAnagrammit = nullptr;
  ResultListModel* resultModel_ = nullptr;
  QLabel* lbSanat = nullptr;
  QPushButton* btTyhjenna = nullptr;
  QGroupBox* GroupBox2 = nullptr;
  QLabel* Label3 = nullptr;
  QLabel* Label7 = nullptr;
  QLabel* Label8 = nullptr;
  QLabel* Label9 = nullptr;
  QLabel* lbKaynnistykset = nullptr;
  QLabel* lbLuodut = nullptr;
  QLabel* lbNopeus = nullptr;
  QLabel* lbVersio = nullptr;
  QStatusBar* StatusBar = nullptr;
  QLabel* StatusPanel0 = nullptr;
  QLabel* StatusPanel1 = nullptr;
  QAction* Tallenna1 = nullptr;
  QAction* Tulosta1 = nullptr;
  QAction* Asetukset1 = nullptr;
  QAction* Keskeyta1 = nullptr;
  QAction* Lopeta1 = nullptr;
  QAction* TallennaValitut1 = nullptr;
  QAction* Kopioi1 = nullptr;
  QAction* KopioiValitut1 = nullptr;
  QAction* Etsi1 = nullptr;
  QAction* EtsiSeuraava1 = nullptr;
  QAction* Sanat1 = nullptr;
  QAction* Loytojarjestys1 = nullptr;
  QAction* ParhaatEnsin1 = nullptr;
  QAction* LaskeKaikki1 = nullptr;
  QAction* Ohjeet1 = nullptr;
  QAction* TietojaKirjainlaarista1 = nullptr;
};

}  // namespace kl
