#pragma once
// The hand-over of a search on several threads: workers walk first words of
// their own (a chunk each, taken in order) and write their lines into blocks;
// the run's thread takes the blocks of one chunk after the other, in the
// order of the first words, and passes their lines to the sink, so that the
// lines and the calls come in exactly the order of the walk on one thread.
// Memory stays bounded, and where the workers write faster than the run's
// thread passes on, they work where it is about to be: while the blocks held
// exceed a budget, no chunk is begun but the one being passed on, and the
// chunks begun go on to twice the budget. Those are the oldest taken, next
// in line; a chunk far ahead, begun and then stopped, would instead be
// finished at one worker's speed when its turn came. Past twice the budget
// only the chunk being passed on grows, a block at a time, as the run's
// thread takes them. Workers never touch the sink; they see a stop (cancel,
// quit, the result limit) as their own sink saying no. For a sink that reads
// no text (a count) the workers only count their lines: a blank line weighs
// a byte, where its text would weigh some 30, so that the budget holds far
// more of the first words that have millions of lines each.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/line_format.h"
#include "engine/search_sink.h"

namespace kl::search {

class OrderedChunks {
public:
  /// Lines of one chunk: their bytes one after another, as the sink writes
  /// them (its LinesFormat), and where each ends; for a sink that takes the
  /// words' numbers, those instead of the bytes (`ends` then in numbers);
  /// or, for a sink that takes no text, only how many lines (`blank`).
  struct Block {
    // (Not a string: a line is written in place, past the bytes' end, with
    // no zeroing of the room first.)
    std::unique_ptr<char[]> text;
    std::size_t size = 0;  // bytes written of `text`
    std::size_t capacity = 0;
    std::vector<std::int32_t> words;
    std::vector<std::uint32_t> ends;
    std::uint32_t blank = 0;
    std::string_view Bytes() const { return {text.get(), size}; }
    /// Room for at least `more` bytes past the bytes written.
    void Reserve(std::size_t more) {
      if (capacity - size < more) Grow(more);
    }
    void Grow(std::size_t more);
    /// What the block counts for against the budget: its bytes, or a byte a
    /// blank line (far more than it takes, so that the workers still work
    /// near the chunk being passed on).
    std::size_t Weight() const { return size + sizeof(std::int32_t) * words.size() + blank; }
  };
  /// A full block's bytes: a worker hands over a block once it has this many.
  static constexpr std::size_t kBlockBytes = std::size_t{1} << 16;
  /// A full block's blank lines.
  static constexpr std::uint32_t kBlankLines = std::uint32_t{1} << 14;

  /// `chunks` chunks from chunk `first` on (those before it are done).
  OrderedChunks(std::int32_t chunks, std::size_t budgetBytes, std::int32_t first = 0);

  /// A worker's next chunk, or -1 when there is none left or the search
  /// stops; may wait for room.
  std::int32_t Take();
  /// A worker's full block of chunk `chunk`; may wait for room.
  void Put(std::int32_t chunk, Block&& block);
  /// A block passed on before, empty, to be filled again, if there is one.
  OrderedChunks::Block Spare();
  /// Chunk `chunk` has all its blocks.
  void Finish(std::int32_t chunk);
  /// A worker's failure: the search stops and the run's thread rethrows it.
  void Fail(std::exception_ptr error);
  /// `workers` workers are about to start; one leaves without taking a chunk
  /// (no memory for its searcher, no thread); when the last one leaves with
  /// chunks left, the search fails with std::bad_alloc.
  void Join(std::int32_t workers);
  void Leave();

  /// The run's thread: the next block of chunk `chunk` into `out` (true), or
  /// false when the chunk is finished and has no block left. Returns after
  /// `pumpEvery` with `timedOut` set when nothing came, so that it can pump.
  /// What `out` held, passed on, is kept for a worker's next block (the
  /// blocks' memory taken and given back for every block would cost the
  /// workers more than writing their lines).
  bool Next(std::int32_t chunk, Block& out, bool& timedOut);
  /// Chunk `chunk` has all its blocks and none is left.
  bool Finished(std::int32_t chunk);
  /// The run's thread has passed chunk `chunk` on; the next is the head.
  void Passed(std::int32_t chunk);
  /// Workers stop at their next line or level end.
  void Stop();
  bool Stopped() const { return stop_.load(std::memory_order_relaxed); }
  /// Set once the search stops, for work that cannot wait for a line or a level end to see it.
  const std::atomic<bool>& StopFlag() const { return stop_; }
  /// True when chunk `chunk` is the one being passed on.
  bool IsHead(std::int32_t chunk) const;
  /// The first failure of a worker, if any.
  std::exception_ptr Error() const;
  /// Bytes of the blocks held.
  std::size_t Held() const;

private:
  struct Slot {
    // (A vector from `first` on: an empty one takes no memory, and there is
    // a slot for every first word.)
    std::vector<Block> blocks;
    std::size_t first = 0;
    bool Empty() const { return first == blocks.size(); }
    bool finished = false;
    bool waiting = false;  // its worker waits in Put for room
  };
  Slot& SlotOf(std::int32_t chunk) { return slots_[static_cast<std::size_t>(chunk)]; }
  bool MayTake() const { return next_ == head_ || held_ < budget_; }
  bool MayPut(std::int32_t chunk) { return held_ < 2 * budget_ || (chunk == head_ && SlotOf(chunk).Empty()); }
  /// After `held_` fell from `before`, or the head moved: wakes only those
  /// workers that may now go on (a wake per block would cost the run's
  /// thread more than passing the block's lines).
  void WakeWorkers(std::size_t before, bool headMoved);

  mutable std::mutex mutex_;
  std::condition_variable toTake_;
  std::condition_variable toPut_;
  std::condition_variable toRun_;
  std::vector<Slot> slots_;    // chunk i in slot i
  std::vector<Block> spares_;  // passed on, to be filled again
  const std::int32_t chunks_;
  std::int32_t next_ = 0;  // the next chunk to take
  std::int32_t head_ = 0;  // the chunk being passed on
  std::size_t held_ = 0;   // bytes of the blocks held
  std::int32_t workers_ = 0;
  std::int32_t takers_ = 0;   // workers waiting in Take
  std::int32_t putters_ = 0;  // workers waiting in Put
  const std::size_t budget_;
  // Read by every worker at each of its level ends: a cache line of its own,
  // which the counts above, written at each block, do not share.
  alignas(64) std::atomic<bool> stop_{false};
  alignas(64) std::exception_ptr error_;
};

/// A worker's sink: its lines into blocks of its current chunk, written in
/// `format` (with `blank`, only counted; with `words`, as their words'
/// numbers), and no once the search stops.
class ChunkSink final : public SearchSink {
public:
  explicit ChunkSink(OrderedChunks& chunks, bool blank = false, bool words = false, LineFormat format = {})
      : chunks_(chunks), blank_(blank), words_(words && !blank), writer_(format) {}
  void Begin(std::int32_t chunk) { chunk_ = chunk; }
  /// Hands over the last block and finishes the chunk.
  void End();
  bool OnFirstLevelCandidate(std::int64_t) override { return !chunks_.Stopped(); }
  bool OnAnagram(std::int64_t, std::string_view text) override;
  bool OnAnagramWords(std::int64_t, std::span<const std::int32_t> words) override;
  bool OnLevelEnd() override { return !chunks_.Stopped(); }
  bool TakesText() const override { return !blank_; }
  bool TakesWords() const override { return words_; }

private:
  static constexpr std::size_t kBlockBytes = OrderedChunks::kBlockBytes;
  /// A block after a full one, of `linesOfFull` lines, is made at its full
  /// size at once (a chunk with one full block likely has more); a first
  /// block (0) is a spare one if there is one, else it grows as it fills,
  /// since most chunks have only a few lines (a spare's memory is there, and
  /// growing a block to its full size would take it anew and copy it some
  /// ten times over).
  void NewBlock(std::size_t linesOfFull);
  OrderedChunks& chunks_;
  /// Hands over a block filled to its full size.
  void PutFull();
  const bool blank_;
  const bool words_;
  const LineWriter writer_;
  std::int32_t chunk_ = -1;
  OrderedChunks::Block block_;
};

}  // namespace kl::search
