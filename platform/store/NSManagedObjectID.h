#pragma once
// The identity of a managed object in its store: entity and primary key.
// Keys are handed out when an object is inserted and stay the same after
// saving, so an ID never changes during an object's life.

#include <cstdint>
#include <functional>
#include <string>

struct NSManagedObjectID {
  std::string entityName;
  std::int64_t primaryKey = 0;

  bool operator==(const NSManagedObjectID&) const = default;
  auto operator<=>(const NSManagedObjectID&) const = default;
  std::string uriRepresentation() const { return "x-kolulumeta://" + entityName + "/p" + std::to_string(primaryKey); }
};

template <>
struct std::hash<NSManagedObjectID> {
  std::size_t operator()(const NSManagedObjectID& id) const noexcept {
    return std::hash<std::string>()(id.entityName) ^ (std::hash<std::int64_t>()(id.primaryKey) << 1);
  }
};
