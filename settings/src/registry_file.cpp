#include "settings/registry_file.h"

#include <cstdio>
#include <cstdlib>

#ifndef _WIN32
#include <pwd.h>
#include <unistd.h>
#endif

namespace kl {

namespace {

bool Same(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// A quoted text at the start of `s` with the \\ and \" escapes; `s` is moved
// past the closing quote.
std::optional<std::string> ParseQuoted(std::string_view& s) {
  if (s.empty() || s.front() != '"') return std::nullopt;
  std::string out;
  std::size_t i = 1;
  for (; i < s.size(); ++i) {
    char c = s[i];
    if (c == '"') break;
    if (c == '\\') {
      if (i + 1 >= s.size() || (s[i + 1] != '\\' && s[i + 1] != '"')) return std::nullopt;
      c = s[++i];
    }
    out.push_back(c);
  }
  if (i >= s.size()) return std::nullopt;
  s.remove_prefix(i + 1);
  return out;
}

std::optional<std::vector<std::uint8_t>> ParseHexList(std::string_view s) {
  std::vector<std::uint8_t> bytes;
  s = Trim(s);
  if (s.empty()) return bytes;
  while (true) {
    s = Trim(s);
    if (s.size() < 2) return std::nullopt;
    int hi = HexDigit(s[0]), lo = HexDigit(s[1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    bytes.push_back(static_cast<std::uint8_t>(hi * 16 + lo));
    s = Trim(s.substr(2));
    if (s.empty()) return bytes;
    if (s.front() != ',') return std::nullopt;
    s.remove_prefix(1);
    // regedit ends a list with a comma only before a continuation, which is
    // already joined here; a trailing comma is tolerated all the same.
    if (Trim(s).empty()) return bytes;
  }
}

std::optional<RegistryValue> ParseData(std::string_view s) {
  s = Trim(s);
  if (!s.empty() && s.front() == '"') {
    auto text = ParseQuoted(s);
    if (!text || !Trim(s).empty()) return std::nullopt;
    RegistryValue v{kRegSz, std::vector<std::uint8_t>(text->begin(), text->end())};
    v.Data.push_back(0);
    return v;
  }
  if (s.substr(0, 6) == "dword:") {
    std::string_view digits = Trim(s.substr(6));
    if (digits.empty() || digits.size() > 8) return std::nullopt;
    std::uint32_t n = 0;
    for (char c : digits) {
      int d = HexDigit(c);
      if (d < 0) return std::nullopt;
      n = n * 16 + static_cast<std::uint32_t>(d);
    }
    return RegistryValue{kRegDword,
                         {static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n >> 8),
                          static_cast<std::uint8_t>(n >> 16), static_cast<std::uint8_t>(n >> 24)}};
  }
  std::uint32_t type = kRegBinary;
  if (s.substr(0, 4) == "hex:") {
    s.remove_prefix(4);
  } else if (s.substr(0, 4) == "hex(") {
    s.remove_prefix(4);
    auto close = s.find("):");
    if (close == std::string_view::npos || close == 0 || close > 8) return std::nullopt;
    type = 0;
    for (char c : s.substr(0, close)) {
      int d = HexDigit(c);
      if (d < 0) return std::nullopt;
      type = type * 16 + static_cast<std::uint32_t>(d);
    }
    s.remove_prefix(close + 2);
  } else {
    // "-" (delete on import) and anything else is not ours to guess.
    return std::nullopt;
  }
  auto bytes = ParseHexList(s);
  if (!bytes) return std::nullopt;
  return RegistryValue{type, std::move(*bytes)};
}

void AppendQuoted(std::string& out, std::string_view text) {
  out.push_back('"');
  for (char c : text) {
    if (c == '\\' || c == '"') out.push_back('\\');
    out.push_back(c);
  }
  out.push_back('"');
}

// A REG_SZ that a quoted text gives back byte for byte: one zero byte at the
// end and none before it, and no line break, which a REGEDIT4 line cannot hold.
bool IsPlainText(const RegistryValue& v) {
  if (v.Type != kRegSz || v.Data.empty() || v.Data.back() != 0) return false;
  for (std::size_t i = 0; i + 1 < v.Data.size(); ++i) {
    if (v.Data[i] == 0 || v.Data[i] == '\r' || v.Data[i] == '\n') return false;
  }
  return true;
}

void AppendHex(std::string& out, const char* prefix, const std::vector<std::uint8_t>& data) {
  static const char kDigits[] = "0123456789abcdef";
  out += prefix;
  // Lines are wrapped with a trailing backslash as regedit wraps them, near 80 columns.
  std::size_t column = out.size() - out.rfind('\n') - 1;
  for (std::size_t i = 0; i < data.size(); ++i) {
    out.push_back(kDigits[data[i] >> 4]);
    out.push_back(kDigits[data[i] & 15]);
    column += 2;
    if (i + 1 < data.size()) {
      out.push_back(',');
      ++column;
      if (column > 76) {
        out += "\\\r\n  ";
        column = 2;
      }
    }
  }
}

}  // namespace

bool RegFile::SameName(std::string_view a, std::string_view b) {
  return Same(a, b);
}

RegFileKey* RegFile::FindKey(std::string_view path) {
  for (auto& k : Keys) {
    if (Same(k.Path, path)) return &k;
  }
  return nullptr;
}

RegFileKey& RegFile::AddKey(std::string_view path) {
  if (auto* k = FindKey(path)) return *k;
  Keys.push_back({std::string(path), {}});
  return Keys.back();
}

RegFileReading ReadRegFile(std::string_view text) {
  RegFileReading reading;
  std::vector<std::string> lines;
  {
    std::size_t start = 0;
    while (start < text.size()) {
      auto end = text.find('\n', start);
      if (end == std::string_view::npos) end = text.size();
      std::string_view line = text.substr(start, end - start);
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      lines.emplace_back(line);
      start = end + 1;
    }
  }
  std::size_t i = 0;
  while (i < lines.size() && Trim(lines[i]).empty()) ++i;
  if (i >= lines.size() || Trim(lines[i]) != "REGEDIT4") {
    // Without its first line the text is not a registry file at all (an
    // empty file is only an empty one).
    reading.Damage.Unknown = i < lines.size();
    reading.Blank = !reading.Damage.Unknown;
    return reading;
  }
  ++i;

  RegFile& file = reading.File;
  RegFileDamage& damage = reading.Damage;
  // The key the value lines belong to; none after a key line that cannot be
  // read, so that its values do not land in the key above it.
  constexpr std::size_t kNoKey = static_cast<std::size_t>(-1);
  std::size_t key = kNoKey;
  for (; i < lines.size(); ++i) {
    std::string line(Trim(lines[i]));
    if (line.empty() || line.front() == ';') continue;
    if (line.front() == '[') {
      if (line.back() != ']' || line.size() < 3 || line[1] == '-') {
        ++damage.Lines;
        key = kNoKey;
        continue;
      }
      std::string_view path = std::string_view(line).substr(1, line.size() - 2);
      file.AddKey(path);
      for (std::size_t k = 0; k < file.Keys.size(); ++k) {
        if (Same(file.Keys[k].Path, path)) key = k;
      }
      continue;
    }
    // A hex list goes on over the next lines while a line ends in a backslash.
    bool cut = false;
    while (line.find("=hex") != std::string::npos && line.back() == '\\') {
      if (i + 1 >= lines.size()) {
        cut = true;
        break;
      }
      line.pop_back();
      line += Trim(lines[++i]);
    }
    std::string_view rest = line;
    std::optional<std::string> name;
    if (rest.front() == '@') {
      rest.remove_prefix(1);
      name = std::string();
    } else {
      name = ParseQuoted(rest);
    }
    std::optional<RegistryValue> value;
    if (name && !cut) {
      rest = Trim(rest);
      if (!rest.empty() && rest.front() == '=') value = ParseData(rest.substr(1));
    }
    if (key == kNoKey || !value) {
      // The line costs only itself; a value whose name can still be read is
      // known to be damaged rather than missing.
      ++damage.Lines;
      if (key != kNoKey && name) damage.Values.emplace_back(file.Keys[key].Path, *name);
      continue;
    }
    auto& values = file.Keys[key].Values;
    bool replaced = false;
    for (auto& [n, v] : values) {
      if (Same(n, *name)) {
        v = std::move(*value);
        replaced = true;
        break;
      }
    }
    if (!replaced) values.emplace_back(std::move(*name), std::move(*value));
  }
  return reading;
}

std::optional<RegFile> ParseRegFile(std::string_view text) {
  RegFileReading reading = ReadRegFile(text);
  if (reading.Damage.Any() || reading.Blank) return std::nullopt;
  return std::move(reading.File);
}

std::string FormatRegFile(const RegFile& file) {
  std::string out = "REGEDIT4\r\n\r\n";
  for (const auto& key : file.Keys) {
    out += "[" + key.Path + "]\r\n";
    for (const auto& [name, v] : key.Values) {
      if (name.empty()) {
        out += "@";
      } else {
        AppendQuoted(out, name);
      }
      out += "=";
      if (IsPlainText(v)) {
        AppendQuoted(out, std::string_view(reinterpret_cast<const char*>(v.Data.data()), v.Data.size() - 1));
      } else if (v.Type == kRegDword && v.Data.size() == 4) {
        static const char kDigits[] = "0123456789abcdef";
        out += "dword:";
        for (int b = 3; b >= 0; --b) {
          out.push_back(kDigits[v.Data[b] >> 4]);
          out.push_back(kDigits[v.Data[b] & 15]);
        }
      } else if (v.Type == kRegBinary) {
        AppendHex(out, "hex:", v.Data);
      } else {
        char prefix[24];
        std::snprintf(prefix, sizeof prefix, "hex(%x):", static_cast<unsigned>(v.Type));
        AppendHex(out, prefix, v.Data);
      }
      out += "\r\n";
    }
    out += "\r\n";
  }
  return out;
}

std::filesystem::path DefaultRegistryFilePath() {
  std::filesystem::path base;
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg && *xdg && std::filesystem::path(xdg).is_absolute()) {
    base = xdg;
  } else {
#ifdef _WIN32
    const char* home = std::getenv("USERPROFILE");
#else
    const char* home = std::getenv("HOME");
    if (!home || !*home) {
      const passwd* user = getpwuid(getuid());
      home = user ? user->pw_dir : nullptr;
    }
#endif
    base = std::filesystem::path(home ? home : "") / ".config";
  }
  return base / "KirjainLaari" / "registry.reg";
}

}  // namespace kl
