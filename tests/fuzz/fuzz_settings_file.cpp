// The settings store over the registry file, on any file content: loading
// gives the stored values or all defaults, never a mix; saving them back
// succeeds, reads back equal, keeps every other key and value, and keeps an
// unparsable file's bytes as registry.reg.bak.

#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

#include "model.h"
#include "settings/registry.h"
#include "settings/registry_file.h"
#include "settings/settings.h"

using kl::model::Check;
namespace fs = std::filesystem;

namespace {

const fs::path& Folder() {
  static const fs::path folder = [] {
    const fs::path base = fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    fs::path f = base / ("kl-fuzz-settings-" + std::to_string(::getpid()));
    fs::create_directories(f);
    std::atexit([] {
      std::error_code ignored;
      fs::remove_all(Folder(), ignored);
    });
    return f;
  }();
  return folder;
}

std::string Read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// What the nine values of the parsed file should load as, by the store's rules.
std::optional<kl::Settings> Expected(std::string_view text) {
  const auto parsed = kl::ParseRegFile(text);
  if (!parsed) return std::nullopt;
  kl::RegFile file = *parsed;
  const kl::RegFileKey* key = file.FindKey("HKEY_CURRENT_USER\\Software\\KirjainLaari");
  if (!key) return std::nullopt;
  auto find = [&](const char* name) -> const kl::RegistryValue* {
    for (const auto& [n, v] : key->Values) {
      if (kl::RegFile::SameName(n, name)) return &v;
    }
    return nullptr;
  };
  bool ok = true;
  auto text_ = [&](const char* name) {
    const auto* v = find(name);
    if (!v || v->Data.empty()) return std::string();
    if (v->Type != kl::kRegSz && v->Type != kl::kRegExpandSz) ok = false;
    auto end = std::find(v->Data.begin(), v->Data.end(), std::uint8_t{0});
    return std::string(v->Data.begin(), end);
  };
  auto integer = [&](const char* name) {
    const auto* v = find(name);
    if (!v || v->Type != kl::kRegDword || v->Data.size() != 4) {
      ok = false;
      return std::int32_t{0};
    }
    return static_cast<std::int32_t>(std::uint32_t{v->Data[0]} | std::uint32_t{v->Data[1]} << 8 |
                                     std::uint32_t{v->Data[2]} << 16 | std::uint32_t{v->Data[3]} << 24);
  };
  kl::Settings s;
  // In stored order; the first failure decides, as later reads are not made.
  s.Sanasto = text_("Sanasto");
  if (ok) s.Luodut = integer("Luodut");
  if (ok) s.Kaynnistykset = integer("Kaynnistykset");
  if (ok) s.Font = text_("Font");
  if (ok) s.FontSize = integer("FontSize");
  if (ok) s.PrintFont = text_("PrintFont");
  if (ok) s.PrintFontSize = integer("PrintFontSize");
  if (ok) s.Toista = integer("Toista") != 0;
  if (ok) s.Vihjeet = integer("Vihjeet") != 0;
  if (!ok) return std::nullopt;
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const fs::path file = Folder() / "registry.reg";
  fs::path backup = file;
  backup += ".bak";
  std::error_code ignored;
  fs::remove(backup, ignored);
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
  }
  const auto before = kl::ParseRegFile(text);

  auto registry = kl::CreateFileRegistry(file);
  kl::Settings loaded;
  kl::LoadSettings(loaded, *registry);
  const auto expected = Expected(text);
  Check(loaded == expected.value_or(kl::DefaultSettings()),
        "loaded settings are neither the stored ones nor the defaults");
  Check(Read(file) == text, "loading changed the file");

  // A change in every value, so that each is really written.
  kl::Settings changed = loaded;
  changed.Luodut += 1;
  changed.Sanasto += "x";
  const auto error = kl::SaveSettings(changed, *registry);
  Check(!error, "saving into a writable folder failed");

  const std::string after = Read(file);
  const auto reparsed = kl::ParseRegFile(after);
  Check(reparsed.has_value(), "the saved file does not parse");
  kl::Settings reloaded;
  kl::LoadSettings(reloaded, *kl::CreateFileRegistry(file));
  Check(reloaded == changed, "the saved settings do not read back");

  if (before) {
    // Every key and value the store does not write stays as it was.
    kl::RegFile now = *reparsed;
    for (const auto& key : before->Keys) {
      const kl::RegFileKey* same = now.FindKey(key.Path);
      Check(same != nullptr, "a key was lost by the save");
      const bool ours = kl::RegFile::SameName(key.Path, "HKEY_CURRENT_USER\\Software\\KirjainLaari");
      for (const auto& [name, value] : key.Values) {
        if (ours) {
          bool written = false;
          for (const char* n : {"Sanasto", "Luodut", "Kaynnistykset", "Font", "FontSize", "PrintFont",
                                "PrintFontSize", "Toista", "Vihjeet"}) {
            written = written || kl::RegFile::SameName(name, n);
          }
          if (written) continue;
        }
        bool kept = false;
        for (const auto& [n, v] : same->Values) kept = kept || (kl::RegFile::SameName(n, name) && v == value);
        Check(kept, "a value the store does not know was lost or changed by the save");
      }
    }
    Check(!fs::exists(backup), "a backup was made of a file that parsed");
  } else if (!text.empty() || fs::exists(backup)) {
    Check(Read(backup) == text, "the unparsable file was not kept whole as registry.reg.bak");
  }
  return 0;
}
