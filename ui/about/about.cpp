#include "about/about.h"

// Placeholder until the About dialog is written.

namespace kl {

TFormAbout::TFormAbout(QWidget* parent) : QDialog(parent) {}

}  // namespace kl
