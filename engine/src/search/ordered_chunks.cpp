/*
 * Passes blocks of lines from worker threads to one consuming thread in chunk order, whatever
 * order the workers fill them in. A worker takes a chunk number, puts blocks into that chunk's
 * slot and then finishes it, while the consumer draws a chunk's blocks with Next and calls Passed
 * to move the head on. One mutex guards the slots, the weight held and the counts of waiting
 * workers; three condition variables separate those waiting to take, to put and to run. ChunkSink
 * is the worker's side, gathering lines into a block and putting it when full.
 */
#include "search/ordered_chunks.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <new>
#include <utility>

namespace kl::search {

OrderedChunks::OrderedChunks(std::int32_t chunks, std::size_t budgetBytes, std::int32_t first)
    : slots_(static_cast<std::size_t>(std::max(chunks, 0))),
      chunks_(chunks),
      next_(first),
      head_(first),
      budget_(budgetBytes) {}

std::int32_t OrderedChunks::Take() {
  std::unique_lock lock(mutex_);
  if (!Stopped() && next_ < chunks_ && !MayTake()) {
    ++takers_;
    toTake_.wait(lock, [&] { return Stopped() || next_ >= chunks_ || MayTake(); });
    --takers_;
  }
  if (Stopped() || next_ >= chunks_) return -1;
  return next_++;
}

// A block for a chunk behind the head is stored without a wake, since Next looks at the slot
// before it sleeps.
void OrderedChunks::Put(std::int32_t chunk, Block&& block) {
  std::unique_lock lock(mutex_);
  // The chunk being passed on always may grow by a block the run's thread
  // is to take, so that it always moves; the others wait for it.
  if (!Stopped() && !MayPut(chunk)) {
    Slot& slot = SlotOf(chunk);
    slot.waiting = true;
    ++putters_;
    toPut_.wait(lock, [&] { return Stopped() || MayPut(chunk); });
    --putters_;
    slot.waiting = false;
  }
  if (Stopped()) return;
  // Weighed before the move, which empties `words`.
  held_ += block.Weight();
  SlotOf(chunk).blocks.push_back(std::move(block));
  if (chunk == head_) toRun_.notify_one();
}

OrderedChunks::Block OrderedChunks::Spare() {
  std::lock_guard lock(mutex_);
  if (spares_.empty()) return {};
  Block spare = std::move(spares_.back());
  spares_.pop_back();
  return spare;
}

// Called with the mutex held and `held_` and `head_` already updated. Only crossing a bound wakes:
// with a budget of 100, a fall from 110 to 90 wakes the takers, one from 90 to 70 does not, as
// none waits below the budget.
void OrderedChunks::WakeWorkers(std::size_t before, bool headMoved) {
  const auto fellBelow = [&](std::size_t bound) { return before >= bound && held_ < bound; };
  if (takers_ > 0 && (fellBelow(budget_) || (headMoved && next_ == head_))) toTake_.notify_all();
  if (putters_ > 0 && (fellBelow(2 * budget_) || (head_ < chunks_ && SlotOf(head_).waiting && MayPut(head_))))
    toPut_.notify_all();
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
  // Stop locks the mutex itself, so the lock above must be released first.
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
    // Join must have counted the workers before any leaves, or an early one would look like the
    // last.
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
  std::unique_lock lock(mutex_);
  Slot& slot = SlotOf(chunk);
  timedOut = !toRun_.wait_for(lock, kPumpInterval,
                              [&] { return !slot.Empty() || slot.finished || error_ != nullptr; });
  // An empty slot without a timeout means finished or failed; Error tells which. Blocks put before
  // a failure are still handed out.
  if (timedOut || slot.Empty()) return false;
  // (Full ones only, and at most some 4 MB of them: more than the workers
  // fill while the run's thread passes one on.)
  constexpr std::size_t kSpares = 64;
  if (std::max(out.capacity, sizeof(std::int32_t) * out.words.capacity()) >= kBlockBytes &&
      spares_.size() < kSpares) {
    out.size = 0;
    out.words.clear();
    out.ends.clear();
    spares_.push_back(std::move(out));
  }
  out = std::move(slot.blocks[slot.first++]);
  if (slot.Empty()) {
    slot.blocks.clear();
    slot.first = 0;
  }
  const std::size_t before = held_;
  held_ -= out.Weight();
  WakeWorkers(before, false);
  return true;
}

// Blocks still unread are dropped and their weight given back. The head moves before the wake,
// whose tests read it.
void OrderedChunks::Passed(std::int32_t chunk) {
  std::lock_guard lock(mutex_);
  Slot& slot = SlotOf(chunk);
  const std::size_t before = held_;
  for (std::size_t b = slot.first; b < slot.blocks.size(); ++b) held_ -= slot.blocks[b].Weight();
  slot.blocks = std::vector<Block>();
  slot.first = 0;
  slot.finished = false;
  head_ = chunk + 1;
  WakeWorkers(before, true);
}

void OrderedChunks::Stop() {
  std::lock_guard lock(mutex_);
  // Set under the mutex, so that a worker between testing its condition and falling asleep cannot
  // miss the wake.
  stop_.store(true, std::memory_order_relaxed);
  toTake_.notify_all();
  toPut_.notify_all();
  toRun_.notify_all();
}

bool OrderedChunks::IsHead(std::int32_t chunk) const {
  std::lock_guard lock(mutex_);
  return head_ == chunk;
}

std::size_t OrderedChunks::Held() const {
  std::lock_guard lock(mutex_);
  return held_;
}

std::exception_ptr OrderedChunks::Error() const {
  std::lock_guard lock(mutex_);
  return error_;
}

void OrderedChunks::Block::Grow(std::size_t more) {
  // (A chunk's first block grows from a few lines; most chunks have only those.)
  constexpr std::size_t kLeast = 256;
  // With 200 of 256 bytes written and 100 more needed, this gives 512, the largest of 512, 300 and
  // 256.
  const std::size_t grown = std::max({2 * capacity, size + more, kLeast});
  auto bigger = std::make_unique_for_overwrite<char[]>(grown);
  if (size > 0) std::memcpy(bigger.get(), text.get(), size);
  text = std::move(bigger);
  capacity = grown;
}

void ChunkSink::NewBlock(std::size_t linesOfFull) {
  if (linesOfFull == 0) {
    block_ = blank_ ? OrderedChunks::Block{} : chunks_.Spare();
    return;
  }
  block_ = chunks_.Spare();
  // (With room past the full size for the line that fills it.)
  if (words_) {
    // 65536 + 4096 bytes make room for 17408 numbers.
    block_.words.reserve((kBlockBytes + kBlockBytes / 16) / sizeof(std::int32_t));
  } else {
    block_.Reserve(kBlockBytes + kBlockBytes / 16);
  }
  block_.ends.reserve(linesOfFull + linesOfFull / 16 + 1);
}

void ChunkSink::PutFull() {
  // Read before the move empties `ends`; it sizes the next block.
  const std::size_t lines = block_.ends.size();
  chunks_.Put(chunk_, std::move(block_));
  NewBlock(lines);
}

bool ChunkSink::OnAnagramWords(std::int64_t, std::span<const std::int32_t> words) {
  block_.words.insert(block_.words.end(), words.begin(), words.end());
  // Ends are running totals: lines of 3 and 2 words give 3, then 5.
  block_.ends.push_back(static_cast<std::uint32_t>(block_.words.size()));
  if (block_.Weight() >= kBlockBytes) PutFull();
  return !chunks_.Stopped();
}

bool ChunkSink::OnAnagram(std::int64_t, std::string_view text) {
  if (blank_) {
    if (++block_.blank == OrderedChunks::kBlankLines) {
      chunks_.Put(chunk_, std::move(block_));
      // A move only copies the plain counts, so a fresh block is needed to bring `blank` back to
      // 0.
      block_ = OrderedChunks::Block{};
    }
    return !chunks_.Stopped();
  }
  // Reserve may replace the buffer, so `begin` is taken after it.
  block_.Reserve(writer_.Most(text.size()) + LineWriter::kSlack);
  char* const begin = block_.text.get();
  block_.size = static_cast<std::size_t>(writer_.Write(text, begin + block_.size) - begin);
  block_.ends.push_back(static_cast<std::uint32_t>(block_.size));
  if (block_.size >= kBlockBytes) PutFull();
  return !chunks_.Stopped();
}

void ChunkSink::End() {
  // (A chunk of no lines leaves its block, empty, to the next.)
  if (!block_.ends.empty() || block_.blank > 0) {
    chunks_.Put(chunk_, std::move(block_));
    NewBlock(0);
  }
  // Comes after the last Put, since a finished chunk with an empty slot counts as done.
  chunks_.Finish(chunk_);
}

}  // namespace kl::search
