#pragma once
// A dictionary of every word of one to `maxLength` letters over an alphabet:
// many candidates, many anagrams, from a line of a test.

#include <string>
#include <utility>
#include <vector>

namespace kl::test {

/// Every word of one to `maxLength` letters over `alphabet`, shortest first,
/// in a dictionary file's bytes.
inline std::string AllWords(const std::string& alphabet, int maxLength) {
  std::string bytes;
  std::vector<std::string> words = {""};
  for (int length = 1; length <= maxLength; ++length) {
    std::vector<std::string> longer;
    for (const std::string& w : words) {
      for (char c : alphabet) {
        longer.push_back(w + c);
        bytes += longer.back() + "\r\n";
      }
    }
    words = std::move(longer);
  }
  return bytes;
}

}  // namespace kl::test
