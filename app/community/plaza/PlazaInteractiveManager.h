#pragma once
// The process-wide holder of the plaza items: each answer of the item
// request replaces the whole list.

#include <string_view>
#include <vector>

#include "community/plaza/InteractiveItem.h"

class PlazaInteractiveManager {
 public:
  static PlazaInteractiveManager& sharedManager();

  // Empties the list first, then reads the answer's "data" array in order.
  // True when at least one item was read; text that is not JSON, or an
  // answer without a non-empty "data" array, leaves the list empty.
  bool parseInteractiveData(std::string_view answer);
  const std::vector<InteractiveItem::Ptr>& interactiveItemArray() const { return interactiveItemArray_; }

 private:
  PlazaInteractiveManager() { interactiveItemArray_.reserve(10); }
  std::vector<InteractiveItem::Ptr> interactiveItemArray_;
};
