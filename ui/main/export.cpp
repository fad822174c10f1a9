#include "main/export.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QMimeData>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QSaveFile>
#include <QStorageInfo>
#include <QTemporaryFile>
#include <algorithm>
#include <cmath>

#ifdef Q_OS_WIN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif
#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#endif

#include "common/ansi.h"
#include "common/file_dialogs.h"
#include "common/messages.h"

namespace kl {
namespace {

const std::string kLineEnd = "\r\n";

// Writes all of `bytes` to an open file. Unbuffered files take every byte at
// once, so a failure shows here with the system's text: a write cut short
// (the disk filling up) is tried again for the rest, which then gives the
// reason.
bool WriteAll(QFileDevice& file, const std::string& bytes) {
  qint64 done = 0;
  const auto size = static_cast<qint64>(bytes.size());
  while (done < size) {
    const qint64 written = file.write(bytes.data() + done, size - done);
    if (written <= 0) return false;
    done += written;
  }
  return true;
}

const QString kNoReader = QStringLiteral("kukaan ei lue putkea");

// A named pipe that nobody reads: opening it to write would wait for a
// reader for good, and the window with it.
bool IsPipeWithoutReader(const QString& path) {
#ifdef Q_OS_UNIX
  const QByteArray name = QFile::encodeName(path);
  struct stat info {};
  if (path.isEmpty() || ::stat(name.constData(), &info) != 0 || !S_ISFIFO(info.st_mode)) return false;
  const int fd = ::open(name.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd >= 0) {
    ::close(fd);
    return false;
  }
  return errno == ENXIO;
#else
  (void)path;
  return false;
#endif
}

// Writes `bytes` as the whole content of the file at `path`. Returns the
// system's text of the failure, or an empty string on success.
//
// A regular file is replaced atomically: the text goes into a new file beside
// it, which is renamed over the old one only once it is complete, so a save
// that fails midway (disk full, say) leaves the old file as it was.
QString WriteWholeFile(const QString& path, const std::string& bytes) {
  const QFileInfo existing(path);
  if (existing.exists() && !existing.isFile() && !existing.isDir()) {
    // A device or a pipe cannot be replaced by renaming (and a device node must
    // never be replaced by a plain file): write into it as it is.
    QFile file(path);
#ifdef Q_OS_UNIX
    // Opening a pipe to write waits for a reader, for good if none comes: the
    // window would hang. Opened without waiting, a pipe nobody reads is refused.
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
      if (errno == ENXIO) return kNoReader;
      return qt_error_string(errno);
    }
    // Written as any file is, waiting while the reader is slow.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (!file.open(fd, QIODevice::WriteOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
      ::close(fd);
      return file.errorString();
    }
#else
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
      return file.errorString();
#endif
    if (!WriteAll(file, bytes)) return file.errorString();
    file.close();
    if (file.error() != QFileDevice::NoError) return file.errorString();
    return {};
  }
  // Unbuffered also because commit() does not check the flush of a buffer,
  // and would rename a torn file into place.
  // No direct-write fallback: in a folder that takes no new file the save is
  // refused with the system's text rather than risking a torn old file.
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return file.errorString();
  if (!WriteAll(file, bytes)) {
    const QString failure = file.errorString();
    file.cancelWriting();
    return failure;
  }
  if (!file.commit()) return file.errorString();
  return {};
}

// Why writing `size` bytes to `path` failed, in Finnish where the disk tells
// it (the system's own text may be English, as Linux's is unless its Finnish
// messages are installed), else the system's text.
QString FailureReason(const QString& path, const QString& systemText, qint64 size) {
  const QFileInfo file(path);
  // A device or a pipe is written as it is: its file system says nothing of it.
  if (!file.exists() || file.isFile()) {
    const QStorageInfo storage(file.absolutePath());
    if (storage.isValid() && storage.isReady()) {
      if (storage.isReadOnly()) return QStringLiteral("levy on vain luettavissa");
      // The new text goes beside the old one until it is complete.
      if (storage.bytesAvailable() < size) return QStringLiteral("levyllä ei ole tarpeeksi tilaa");
    }
  }
  return systemText;
}

// The standard error box's text for a failed save: the file named, as every
// settings error names its file, and why.
QString SaveFailureText(const QString& path, const QString& systemText, qint64 size) {
  return QStringLiteral("Tiedoston %1 tallentaminen epäonnistui: %2")
      .arg(QDir::toNativeSeparators(path), FailureReason(path, systemText, size));
}

QString ChooseSaveFileWithDialog(QWidget* parent, const QString& lastName) {
  const std::unique_ptr<QFileDialog> dialog = MakeSaveDialog(parent, lastName);
  if (dialog->exec() != QDialog::Accepted) return {};
  return dialog->selectedFiles().value(0);
}

bool ChoosePrinterWithDialog(QWidget* parent, QPrinter& printer) {
  // Windows' own print dialog chooses among the system's printers only; with
  // none installed Qt prints to PDF, which that dialog cannot offer, and it
  // would return at once as if cancelled.
  if (const QString problem = PrintDialogProblem(printer); !problem.isEmpty()) {
    ShowStandardError(parent, problem);
    return false;
  }
  QPrintDialog dialog(&printer, parent);
  // Printer and copies; printing to a file is offered, page ranges and a
  // selection are not, because every job prints the whole list.
  dialog.setOptions(QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintShowPageSize);
  // Qt's own dialog on this platform still offers its page range ("Sivulta ...
  // sivulle") without the option: its group is switched off by name, which
  // leaves "all pages" chosen.
  if (auto* range = dialog.findChild<QWidget*>(QStringLiteral("gbPrintRange"))) range->setEnabled(false);
  return dialog.exec() == QDialog::Accepted;
}

QString WithoutCarriageReturns(QString text) {
  return text.remove(u'\r');
}

bool SetSystemClipboardText(const QString& text) {
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (clipboard == nullptr) return false;
  clipboard->setText(text);
  // A platform that refuses the clipboard (an X server that will not give us
  // the selection, for one) leaves someone else's data there. Some platforms
  // hand back line ends of their own, so those are not compared.
  const QMimeData* data = clipboard->mimeData();
  return data != nullptr && data->hasText() &&
         WithoutCarriageReturns(data->text()) == WithoutCarriageReturns(text);
}

// The text for a printer failure. Qt does not say why a job could not begin,
// so name what can be found out.
QString PrintFileFailure(const QString& target, const QString& reason) {
  return QStringLiteral("Tulostaminen tiedostoon %1 epäonnistui: %2")
      .arg(QDir::toNativeSeparators(target), reason);
}

// `target` is the file chosen, which the message names; the job writes the
// printer's own file (a new one beside the target, see PrintJob).
QString PrinterFailureText(const QPrinter& printer, const QString& target) {
  if (printer.outputFormat() == QPrinter::PdfFormat) {
    const QString written = printer.outputFileName();
    if (written.isEmpty()) {
      if (QPrinterInfo::availablePrinterNames().isEmpty())
        return QStringLiteral("There is no default printer currently selected");
      return QStringLiteral("Printer selected is not valid");
    }
    // Printing to a file: the file system knows why the file cannot be written.
    const bool existed = QFileInfo::exists(written);
    QFile probe(written);
    if (!probe.open(QIODevice::WriteOnly | QIODevice::Append))
      return PrintFileFailure(target, FailureReason(written, probe.errorString(), 1));
    probe.close();
    if (!existed) probe.remove();
    // Opened, but the document did not fit on the disk.
    if (const QString reason = FailureReason(written, QString(), 1); !reason.isEmpty())
      return PrintFileFailure(target, reason);
  }
  return QStringLiteral("Printer selected is not valid");
}

// A job that ended midway leaves a document cut short where its file was.
void RemoveCutDocument(const QPrinter& printer) {
  const QString target = printer.outputFileName();
  if (printer.outputFormat() == QPrinter::PdfFormat && !target.isEmpty() && QFileInfo(target).isFile())
    QFile::remove(target);
}

PageBreaks BreakPages(std::size_t lines, std::size_t headerLines, std::int64_t step,
                      std::int64_t rowsHeight) {
  PageBreaks breaks;
  std::int64_t y = static_cast<std::int64_t>(headerLines + 1) * step;
  for (std::size_t i = headerLines + 1; i < lines; ++i) {
    ++breaks.RowsOnPage.back();
    y += step;
    if (y >= rowsHeight) {
      ++breaks.Pages;
      breaks.RowsOnPage.push_back(0);
      y = 0;
    }
  }
  return breaks;
}

// One print job holding every line once, into the printer's own file or
// device; `target` is the file chosen, which a failure names. Returns the
// failure's text, or an empty string on success.
QString DrawJob(QPrinter& printer, const QString& target, const std::vector<std::string>& lines,
                std::size_t headerLines, const QFont& font, std::int32_t fontSize) {
  // Margins a printer can print: at least 10 mm on every side, more where
  // the printer's own are wider.
  const QMarginsF own = printer.pageLayout().margins(QPageLayout::Millimeter);
  printer.setPageMargins(
      QMarginsF(std::max(own.left(), kLeastMarginMm), std::max(own.top(), kLeastMarginMm),
                std::max(own.right(), kLeastMarginMm), std::max(own.bottom(), kLeastMarginMm)),
      QPageLayout::Millimeter);
  QPainter painter;
  if (!painter.begin(&printer)) return PrinterFailureText(printer, target);
  painter.setFont(font);
  const QFontMetrics metrics = painter.fontMetrics();
  // The line step is the font's height in printer pixels, halves rounded away
  // from zero; the text is drawn with its top, not its baseline, at y.
  // 64 bits: any size the settings hold, however absurd, steps without overflow.
  const std::int64_t step =
      std::max<std::int64_t>(std::llround(static_cast<double>(fontSize) * printer.logicalDpiY() / 72.0), 1);
  // The rows end two steps above the printable area's bottom: the page's
  // number goes in the last step.
  const std::int64_t pageHeight = std::max<std::int64_t>(printer.height() - 2 * step, step);
  const auto draw = [&](std::int64_t y, const std::string& line) {
    painter.drawText(QPointF(0, static_cast<double>(y) + metrics.ascent()), FromAnsi(line));
  };
  const PageBreaks breaks = BreakPages(lines.size(), headerLines, step, pageHeight);
  int page = 1;
  const auto number = [&] {
    const QString text = QStringLiteral("Sivu %1 / %2").arg(page).arg(breaks.Pages);
    const double x = (printer.width() - metrics.horizontalAdvance(text)) / 2.0;
    // Its bottom at the printable area's, the last step's.
    painter.drawText(QPointF(std::max(x, 0.0), static_cast<double>(printer.height() - metrics.descent())),
                     text);
  };

  // The header's lines (3, and the steering and compounds lines) on the first page
  // only, then the empty line after them as a step only.
  std::int64_t y = 0;
  for (std::size_t i = 0; i < headerLines; ++i) {
    draw(y, lines[i]);
    y += step;
  }
  y += step;
  // The page test follows every row, the last one too: a list that fills its
  // page exactly ends with an empty page.
  for (std::size_t i = headerLines + 1; i < lines.size(); ++i) {
    draw(y, lines[i]);
    y += step;
    if (y >= pageHeight) {
      number();
      ++page;
      if (!printer.newPage()) {
        const QString failure = PrinterFailureText(printer, target);
        printer.abort();
        RemoveCutDocument(printer);
        painter.end();
        return failure;
      }
      y = 0;
    }
  }
  number();
  if (!painter.end()) {
    const QString failure = PrinterFailureText(printer, target);
    RemoveCutDocument(printer);
    return failure;
  }
  return {};
}

// Puts the complete document `written` in the place of `place`, in one step
// that replaces an old file there. Returns the system's text of a failure.
QString PutInPlace(const QString& written, const QString& place) {
#ifdef Q_OS_WIN
  const QString from = QDir::toNativeSeparators(written);
  const QString to = QDir::toNativeSeparators(place);
  if (!::MoveFileExW(reinterpret_cast<const wchar_t*>(from.utf16()),
                     reinterpret_cast<const wchar_t*>(to.utf16()),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    return qt_error_string();
#else
  const QByteArray to = QFile::encodeName(place);
  // The new document gets the old one's permissions, or a new file's.
  struct stat info {};
  mode_t mode = 0;
  if (::stat(to.constData(), &info) == 0) {
    mode = info.st_mode & 07777;
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  const QByteArray from = QFile::encodeName(written);
  if (::chmod(from.constData(), mode) != 0 || ::rename(from.constData(), to.constData()) != 0)
    return qt_error_string(errno);
#endif
  return {};
}

// One print job, as DrawJob prints it. Qt's PDF writer empties its file as
// the job begins, so a job that failed midway (a disk that filled up) would
// leave neither the old document nor the new one: a document printed to a
// file goes into a new file beside it, which takes the file's place only once
// complete, as a save keeps the old file whole. A device or a pipe is written
// as it is. The printer names the chosen file again afterwards.
QString PrintJob(QPrinter& printer, const std::vector<std::string>& lines, std::size_t headerLines,
                 const QFont& font, std::int32_t fontSize) {
  const QString target = printer.outputFileName();
  if (printer.outputFormat() != QPrinter::PdfFormat || target.isEmpty())
    return DrawJob(printer, target, lines, headerLines, font, fontSize);
  if (IsPipeWithoutReader(target)) return PrintFileFailure(target, kNoReader);
  const QFileInfo existing(target);
  if (existing.exists() && !existing.isFile())
    return DrawJob(printer, target, lines, headerLines, font, fontSize);
  // A link is followed: the file it names is replaced, the link stays.
  const QString place = existing.isSymLink() ? existing.canonicalFilePath() : target;
  QTemporaryFile beside(place + QStringLiteral(".XXXXXX"));
  // No direct-write fallback, as for a save: in a folder that takes no new
  // file the print is refused rather than risking the old document.
  if (!beside.open()) return PrintFileFailure(target, FailureReason(place, beside.errorString(), 1));
  beside.close();  // the printer opens it by name
  printer.setOutputFileName(beside.fileName());
  QString failure = DrawJob(printer, target, lines, headerLines, font, fontSize);
  if (failure.isEmpty()) {
    if (const QString error = PutInPlace(beside.fileName(), place); !error.isEmpty())
      failure = PrintFileFailure(target, error);
    else
      beside.setAutoRemove(false);  // it is the document now
  }
  // A printer stuck in its job refuses the change; Tulosta replaces it.
  if (printer.printerState() != QPrinter::Active) printer.setOutputFileName(target);
  return failure;
}

// A job that could not begin can leave Qt's printer marked as printing for
// good, and such a printer refuses every later change and every later job.
// The fresh one keeps what was chosen for it, `target` its file.
std::unique_ptr<QPrinter> FreshPrinter(const QPrinter& stuck, const QString& target) {
  auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
  printer->setOutputFormat(stuck.outputFormat());
  if (stuck.outputFormat() == QPrinter::NativeFormat) printer->setPrinterName(stuck.printerName());
  printer->setOutputFileName(target);
  printer->setResolution(stuck.resolution());
  printer->setFullPage(stuck.fullPage());
  printer->setPageLayout(stuck.pageLayout());
  return printer;
}

}  // namespace

QString PrintDialogProblem(const QPrinter& printer) {
#ifdef _WIN32
  if (printer.outputFormat() != QPrinter::NativeFormat)
    return PrinterFailureText(printer, printer.outputFileName());
#else
  Q_UNUSED(printer);  // Qt's own dialog prints to a PDF file when there is no printer
#endif
  return {};
}

std::vector<std::string> ExportLines(const ExportSource& source) {
  std::vector<std::string> lines;
  lines.reserve(source.Rows.size() + 5);
  lines.emplace_back("Kirjainlaari v1.11");
  lines.push_back("Anagrammeja sanoista '" + source.SourceText + "'.");
  lines.push_back("Yhteens\xE4 " + std::to_string(source.ResultCount) + " kpl.");
  if (!source.SteeringLine.empty()) lines.push_back(source.SteeringLine);
  if (source.Compounds) lines.emplace_back(kCompoundsHeaderLine);
  lines.emplace_back();
  lines.insert(lines.end(), source.Rows.begin(), source.Rows.end());
  return lines;
}

std::size_t HeaderLineCount(const ExportSource& source) {
  return 3 + (source.SteeringLine.empty() ? 0 : 1) + (source.Compounds ? 1 : 0);
}

std::string ExportText(const ExportSource& source) {
  std::string text;
  for (const std::string& line : ExportLines(source)) {
    text += line;
    text += kLineEnd;
  }
  return text;
}

std::unique_ptr<QFileDialog> MakeSaveDialog(QWidget* parent, const QString& lastName) {
  auto dialog = std::make_unique<QFileDialog>(parent, QStringLiteral("Tallenna"));
  // Qt's own dialog: native ones differ in whether they add the default suffix
  // before asking about overwriting, and a name without "txt" could then
  // overwrite a file nobody was asked about.
  UseFinnishFileDialog(*dialog);
  dialog->setAcceptMode(QFileDialog::AcceptSave);
  dialog->setFileMode(QFileDialog::AnyFile);
  // The one file type lists every file, so that any file can be chosen to be
  // replaced; its pattern is not shown.
  dialog->setOption(QFileDialog::HideNameFilterDetails);
  dialog->setNameFilter(QStringLiteral("Teksitiedosto (*)"));
  dialog->setDefaultSuffix(QStringLiteral("txt"));
  dialog->setSizeGripEnabled(true);
  if (!lastName.isEmpty()) dialog->selectFile(lastName);
  return dialog;
}

struct ExportCommands::State {
  ExportDesktop desktop;
  QString lastSaveName;
  // Made on first use: finding the system's printers can take a while.
  std::unique_ptr<QPrinter> printer;
};

ExportCommands::ExportCommands(QWidget* parent) : ExportCommands(parent, ExportDesktop{}) {}

ExportCommands::ExportCommands(QWidget* parent, ExportDesktop desktop)
    : parent_(parent), state_(std::make_unique<State>()) {
  if (!desktop.chooseSaveFile) desktop.chooseSaveFile = ChooseSaveFileWithDialog;
  if (!desktop.choosePrinter) desktop.choosePrinter = ChoosePrinterWithDialog;
  if (!desktop.setClipboardText) desktop.setClipboardText = SetSystemClipboardText;
  state_->desktop = std::move(desktop);
}

ExportCommands::~ExportCommands() = default;

QPrinter& ExportCommands::Printer() {
  if (!state_->printer) state_->printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
  return *state_->printer;
}

QString ExportCommands::LastSaveName() const {
  return state_->lastSaveName;
}

void ExportCommands::Tallenna(const ExportSource& source) {
  if (source.SourceText.empty()) {
    ShowPlainMessage(parent_, QStringLiteral("Luo ensin anagrammeja ja tallenna vasta sitten!"));
    return;
  }
  const QString path = state_->desktop.chooseSaveFile(parent_, state_->lastSaveName);
  if (path.isEmpty()) return;
  state_->lastSaveName = path;
  const std::string text = ExportText(source);
  const QString failure = WriteWholeFile(path, text);
  if (!failure.isEmpty())
    ShowStandardError(parent_, SaveFailureText(path, failure, static_cast<qint64>(text.size())));
}

void ExportCommands::Kopioi(const ExportSource& source) {
  if (!state_->desktop.setClipboardText(FromAnsi(ExportText(source))))
    ShowStandardError(parent_, QStringLiteral("Cannot open clipboard"));
}

void ExportCommands::Tulosta(const ExportSource& source, const std::string& printFont,
                             std::int32_t printFontSize) {
  if (source.SourceText.empty()) {
    ShowPlainMessage(parent_, QStringLiteral("Luo ensin anagrammeja ja tulosta vasta sitten!"));
    return;
  }
  QPrinter& printer = Printer();
  if (!state_->desktop.choosePrinter(parent_, printer)) return;

  // Each copy is a job of its own holding the whole list once; the printer
  // must not multiply the copies itself. The number chosen is kept for the
  // next print dialog.
  const int copies = printer.copyCount();
  QFont font(FromAnsi(printFont));
  if (printFontSize > 0) font.setPointSize(printFontSize);
  const std::vector<std::string> lines = ExportLines(source);
  QString failure;
  QString target = printer.outputFileName();
  for (int job = 0; job < copies && failure.isEmpty(); ++job) {
    printer.setCopyCount(1);
    printer.setDocName(kAppTitle);
    if (state_->desktop.beforePrintJob) state_->desktop.beforePrintJob(printer, job);
    target = printer.outputFileName();
    failure = PrintJob(printer, lines, HeaderLineCount(source), font, printFontSize);
  }
  if (printer.printerState() == QPrinter::Active) state_->printer = FreshPrinter(printer, target);
  if (copies >= 1) Printer().setCopyCount(copies);
  if (!failure.isEmpty()) ShowStandardError(parent_, failure);
}

}  // namespace kl
