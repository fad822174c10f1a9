// Case-folded search in a row: one table of the 256 folded bytes, made once
// from the program's own lower-casing, so that a row costs one pass to fold.

#include "main/row_find.h"

#include <array>

#include "engine/cp1252.h"

namespace kl {
namespace {

const std::array<char, 256>& FoldTable() {
  static const std::array<char, 256> table = [] {
    std::array<char, 256> folded{};
    for (int byte = 0; byte < 256; ++byte) {
      const std::string one(1, static_cast<char>(byte));
      const std::string lower = LowerCaseAnsi(one);
      folded[static_cast<std::size_t>(byte)] = lower.size() == 1 ? lower[0] : one[0];
    }
    return folded;
  }();
  return table;
}

void Fold(std::string_view text, std::string& out) {
  const auto& table = FoldTable();
  out.resize(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) out[i] = table[static_cast<unsigned char>(text[i])];
}

}  // namespace

RowMatcher::RowMatcher(std::string_view needle) {
  Fold(needle, needle_);
}

bool RowMatcher::Matches(std::string_view row) const {
  if (needle_.empty()) return true;
  if (row.size() < needle_.size()) return false;
  Fold(row, scratch_);
  return scratch_.find(needle_) != std::string::npos;
}

}  // namespace kl
