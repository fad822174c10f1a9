#include "main/export.h"

// Placeholder until the export commands are written.

namespace kl {

struct ExportCommands::State {};

std::string ExportText(const ExportSource&) { return {}; }

ExportCommands::ExportCommands(QWidget* parent) : parent_(parent), state_(new State) {}
ExportCommands::~ExportCommands() { delete state_; }
void ExportCommands::Tallenna(const ExportSource&) {}
void ExportCommands::Kopioi(const ExportSource&) {}
void ExportCommands::Tulosta(const ExportSource&, const std::string&, std::int32_t) {}

}  // namespace kl
