#pragma once
// Compiles a bound predicate and sort keys to one SELECT over the entity's
// table (alias t0), with LEFT JOINs for to-one key paths and correlated
// sub-selects for to-many conditions. Every value is a numbered parameter.

#include <cstddef>
#include <string>
#include <vector>

#include "foundation/Result.h"
#include "store/PredicateBinding.h"

struct SqlQuery {
  std::string text;
  std::vector<StoreValue> bindings;  // ?1, ?2, ... in order
};

struct SqlSortKey {
  const BoundKeyPath* path;
  bool ascending;
};

// Columns of a row as fetched: Z_PK, the attributes in model order, then the
// to-one relationship keys in slot order.
std::string entityColumns(const NSEntityDescription& entity, const std::string& alias);

// SELECT <entity columns> (or COUNT(*) when `countOnly`) FROM the entity
// WHERE predicate ORDER BY sorts, Z_PK LIMIT/OFFSET. Without a predicate
// every row qualifies.
SqlQuery buildSelect(const NSEntityDescription& entity, const BoundPredicate* predicate,
                     const std::vector<SqlSortKey>& sorts, std::size_t limit, std::size_t offset, bool countOnly);
