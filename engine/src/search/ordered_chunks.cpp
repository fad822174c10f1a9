#include "search/ordered_chunks.h"

#include <algorithm>
#include <chrono>
#include <new>
#include <utility>

namespace kl::search {

OrderedChunks::OrderedChunks(std::int32_t chunks, std::int32_t batch, std::size_t window,
                             std::size_t budgetBytes, std::int32_t first)
    : slots_(std::max(window, static_cast<std::size_t>(batch))),
      chunks_(chunks),
      batch_(batch),
      next_(first),
      head_(first),
      budget_(budgetBytes) {}

std::int32_t OrderedChunks::Take(std::int32_t& count) {
  std::unique_lock lock(mutex_);
  toWorkers_.wait(lock, [&] {
    return Stopped() || next_ >= chunks_ ||
           static_cast<std::size_t>(next_ - head_) + static_cast<std::size_t>(batch_) <= slots_.size();
  });
  if (Stopped() || next_ >= chunks_) return -1;
  count = std::min(batch_, chunks_ - next_);
  const std::int32_t first = next_;
  next_ += count;
  return first;
}

void OrderedChunks::Put(std::int32_t chunk, Block&& block) {
  std::unique_lock lock(mutex_);
  // Only the chunk being passed on may grow past the budget: the run's thread
  // takes its blocks, so it always moves, and the others wait for it.
  toWorkers_.wait(lock, [&] { return Stopped() || chunk == head_ || held_ < budget_; });
  if (Stopped()) return;
  held_ += block.bytes.size();
  SlotOf(chunk).blocks.push_back(std::move(block));
  if (chunk == head_) toRun_.notify_one();
}

void OrderedChunks::Finish(std::int32_t chunk) {
  std::lock_guard lock(mutex_);
  SlotOf(chunk).finished = true;
  if (chunk == head_) toRun_.notify_one();
}

void OrderedChunks::Fail(std::exception_ptr error) {
  {
    std::lock_guard lock(mutex_);
    if (!error_) error_ = std::move(error);
  }
  Stop();
}

void OrderedChunks::Join(std::int32_t workers) {
  std::lock_guard lock(mutex_);
  workers_ += workers;
}

void OrderedChunks::Leave() {
  bool last = false;
  {
    std::lock_guard lock(mutex_);
    last = --workers_ == 0 && next_ < chunks_;
  }
  if (last) Fail(std::make_exception_ptr(std::bad_alloc()));
}

bool OrderedChunks::Finished(std::int32_t chunk) {
  std::lock_guard lock(mutex_);
  const Slot& slot = SlotOf(chunk);
  return slot.finished && slot.Empty();
}

bool OrderedChunks::Next(std::int32_t chunk, Block& out, bool& timedOut) {
  constexpr auto kPumpEvery = std::chrono::milliseconds(20);
  std::unique_lock lock(mutex_);
  Slot& slot = SlotOf(chunk);
  timedOut =
      !toRun_.wait_for(lock, kPumpEvery, [&] { return !slot.Empty() || slot.finished || error_ != nullptr; });
  if (timedOut || slot.Empty()) return false;
  out = std::move(slot.blocks[slot.first++]);
  if (slot.Empty()) {
    slot.blocks.clear();
    slot.first = 0;
  }
  held_ -= out.bytes.size();
  toWorkers_.notify_all();
  return true;
}

void OrderedChunks::Passed(std::int32_t chunk) {
  std::lock_guard lock(mutex_);
  Slot& slot = SlotOf(chunk);
  for (std::size_t b = slot.first; b < slot.blocks.size(); ++b) held_ -= slot.blocks[b].bytes.size();
  slot.blocks.clear();
  slot.first = 0;
  slot.finished = false;
  head_ = chunk + 1;
  toWorkers_.notify_all();
}

void OrderedChunks::Stop() {
  std::lock_guard lock(mutex_);
  stop_.store(true, std::memory_order_relaxed);
  toWorkers_.notify_all();
  toRun_.notify_all();
}

bool OrderedChunks::IsHead(std::int32_t chunk) const {
  std::lock_guard lock(mutex_);
  return head_ == chunk;
}

std::exception_ptr OrderedChunks::Error() const {
  std::lock_guard lock(mutex_);
  return error_;
}

bool ChunkSink::OnAnagram(std::int64_t, std::string_view text) {
  block_.bytes.append(text);
  block_.ends.push_back(static_cast<std::uint32_t>(block_.bytes.size()));
  if (block_.bytes.size() >= kBlockBytes) {
    chunks_.Put(chunk_, std::move(block_));
    block_ = OrderedChunks::Block{};
  }
  return !chunks_.Stopped();
}

void ChunkSink::End() {
  if (!block_.ends.empty()) chunks_.Put(chunk_, std::move(block_));
  block_ = OrderedChunks::Block{};
  chunks_.Finish(chunk_);
}

}  // namespace kl::search
