#pragma once
// The secure credential store: one file per item under
// Library/Credentials, readable and writable by the owner only (mode 0600).
// Items are JSON values; their contents never go to the log.

#include <optional>
#include <string>

#include "foundation/Result.h"
#include "foundation/Types.h"

class CredentialStore {
 public:
  static CredentialStore& sharedStore();

  // Creates or replaces the item atomically, with mode 0600 from the start.
  Status setItem(const std::string& key, const Json& value);
  // The item, or nullopt when it is missing or unreadable.
  std::optional<Json> item(const std::string& key) const;
  Status removeItem(const std::string& key);

  // The file that holds `key` (its name is a digest, so any key is safe).
  static std::string pathForKey(const std::string& key);
};
