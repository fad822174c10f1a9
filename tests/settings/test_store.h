#pragma once
// A registry store of its own for each test, on the platform's backend: a
// registry file in a fresh folder, or on Windows a key of its own,
// HKEY_CURRENT_USER\Software\KirjainLaariTest_<process>_<n>, removed afterwards.

#include <memory>
#include <string>

#include "settings/registry.h"

namespace kl::test {

class TestStore {
public:
  TestStore();
  ~TestStore();
  TestStore(const TestStore&) = delete;
  TestStore& operator=(const TestStore&) = delete;

  /// A registry on this store, as the program would have it.
  std::unique_ptr<Registry> Open() const;
  /// Makes the settings key impossible to open or create, in a way that an
  /// administrator cannot pass either.
  void MakeUnopenable();
  /// Where the store lives, for messages and file checks.
  const std::string& Where() const { return where_; }

private:
  std::string where_;
};

}  // namespace kl::test
