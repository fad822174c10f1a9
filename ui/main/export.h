#pragma once
// The result list leaves the program three ways: saved as a text file, copied
// to the clipboard, printed. All three carry the same lines.

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QFileDialog;
class QPrinter;
class QWidget;

namespace kl {

/// What the export commands read: the last run's source text as typed, its
/// anagram count and the result list's rows (code page 1252 bytes), and the
/// line that names the words that steered the run (empty when none did), and
/// whether the run made compounds.
struct ExportSource {
  std::string SourceText;
  std::int32_t ResultCount = 0;
  std::vector<std::string> Rows;
  std::string SteeringLine{};
  bool Compounds = false;
};

/// The text line that names compounds in the header (code page 1252).
inline constexpr const char* kCompoundsHeaderLine = "Yhdyssanat: k\xE4yt\xF6ss\xE4.";

/// The export lines without their line ends: the four header lines, then
/// every row unchanged (code page 1252 bytes). A steering line goes after the
/// count, then the compounds' line, before the empty line; without them the
/// header is as it always was.
std::vector<std::string> ExportLines(const ExportSource& source);
/// How many of ExportLines' lines are the header's, before the empty line.
std::size_t HeaderLineCount(const ExportSource& source);

/// Every export line followed by CR LF, as code page 1252 bytes.
std::string ExportText(const ExportSource& source);

/// The save dialog as the save command shows it, offering `lastName` again
/// (empty: no name yet). Qt's own dialog, so that the default suffix and the
/// overwrite confirmation behave the same on every desktop.
std::unique_ptr<QFileDialog> MakeSaveDialog(QWidget* parent, const QString& lastName);

/// Why the print dialog cannot be shown for `printer`, as the error box says
/// it (empty: it can). Windows' own dialog offers the system's printers only:
/// with none installed there is nothing to print on.
QString PrintDialogProblem(const QPrinter& printer);

/// The least margin of a printed page on every side, in millimetres.
inline constexpr double kLeastMarginMm = 10.0;

/// How the printed lines (the header's `headerLines`, the empty line, the
/// rows) fall on pages whose rows end once y reaches `rowsHeight`, each line
/// `step` high: the number of pages and the rows on each.
struct PageBreaks {
  int Pages = 1;
  std::vector<int> RowsOnPage{0};
};
PageBreaks BreakPages(std::size_t lines, std::size_t headerLines, std::int64_t step, std::int64_t rowsHeight);

/// The pieces of the desktop the export commands talk to. Each one left empty
/// means the real thing; tests put their own in place.
struct ExportDesktop {
  /// Shows the save dialog; returns the chosen file, or an empty string on cancel.
  std::function<QString(QWidget* parent, const QString& lastName)> chooseSaveFile{};
  /// Shows the print dialog for `printer`; false when the user cancels.
  std::function<bool(QWidget* parent, QPrinter& printer)> choosePrinter{};
  /// Called before each print job begins, with the job's number counted from 0.
  std::function<void(QPrinter& printer, int job)> beforePrintJob{};
  /// Puts text on the clipboard; returns false when the clipboard refuses it.
  std::function<bool(const QString& text)> setClipboardText{};
};

/// The save, copy and print commands of the main window. Remembers the last
/// file name chosen and the printer settings until the program ends.
class ExportCommands final {
public:
  explicit ExportCommands(QWidget* parent);
  ExportCommands(QWidget* parent, ExportDesktop desktop);
  ~ExportCommands();
  ExportCommands(const ExportCommands&) = delete;
  ExportCommands& operator=(const ExportCommands&) = delete;

  void Tallenna(const ExportSource& source);
  void Kopioi(const ExportSource& source);
  void Tulosta(const ExportSource& source, const std::string& printFont, std::int32_t printFontSize);

  /// The printer the print command uses and remembers between prints.
  QPrinter& Printer();
  /// The file name the next save offers (the one chosen last time).
  QString LastSaveName() const;

private:
  struct State;
  QWidget* parent_;
  std::unique_ptr<State> state_;
};

}  // namespace kl
