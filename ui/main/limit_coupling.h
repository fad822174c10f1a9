#pragma once
// The main window keeps each pair of limits in order: shortest word length <=
// longest word length, fewest words <= most words. When one spin edit of a pair
// changes and the pair is out of order, the OTHER edit takes the changed one's
// value; the edit that changed is never altered by its own handler. Setting the
// partner fires the partner's own change handler, which compares again; since a
// value set is first brought into 1..36, that can set the first edit in turn.

#include <cstdint>

namespace kl {

/// The four limit spin edits of the main window.
enum class SpinEdit { seWordMinLength, seWordMaxLength, seMinWords, seMaxWords };

/// The four limit edits as the coupling sees them.
class LimitEdits {
public:
  virtual ~LimitEdits() = default;
  virtual std::int32_t Value(SpinEdit edit) = 0;
  /// Sets an edit's value (brought into range); a change of its text fires
  /// that edit's change handler, that is CoupleLimits for it.
  virtual void SetValue(SpinEdit edit, std::int32_t value) = 0;
};

/// The edit paired with `edit`.
SpinEdit PartnerOf(SpinEdit edit);

/// The change handler of `changed`: seWordMinLengthChange, seWordMaxLengthChange,
/// seMinWordsChange or seMaxWordsChange.
void CoupleLimits(SpinEdit changed, LimitEdits& edits);

}  // namespace kl
