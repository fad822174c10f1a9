#pragma once
// The Windows backend of the registry layer, for the tests that need it on
// their own key.

#ifdef _WIN32

#include <memory>
#include <string>

#include "settings/registry.h"

namespace kl {

/// The registry under HKEY_CURRENT_USER\`base` (the whole of HKEY_CURRENT_USER
/// when `base` is empty): OpenKey("\Software\KirjainLaari") opens
/// HKEY_CURRENT_USER\`base`\Software\KirjainLaari.
std::unique_ptr<Registry> CreateWindowsRegistry(const std::string& base);

/// Removes HKEY_CURRENT_USER\`subkey` with everything below it; true when it is gone.
bool DeleteUserRegistryTree(const std::string& subkey);

}  // namespace kl

#endif
