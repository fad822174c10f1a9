// The first-parts file is small beside the dictionary (a line per form), so
// it is read whole and kept as plain strings; a line that is not understood
// is skipped, as in the commonness table, and the run goes on without
// compounds when the file cannot be read at all.

#include "run/first_parts.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <unordered_set>
#include "side_table_file.h"

namespace kl {

namespace {}  // namespace

void FirstParts::LoadLater(const std::string& path, const std::string& shown) {
  Clear();
  pending_ = path;
  pendingShown_ = shown;
}

void FirstParts::Clear() {
  pending_.clear();
  pendingShown_.clear();
  parts_.clear();
  sorted_.clear();
}

bool FirstParts::Load(const std::string& path, const std::string& shown) {
  Clear();
  return Read(path, shown);
}

bool FirstParts::Read(const std::string& path, const std::string& shown) const {
  const std::string& name = shown.empty() ? path : shown;
  // Only a regular file of a list's size: a pipe put in its place would hold
  // the run for ever, a device (/dev/zero) would fill the memory.
  InputFile file = InputFile::Open(path, kMostFirstPartsBytes);
  if (!file.IsOpen()) {
    problems_.push_back(FirstPartsProblemMessage(name, file));
    return false;
  }
  const auto size = static_cast<std::size_t>(file.Size());
  auto bytes = std::make_unique_for_overwrite<char[]>(size);
  int error = 0;
  if (size > 0 && !file.ReadAt(0, bytes.get(), size, error)) {
    InputFile failed;
    problems_.push_back(FirstPartsProblemMessage(name, failed, error));
    return false;
  }
  Adopt(std::string_view(bytes.get(), size));
  return true;
}

void FirstParts::LoadFromBytes(std::string_view bytes) {
  Clear();
  Adopt(bytes);
}

void FirstParts::Adopt(std::string_view bytes) const {
  std::unordered_set<std::string_view> seen;
  std::size_t at = 0;
  while (at < bytes.size()) {
    std::size_t end = bytes.find_first_of("\r\n", at);
    if (end == std::string_view::npos) end = bytes.size();
    const std::string_view line = bytes.substr(at, end - at);
    at = end;
    while (at < bytes.size() && (bytes[at] == '\r' || bytes[at] == '\n')) ++at;
    // Exactly four fields: a fifth makes the line one not understood.
    std::string_view fields[5];
    std::size_t count = 0, from = 0;
    while (count < 5) {
      const std::size_t tab = line.find('\t', from);
      fields[count++] =
          line.substr(from, tab == std::string_view::npos ? std::string_view::npos : tab - from);
      if (tab == std::string_view::npos) break;
      from = tab + 1;
    }
    FirstPart info;
    if (count != 4 || fields[3].size() != 1 || !ReadLevel(fields[1], info.Form) ||
        !ReadLevel(fields[2], info.Base))
      continue;
    info.Class = fields[3][0];
    const std::string_view part = fields[0];
    if (part.size() < 2 || part.size() > 255 || part.find(' ') != std::string_view::npos) continue;
    if (!seen.insert(part).second) continue;
    parts_.emplace_back(part);
    sorted_.emplace_back(std::string(part), info);
  }
  std::sort(sorted_.begin(), sorted_.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
}

void FirstParts::Ready() const {
  if (pending_.empty()) return;
  const std::string path = std::move(pending_);
  const std::string shown = std::move(pendingShown_);
  Read(path, shown);
}

const std::vector<std::string>& FirstParts::Parts() const {
  Ready();
  return parts_;
}

std::optional<FirstPart> FirstParts::Find(std::string_view part) const {
  Ready();
  const auto it = std::lower_bound(sorted_.begin(), sorted_.end(), part,
                                   [](const auto& entry, std::string_view p) { return entry.first < p; });
  if (it == sorted_.end() || it->first != part) return std::nullopt;
  return it->second;
}

std::vector<std::string> FirstParts::TakeProblems() const {
  std::vector<std::string> all = std::move(problems_);
  problems_.clear();
  return all;
}

std::string FirstPartsPath(const std::string& dictionaryPath) {
  return dictionaryPath + ".alku";
}

std::string FirstPartsProblemMessage(const std::string& shown, const InputFile& file, int readError) {
  return SideTableProblemMessage("Yhdyssanojen alkuosien luetteloa", shown, file, readError,
                                 kMostFirstPartsBytes, "Anagrammit luodaan ilman yhdyssanoja.");
}

}  // namespace kl
