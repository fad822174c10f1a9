// The tool's output buffer and its writer (see output.h). It is also the timed
// path of the speed benchmarks, so a row costs a table lookup per byte and a
// buffer copy, and a full buffer one hand-over to the writer.

#include "output.h"

#include <cstdint>
#include <cstring>

#include "engine/cp1252.h"

namespace kl::cli {

namespace {

// Eight bytes at a time: a row is ASCII when no byte has its high bit set.
bool IsAscii(std::string_view text) {
  const char* p = text.data();
  std::size_t n = text.size();
  std::uint64_t high = 0;
  for (; n >= 8; p += 8, n -= 8) {
    std::uint64_t chunk;
    std::memcpy(&chunk, p, 8);
    high |= chunk;
  }
  for (; n > 0; ++p, --n) high |= static_cast<unsigned char>(*p);
  return (high & 0x8080808080808080ULL) == 0;
}

}  // namespace

Output::Utf8Table::Utf8Table() {
  for (int b = 0; b < 256; ++b) {
    std::string s = Cp1252ToUtf8(std::string(1, static_cast<char>(b)));
    length[static_cast<std::size_t>(b)] = static_cast<unsigned char>(s.size());
    std::memcpy(bytes[static_cast<std::size_t>(b)].data(), s.data(), s.size());
  }
}

// The first buffer is as large as a pipe holds: larger ones only cost fresh
// memory, which a short run notices. The ring comes with the writer.
Output::Output(bool background)
    : background_(background), first_(std::make_unique_for_overwrite<char[]>(kFirstCapacity)) {
  buffer_ = first_.get();
}

Output::~Output() {
  if (!writer_.joinable()) return;
  {
    const std::lock_guard lock(mutex_);
    closing_ = true;
  }
  queued_.notify_one();
  writer_.join();
}

void Output::WriteRow(std::string_view text) {
  // At most three UTF-8 bytes a byte, and the line end. A row has at most 36
  // words of at most 128 bytes, under 14 KB in UTF-8, so it always fits.
  const std::size_t most = text.size() * 3 + 1;
  if (used_ + most > capacity_) Pass(true);
  if (most > capacity_) return;
  char* p = buffer_ + used_;
  if (IsAscii(text)) {
    // The usual row: one copy.
    std::memcpy(p, text.data(), text.size());
    p += text.size();
  } else {
    for (char c : text) {
      const auto b = static_cast<unsigned char>(c);
      if (b < 0x80) {
        *p++ = c;
      } else {
        std::memcpy(p, table_.bytes[b].data(), 4);
        p += table_.length[b];
      }
    }
  }
  *p++ = '\n';
  used_ = static_cast<std::size_t>(p - buffer_);
}

void Output::Record(const WriteResult& result) {
  if (result.Ok || Failed()) return;
  result_ = result;
  failed_.store(true, std::memory_order_release);
}

void Output::Pass(bool full) {
  if (used_ == 0) return;
  if (Failed()) {
    // Nothing more is written after a failed write.
    used_ = 0;
    return;
  }
  if (!writer_.joinable()) {
    Record(Write(Stream::Out, buffer_, used_));
    writtenHere_ += used_;
    used_ = 0;
    // A run that has written 1 MiB is likely to write much more: the writer
    // writes the rest. A shorter run never pays for starting a thread.
    if (full && background_ && writtenHere_ >= kWriterAfter && !Failed()) StartWriter();
    return;
  }
  std::unique_lock lock(mutex_);
  const std::size_t slot = passed_ % kRing;
  sizes_[slot] = used_;
  ++passed_;
  queued_.notify_one();
  // The next slot is free once the writer is done with it.
  written_.wait(lock, [this] { return passed_ - done_ < kRing; });
  buffer_ = ring_[passed_ % kRing].get();
  used_ = 0;
}

void Output::StartWriter() {
  background_ = false;  // one try
  try {
    for (auto& slot : ring_) slot = std::make_unique_for_overwrite<char[]>(kSlotCapacity);
    writer_ = std::thread([this] { WriterLoop(); });
  } catch (...) {
    // Without memory or a thread the rows are written here, as on a terminal.
    return;
  }
  first_.reset();
  buffer_ = ring_[0].get();
  capacity_ = kSlotCapacity;
}

void Output::WriterLoop() {
  std::unique_lock lock(mutex_);
  for (;;) {
    queued_.wait(lock, [this] { return done_ < passed_ || closing_; });
    if (done_ == passed_) return;  // closing, and all written
    const std::size_t slot = done_ % kRing;
    lock.unlock();
    // After a failure the queued buffers are dropped, as the rows after it are.
    if (!Failed()) Record(Write(Stream::Out, ring_[slot].get(), sizes_[slot]));
    lock.lock();
    ++done_;
    written_.notify_one();
  }
}

void Output::Flush() {
  Pass(false);
  if (!writer_.joinable()) return;
  std::unique_lock lock(mutex_);
  written_.wait(lock, [this] { return done_ == passed_; });
}

}  // namespace kl::cli
