/*
 * Builds an immutable description of entities, attributes and relationships from JSON, refusing
 * the whole model at the first mistake. A first pass reads each entity and gives it and its
 * attributes their positions; a second links relationships by pointer, once the vectors they live
 * in have stopped growing. The managed object context relies on the results without checking
 * again: entity indexes address its tables, names become SQL identifiers, and to-many lookups
 * follow the inverse.
 */
#include "store/NSManagedObjectModel.h"
#include "foundation/JsonReading.h"

#include <fstream>
#include <sstream>

namespace {

// Mistakes in a model's content share code 10; a file that cannot be read gives 11 and one that is
// not JSON gives 12.
Error modelError(const std::string& message) { return Error::make("store", 10, "model: " + message); }

// Names become SQL identifiers; keep them plain. "Z_" is kept for the
// store's own columns and tables.
bool isPlainName(const std::string& name) {
  // The limit is 64 bytes. An empty name is refused too, which is also how a missing or non-string
  // "name" member gets caught.
  if (name.empty() || name.size() > 64) return false;
  // Tests the start of the name only: "Z_PK" is refused because it would clash with the key
  // column, while "AZ_x" passes.
  if (name.rfind("Z_", 0) == 0) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    char c = name[i];
    bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
    bool digit = c >= '0' && c <= '9';
    // A digit may not come first, so "a1" passes and "1a" does not. Bytes outside ASCII match
    // neither range and are refused.
    if (!letter && !(digit && i > 0)) return false;
  }
  return true;
}

// The match is exact, including case. An unknown name gives nullopt, so that the loader rejects
// the model and does not fall back to some other rule.
std::optional<DeleteRule> deleteRuleFromName(const std::string& name) {
  if (name == "nullify") return DeleteRule::Nullify;
  if (name == "cascade") return DeleteRule::Cascade;
  if (name == "deny") return DeleteRule::Deny;
  if (name == "noAction" || name == "no action") return DeleteRule::NoAction;
  return std::nullopt;
}

// A missing member and one of another type both come back empty; the callers decide whether that
// is an error.
std::string stringMember(const Json& object, const char* key) {
  auto it = object.find(key);
  return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Only a JSON true counts. A number such as 1, or the string "true", reads as false.
bool boolMember(const Json& object, const char* key) {
  auto it = object.find(key);
  return it != object.end() && it->is_boolean() && it->get<bool>();
}

}  // namespace

const NSEntityDescription* NSManagedObjectModel::entityNamed(const std::string& name) const {
  // Entities are held by unique_ptr, so the pointer returned stays valid while more entities are
  // added.
  for (const auto& entity : entities_)
    if (entity->name_ == name) return entity.get();
  return nullptr;
}

Result<std::shared_ptr<const NSManagedObjectModel>> NSManagedObjectModel::modelFromJson(const Json& json) {
  if (!json.is_object()) return modelError("not a JSON object");
  auto model = std::make_shared<NSManagedObjectModel>();
  model->name_ = stringMember(json, "name");
  auto entities = json.find("entities");
  if (entities == json.end() || !entities->is_array()) return modelError("no \"entities\" array");

  for (const auto& entityJson : *entities) {
    if (!entityJson.is_object()) return modelError("an entity is not an object");
    auto entity = std::make_unique<NSEntityDescription>();
    entity->name_ = stringMember(entityJson, "name");
    if (!isPlainName(entity->name_)) return modelError("bad entity name \"" + entity->name_ + "\"");
    // The entity joins the model only at the end of its loop turn, so this lookup sees just the
    // earlier ones and cannot find the entity itself.
    if (model->entityNamed(entity->name_)) return modelError("entity " + entity->name_ + " declared twice");
    // Equals the position the entity will take when it is appended below, so nothing may be added
    // to the list in between.
    entity->index_ = model->entities_.size();

    // Attributes and relationships share one set of names, because to-one relationships become
    // columns of the same table and key paths refer to both by name.
    auto addName = [&](const std::string& name) -> bool {
      return isPlainName(name) && !entity->attributeIndex_.count(name) && !entity->relationshipIndex_.count(name);
    };

    if (auto attributes = entityJson.find("attributes"); attributes != entityJson.end()) {
      if (!attributes->is_array()) return modelError(entity->name_ + ": \"attributes\" is not an array");
      for (const auto& attributeJson : *attributes) {
        if (!attributeJson.is_object()) return modelError(entity->name_ + ": an attribute is not an object");
        NSAttributeDescription attribute;
        attribute.name = stringMember(attributeJson, "name");
        if (!addName(attribute.name))
          return modelError(entity->name_ + ": bad or repeated attribute name \"" + attribute.name + "\"");
        auto type = StoreValues::typeFromName(stringMember(attributeJson, "type"));
        if (!type) return modelError(entity->name_ + "." + attribute.name + ": unknown type");
        attribute.type = *type;
        if (auto def = attributeJson.find("default"); def != attributeJson.end()) {
          auto raw = StoreValues::fromJson(*def);
          // A default is converted once, at load time, so new objects can copy it without a type
          // check. A value that cannot be converted fails the model.
          auto value = raw ? StoreValues::coerce(*raw, attribute.type) : std::nullopt;
          if (!value) return modelError(entity->name_ + "." + attribute.name + ": default does not fit the type");
          attribute.defaultValue = *value;
        }
        attribute.indexed = boolMember(attributeJson, "indexed");
        // This position is also the attribute's slot in an object's values and sets its place in
        // the column order.
        attribute.index = entity->attributes_.size();
        entity->attributeIndex_[attribute.name] = attribute.index;
        entity->attributes_.push_back(std::move(attribute));
      }
    }

    if (auto relationships = entityJson.find("relationships"); relationships != entityJson.end()) {
      if (!relationships->is_array()) return modelError(entity->name_ + ": \"relationships\" is not an array");
      for (const auto& relationshipJson : *relationships) {
        if (!relationshipJson.is_object()) return modelError(entity->name_ + ": a relationship is not an object");
        NSRelationshipDescription relationship;
        relationship.name = stringMember(relationshipJson, "name");
        if (!addName(relationship.name))
          return modelError(entity->name_ + ": bad or repeated relationship name \"" + relationship.name + "\"");
        relationship.destinationName = stringMember(relationshipJson, "destination");
        relationship.inverseName = stringMember(relationshipJson, "inverse");
        relationship.toMany = boolMember(relationshipJson, "toMany");
        std::string rule = stringMember(relationshipJson, "deleteRule");
        // Without a rule the relationship keeps the default of its description; a misspelt rule is
        // an error.
        if (!rule.empty()) {
          auto parsed = deleteRuleFromName(rule);
          if (!parsed) return modelError(entity->name_ + "." + relationship.name + ": unknown delete rule " + rule);
          relationship.deleteRule = *parsed;
        }
        // Stores a position, not a pointer, because the vector may still move its elements as it
        // grows.
        entity->relationshipIndex_[relationship.name] = entity->relationships_.size();
        entity->relationships_.push_back(std::move(relationship));
      }
    }
    model->entities_.push_back(std::move(entity));
  }

  // Link destinations and inverses; number the to-one slots.
  for (auto& entity : model->entities_) {
    for (auto& relationship : entity->relationships_) {
      const std::string where = entity->name_ + "." + relationship.name;
      // Linking waits for this second pass so that an entity may refer to one declared after it,
      // or to itself.
      relationship.destination = model->entityNamed(relationship.destinationName);
      if (!relationship.destination) return modelError(where + ": unknown destination " + relationship.destinationName);
      if (!relationship.inverseName.empty()) {
        relationship.inverse = relationship.destination->relationshipNamed(relationship.inverseName);
        if (!relationship.inverse) return modelError(where + ": unknown inverse " + relationship.inverseName);
        // Both sides must name each other. If Album.tracks leads to Track with inverse "album",
        // then Track.album must lead to Album with inverse "tracks". Comparing names, not
        // pointers, makes the check work whichever side is linked first.
        if (relationship.inverse->inverseName != relationship.name ||
            relationship.inverse->destinationName != entity->name_)
          return modelError(where + ": inverse " + relationship.inverseName + " does not name it back");
      }
      // Members of a to-many relationship are found through the key stored on the other side, so
      // that side must exist and be to-one. A many-to-many pair has nowhere to store its links and
      // is refused.
      if (relationship.toMany && (!relationship.inverse || relationship.inverse->toMany))
        return modelError(where + ": a to-many relationship needs a to-one inverse");
      if (!relationship.toMany) {
        // Slots count to-one relationships alone: with to-one, to-many, to-one in that order, the
        // slots are 0 and 1. The stored pointer leads into relationships_, which must not grow
        // from here on.
        relationship.toOneSlot = entity->toOne_.size();
        entity->toOne_.push_back(&relationship);
      }
    }
  }
  return std::shared_ptr<const NSManagedObjectModel>(std::move(model));
}

Result<std::shared_ptr<const NSManagedObjectModel>> NSManagedObjectModel::modelFromFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return Error::make("store", 11, "model: cannot read " + path);
  std::stringstream buffer;
  buffer << in.rdbuf();
  // A parse failure comes back as a discarded value, which is tested next, so that a syntax error
  // is reported apart from a well-formed file with bad content.
  Json json = JsonReading::parse(buffer.str());
  if (json.is_discarded()) return Error::make("store", 12, "model: " + path + " is not JSON");
  return modelFromJson(json);
}

Result<std::shared_ptr<const NSManagedObjectModel>> NSManagedObjectModel::modelNamed(const std::string& resourcesRoot,
                                                                                     const std::string& name) {
  // With root "res" and name "library" this reads "res/models/library.json".
  return modelFromFile(resourcesRoot + "/models/" + name + ".json");
}
