#pragma once
// The rating prompt. Type 0 is the prompt after some time of use, type 1
// the prompt after an update once enough screens were visited. The prompt
// screen itself is not built yet: a call records what would be shown.

#include <vector>

class AwardStarViewController {
 public:
  static void displayVCWithType(int type);
  // The types asked for so far in this process, oldest first.
  static const std::vector<int>& displayedTypes();
  static void resetForTesting();
};
