/*
 * Finds attributes and relationships by name through index maps and returns pointers into the
 * description's own vectors, valid only while it lives; unknown names give nullptr. Insertion is
 * forwarded to the context, and a null context yields nullptr.
 */
#include "store/NSEntityDescription.h"

#include "store/NSManagedObjectContext.h"

const NSAttributeDescription* NSEntityDescription::attributeNamed(const std::string& name) const {
  auto it = attributeIndex_.find(name);
  return it == attributeIndex_.end() ? nullptr : &attributes_[it->second];
}

const NSRelationshipDescription* NSEntityDescription::relationshipNamed(const std::string& name) const {
  auto it = relationshipIndex_.find(name);
  return it == relationshipIndex_.end() ? nullptr : &relationships_[it->second];
}

std::shared_ptr<NSManagedObject> NSEntityDescription::insertNewObjectForEntityForName(
    const std::string& name, const std::shared_ptr<NSManagedObjectContext>& context) {
  if (!context) return nullptr;
  return context->insertNewObject(name);
}
