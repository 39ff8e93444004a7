#pragma once
// What a plaza tile tells its owner when its cover is tapped.

#include <string>

class PlazaInteractiveDelegate {
 public:
  virtual ~PlazaInteractiveDelegate() = default;
  // The item id, the tile's view tag (the item's index) and the tile's type.
  virtual void PlazaInteractiveEvent(const std::string& interactiveId, int tag, int type) = 0;
};
