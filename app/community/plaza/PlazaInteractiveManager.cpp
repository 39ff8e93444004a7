/*
 * Reads the item answer into the one shared list that the grid draws from and that tapped tiles
 * index into.
 */
#include "community/plaza/PlazaInteractiveManager.h"

#include "QuoralSDK/Additions/NSDictionary+Additions.h"
#include "foundation/JsonReading.h"

PlazaInteractiveManager& PlazaInteractiveManager::sharedManager() {
  // Thread-safe first use; kept for the whole run.
  static PlazaInteractiveManager manager;
  return manager;
}

bool PlazaInteractiveManager::parseInteractiveData(std::string_view answer) {
  const Json reply = JsonReading::parse(answer);
  return parseInteractiveReply(reply);
}

bool PlazaInteractiveManager::parseInteractiveReply(const Json& reply) {
  // Emptied before the checks, so a bad answer drops the old items too; callers that want to keep
  // them must reject the answer beforehand.
  interactiveItemArray_.clear();
  if (reply.is_discarded()) return false;
  const Json* data = NSDictionaryAdditions::arrayValueForKey(reply, "data");
  if (!data) return false;
  for (const Json& item : *data) interactiveItemArray_.push_back(InteractiveItem::fromJson(item));
  return !interactiveItemArray_.empty();
}
