#pragma once
// The one set of settings that the settings tests store: every value unlike
// its default, a dictionary name in code page 1252 ("käännös sanat.dic") and a
// negative print size, which the store keeps as they are.

#include "settings/settings.h"

namespace kl::test {

inline Settings NonDefaultSettings() {
  Settings s;
  s.Luodut = 123456;  // dword:0001e240 in the registry file
  s.Kaynnistykset = 42;
  s.Sanasto = "k\xE4\xE4nn\xF6s sanat.dic";
  s.Font = "Verdana";
  s.FontSize = 11;
  s.PrintFont = "Courier New";
  s.PrintFontSize = -3;
  s.Toista = true;
  s.Vihjeet = false;
  return s;
}

}  // namespace kl::test
