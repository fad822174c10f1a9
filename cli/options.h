#pragma once
// The tool's command line: its options, their checks and the usage text.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kl::cli {

extern const char* const kUsage;

struct Options {
  std::string dictionary;  // UTF-8; empty: suomi.dic beside the tool
  bool names = false;      // --names: nimet.dic beside the tool after the dictionary's words
  bool compounds = false;  // --compounds: compounds of the dictionary's first parts (.alku) and words
  std::int32_t minLen = 2;
  std::int32_t maxLen = 12;
  std::int32_t minWords = 1;
  std::int32_t maxWords = 2;
  bool keepOrderings = false;
  std::optional<std::int32_t> limit;  // unset: the run's own default
  bool count = false;
  // The order, the words that steer the search and the count of all.
  bool bestFirst = false;  // --order best
  // --include and --exclude in the order given (UTF-8, as given): a word
  // given to both is settled by the later one.
  struct SteeringChoice {
    bool pin = false;  // --include
    std::string word;
  };
  std::vector<SteeringChoice> steering;
  bool countAll = false;
  std::int32_t threads = 0;  // 0: one per core
  bool help = false;
  std::vector<std::string> text;
};

/// A bad command line: the message for stderr (without the usage).
struct UsageError {
  std::string message;
  bool showUsage = true;
};

/// Reads the arguments (UTF-8, the program's name left out) into `options`.
std::optional<UsageError> ParseArgs(const std::vector<std::string>& args, Options& options);

}  // namespace kl::cli
