#pragma once
// The main window's frame on the screen, between the window and the stored
// placement (form_placement.h): brought back at the first show, as far as the
// screens have room for it, and stored at a granted close or as the window
// goes. The stored position, like the laid-out one, is that of the outer frame.

class QWidget;

namespace kl {

class Registry;

/// The frame's place on the screen when none is remembered.
inline constexpr int kLaidOutLeft = 140;
inline constexpr int kLaidOutTop = 100;
/// The client area as laid out, the least the window takes.
inline constexpr int kLaidOutClientWidth = 475;
inline constexpr int kLaidOutClientHeight = 420;

/// Sizes and places `window`, whose client area is `clientArea`, as stored.
void PlaceFrame(QWidget& window, const QWidget& clientArea, Registry& registry);
/// Stores the frame's place and the client area's size; `visible` as the
/// window leaves it (see form_placement.h).
void SaveWindowPlacement(const QWidget& window, const QWidget& clientArea, Registry& registry, bool visible);

}  // namespace kl
