// The rule of the steering words: pinned or excluded, never both, the later
// choice winning, case-folded. Both faces steer through it, so that the window
// and the tool agree on what a word given twice means.

#include "run/request.h"

#include <algorithm>

#include "engine/cp1252.h"

namespace kl {

namespace {

bool SameWord(const std::string& a, const std::string& folded) {
  return LowerCaseAnsi(a) == folded;
}

void Remove(std::vector<std::string>& words, const std::string& word) {
  const std::string folded = LowerCaseAnsi(word);
  std::erase_if(words, [&](const std::string& each) { return SameWord(each, folded); });
}

bool Contains(const std::vector<std::string>& words, const std::string& word) {
  const std::string folded = LowerCaseAnsi(word);
  return std::any_of(words.begin(), words.end(),
                     [&](const std::string& each) { return SameWord(each, folded); });
}

}  // namespace

void SteeringWords::Pin(const std::string& word) {
  Remove(pinned_, word);
  pinned_.push_back(word);
  Remove(excluded_, word);
}

void SteeringWords::Exclude(const std::string& word) {
  Remove(excluded_, word);
  excluded_.push_back(word);
  Remove(pinned_, word);
}

void SteeringWords::Set(const std::vector<std::string>& pinned, const std::vector<std::string>& excluded) {
  pinned_ = pinned;
  excluded_ = excluded;
  for (const std::string& word : pinned_) Remove(excluded_, word);
}

void SteeringWords::Clear() {
  pinned_.clear();
  excluded_.clear();
}

bool SteeringWords::IsPinned(const std::string& word) const {
  return Contains(pinned_, word);
}

bool SteeringWords::IsExcluded(const std::string& word) const {
  return Contains(excluded_, word);
}

}  // namespace kl
