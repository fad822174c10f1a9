#pragma once
// The program's file dialogs (choosing a dictionary, saving the list) are
// Qt's own, so that they behave alike on every desktop, and Finnish
// throughout: Qt's Finnish translations name the folder type under an older
// context than the one Qt asks for now, so the dialog's list would say
// "Folder", and its dates follow the locale of the system, not the program's.

class QFileDialog;

namespace kl {

/// Makes `dialog` Qt's own, with Finnish type names in its list.
void UseFinnishFileDialog(QFileDialog& dialog);

}  // namespace kl
