#pragma once
// SIGTERM, SIGINT and SIGHUP (a log-out, `kill`, Ctrl-C in the terminal that
// started the program, or that terminal closed) end the program as closing its window does: the close query
// runs and saves the settings, then the program ends. Without this the
// signals' default action would end it at once and lose this start's counts.
// A second signal ends the program at once, for a close that hangs or is
// refused. Signals are POSIX: elsewhere (Windows) this does nothing.

#include <functional>

class QObject;

namespace kl {

/// From now on the first SIGTERM, SIGINT or SIGHUP calls `close` from the event loop
/// of `context`'s thread; any later one ends the process by the signal's
/// default action. True when the signals are handled on this platform.
bool HandleEndSignals(QObject* context, std::function<void()> close);

}  // namespace kl
