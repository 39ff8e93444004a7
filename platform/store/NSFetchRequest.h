#pragma once
// What a context fetches: the entity, an optional predicate, sort keys,
// offset and limit (0 = no limit). Objects always come fully loaded.

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "store/NSPredicate.h"
#include "store/NSSortDescriptor.h"

class NSFetchRequest {
 public:
  NSFetchRequest() = default;
  explicit NSFetchRequest(std::string entityName) : entityName_(std::move(entityName)) {}
  static NSFetchRequest fetchRequestWithEntityName(std::string entityName) {
    return NSFetchRequest(std::move(entityName));
  }

  const std::string& entityName() const { return entityName_; }
  void setEntityName(std::string name) { entityName_ = std::move(name); }

  const std::optional<NSPredicate>& predicate() const { return predicate_; }
  void setPredicate(std::optional<NSPredicate> predicate) { predicate_ = std::move(predicate); }

  const std::vector<NSSortDescriptor>& sortDescriptors() const { return sortDescriptors_; }
  void setSortDescriptors(std::vector<NSSortDescriptor> descriptors) { sortDescriptors_ = std::move(descriptors); }

  std::size_t fetchLimit() const { return fetchLimit_; }
  void setFetchLimit(std::size_t limit) { fetchLimit_ = limit; }
  std::size_t fetchOffset() const { return fetchOffset_; }
  void setFetchOffset(std::size_t offset) { fetchOffset_ = offset; }

  // Kept for the callers that set it; objects are never faults here.
  bool returnsObjectsAsFaults() const { return returnsObjectsAsFaults_; }
  void setReturnsObjectsAsFaults(bool value) { returnsObjectsAsFaults_ = value; }

 private:
  std::string entityName_;
  std::optional<NSPredicate> predicate_;
  std::vector<NSSortDescriptor> sortDescriptors_;
  std::size_t fetchLimit_ = 0;
  std::size_t fetchOffset_ = 0;
  bool returnsObjectsAsFaults_ = true;
};
