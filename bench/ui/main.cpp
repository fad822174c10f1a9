// kirjainlaari-bench-ui: how much a run in the main window costs over the same
// run in the command-line tool. Both take the bundled dictionary and a request
// that fills the list to its limit of 32766 rows; the window runs under the
// offscreen platform with its list shown, so rows are inserted and painted as
// in the program. Prints the median of several runs of each and their ratio.
//
// A second table gives how soon the first row shows in the window (from the
// press of "Aloita" to the list's first inserted row) for 36-word requests.
//
// Usage: kirjainlaari-bench-ui [repeats] (default 5). The command-line tool's
// time is the one it reports itself (ms=), the window's the whole press of
// "Aloita", checks and final steps included.

#include <QAbstractItemView>
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "common/application.h"
#include "common/messages.h"
#include "common/spinedit.h"
#include "main/mainform.h"
#include "settings/registry.h"

namespace {

struct Request {
  const char* text;
  int maxWords;
};

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

double CliMs(const QString& cli, const Request& request) {
  QProcess process;
  process.setStandardOutputFile(QProcess::nullDevice());
  process.start(cli, {QStringLiteral("--max-words"), QString::number(request.maxWords),
                      QString::fromUtf8(request.text)});
  process.waitForFinished(-1);
  const QString err = QString::fromUtf8(process.readAllStandardError());
  const auto match = QRegularExpression(QStringLiteral("results=(\\d+) ms=([0-9.]+)")).match(err);
  if (!match.hasMatch()) {
    std::fprintf(stderr, "no timing from %s: %s\n", qPrintable(cli), qPrintable(err));
    return -1;
  }
  if (match.captured(1).toInt() != 32766)
    std::fprintf(stderr, "warning: %s rows\n", qPrintable(match.captured(1)));
  return match.captured(2).toDouble();
}

void NoBox(const kl::MessageRecord&) {}

}  // namespace

int main(int argc, char* argv[]) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QTemporaryDir config;  // the benchmark's settings go nowhere
  qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
  QApplication app(argc, argv);
  kl::SetUpApplication(app);
  kl::SetMessageHook(&NoBox);
  const int repeats = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const QString cli = QCoreApplication::applicationDirPath() + QStringLiteral("/kirjainlaari-cli");

  kl::TMainForm form(kl::CreateUserRegistry(), kl::ProgramFolder());
  form.show();
  QCoreApplication::processEvents();

  const Request requests[] = {{"anagrammigeneraattori", 4}, {"suomen kielen sanakirja", 4}};
  std::printf("%-28s %17s %17s %15s\n", "", "cli ms", "window ms", "ratio");
  std::printf("%-28s %8s %8s %8s %8s %7s %7s\n", "request", "min", "median", "min", "median", "min",
              "median");
  double worstMin = 0;
  double worstMedian = 0;
  for (const Request& request : requests) {
    form.findChild<QLineEdit*>(QStringLiteral("edSanat"))->setText(QString::fromUtf8(request.text));
    form.findChild<kl::TRxSpinEdit*>(QStringLiteral("seMaxWords"))->SetValue(request.maxWords);
    std::vector<double> cliTimes, windowTimes;
    for (int i = 0; i < repeats; ++i) {
      cliTimes.push_back(CliMs(cli, request));
      QElapsedTimer timer;
      timer.start();
      form.btOKClick();
      windowTimes.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
      if (form.CurrentExportSource().ResultCount != 32766)
        std::fprintf(stderr, "warning: window rows differ\n");
      QCoreApplication::processEvents();
    }
    const double cMin = *std::min_element(cliTimes.begin(), cliTimes.end());
    const double wMin = *std::min_element(windowTimes.begin(), windowTimes.end());
    const double c = Median(cliTimes);
    const double w = Median(windowTimes);
    worstMin = std::max(worstMin, wMin / cMin);
    worstMedian = std::max(worstMedian, w / c);
    const std::string name = std::string(request.text) + " /" + std::to_string(request.maxWords);
    std::printf("%-28s %8.1f %8.1f %8.1f %8.1f %7.2f %7.2f\n", name.c_str(), cMin, c, wMin, w, wMin / cMin,
                w / c);
  }
  // How soon the first row shows, the list's model telling of its first rows.
  const Request longRequests[] = {
      {"kirjainlaari", 36}, {"tasavallan presidentti", 36}, {"suomen tasavallan presidentti", 36}};
  QAbstractItemModel* model = form.findChild<QAbstractItemView*>(QStringLiteral("sgAnagrammit"))->model();
  QElapsedTimer pressed;
  double firstRow = -1;
  QObject::connect(model, &QAbstractItemModel::rowsInserted, [&] {
    if (firstRow < 0) firstRow = static_cast<double>(pressed.nsecsElapsed()) / 1e6;
  });
  std::printf("\n%-34s %10s %10s\n", "first row", "min ms", "median ms");
  for (const Request& request : longRequests) {
    form.findChild<QLineEdit*>(QStringLiteral("edSanat"))->setText(QString::fromUtf8(request.text));
    form.findChild<kl::TRxSpinEdit*>(QStringLiteral("seMaxWords"))->SetValue(request.maxWords);
    std::vector<double> times;
    for (int i = 0; i < repeats; ++i) {
      firstRow = -1;
      pressed.start();
      form.btOKClick();
      times.push_back(firstRow);
      QCoreApplication::processEvents();
    }
    const std::string name = std::string(request.text) + " /" + std::to_string(request.maxWords);
    std::printf("%-34s %10.1f %10.1f\n", name.c_str(), *std::min_element(times.begin(), times.end()),
                Median(times));
  }
  const double worst = std::max(worstMin, worstMedian);
  std::printf("worst ratio: %.2f of the fastest runs, %.2f of the medians (bound 1.50): %s\n", worstMin,
              worstMedian, worst <= 1.5 ? "ok" : "over");
  return worst <= 1.5 ? 0 : 1;
}
