#pragma once
// The tool's stdout: rows converted from code page 1252 to UTF-8 into a buffer
// as large as a pipe holds, written with one system call when full (no stdio
// locking per row). Into a file or a pipe, a run that has written 1 MiB gets
// a writer thread: full buffers go round a small ring, the search fills
// the next one while the thread writes (into a pipe, the search no longer
// waits for the reader at every buffer), and memory stays at the ring's size.
// A failed write is kept with the system's text, and nothing more is written
// after it; the search sees it at its next row after the write failed.

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "platform.h"

namespace kl::cli {

class Output {
public:
  /// `background`: full buffers may be written by a thread of their own (on a
  /// terminal the rows are written as they come, on the caller's thread).
  explicit Output(bool background = !IsTerminal(Stream::Out));
  ~Output();
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  bool Failed() const { return failed_.load(std::memory_order_acquire); }
  /// How the failed write ended (the system's text, a closed pipe). Read
  /// after Flush, which waits for the writer.
  const WriteResult& Failure() const { return result_; }
  bool Empty() const { return used_ == 0; }

  /// Appends one row (code page 1252) and its line end, in UTF-8.
  void WriteRow(std::string_view text);
  /// Writes what the buffer holds, and returns when all rows are written.
  void Flush();

private:
  static constexpr std::size_t kFirstCapacity = std::size_t{1} << 16;
  // The ring's buffers are larger: each costs the search one hand-over and
  // the writer one wake-up, which at 64 KiB ate most of what the thread saves.
  static constexpr std::size_t kSlotCapacity = std::size_t{1} << 18;
  // Buffers in the ring (1 MiB in all): one being filled, the others queued
  // or being written.
  static constexpr std::size_t kRing = 4;
  // Bytes written on the caller's thread before the writer starts: its start
  // and its buffers cost a run of a few milliseconds more than it saves.
  static constexpr std::size_t kWriterAfter = std::size_t{1} << 20;

  // The UTF-8 form of every code page 1252 byte, made once.
  struct Utf8Table {
    std::array<std::array<char, 4>, 256> bytes{};
    std::array<unsigned char, 256> length{};
    Utf8Table();
  };

  /// What the buffer holds, written here or queued for the writer. `full`: it
  /// filled up, and the writer may start.
  void Pass(bool full);
  void StartWriter();
  void WriterLoop();
  void Record(const WriteResult& result);

  bool background_;
  std::unique_ptr<char[]> first_;
  std::array<std::unique_ptr<char[]>, kRing> ring_;
  std::array<std::size_t, kRing> sizes_{};
  char* buffer_ = nullptr;  // the first buffer, or the ring's slot being filled
  std::size_t capacity_ = kFirstCapacity;
  std::size_t used_ = 0;
  std::size_t writtenHere_ = 0;
  Utf8Table table_;

  // Buffers handed on and buffers written, counted since the start: those in
  // between are the writer's, the slot `passed_ % kRing` is the one filled.
  std::mutex mutex_;
  std::condition_variable queued_;
  std::condition_variable written_;
  std::uint64_t passed_ = 0;
  std::uint64_t done_ = 0;
  bool closing_ = false;
  std::thread writer_;

  std::atomic<bool> failed_{false};
  WriteResult result_;
};

}  // namespace kl::cli
