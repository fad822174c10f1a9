#pragma once
// The tool's stdout: one buffer as large as a pipe holds, written with one
// system call when full (no stdio locking per row), rows converted from code
// page 1252 to UTF-8 on the way in; rows written so already (a search's
// threads write them on the workers) go out as they are, a large block with
// one system call of its own. A failed write is kept with the system's text,
// and nothing more is written after it.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "engine/line_format.h"
#include "platform.h"

namespace kl::cli {

class Output {
public:
  Output();

  bool Failed() const { return !result_.Ok; }
  /// How the failed write ended (the system's text, a closed pipe).
  const WriteResult& Failure() const { return result_; }
  bool Empty() const { return used_ == 0; }

  /// Appends one row (code page 1252) and its line end, in UTF-8.
  void WriteRow(std::string_view text);
  /// Appends rows written in kUtf8Lines already.
  void WriteRows(std::string_view bytes);
  /// Writes what the buffer holds.
  void Flush();

private:
  static constexpr std::size_t kCapacity = std::size_t{1} << 16;

  std::unique_ptr<char[]> buffer_;
  std::size_t used_ = 0;
  WriteResult result_;
  LineWriter writer_{kUtf8Lines};
};

}  // namespace kl::cli
