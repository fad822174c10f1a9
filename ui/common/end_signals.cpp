#include "common/end_signals.h"

#include <QtGlobal>

#ifdef Q_OS_UNIX
#include <sys/socket.h>
#include <unistd.h>
#include <QObject>
#include <QSocketNotifier>
#include <csignal>
#endif

namespace kl {

#ifdef Q_OS_UNIX
namespace {

// The handler may only write to a descriptor (the self-pipe trick): the event
// loop reads the other end and does the work outside the signal.
int g_signalSocket[2] = {-1, -1};
volatile std::sig_atomic_t g_signalled = 0;

void OnEndSignal(int signal) {
  if (g_signalled) {
    // The second one: the default action, at once.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
    return;
  }
  g_signalled = 1;
  const char byte = static_cast<char>(signal);
  [[maybe_unused]] const ssize_t written = ::write(g_signalSocket[0], &byte, 1);
}

}  // namespace

bool HandleEndSignals(QObject* context, std::function<void()> close) {
  if (g_signalSocket[0] < 0 && ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_signalSocket) != 0)
    return false;
  auto* notifier = new QSocketNotifier(g_signalSocket[1], QSocketNotifier::Read, context);
  QObject::connect(notifier, &QSocketNotifier::activated, context, [close = std::move(close)] {
    char byte = 0;
    if (::read(g_signalSocket[1], &byte, 1) == 1) close();
  });
  struct sigaction action {};
  action.sa_handler = OnEndSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  // SIGHUP too: the terminal that started the program was closed.
  return ::sigaction(SIGTERM, &action, nullptr) == 0 && ::sigaction(SIGINT, &action, nullptr) == 0 &&
         ::sigaction(SIGHUP, &action, nullptr) == 0;
}

#else

bool HandleEndSignals(QObject*, std::function<void()>) {
  return false;
}

#endif

}  // namespace kl
