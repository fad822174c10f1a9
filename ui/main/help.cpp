#include "main/help.h"

// Placeholder until the help command is written.

namespace kl {

void Ohjeet(QWidget*, const QString&) {}

}  // namespace kl
