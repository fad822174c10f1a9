// The dictionary's prepared form from damaged bytes: a valid prepared form of
// a fixed dictionary, with the input's changes laid over it (bytes changed at
// chosen places, the file cut), is read by a load and by a run. Whatever the
// bytes, the words and the candidates are the text's, nothing is read outside
// the file, and the next load reads a whole prepared form again.
//
// The input: its first byte chooses whether the file is also cut (odd) and
// where (the next four bytes), and what the load is used for; then records of five bytes, a place (four
// bytes, within the file) and a byte to put there. Places in the first 8 KiB
// are as likely as the rest, where the header, the index and the records lie.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "engine/engine.h"
#include "model.h"

using kl::model::Check;
namespace fs = std::filesystem;

namespace {

// Made once and never destroyed: the exit handler that removes it runs after
// the statics' destructors.
const fs::path& Folder() {
  static const fs::path* const folder = [] {
    const fs::path base = fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    auto* f = new fs::path(base / ("kl-fuzz-cache-" + std::to_string(::getpid())));
    fs::create_directories(*f / "cache");
    std::atexit([] {
      std::error_code ignored;
      fs::remove_all(Folder(), ignored);
    });
    return f;
  }();
  return *folder;
}

std::string Read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A dictionary just large enough to be cached, of words of few letters, so
// that many groups share few masks and a source meets many of them.
struct Fixture {
  fs::path Dictionary = Folder() / "sanat.dic";
  fs::path Cache = Folder() / "cache";
  fs::path CacheFile;
  std::string Valid;  // the prepared form as the engine writes it
  kl::Engine Plain;   // the text's words

  Fixture() {
    std::string text;
    const std::string letters = "aeiklnrst\xE4";
    for (unsigned i = 0; text.size() < (std::size_t{80} << 10); ++i) {
      std::string word;
      for (unsigned n = i * 2654435761u, k = 0; k < 2 + i % 7; ++k, n /= 11)
        word += letters[n % letters.size()];
      text += word + "\r\n";
    }
    std::ofstream(Dictionary, std::ios::binary) << text;
    kl::Engine maker;
    maker.LoadDictionary(Dictionary.string(), Cache.string());
    for (const auto& entry : fs::directory_iterator(Cache)) CacheFile = entry.path();
    Valid = Read(CacheFile);
    Check(!Valid.empty(), "no prepared form was written");
    Plain.LoadDictionary(Dictionary.string());
  }
};

void SameCandidates(kl::Engine& engine, kl::Engine& plain, const char* letters, std::int32_t most) {
  engine.SelectCandidates(letters, 1, most);
  plain.SelectCandidates(letters, 1, most);
  Check(engine.CandidateCount() == plain.CandidateCount(), "candidates differ in number from the text's");
  for (std::int32_t i = 0; i < plain.CandidateCount(); ++i)
    Check(engine.CandidateWord(i) == plain.CandidateWord(i), "a candidate differs from the text's");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Fixture fixture;
  std::string bytes = fixture.Valid;
  std::size_t at = 0;
  std::size_t cut = bytes.size();
  const auto word = [&](std::size_t i) {
    return std::uint32_t{data[i]} | std::uint32_t{data[i + 1]} << 8 | std::uint32_t{data[i + 2]} << 16 |
           std::uint32_t{data[i + 3]} << 24;
  };
  if (size >= 5 && (data[0] & 1) != 0) {
    cut = word(1) % (bytes.size() + 1);
    at = 5;
  } else if (size > 0) {
    at = 1;
  }
  for (; at + 5 <= size; at += 5) {
    const std::uint32_t place = word(at);
    const std::size_t i = (place & 1) != 0 ? (place >> 1) % 8192 % bytes.size() : (place >> 1) % bytes.size();
    bytes[i] = static_cast<char>(data[at + 4]);
  }
  bytes.resize(cut);
  std::ofstream(fixture.CacheFile, std::ios::binary | std::ios::trunc) << bytes;

  // One of three uses, chosen by the first byte's next bits: selection (a
  // source of few letters, each submask looked up, and one of many, the index
  // read in order), the listing of all words, a list of names looked up in it.
  const int use = size > 0 ? (data[0] >> 1) % 3 : 0;
  kl::Engine engine;
  const kl::LoadResult result = engine.LoadDictionary(fixture.Dictionary.string(), fixture.Cache.string());
  Check(result.Status == kl::LoadStatus::Ok, "the load failed");
  Check(engine.WordCount() == fixture.Plain.WordCount(), "the word count differs from the text's");
  if (use == 0) {
    SameCandidates(engine, fixture.Plain, "kissa", 5);
    SameCandidates(engine, fixture.Plain,
                   "aeiklnrst\xE4"
                   "aeiklnrst",
                   12);
  } else if (use == 1) {
    for (std::int32_t i = 0; i < fixture.Plain.WordCount(); ++i)
      Check(engine.Word(i) == fixture.Plain.Word(i), "a word differs from the text's");
  } else {
    engine.AppendDictionaryFromBytes(std::string(fixture.Plain.Word(1)) + "\nzz\n");
    Check(engine.WordCount() == fixture.Plain.WordCount() + 1, "the names appended differ");
  }
  // Whatever was damaged was written anew: the next load takes the prepared form.
  kl::Engine next;
  Check(next.LoadDictionary(fixture.Dictionary.string(), fixture.Cache.string()).FromCache,
        "the prepared form was not made again");
  return 0;
}
