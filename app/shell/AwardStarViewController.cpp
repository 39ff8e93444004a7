#include "shell/AwardStarViewController.h"

#include "foundation/Log.h"

namespace {
std::vector<int>& displayed() {
  static std::vector<int> types;
  return types;
}
}  // namespace

void AwardStarViewController::displayVCWithType(int type) {
  Log::info() << "rating prompt of type " << type;
  displayed().push_back(type);
}

const std::vector<int>& AwardStarViewController::displayedTypes() { return displayed(); }

void AwardStarViewController::resetForTesting() { displayed().clear(); }
