// The progress line, drawn with a carriage return and erased with spaces, so
// that it needs no terminal control sequences (a Windows console shows it too).

#include "progress.h"

#include <string>

#include "platform.h"

namespace kl::cli {

ProgressLine::ProgressLine(bool enabled)
    : enabled_(enabled), start_(Clock::now()), next_(start_ + kInterval), lastRead_(start_) {}

// Level ends come by the million a second on some searches and seldom on
// others: the clock is read every `stride_` calls of Tick, a stride that keeps
// the reads some milliseconds apart.
void ProgressLine::Poll(std::int64_t anagrams) {
  ticks_ = 0;
  const Clock::time_point now = Clock::now();
  const auto sinceRead = now - lastRead_;
  lastRead_ = now;
  if (sinceRead < std::chrono::milliseconds(5) && stride_ < (1u << 16)) stride_ *= 2;
  if (sinceRead > std::chrono::milliseconds(40) && stride_ > 1) stride_ /= 2;
  if (now < next_) return;
  next_ = now + kInterval;
  const auto tenths = std::chrono::duration_cast<std::chrono::milliseconds>(now - start_).count() / 100;
  std::string line = "ensimm\xC3\xA4isi\xC3\xA4 sanoja " + std::to_string(done_) + "/" +
                     std::to_string(total_) + ", anagrammeja " + std::to_string(anagrams) + ", " +
                     std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " s";
  // Characters, not bytes: the two "ä" take two bytes each.
  const std::size_t length = line.size() - 2;
  std::string text = "\r" + line;
  if (length < shown_) text.append(shown_ - length, ' ');
  shown_ = length;
  Write(Stream::Err, text.data(), text.size());
}

void ProgressLine::Erase() {
  if (shown_ == 0) return;
  std::string text = "\r";
  text.append(shown_, ' ');
  text += '\r';
  shown_ = 0;
  Write(Stream::Err, text.data(), text.size());
}

}  // namespace kl::cli
