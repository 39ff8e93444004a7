#pragma once
// The process-wide holder of the plaza items: each answer of the item
// request replaces the whole list.

#include <string_view>
#include <vector>

#include "community/plaza/InteractiveItem.h"
#include "foundation/Types.h"

class PlazaInteractiveManager {
 public:
  static PlazaInteractiveManager& sharedManager();

  // Empties the list first, then reads the answer's "data" array in order.
  // True when at least one item was read; text that is not JSON, or an
  // answer without a non-empty "data" array, leaves the list empty.
  bool parseInteractiveData(std::string_view answer);
  // The same for an answer already read (a reply is read once: a large one
  // costs the main thread in proportion to its size).
  bool parseInteractiveReply(const Json& reply);
  const std::vector<InteractiveItem::Ptr>& interactiveItemArray() const { return interactiveItemArray_; }

 private:
  PlazaInteractiveManager() { interactiveItemArray_.reserve(10); }
  std::vector<InteractiveItem::Ptr> interactiveItemArray_;
};
