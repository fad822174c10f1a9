#pragma once
// The help command: opens ohjeet/index.html beside the program with the
// desktop's default handler, or says that it is missing.

#include <QString>

class QWidget;

namespace kl {

/// Opens the help page beside the program (`programFolder` ends in a separator).
void Ohjeet(QWidget* parent, const QString& programFolder);

}  // namespace kl
