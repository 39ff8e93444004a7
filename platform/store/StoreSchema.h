#pragma once
// Brings a store file's tables in line with a model: one table per entity
// (Z_PK, a column per attribute, a column per to-one relationship), indexes
// for indexed attributes and relationship keys, and Z_PRIMARYKEY, which
// remembers the highest key handed out per entity.

#include "foundation/Result.h"
#include "store/NSManagedObjectModel.h"

class SQLiteConnection;

namespace StoreSchema {
// Creates what is missing (tables, columns with their defaults, indexes).
// With `allowChanges` false, a missing table or column is an error instead.
Status apply(SQLiteConnection& connection, const NSManagedObjectModel& model, bool allowChanges);
}  // namespace StoreSchema
