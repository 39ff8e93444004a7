#pragma once
// The start-up prefetch: the store's column list, the hot search words and
// the remote shelf, each started and left to answer on its own.

#include <memory>

class PreRequestManager {
 public:
  // The one manager, created on first use and never released.
  static std::shared_ptr<PreRequestManager> sharedManager();
  void performPreRequest();
};
