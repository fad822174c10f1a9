#pragma once
// The first parts of compound words: the forms that can begin a compound
// (kahvi- in kahvikuppi), read from the file beside a dictionary named after
// it with ".alku" added, each with its commonness and word class. The run
// hands them to the engine when compounds are asked for, and the ranking
// reads a compound's first part from here. Standard C++ only.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/input_file.h"

namespace kl {

/// The largest first-parts file read (the whole of it is kept in memory).
inline constexpr std::uint64_t kMostFirstPartsBytes = std::uint64_t{32} << 20;

/// One line of the first-parts file: PART TAB F TAB L TAB K.
struct FirstPart {
  std::uint8_t Form = 0;  ///< F: how common the form is as a first part, 0 to 15
  std::uint8_t Base = 0;  ///< L: how common its base word is, 0 to 15
  char Class = 'n';       ///< K: n (noun) or a (adjective)
};

/// The first parts of one dictionary.
class FirstParts {
public:
  /// Names the file at `path` to be read when it is first asked for, so that
  /// a start that never makes compounds does not read it; a message names it
  /// `shown` (code page 1252; empty: `path`).
  void LoadLater(const std::string& path, const std::string& shown = {});
  /// Reads the file at `path` now, replacing what was held; false (and
  /// nothing held) when it is missing or cannot be read: a pipe, a device, a
  /// folder, a file larger than kMostFirstPartsBytes or a read error, each
  /// told in a message to TakeProblems, as is a missing file.
  bool Load(const std::string& path, const std::string& shown = {});
  /// Reads the parts from bytes already in memory (tests).
  void LoadFromBytes(std::string_view bytes);
  void Clear();
  /// The parts in the file's order, read first if named by LoadLater. Lines
  /// that are not understood and parts shorter than two letters are left out,
  /// a part given twice is kept once.
  const std::vector<std::string>& Parts() const;
  /// The part's line, when it is one of Parts().
  std::optional<FirstPart> Find(std::string_view part) const;
  /// The messages (code page 1252) of a file that is missing or could not be
  /// read since the last call: the run shows them once and makes no compounds.
  std::vector<std::string> TakeProblems() const;

private:
  void Ready() const;
  bool Read(const std::string& path, const std::string& shown) const;
  void Adopt(std::string_view bytes) const;
  mutable std::string pending_, pendingShown_;
  mutable std::vector<std::string> parts_;
  mutable std::vector<std::pair<std::string, FirstPart>> sorted_;  // by part, for Find
  mutable std::vector<std::string> problems_;
};

/// The path of the first-parts file of the dictionary at `dictionaryPath`.
std::string FirstPartsPath(const std::string& dictionaryPath);

/// The message for the first-parts file named `shown` (code page 1252) that
/// `file` could not open (missing included), or whose reading failed with
/// `readError`.
std::string FirstPartsProblemMessage(const std::string& shown, const InputFile& file, int readError = 0);

}  // namespace kl
