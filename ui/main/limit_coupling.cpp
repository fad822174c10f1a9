/*
 * Maps each limit edit to its pair's other half, and uses that to pull the other half along after
 * a change.
 */
#include "main/limit_coupling.h"

namespace kl {

SpinEdit PartnerOf(SpinEdit edit) {
  switch (edit) {
    case SpinEdit::seWordMinLength:
      return SpinEdit::seWordMaxLength;
    case SpinEdit::seWordMaxLength:
      return SpinEdit::seWordMinLength;
    case SpinEdit::seMinWords:
      return SpinEdit::seMaxWords;
    case SpinEdit::seMaxWords:
      return SpinEdit::seMinWords;
  }
  // Reached only by a value outside the four; paired with itself, it compares equal and nothing is
  // set.
  return edit;
}

void CoupleLimits(SpinEdit changed, LimitEdits& edits) {
  const bool changedIsMinimum = changed == SpinEdit::seWordMinLength || changed == SpinEdit::seMinWords;
  const SpinEdit partner = PartnerOf(changed);
  const std::int32_t value = edits.Value(changed);
  const std::int32_t partnerValue = edits.Value(partner);
  // Strict tests: equal values are in order.
  const bool outOfOrder = changedIsMinimum ? partnerValue < value : partnerValue > value;
  // Minimum raised to 9 over maximum 7: 7 < 9 sets the maximum to 9, whose own handler finds 9 and
  // 9 and stops.
  if (outOfOrder) edits.SetValue(partner, value);
}

}  // namespace kl
