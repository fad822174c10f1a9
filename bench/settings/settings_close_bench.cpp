// How long the main window's close takes to store the settings and the window
// position when the registry file is large: a file shared with other programs
// (2,000 keys of theirs, about 20 MB) is read and rewritten by every change,
// so the number of rewrites per close is what counts.
//
//   kl_bench_settings_close [keys] [runs]
//
// Prints the file's size and the time of each close (the nine settings and the
// nine position values, as the window writes them), then the best and the median.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "settings/registry.h"
#include "settings/registry_file.h"
#include "settings/settings.h"

namespace {

namespace fs = std::filesystem;

// The position values the window stores beside the settings.
void WritePosition(kl::Registry& r, int run) {
  const std::string norm = std::to_string(100 + run) + ",100,585,570";
  r.OpenKey(kl::kSettingsKey, true);
  r.WriteString("FormVersion", "0");
  r.WriteString("Flags", "0");
  r.WriteString("ShowCmd", "1");
  r.WriteString("PixelsPerInch", "96");
  r.WriteString("MinMaxPos(1920x1080)", "-1,-1,-1,-1");
  r.WriteString("NormPos(1920x1080)", norm);
  r.WriteString("MinMaxPos", "-1,-1,-1,-1");
  r.WriteString("NormPos", norm);
  r.WriteString("Visible", "0");
  r.CloseKey();
}

}  // namespace

int main(int argc, char** argv) {
  const int keys = argc > 1 ? std::atoi(argv[1]) : 2000;
  const int runs = argc > 2 ? std::atoi(argv[2]) : 5;
  char pattern[] = "/tmp/kl-bench-settings-XXXXXX";
  if (!::mkdtemp(pattern)) return 1;
  const fs::path file = fs::path(pattern) / "registry.reg";

  // Other programs' keys: ten binary values of 330 bytes each, about 10 kB a key.
  kl::RegFile other;
  for (int k = 0; k < keys; ++k) {
    char path[96];
    std::snprintf(path, sizeof path, "HKEY_CURRENT_USER\\Software\\Muu\\Avain%04d", k);
    auto& key = other.AddKey(path);
    for (int v = 0; v < 10; ++v) {
      kl::RegistryValue value{kl::kRegBinary, std::vector<std::uint8_t>(330)};
      for (std::size_t i = 0; i < value.Data.size(); ++i)
        value.Data[i] = static_cast<std::uint8_t>(i * 7 + k + v);
      key.Values.emplace_back("Arvo" + std::to_string(v), value);
    }
  }
  std::ofstream(file, std::ios::binary) << kl::FormatRegFile(other);
  std::printf("registry file: %.1f MB, %d other keys\n", static_cast<double>(fs::file_size(file)) / 1e6,
              keys);

  std::vector<double> times;
  kl::Settings settings = kl::DefaultSettings();
  for (int run = 0; run < runs; ++run) {
    auto registry = kl::CreateFileRegistry(file);
    kl::StoredCounters counted = kl::LoadSettings(settings, *registry).Counters;
    settings.Kaynnistykset += 1;
    const auto t0 = std::chrono::steady_clock::now();
    kl::SaveOptions options;
    options.Alongside = [run](kl::Registry& r) { WritePosition(r, run); };
    if (auto error = kl::SaveSettings(settings, *registry, &counted, options)) {
      std::fprintf(stderr, "%s\n", error->Message.c_str());
      return 1;
    }
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    times.push_back(ms);
    std::printf("close %d: %.0f ms\n", run + 1, ms);
  }
  std::sort(times.begin(), times.end());
  std::printf("best %.0f ms, median %.0f ms\n", times.front(), times[times.size() / 2]);
  std::error_code ignored;
  fs::remove_all(pattern, ignored);
  return 0;
}
