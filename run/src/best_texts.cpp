// The best rows' texts made on several threads (see best_texts.h).

#include "best_texts.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace kl {
namespace {

// One part's rows as text, line i ending at ends[i].
struct Texts {
  std::string bytes;
  std::vector<std::uint32_t> ends;
  bool ready = false;
};

void MakeTexts(const BestRows& best, const CandidateScores& candidates, std::size_t part, Texts& out) {
  std::vector<std::int32_t> scratch;
  best.ForEachIn(part, [&](std::span<const std::int32_t> words, std::span<const std::uint32_t> ends) {
    std::uint32_t begin = 0;
    for (const std::uint32_t end : ends) {
      candidates.AppendRowText(words.subspan(begin, end - begin), true, out.bytes, scratch);
      out.ends.push_back(static_cast<std::uint32_t>(out.bytes.size()));
      begin = end;
    }
  });
}

void Pass(const Texts& texts, const std::function<void(std::string_view)>& row) {
  const std::string_view bytes = texts.bytes;
  std::uint32_t begin = 0;
  for (const std::uint32_t end : texts.ends) {
    row(bytes.substr(begin, end - begin));
    begin = end;
  }
}

}  // namespace

void PassBestRows(const BestRows& best, const CandidateScores& candidates, std::int32_t threads,
                  const std::function<void(std::string_view)>& row) {
  const std::size_t parts = best.Parts();
  const unsigned workers = std::min<std::size_t>(
      threads > 0 ? static_cast<unsigned>(threads) : std::max(1u, std::thread::hardware_concurrency()),
      parts);
  if (workers <= 1) {
    for (std::size_t part = 0; part < parts; ++part) {
      Texts texts;
      MakeTexts(best, candidates, part, texts);
      Pass(texts, row);
    }
    return;
  }
  // Part i in slot i % ahead: a worker takes part i only once part i - ahead
  // is passed on.
  const std::size_t ahead = 2 * std::size_t{workers};
  std::vector<Texts> slots(ahead);
  std::mutex mutex;
  std::condition_variable made, room;
  std::size_t next = 0;    // the next part to take
  std::size_t passed = 0;  // parts passed on
  bool stop = false;
  std::exception_ptr error;
  const auto work = [&] {
    try {
      for (;;) {
        std::size_t part = 0;
        {
          std::unique_lock lock(mutex);
          room.wait(lock, [&] { return stop || next >= parts || next < passed + ahead; });
          if (stop || next >= parts) return;
          part = next++;
        }
        Texts texts;
        MakeTexts(best, candidates, part, texts);
        texts.ready = true;
        std::lock_guard lock(mutex);
        slots[part % ahead] = std::move(texts);
        made.notify_all();
      }
    } catch (...) {
      std::lock_guard lock(mutex);
      if (!error) error = std::current_exception();
      stop = true;
      made.notify_all();
      room.notify_all();
    }
  };
  std::vector<std::thread> pool;
  // However this thread leaves, the workers stop and are joined first.
  struct Joiner {
    std::vector<std::thread>& pool;
    std::mutex& mutex;
    std::condition_variable& room;
    bool& stop;
    ~Joiner() {
      {
        std::lock_guard lock(mutex);
        stop = true;
      }
      room.notify_all();
      for (std::thread& t : pool) t.join();
    }
  } joiner{pool, mutex, room, stop};
  try {
    for (unsigned t = 0; t < workers; ++t) pool.emplace_back(work);
  } catch (const std::system_error&) {
    // As many threads as the system gives; with none, this thread makes them.
    if (pool.empty()) {
      for (std::size_t part = 0; part < parts; ++part) {
        Texts texts;
        MakeTexts(best, candidates, part, texts);
        Pass(texts, row);
      }
      return;
    }
  }
  for (std::size_t part = 0; part < parts; ++part) {
    Texts texts;
    {
      std::unique_lock lock(mutex);
      made.wait(lock, [&] { return slots[part % ahead].ready || error != nullptr; });
      if (error) std::rethrow_exception(error);
      texts = std::move(slots[part % ahead]);
      slots[part % ahead] = Texts{};
      passed = part + 1;
    }
    room.notify_all();
    Pass(texts, row);
  }
}

}  // namespace kl
