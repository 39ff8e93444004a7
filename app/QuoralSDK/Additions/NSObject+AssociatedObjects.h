#pragma once
// Objects kept with another object under a key, as the runtime's associated
// objects are: retained by the table for as long as their owner lives.
// Entries whose owner has gone are dropped on every call; an owner may also
// drop its own at its end (removeAll with its address). Objects are released
// outside the table's lock, so their destructors may use the table.

#include <memory>
#include <string>

namespace NSObjectAssociatedObjects {

void setAssociatedObject(const std::shared_ptr<const void>& owner, const std::string& key,
                         std::shared_ptr<void> object);
std::shared_ptr<void> associatedObject(const std::shared_ptr<const void>& owner, const std::string& key);
// Drops every object kept with the owner (by address, usable in a destructor).
void removeAll(const void* owner);
// Number of owners with kept objects (after dropping gone owners).
std::size_t ownerCount();

template <typename T>
std::shared_ptr<T> associatedObjectAs(const std::shared_ptr<const void>& owner, const std::string& key) {
  return std::static_pointer_cast<T>(associatedObject(owner, key));
}

}  // namespace NSObjectAssociatedObjects
