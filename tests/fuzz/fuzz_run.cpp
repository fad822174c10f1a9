// A whole generation run as the start button makes it, over a headless
// window, on a fuzzed small dictionary, source text and limits; a pump after
// a number of pumps presses the cancel button. The run either refuses with one
// of its three messages and changes nothing, or ends idle with every row an
// anagram of the source letters (spaces removed, lower-cased) within the
// limits, the count label and the rows agreeing, and the total raised by the
// count. Same input layout as fuzz_search.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/cp1252.h"
#include "engine/engine.h"
#include "headless_window.h"
#include "model.h"
#include "run/generation_run.h"

using kl::model::Check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 6) return -1;
  const int minLength = data[0] % 36 + 1;
  const int maxLength = data[1] % 36 + 1;
  const int minWords = data[2] % 36 + 1;
  const int maxWords = data[3] % 36 + 1;
  const bool keepOrderings = (data[4] & 1) != 0;
  const std::int32_t resultLimit = (data[4] >> 1) % 64;
  const std::int64_t pumpBudget = 2 + (data[4] >> 7) * 40 + (data[5] >> 6) * 20;
  const std::size_t sourceLength = std::min<std::size_t>(data[5] % 64, size - 6);
  const std::string source(reinterpret_cast<const char*>(data) + 6, sourceLength);
  const std::string_view dictionary(reinterpret_cast<const char*>(data) + 6 + sourceLength,
                                    size - 6 - sourceLength);
  if (dictionary.size() > 2048) return -1;

  kl::Engine engine;
  engine.LoadDictionaryFromBytes(dictionary);
  kl::Request request;
  request.KeepOrderings = keepOrderings;
  request.ResultLimit = resultLimit;
  request.SourceText = source;
  request.MinWordLength = minLength;
  request.MaxWordLength = maxLength;
  request.MinWords = minWords;
  request.MaxWords = maxWords;
  std::int32_t luodut = 1000;
  kl::HeadlessWindow window;
  window.SetLogging(false);
  kl::GenerationRun run(engine, window, &luodut);
  window.SetSourceText(source);
  bool cancelled = false;
  window.SetPumpHook([&] {
    Check(run.IsRunning(), "a pump outside the run");
    Check(!window.StartEnabled() && window.CancelEnabled(), "controls wrong during the run");
    if (!cancelled && window.PumpCount() >= pumpBudget) {
      cancelled = true;
      run.Cancel();
    }
  });
  const kl::RunEnd end = run.Start(request).End;

  Check(!run.IsRunning() && window.StartEnabled() && !window.CancelEnabled() && window.CommandsEnabled(),
        "the run did not end idle");
  const auto& messages = window.Messages();
  const bool refused = engine.WordCount() == 0 || source.empty() ||
                       static_cast<std::int64_t>(source.size()) < std::int64_t{minWords} * minLength;
  if (refused) {
    Check(messages.size() == 1 && messages[0].Kind == kl::HeadlessWindow::MessageKind::Error,
          "a refused request without its one error message");
    Check(window.PumpCount() == 0 && run.SourceText().empty() && luodut == 1000,
          "a refused request changed something");
    return 0;
  }

  const std::int32_t count = run.ResultCount();
  Check(run.SourceText() == source, "SourceText is not the text as typed");
  Check(luodut == 1000 + count, "the total was not raised by the count");
  Check(window.CountLabel() == "(" + std::to_string(count) + " kpl)", "count label differs from the count");
  Check(window.TotalLabel() == std::to_string(1000 + count), "total label differs");
  Check(window.ProgressPosition() == 0, "progress bar not back at 0");
  if (resultLimit > 0) Check(count <= resultLimit, "more anagrams than the limit");
  if (count == 0) {
    Check(window.Rows() == std::vector<std::string>{""}, "no anagram but rows");
    // A cancelled run has not found that there is nothing.
    const bool told = !messages.empty() && messages.back().Text == kl::NoResultMessage(source);
    Check(told == (end == kl::RunEnd::Done),
          end == kl::RunEnd::Done ? "no-result message missing" : "no-result message after a cancel");
    return 0;
  }
  Check(static_cast<std::int32_t>(window.Rows().size()) == count, "rows differ from the count");
  std::string letters = kl::LowerCaseAnsi(kl::StripSpaces(source));
  std::sort(letters.begin(), letters.end());
  for (const auto& row : window.Rows()) {
    std::string joined;
    int words = 1, length = 0;
    for (char c : row + ' ') {
      if (c == ' ') {
        Check(length >= minLength && length <= maxLength, "a word's length is outside the limits");
        length = 0;
      } else {
        joined += c;
        ++length;
      }
    }
    words += static_cast<int>(std::count(row.begin(), row.end(), ' '));
    Check(words >= minWords && words <= maxWords, "an anagram's word count is outside the limits");
    std::sort(joined.begin(), joined.end());
    Check(joined == letters, "a row is not an anagram of the source letters");
  }
  return 0;
}
