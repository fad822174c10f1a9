#pragma once
// A registry store of its own for each test, on the platform's backend: a
// registry file in a fresh folder, or on Windows a key of its own,
// HKEY_CURRENT_USER\Software\KirjainLaariTest_<process>_<n>, removed afterwards.

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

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
  /// Stores `values` in the settings key exactly as given, type and bytes,
  /// behind the registry layer's back, as another program or an editor would.
  void Put(const std::vector<std::pair<std::string, RegistryValue>>& values);
  /// The value `name` of the settings key exactly as stored; nullopt when missing.
  std::optional<RegistryValue> Get(const std::string& name) const;
  /// Where the store lives, for messages and file checks.
  const std::string& Where() const { return where_; }

private:
  std::string where_;
};

}  // namespace kl::test
