// Dictionary loading from arbitrary bytes: the words are those of the plain
// model (lines of 1 to 128 characters before the first Ctrl-Z, ended by CR or,
// in a text without one, by LF; UTF-8 converted when the text is UTF-8
// throughout), every word kept is folded and carries no line end, the reading
// is reported as the model reads it, and a second load replaces the first.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/engine.h"
#include "model.h"

using kl::model::Check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const kl::model::Reading reading = kl::model::ReadDictionary(bytes);
  const auto& words = reading.Words;
  for (const auto& w : words) {  // the model itself, against the rules
    Check(!w.empty() && w.size() <= 128, "model word length");
    for (char c : w) Check(c != '\r' && c != '\x1a' && !(c >= 'A' && c <= 'Z'), "model word byte");
  }

  kl::Engine engine;
  const kl::LoadResult result = engine.LoadDictionaryFromBytes(bytes);
  Check(result.Status == kl::LoadStatus::Ok, "a load from memory failed");
  Check(result.Reading.Utf8 == reading.Utf8, "read as UTF-8 or not, unlike the model");
  Check(result.Reading.LfLineEnds == reading.LfLineEnds, "line ends read unlike the model");
  Check(result.Reading.SkippedWords == reading.SkippedWords, "skipped words differ from the model");
  Check(engine.WordCount() == static_cast<std::int32_t>(words.size()),
        "WordCount differs from the accepted lines");
  for (std::int32_t i = 0; i < engine.WordCount(); ++i) {
    Check(engine.Word(i) == words[static_cast<std::size_t>(i)], "a word differs from its folded line");
  }
  // The words' bytes, seen through candidate selection: with a word itself as
  // the letters and its length as both limits, the candidates are exactly the
  // dictionary's words of the same letters (a few words, to keep it fast).
  for (std::size_t i = 0; i < words.size() && i < 4; ++i) {
    const auto& w = words[i];
    const auto length = static_cast<std::int32_t>(w.size());
    const auto expected = kl::model::SelectCandidates(words, w, length, length);
    Check(engine.SelectCandidates(w, length, length) == static_cast<std::int32_t>(expected.size()),
          "candidates of a dictionary word differ from the model (word bytes differ)");
    engine.ReleaseRunLists();
  }

  engine.LoadDictionaryFromBytes(bytes);  // replaced, never extended
  Check(engine.WordCount() == static_cast<std::int32_t>(words.size()), "a second load extended the list");
  engine.ReleaseWordList();
  Check(engine.WordCount() == 0, "ReleaseWordList left words");
  return 0;
}
