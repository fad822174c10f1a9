// The tool's output buffer. It is also the timed path of the speed benchmarks,
// so a row costs a table lookup per byte and a buffer copy.

#include "output.h"

#include <cstring>

#include "engine/cp1252.h"

namespace kl::cli {

// The buffer is as large as a pipe holds: larger ones only cost fresh memory,
// which a short run notices.
Output::Output() : buffer_(std::make_unique_for_overwrite<char[]>(kCapacity)) {}

void Output::WriteRow(std::string_view text) {
  // A row of found words (at most 36 of at most 128 bytes) is under 14 KB in
  // UTF-8; a pinned word may be as long as the command line allows, and its
  // row is written alone.
  const std::size_t most = writer_.Most(text.size()) + LineWriter::kSlack;
  if (used_ + most > kCapacity) Flush();
  if (most > kCapacity) {
    std::string row = Cp1252ToUtf8(std::string(text));
    row += '\n';
    if (result_.Ok) result_ = Write(Stream::Out, row.data(), row.size());
    return;
  }
  used_ = static_cast<std::size_t>(writer_.Write(text, buffer_.get() + used_) - buffer_.get());
}

void Output::WriteRows(std::string_view bytes) {
  // A few rows join the buffer; a block as large as half of it goes out as
  // it is, after what the buffer holds, with no copy.
  if (bytes.size() <= kCapacity - used_ && bytes.size() < kCapacity / 2) {
    std::memcpy(buffer_.get() + used_, bytes.data(), bytes.size());
    used_ += bytes.size();
    return;
  }
  Flush();
  if (bytes.size() < kCapacity / 2) {
    std::memcpy(buffer_.get(), bytes.data(), bytes.size());
    used_ = bytes.size();
  } else if (result_.Ok) {
    result_ = Write(Stream::Out, bytes.data(), bytes.size());
  }
}

void Output::Flush() {
  if (result_.Ok && used_ > 0) result_ = Write(Stream::Out, buffer_.get(), used_);
  used_ = 0;
}

}  // namespace kl::cli
