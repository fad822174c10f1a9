#pragma once
// The result list leaves the program three ways: saved as a text file, copied
// to the clipboard, printed. All three carry the same lines.

#include <QString>
#include <cstdint>
#include <string>
#include <vector>

class QWidget;

namespace kl {

/// What the export commands read: the last run's source text as typed, its
/// anagram count and the result list's rows (code page 1252 bytes).
struct ExportSource {
  std::string SourceText;
  std::int32_t ResultCount = 0;
  std::vector<std::string> Rows;
};

/// Every export line followed by CR LF, as code page 1252 bytes.
std::string ExportText(const ExportSource& source);

/// The save, copy and print commands of the main window. Remembers the last
/// file name chosen and the printer settings until the program ends.
class ExportCommands final {
public:
  explicit ExportCommands(QWidget* parent);
  ~ExportCommands();
  ExportCommands(const ExportCommands&) = delete;
  ExportCommands& operator=(const ExportCommands&) = delete;

  void Tallenna(const ExportSource& source);
  void Kopioi(const ExportSource& source);
  void Tulosta(const ExportSource& source, const std::string& printFont, std::int32_t printFontSize);

private:
  struct State;
  QWidget* parent_;
  State* state_;
};

}  // namespace kl
