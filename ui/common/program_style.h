#pragma once
// The look of the program's windows on every desktop: Qt's Windows style, in
// which a group box's title sits on its frame line as the windows were laid
// out, and no theme icons on dialog buttons (OK, Cancel, Avaa, Peru), which
// some desktop themes add and a program of this kind does not have.

class QStyle;

namespace kl {

/// A new style for QApplication::setStyle, which takes ownership.
QStyle* CreateProgramStyle();

}  // namespace kl
