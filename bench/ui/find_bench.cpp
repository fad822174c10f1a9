// kirjainlaari-bench-find: how long finding in a full result list takes. The
// window runs a request that fills the list to its limit of 32766 rows (under
// the offscreen platform, the list shown), then the find dialog's three
// actions are timed each with the repaint that follows: showing only the rows
// that hold a text, showing every row again, and jumping to the next row that
// holds a text. Prints the median and the slowest of several repeats per
// text; the bound is 50 ms for each.
//
// Usage: kirjainlaari-bench-find [repeats] (default 21).

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include "common/application.h"
#include "common/messages.h"
#include "common/spinedit.h"
#include "main/mainform.h"
#include "main/result_list.h"
#include "settings/registry.h"

namespace {

void NoBox(const kl::MessageRecord&) {}

// The action and the repaint it causes, in milliseconds.
double TimeMs(const std::function<void()>& action) {
  QElapsedTimer timer;
  timer.start();
  action();
  QCoreApplication::processEvents();
  return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

struct Figures {
  double median;
  double worst;
};

Figures Measure(int repeats, const std::function<void()>& action, const std::function<void()>& after) {
  std::vector<double> times;
  for (int i = 0; i < repeats; ++i) {
    times.push_back(TimeMs(action));
    if (after) after();
  }
  std::sort(times.begin(), times.end());
  return {times[times.size() / 2], times.back()};
}

}  // namespace

int main(int argc, char* argv[]) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QTemporaryDir config;  // the benchmark's settings go nowhere
  qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
  QApplication app(argc, argv);
  kl::SetUpApplication(app);
  kl::SetMessageHook(&NoBox);
  const int repeats = argc > 1 ? std::max(1, std::atoi(argv[1])) : 21;

  kl::TMainForm form(kl::CreateUserRegistry(), kl::ProgramFolder());
  form.show();
  QCoreApplication::processEvents();
  form.findChild<QLineEdit*>(QStringLiteral("edSanat"))->setText(QStringLiteral("anagrammigeneraattori"));
  form.findChild<kl::TRxSpinEdit*>(QStringLiteral("seMaxWords"))->SetValue(4);
  form.btOKClick();
  QCoreApplication::processEvents();
  auto* list = form.findChild<kl::ResultListView*>(QStringLiteral("sgAnagrammit"));
  const int rows = list->Model()->RowCountWithPending();
  std::printf("rows in the list: %d\n", rows);

  // A text in many rows, one in a few, one in none, one letter.
  const char* texts[] = {"rai", "teema", "qqq", "a"};
  std::printf("%-8s %8s %22s %22s %22s\n", "text", "matches", "only matching: med/max", "all again: med/max",
              "next: med/max");
  double worst = 0;
  kl::FindTarget& find = form.Find();
  for (const char* text : texts) {
    const std::string needle(text);
    const std::int32_t matches = find.CountRowsWith(needle);
    const Figures filter = Measure(
        repeats, [&] { find.ShowRowsWith(needle); }, [&] { find.ShowAllRows(); });
    find.ShowRowsWith(needle);
    const Figures clear = Measure(
        repeats, [&] { find.ShowAllRows(); }, [&] { find.ShowRowsWith(needle); });
    find.ShowAllRows();
    const Figures next = Measure(repeats, [&] { find.SelectNextRowWith(needle); }, {});
    worst = std::max({worst, filter.worst, clear.worst, next.worst});
    std::printf("%-8s %8d %10.2f /%9.2f %10.2f /%9.2f %10.2f /%9.2f\n", text, matches, filter.median,
                filter.worst, clear.median, clear.worst, next.median, next.worst);
  }
  std::printf("slowest: %.2f ms (bound 50 ms): %s\n", worst, worst <= 50 ? "ok" : "over");
  return rows == 32766 && worst <= 50 ? 0 : 1;
}
