// The run's texts and numbers as the window shows them: the quoted source,
// the refusals, the count label and the speed, kept apart from the run so
// that they can be read and tested on their own.

#include "run/generation_run.h"

#include <charconv>
#include <cmath>

#include "engine/engine.h"

namespace kl {

std::string QuotedInMessage(const std::string& text) {
  constexpr std::size_t kQuoted = 60;  // one byte is one character in code page 1252
  if (text.size() <= kQuoted) return text;
  return text.substr(0, kQuoted) + "\x85";
}

std::string NoResultMessage(const std::string& sourceText) {
  return "0 anagrammia sanoille '" + QuotedInMessage(sourceText) + "'.";
}

std::string PinnedWordRefusal(const std::string& word, bool afterOtherPinned) {
  // "Pidettävän", "tekstissä", "eivät", "riitä", "jälkeen" in code page 1252.
  const std::string quoted = QuotedInMessage(word);
  if (afterOtherPinned)
    return "Pidett\xE4v\xE4n sanan '" + quoted +
           "' kirjaimet eiv\xE4t riit\xE4 muiden pidett\xE4vien sanojen j\xE4lkeen!";
  return "Pidett\xE4v\xE4n sanan '" + quoted + "' kirjaimia ei ole annetussa tekstiss\xE4!";
}

std::string SteeringHeaderLine(const std::vector<std::string>& pinned,
                               const std::vector<std::string>& excluded) {
  const auto list = [](const std::vector<std::string>& words) {
    std::string out;
    for (const std::string& w : words) {
      if (!out.empty()) out += ", ";
      out += w;
    }
    return out;
  };
  std::string line;
  if (!pinned.empty()) line = "Pidetyt sanat: " + list(pinned) + ".";
  if (!excluded.empty())
    line += (line.empty() ? "" : " ") + std::string("Pois j\xE4tetyt sanat: ") + list(excluded) + ".";
  return line;
}

ResultOrder ResultOrderFromSetting(std::int32_t jarjestys) {
  return jarjestys == 1 ? ResultOrder::Best : ResultOrder::Found;
}

std::int32_t SettingFromResultOrder(ResultOrder order) {
  return order == ResultOrder::Best ? 1 : 0;
}

std::string TotalCountText(const AnagramTotal& total) {
  return (total.Saturated ? ">=" : "") + std::to_string(total.Count);
}

std::string GroupedNumber(std::uint64_t value) {
  std::string digits = std::to_string(value);
  for (std::ptrdiff_t at = static_cast<std::ptrdiff_t>(digits.size()) - 3; at > 0; at -= 3)
    digits.insert(static_cast<std::size_t>(at), 1, ' ');
  return digits;
}

std::string CountLabelWithTotal(std::int64_t shown, const AnagramTotal& total, bool atLeast) {
  const std::string all = total.Saturated
                              ? "yli 18 triljoonaa"
                              : (atLeast ? "v\xE4hint\xE4\xE4n " : "") + GroupedNumber(total.Count);
  return "(" + GroupedNumber(static_cast<std::uint64_t>(std::max<std::int64_t>(shown, 0))) + " / " + all +
         " kpl)";
}

std::int32_t RoundLimit(double value) {
  if (std::isnan(value)) return 1;
  // Halves go to even, whatever the floating-point environment's rounding mode.
  const double lower = std::floor(value);
  const double fraction = value - lower;
  double rounded = lower;
  if (fraction > 0.5 || (fraction == 0.5 && std::fmod(lower, 2.0) != 0.0)) rounded = lower + 1.0;
  if (rounded >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
    return std::numeric_limits<std::int32_t>::max();
  if (rounded <= static_cast<double>(std::numeric_limits<std::int32_t>::min()))
    return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(rounded);
}

std::string FormatSpeed(double speed) {
  if (std::isnan(speed)) return "NAN";
  if (std::isinf(speed)) return speed > 0 ? "INF" : "-INF";
  if (speed == 0) return "0";
  std::string sign;
  if (speed < 0) {
    sign = "-";
    speed = -speed;
  }

  // The exact decimal expansion of the double (800 digits cover every double),
  // so that "the fourth significant digit is 5 or more" is decided on the value
  // itself, not on an already rounded form. to_chars ignores the locale.
  std::array<char, 1024> buffer{};
  const auto [end, ec] =
      std::to_chars(buffer.data(), buffer.data() + buffer.size(), speed, std::chars_format::scientific, 800);
  if (ec != std::errc()) return "0";
  const std::string_view expansion(buffer.data(), static_cast<std::size_t>(end - buffer.data()));
  const std::size_t ePos = expansion.find('e');
  std::string digits;
  for (char c : expansion.substr(0, ePos)) {
    if (c >= '0' && c <= '9') digits += c;
  }
  std::string_view exponentText = expansion.substr(ePos + 1);
  if (!exponentText.empty() && exponentText.front() == '+') exponentText.remove_prefix(1);
  int exponent = 0;  // speed = d1.d2d3... × 10^exponent
  std::from_chars(exponentText.data(), exponentText.data() + exponentText.size(), exponent);

  std::string kept = digits.substr(0, 3);
  if (digits.size() > 3 && digits[3] >= '5') {
    int i = 2;
    while (i >= 0 && kept[static_cast<std::size_t>(i)] == '9') kept[static_cast<std::size_t>(i--)] = '0';
    if (i >= 0) {
      ++kept[static_cast<std::size_t>(i)];
    } else {  // 999.5 → 1000: one more digit before the point
      kept = "100";
      ++exponent;
    }
  }
  while (kept.size() > 1 && kept.back() == '0') kept.pop_back();

  const int e = exponent + 1;  // speed = 0.d1d2d3 × 10^e
  std::string out = sign;
  if (e >= -3 && e <= 3) {
    if (e > 0) {
      const auto whole = static_cast<std::size_t>(e);
      out += kept.substr(0, whole);
      if (kept.size() < whole) out.append(whole - kept.size(), '0');
      if (kept.size() > whole) out += "." + kept.substr(whole);
    } else {
      out += "0.";
      out.append(static_cast<std::size_t>(-e), '0');
      out += kept;
    }
  } else {
    out += kept[0];
    if (kept.size() > 1) out += "." + kept.substr(1);
    out += "E";
    if (e - 1 < 0) out += "-";
    out += std::to_string(std::abs(e - 1));
  }
  return out;
}

std::string SpeedText(std::int64_t resultCount, std::int64_t elapsedMicroseconds) {
  if (resultCount == 0) return "0";
  // A span shorter than the clock's resolution counts as one tick, so the speed
  // is finite: an upper bound rather than no figure at all.
  const std::int64_t span = std::max<std::int64_t>(elapsedMicroseconds, 1);
  return FormatSpeed(static_cast<double>(resultCount) / (static_cast<double>(span) / 1e6));
}

}  // namespace kl
