/*
 * Keeps objects on behalf of an owner in one process-wide table, keyed by the owner's address and
 * then by a string. Each access runs under the table's mutex; setting and counting first purge
 * owners that have gone, while associatedObject only checks the one it looks up. Objects taken out
 * are gathered in a vector that outlives the lock, because their destructors may call back in and
 * the mutex is not recursive.
 */
#include "QuoralSDK/Additions/NSObject+AssociatedObjects.h"

#include <map>
#include <mutex>
#include <vector>

namespace NSObjectAssociatedObjects {
namespace {

struct Entry {
  // Weak, so the table doesn't keep the owner alive. Once expired, it shows that an object now at
  // this address is a different one.
  std::weak_ptr<const void> owner;
  std::map<std::string, std::shared_ptr<void>> objects;
};

struct Table {
  std::mutex mutex;
  std::map<const void*, Entry> entries;

  // Moves the objects of gone owners into `released` (the address of a gone
  // owner may be reused by a new one).
  void purge(std::vector<std::shared_ptr<void>>& released) {
    for (auto it = entries.begin(); it != entries.end();) {
      if (!it->second.owner.expired()) {
        ++it;
        continue;
      }
      for (auto& [key, object] : it->second.objects) released.push_back(std::move(object));
      it = entries.erase(it);
    }
  }
};

Table& table() {
  static auto* instance = new Table();  // never destroyed: owners may end at exit
  return *instance;
}

}  // namespace

void setAssociatedObject(const std::shared_ptr<const void>& owner, const std::string& key,
                         std::shared_ptr<void> object) {
  if (!owner) return;
  std::vector<std::shared_ptr<void>> released;
  std::lock_guard<std::mutex> guard(table().mutex);
  // Must come before the lookup below, or a new owner at a reused address would inherit the old
  // owner's objects.
  table().purge(released);
  auto& entry = table().entries[owner.get()];
  entry.owner = owner;
  auto& slot = entry.objects[key];
  released.push_back(std::move(slot));
  slot = std::move(object);
  if (!slot) entry.objects.erase(key);
  // `released` goes after the guard (declared first, destroyed last).
}

std::shared_ptr<void> associatedObject(const std::shared_ptr<const void>& owner, const std::string& key) {
  if (!owner) return nullptr;
  std::lock_guard<std::mutex> guard(table().mutex);
  auto found = table().entries.find(owner.get());
  if (found == table().entries.end() || found->second.owner.expired()) return nullptr;
  auto object = found->second.objects.find(key);
  return object == found->second.objects.end() ? nullptr : object->second;
}

void removeAll(const void* owner) {
  std::vector<std::shared_ptr<void>> released;
  std::lock_guard<std::mutex> guard(table().mutex);
  // No expiry check here: during the owner's destructor its weak pointer has already expired.
  auto found = table().entries.find(owner);
  if (found == table().entries.end()) return;
  for (auto& [key, object] : found->second.objects) released.push_back(std::move(object));
  table().entries.erase(found);
}

std::size_t ownerCount() {
  std::vector<std::shared_ptr<void>> released;
  std::lock_guard<std::mutex> guard(table().mutex);
  table().purge(released);
  return table().entries.size();
}

}  // namespace NSObjectAssociatedObjects
