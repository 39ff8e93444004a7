#pragma once
// Descriptions of a model's entities, attributes and relationships. They are
// made by NSManagedObjectModel when it loads a model file and are immutable
// afterwards, so every thread may read them.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "store/StoreValue.h"

class NSEntityDescription;
class NSManagedObject;
class NSManagedObjectContext;

enum class DeleteRule { Nullify, Cascade, Deny, NoAction };

struct NSAttributeDescription {
  std::string name;
  AttributeType type = AttributeType::String;
  StoreValue defaultValue;   // given to new objects and to rows of older files
  bool indexed = false;
  std::size_t index = 0;     // position among the entity's attributes
};

struct NSRelationshipDescription {
  std::string name;
  std::string destinationName;
  std::string inverseName;   // empty when the relationship has no inverse
  bool toMany = false;
  DeleteRule deleteRule = DeleteRule::Nullify;

  // Filled when the model is linked.
  const NSEntityDescription* destination = nullptr;
  const NSRelationshipDescription* inverse = nullptr;
  std::size_t toOneSlot = 0;  // for to-one: position among the entity's to-one relationships
};

class NSEntityDescription {
 public:
  const std::string& name() const { return name_; }
  const std::vector<NSAttributeDescription>& attributes() const { return attributes_; }
  const std::vector<NSRelationshipDescription>& relationships() const { return relationships_; }
  // The to-one relationships in slot order; each has a column in the entity's table.
  const std::vector<const NSRelationshipDescription*>& toOneRelationships() const { return toOne_; }

  const NSAttributeDescription* attributeNamed(const std::string& name) const;
  const NSRelationshipDescription* relationshipNamed(const std::string& name) const;
  std::size_t index() const { return index_; }  // position in the model

  // Inserts a new object of the named entity into `context`; nullptr when
  // the context's model has no such entity or the store cannot number it.
  static std::shared_ptr<NSManagedObject> insertNewObjectForEntityForName(
      const std::string& name, const std::shared_ptr<NSManagedObjectContext>& context);

 private:
  friend class NSManagedObjectModel;

  std::string name_;
  std::size_t index_ = 0;
  std::vector<NSAttributeDescription> attributes_;
  std::vector<NSRelationshipDescription> relationships_;
  std::vector<const NSRelationshipDescription*> toOne_;
  std::unordered_map<std::string, std::size_t> attributeIndex_;
  std::unordered_map<std::string, std::size_t> relationshipIndex_;
};
