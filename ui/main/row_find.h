#pragma once
// Finding a text in the result list's rows: the rows are code page 1252 bytes,
// and a text is found in them whatever the case of either, as the program
// folds case everywhere else (the locale's lower-casing of code page 1252).
// A plain class, so that the list's filter and its "find next" share one rule
// and a test reaches it without a widget.

#include <string>
#include <string_view>

namespace kl {

class RowMatcher final {
public:
  /// `needle` in code page 1252; an empty one matches every row.
  explicit RowMatcher(std::string_view needle);

  bool Empty() const { return needle_.empty(); }
  /// True when the row holds the text, case folded on both sides.
  bool Matches(std::string_view row) const;

private:
  std::string needle_;           // folded
  mutable std::string scratch_;  // the row being folded, kept to save an allocation per row
};

}  // namespace kl
