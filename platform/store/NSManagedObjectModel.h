#pragma once
// An object model: entities with typed attributes and relationships, read
// from a JSON file (resources/models/NAME.json).
//
// File format:
//
//   {
//     "name": "BookshelfModels",             optional, informational
//     "entities": [
//       {
//         "name": "BookshelfItem",            [A-Za-z_][A-Za-z0-9_]*, unique
//         "attributes": [
//           { "name": "orderIndex",           unique within the entity
//             "type": "int32",                string | int16 | int32 | int64 |
//                                             bool | double | date | binary
//             "default": 0,                   optional; absent means nil. A date
//                                             default is seconds since 1970.
//             "indexed": true,                optional, default false
//             "note": "..." }                 optional, for readers; ignored
//         ],
//         "relationships": [
//           { "name": "bookItem",
//             "destination": "BookItem",      an entity of the same model
//             "toMany": false,                optional, default false
//             "inverse": "bookshelfItem",     optional; when given, the destination's
//                                             relationship of that name must name
//                                             this one back
//             "deleteRule": "cascade" }       nullify (default) | cascade | deny | noAction
//         ]
//       }
//     ]
//   }
//
// A to-many relationship needs a to-one inverse: its members are the objects
// whose inverse points back (many-to-many is not offered). Each to-one
// relationship is a column holding the destination's primary key.

#include <memory>
#include <string>
#include <vector>

#include "foundation/Result.h"
#include "foundation/Types.h"
#include "store/NSEntityDescription.h"

class NSManagedObjectModel {
 public:
  static Result<std::shared_ptr<const NSManagedObjectModel>> modelFromJson(const Json& json);
  static Result<std::shared_ptr<const NSManagedObjectModel>> modelFromFile(const std::string& path);
  // resources/models/NAME.json under `resourcesRoot` (the bundle's folder).
  static Result<std::shared_ptr<const NSManagedObjectModel>> modelNamed(const std::string& resourcesRoot,
                                                                        const std::string& name);

  const std::string& name() const { return name_; }
  const std::vector<std::unique_ptr<NSEntityDescription>>& entities() const { return entities_; }
  const NSEntityDescription* entityNamed(const std::string& name) const;

 private:
  std::string name_;
  std::vector<std::unique_ptr<NSEntityDescription>> entities_;
};
