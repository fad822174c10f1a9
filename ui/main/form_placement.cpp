/*
 * Turns the main window's place and client size into text values under the settings key, and reads
 * them back. SavePlacement writes everything in one batch; RestorePlacement and RestoreSize each
 * open the key, read their own values and give nullopt when the text doesn't hold up. OntoScreen
 * touches no store and only shifts a position to suit the screens it is given. Value names and
 * number formats are shared by the writing and reading sides, so a change to one needs the same
 * change in the other.
 */
#include "main/form_placement.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>

#include "settings/registry.h"
#include "settings/settings.h"

namespace kl {
namespace {

std::string FourNumbers(int a, int b, int c, int d) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%d,%d,%d,%d", a, b, c, d);
  return buffer;
}

// Windows' SW_SHOWNORMAL and SW_SHOWMINIMIZED.
constexpr int kShowNormal = 1;
constexpr int kShowMinimized = 2;

}  // namespace

std::string ScreenSizedName(const std::string& name, int screenWidth, int screenHeight) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "(%dx%d)", screenWidth, screenHeight);
  return name + buffer;
}

// Accepts exactly what FourNumbers writes, negatives included: "-1,-1,-1,-1" parses, while "1,
// 2,3,4" fails because from_chars skips no spaces. A number too large for int fails too.
std::optional<std::array<int, 4>> ParseFourNumbers(const std::string& text) {
  std::array<int, 4> numbers{};
  const char* p = text.data();
  const char* end = text.data() + text.size();
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    if (i > 0) {
      if (p == end || *p != ',') return std::nullopt;
      ++p;
    }
    auto [next, error] = std::from_chars(p, end, numbers[i]);
    if (error != std::errc()) return std::nullopt;
    p = next;
  }
  // Text left over after the fourth number, such as a fifth, rejects the whole value.
  if (p != end) return std::nullopt;
  return numbers;
}

bool SavePlacement(Registry& registry, const WindowPlacement& placement, bool visible) {
  registry.BeginWrites();  // one change of the store, not nine
  registry.OpenKey(kSettingsKey, true);
  const std::string minMax = FourNumbers(-1, -1, -1, -1);
  const std::string norm = FourNumbers(placement.Left, placement.Top, placement.Right, placement.Bottom);
  const int w = placement.ScreenWidth;
  const int h = placement.ScreenHeight;
  // The chain stops at the first refused write, and the values after it are not attempted.
  const bool ok =
      registry.WriteString("FormVersion", "0") && registry.WriteString("Flags", "0") &&
      registry.WriteString("ShowCmd", std::to_string(placement.Minimized ? kShowMinimized : kShowNormal)) &&
      registry.WriteString("PixelsPerInch", std::to_string(placement.PixelsPerInch)) &&
      registry.WriteString(ScreenSizedName("MinMaxPos", w, h), minMax) &&
      registry.WriteString(ScreenSizedName("NormPos", w, h), norm) &&
      registry.WriteString("MinMaxPos", minMax) && registry.WriteString("NormPos", norm) &&
      registry.WriteString("Visible", visible ? "1" : "0");
  // The size only once it has been other than laid out, so that a store
  // whose window never grew holds what it always held.
  const bool laidOut = placement.ClientWidth == placement.LaidOutClientWidth &&
                       placement.ClientHeight == placement.LaidOutClientHeight;
  // Stays true when no size needs writing, so a skipped "Koko" does not count as a failure.
  bool sized = true;
  // Once "Koko" exists it is rewritten even at the laid-out size; otherwise an older size would
  // come back at the next start.
  if (ok && (!laidOut || !registry.IsMissing("Koko")))
    sized = registry.WriteString(
        "Koko", std::to_string(placement.ClientWidth) + "," + std::to_string(placement.ClientHeight));
  registry.CloseKey();
  // Reached after a refused write as well, so the batch begun above is ended on every path.
  const bool stored = registry.CommitWrites({});
  return ok && sized && stored;
}

std::optional<StoredPosition> RestorePlacement(Registry& registry, int screenWidth, int screenHeight,
                                               int pixelsPerInch) {
  registry.OpenKey(kSettingsKey, true);
  auto readSized = [&](const std::string& name) {
    auto value = registry.ReadString(ScreenSizedName(name, screenWidth, screenHeight));
    // The plain name holds the last saved position whatever the screen size was, so it serves
    // after a change of resolution.
    if (!value || value->empty()) value = registry.ReadString(name);
    return value.value_or(std::string());
  };
  const std::string norm = readSized("NormPos");
  const std::string ppi = registry.ReadString("PixelsPerInch").value_or(std::string());
  // Read back with the position, as the window keeps them; not used further.
  (void)registry.ReadString("Flags");
  (void)readSized("MinMaxPos");
  registry.CloseKey();

  auto rect = ParseFourNumbers(norm);
  // All four numbers must parse, though only the first two are used: "10,20,650,500" gives Left
  // 10, Top 20.
  if (!rect) return std::nullopt;
  if (!ppi.empty()) {
    int stored = 0;
    auto [end, error] = std::from_chars(ppi.data(), ppi.data() + ppi.size(), stored);
    if (error != std::errc() || end != ppi.data() + ppi.size() || stored != pixelsPerInch)
      return std::nullopt;
  }
  return StoredPosition{(*rect)[0], (*rect)[1]};
}

std::optional<StoredSize> RestoreSize(Registry& registry) {
  registry.OpenKey(kSettingsKey, true);
  const std::string text = registry.ReadString("Koko").value_or(std::string());
  registry.CloseKey();
  const std::size_t comma = text.find(',');
  if (comma == std::string::npos) return std::nullopt;
  StoredSize size;
  const char* end = text.data() + text.size();
  // The width must end right at the first comma and the height at the end of the text, so
  // "640,480,1" is rejected.
  auto [widthEnd, widthError] = std::from_chars(text.data(), text.data() + comma, size.Width);
  auto [heightEnd, heightError] = std::from_chars(text.data() + comma + 1, end, size.Height);
  if (widthError != std::errc() || widthEnd != text.data() + comma || heightError != std::errc() ||
      heightEnd != end || size.Width <= 0 || size.Height <= 0)
    return std::nullopt;
  return size;
}

StoredPosition OntoScreen(StoredPosition position, int frameWidth, int frameHeight,
                          const std::vector<DesktopRect>& screens) {
  // Without a screen there is nothing to fit to, and front() below needs at least one.
  if (screens.empty()) return position;
  auto overlap = [](int a, int aLength, int b, int bLength) {
    return std::max(0, std::min(a + aLength, b + bLength) - std::max(a, b));
  };
  auto onAScreen = [&](int x, int y) {
    return std::any_of(screens.begin(), screens.end(), [&](const DesktopRect& s) {
      return x >= s.Left && x < s.Left + s.Width && y >= s.Top && y < s.Top + s.Height;
    });
  };
  // The last column inside the frame: Left 0 and width 1024 give 1023, which still lies on a
  // 1024-wide screen. An empty frame is tested as one pixel.
  const int right = position.Left + std::max(frameWidth, 1) - 1;
  const int bottom = position.Top + std::max(frameHeight, 1) - 1;
  // The corners may lie on different screens, so a frame spanning two adjoining monitors stays
  // put.
  if (onAScreen(position.Left, position.Top) && onAScreen(right, position.Top) &&
      onAScreen(position.Left, bottom) && onAScreen(right, bottom))
    return position;
  // The screen that shares the most with the frame, or else the one whose
  // centre lies nearest to the frame's centre.
  auto distance = [&](const DesktopRect& screen) {
    const std::int64_t dx = (screen.Left + screen.Width / 2) - (position.Left + frameWidth / 2);
    const std::int64_t dy = (screen.Top + screen.Height / 2) - (position.Top + frameHeight / 2);
    return dx * dx + dy * dy;
  };
  const DesktopRect* best = &screens.front();
  // Below any real area, so the first screen is taken even when it shares nothing.
  std::int64_t bestShared = -1;
  for (const DesktopRect& screen : screens) {
    const std::int64_t shared = std::int64_t{overlap(position.Left, frameWidth, screen.Left, screen.Width)} *
                                overlap(position.Top, frameHeight, screen.Top, screen.Height);
    // Distance decides only between equal areas, including when every screen shares zero.
    if (shared > bestShared || (shared == bestShared && distance(screen) < distance(*best))) {
      best = &screen;
      bestShared = shared;
    }
  }
  auto clampInto = [](int value, int length, int start, int room) {
    // A frame larger than the screen keeps its top left corner on it.
    return std::max(start, std::min(value, start + room - length));
  };
  // On a screen from 0 to 1024, a 640-wide frame at 900 moves to 384; a 1200-wide one gets
  // min(900, -176), raised to 0.
  return StoredPosition{clampInto(position.Left, frameWidth, best->Left, best->Width),
                        clampInto(position.Top, frameHeight, best->Top, best->Height)};
}

}  // namespace kl
