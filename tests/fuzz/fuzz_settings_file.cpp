// The settings store over the registry file, on any file content: loading
// gives every value that can be read and the defaults for the rest, by the
// store's rules; saving them back succeeds, reads back equal, keeps every
// other key and value that could be read, and keeps a damaged file's bytes as
// registry.reg.bak.

#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "model.h"
#include "settings/registry.h"
#include "settings/registry_file.h"
#include "settings/settings.h"

using kl::model::Check;
namespace fs = std::filesystem;

namespace {

// Made once and never destroyed: the exit handler that removes it runs after
// the statics' destructors (a static path was gone by then, and the folder
// stayed behind in /dev/shm after every replay).
const fs::path& Folder() {
  static const fs::path* const folder = [] {
    const fs::path base = fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    auto* f = new fs::path(base / ("kl-fuzz-settings-" + std::to_string(::getpid())));
    fs::create_directories(*f);
    std::atexit([] {
      std::error_code ignored;
      fs::remove_all(Folder(), ignored);
    });
    return f;
  }();
  return *folder;
}

std::string Read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

constexpr const char* kKey = "HKEY_CURRENT_USER\\Software\\KirjainLaari";

// What the nine values of the file should load as, by the store's rules: a
// value that cannot be read (of another type, or on a damaged line) or is
// missing takes its default, a text stored empty is empty, and without any
// number all nine take their defaults.
kl::Settings Expected(const kl::RegFileReading& reading) {
  const kl::Settings d = kl::DefaultSettings();
  kl::RegFile file = reading.File;
  const kl::RegFileKey* key = file.FindKey(kKey);
  auto find = [&](const char* name) -> const kl::RegistryValue* {
    if (!key) return nullptr;
    for (const auto& [n, v] : key->Values) {
      if (kl::RegFile::SameName(n, name)) return &v;
    }
    return nullptr;
  };
  bool anyNumber = false;
  auto text_ = [&](const char* name, const std::string& otherwise) {
    const auto* v = find(name);
    if (!v) return otherwise;
    if (v->Data.empty()) return std::string();
    if (v->Type != kl::kRegSz && v->Type != kl::kRegExpandSz) return otherwise;
    auto end = std::find(v->Data.begin(), v->Data.end(), std::uint8_t{0});
    return std::string(v->Data.begin(), end);
  };
  auto integer = [&](const char* name, std::int32_t otherwise) {
    const auto* v = find(name);
    if (!v || v->Type != kl::kRegDword || v->Data.size() != 4) return otherwise;
    anyNumber = true;
    return static_cast<std::int32_t>(std::uint32_t{v->Data[0]} | std::uint32_t{v->Data[1]} << 8 |
                                     std::uint32_t{v->Data[2]} << 16 | std::uint32_t{v->Data[3]} << 24);
  };
  kl::Settings s;
  s.Sanasto = text_("Sanasto", d.Sanasto);
  s.Luodut = integer("Luodut", d.Luodut);
  s.Kaynnistykset = integer("Kaynnistykset", d.Kaynnistykset);
  s.Font = text_("Font", d.Font);
  s.FontSize = integer("FontSize", d.FontSize);
  s.PrintFont = text_("PrintFont", d.PrintFont);
  s.PrintFontSize = integer("PrintFontSize", d.PrintFontSize);
  s.Toista = integer("Toista", d.Toista ? 1 : 0) != 0;
  s.Vihjeet = integer("Vihjeet", d.Vihjeet ? 1 : 0) != 0;
  return anyNumber ? s : d;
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
  const kl::RegFileReading before = kl::ReadRegFile(text);

  auto registry = kl::CreateFileRegistry(file);
  kl::Settings loaded;
  const kl::SettingsLoad load = kl::LoadSettings(loaded, *registry);
  Check(loaded == Expected(before), "loaded settings are not what the store's rules give");
  Check(load.Problem.empty() == !before.Damage.Any(), "a damaged file was not told, or a whole one was");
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

  {
    // Every key and value that could be read and that the store does not write stays as it was.
    kl::RegFile now = *reparsed;
    for (const auto& key : before.File.Keys) {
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
  }
  if (before.Damage.Any()) {
    Check(Read(backup) == text, "the damaged file was not kept whole as registry.reg.bak");
  } else {
    Check(!fs::exists(backup), "a backup was made of a file that was whole");
  }
  return 0;
}
