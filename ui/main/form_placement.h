#pragma once
// The window-position store of the main window (FormPlacement1). It keeps the
// window's position, not its size or state, in the settings key, as REG_SZ
// values: "FormVersion", "Flags", "ShowCmd", "PixelsPerInch", "MinMaxPos" and
// "NormPos" (both also under the name followed by "(WxH)", the screen's size),
// and "Visible". It is written once: after a granted close ("Visible" "0"), or
// else while the window is destroyed ("Visible" "1"). Beside them, once the
// window has had another size than the laid-out one, its client area's size
// as "Koko" ("640,480"); without that value the window opens as laid out.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kl {

class Registry;

/// What is stored of the window and its screen.
struct WindowPlacement {
  int Left = 0;  ///< the window's normal rectangle, frame included
  int Top = 0;
  int Right = 0;  ///< one past the last column, as Windows keeps rectangles
  int Bottom = 0;
  bool Minimized = false;
  int PixelsPerInch = 96;  ///< the screen's logical pixels per inch
  int ScreenWidth = 0;
  int ScreenHeight = 0;
  int ClientWidth = 0;  ///< the client area's size in its normal state (not maximised)
  int ClientHeight = 0;
  int LaidOutClientWidth = 0;  ///< the size "Koko" is not written for while it has not been
  int LaidOutClientHeight = 0;
};

struct StoredSize {
  int Width = 0;
  int Height = 0;
  friend bool operator==(const StoredSize&, const StoredSize&) = default;
};

/// The client area's stored size ("Koko"); nullopt when none is stored or
/// the text is not two positive whole numbers.
std::optional<StoredSize> RestoreSize(Registry& registry);

struct StoredPosition {
  int Left = 0;
  int Top = 0;
  friend bool operator==(const StoredPosition&, const StoredPosition&) = default;
};

/// A rectangle on the desktop: a screen's usable area, or the window's frame.
struct DesktopRect {
  int Left = 0;
  int Top = 0;
  int Width = 0;
  int Height = 0;
};

/// Where the window's frame goes: `position` as stored when the frame lies
/// whole on the screens' usable areas there (each of its corners on one of
/// them), else moved onto the screen that shares the most with it (or the
/// nearest), whole when it fits, its top left corner on that screen when it
/// does not. A stored position can lie off every screen when a monitor has
/// been unplugged or the resolution lowered, and a window laid out for a
/// large screen can reach past a small one.
StoredPosition OntoScreen(StoredPosition position, int frameWidth, int frameHeight,
                          const std::vector<DesktopRect>& screens);

/// "NormPos" + "(1024x768)".
std::string ScreenSizedName(const std::string& name, int screenWidth, int screenHeight);

/// Writes the position values into the settings key; false when a write was refused.
bool SavePlacement(Registry& registry, const WindowPlacement& placement, bool visible);

/// The stored left and top edges to move the window to: found under the
/// screen-sized "NormPos" or else the plain one, and used only when the stored
/// "PixelsPerInch" equals the screen's (a missing one counts as equal).
std::optional<StoredPosition> RestorePlacement(Registry& registry, int screenWidth, int screenHeight,
                                               int pixelsPerInch);

/// "%d,%d,%d,%d" read back; nullopt when the text is not four whole numbers.
std::optional<std::array<int, 4>> ParseFourNumbers(const std::string& text);

}  // namespace kl
