// The side tables beside a word list (the commonness table, the grammar
// table, the first parts of compounds) are read alike: their levels are
// fields of 0 to 15, and a table that cannot be read is named in one message
// that says why and what the run does without it. Written once here so that
// the three say it the same way.

#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/input_file.h"

namespace kl {

/// A level field, 0 to 15 in decimal; false for anything else.
bool ReadLevel(std::string_view field, std::uint8_t& out);

/// The last part of `path` (after its last '/' or '\').
std::string FileNameOf(const std::string& path);

/// "`what` `shown` ei voitu lukea: <why>. `without`", where why is read from
/// the file's problem, or from `readError` when a read failed (`mostBytes`:
/// the reader's bound, named when the file is larger).
std::string SideTableProblemMessage(std::string_view what, const std::string& shown, const InputFile& file,
                                    int readError, std::size_t mostBytes, std::string_view without);

}  // namespace kl
