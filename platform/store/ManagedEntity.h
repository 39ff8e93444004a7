#pragma once
// The base of typed entity classes: a thin, copyable view over one managed
// object. A typed class names its entity and offers its attributes:
//
//   class ScanedItem : public ManagedEntity {
//    public:
//     static constexpr const char* kEntityName = "ScanedItem";
//     using ManagedEntity::ManagedEntity;
//     std::optional<std::string> localPath() const { return object_->stringForKey("localPath"); }
//     void setLocalPath(std::optional<std::string> v) { object_->setString("localPath", std::move(v)); }
//   };
//
//   auto item = ManagedEntity::insert<ScanedItem>(context);
//   auto items = ManagedEntity::fetch<ScanedItem>(context, request);
//
// A view is empty (operator bool false) when it holds no object; accessors
// of typed classes are called on non-empty views only.

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "store/NSEntityDescription.h"
#include "store/NSFetchRequest.h"
#include "store/NSManagedObject.h"
#include "store/NSManagedObjectContext.h"

class ManagedEntity {
 public:
  ManagedEntity() = default;
  explicit ManagedEntity(std::shared_ptr<NSManagedObject> object) : object_(std::move(object)) {}

  const std::shared_ptr<NSManagedObject>& object() const { return object_; }
  explicit operator bool() const { return object_ != nullptr; }
  bool operator==(const ManagedEntity& other) const { return object_ == other.object_; }

  NSManagedObjectID objectID() const { return object_ ? object_->objectID() : NSManagedObjectID{}; }
  std::shared_ptr<NSManagedObjectContext> managedObjectContext() const {
    return object_ ? object_->managedObjectContext() : nullptr;
  }
  bool isValid() const { return object_ && object_->isValid(); }
  bool isDeleted() const { return object_ && object_->isDeleted(); }

  // A new object of T's entity in `context`; empty when it cannot be made.
  template <typename T>
  static T insert(const std::shared_ptr<NSManagedObjectContext>& context) {
    return T(NSEntityDescription::insertNewObjectForEntityForName(T::kEntityName, context));
  }

  // A fetch request for T's entity.
  template <typename T>
  static NSFetchRequest fetchRequest() {
    return NSFetchRequest::fetchRequestWithEntityName(T::kEntityName);
  }

  // Runs `request` and wraps the objects as T.
  template <typename T>
  static Result<std::vector<T>> fetch(const std::shared_ptr<NSManagedObjectContext>& context,
                                      const NSFetchRequest& request) {
    if (!context) return Error::make("store", 1, "no context");
    auto objects = context->executeFetchRequest(request);
    if (!objects) return objects.error();
    return wrap<T>(*objects);
  }

  template <typename T>
  static std::vector<T> wrap(const std::vector<std::shared_ptr<NSManagedObject>>& objects) {
    std::vector<T> out;
    out.reserve(objects.size());
    for (const auto& object : objects) out.emplace_back(object);
    return out;
  }

 protected:
  // Helpers for typed classes.
  template <typename T>
  T toOneAs(const std::string& key) const {
    return T(object_ ? object_->toOne(key) : nullptr);
  }
  template <typename T>
  std::vector<T> toManyAs(const std::string& key) const {
    return object_ ? wrap<T>(object_->toMany(key)) : std::vector<T>{};
  }

  std::shared_ptr<NSManagedObject> object_;
};
