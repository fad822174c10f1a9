// The side tables' shared reading: the level field and the message of a
// table that cannot be read (see side_table_file.h).

#include "side_table_file.h"

#include <cerrno>
#include <cstring>

namespace kl {

bool ReadLevel(std::string_view field, std::uint8_t& out) {
  if (field.empty() || field.size() > 2) return false;
  int value = 0;
  for (char c : field) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  if (value > 15) return false;
  out = static_cast<std::uint8_t>(value);
  return true;
}

std::string FileNameOf(const std::string& path) {
  const std::size_t cut = path.find_last_of("/\\");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

std::string SideTableProblemMessage(std::string_view what, const std::string& shown, const InputFile& file,
                                    int readError, std::size_t mostBytes, std::string_view without) {
  std::string reason;
  switch (file.Problem()) {
    case InputProblem::Missing:
      // (A read that failed on a file already open comes with its error.)
      reason = readError != 0 ? std::strerror(readError) : "tiedostoa ei ole";
      break;
    case InputProblem::Folder:
    case InputProblem::NotRegular:
      reason = "se ei ole tavallinen tiedosto";
      break;
    case InputProblem::TooLarge:
      reason = "se on suurempi kuin " + std::to_string(mostBytes >> 20) + " Mt";
      break;
    default:
      reason = std::strerror(readError != 0 ? readError : file.Error() != 0 ? file.Error() : EIO);
      break;
  }
  return std::string(what) + " " + shown + " ei voitu lukea: " + reason + ". " + std::string(without);
}

}  // namespace kl
