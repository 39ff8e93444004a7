/*
 * Turns a bound predicate tree and sort keys into SQL text plus the values that its placeholders
 * refer to. buildSelect drives one SqlBuilder: WHERE and ORDER BY are compiled first, and since
 * either may add joins to the root scope, the FROM clause is put together only after both. The
 * alias counter and the bindings run through the whole statement, sub-selects included, while
 * joins belong to a single Scope.
 */
#include "store/PredicateSql.h"

#include "store/SQLiteConnection.h"

namespace {

using SQLiteNames::quote;

const char* sqlOperator(PredicateOperator op) {
  switch (op) {
    case PredicateOperator::Equal: return "=";
    case PredicateOperator::NotEqual: return "<>";
    case PredicateOperator::Less: return "<";
    case PredicateOperator::LessOrEqual: return "<=";
    case PredicateOperator::Greater: return ">";
    case PredicateOperator::GreaterOrEqual: return ">=";
  }
  return "=";
}

// One FROM clause under construction. Its joins are keyed by the complete hop path from the base
// row, and a sub-select gets a Scope of its own so that its joins land inside its own FROM text.
struct Scope {
  std::string baseAlias;
  std::vector<std::pair<std::vector<const NSRelationshipDescription*>, std::string>> joins;
  std::string joinText;
};

class SqlBuilder {
 public:
  std::vector<StoreValue> bindings;

  // Appending (rather than "t" + ...) sidesteps a GCC 12 -Wrestrict false positive.
  std::string newAlias() {
    std::string alias = "t";
    alias += std::to_string(aliasCount_++);
    return alias;
  }

  // The number is the list size after the push, so the first value is ?1. Because placeholders
  // carry their number, text pieces need not be assembled in the order of the param calls.
  std::string param(const StoreValue& value) {
    bindings.push_back(value);
    std::string placeholder = "?";
    placeholder += std::to_string(bindings.size());
    return placeholder;
  }

  // The alias of the row reached by `hops` from the scope's base row, adding
  // one LEFT JOIN per new hop (a missing link gives NULL columns).
  std::string aliasFor(Scope& scope, const std::vector<const NSRelationshipDescription*>& hops) {
    std::string alias = scope.baseAlias;
    std::vector<const NSRelationshipDescription*> prefix;
    for (const auto* hop : hops) {
      prefix.push_back(hop);
      std::string found;
      // The whole prefix is compared, not just the last hop, since two paths can end in the same
      // relationship but start from different rows. After a.b, the path a.c reuses the join for a
      // and adds one for c.
      for (const auto& [joined, joinedAlias] : scope.joins)
        if (joined == prefix) found = joinedAlias;
      if (found.empty()) {
        found = newAlias();
        scope.joinText += " LEFT JOIN " + quote(hop->destination->name()) + " AS " + found + " ON " + found +
                          ".Z_PK = " + alias + "." + quote(hop->name);
        scope.joins.emplace_back(prefix, found);
      }
      alias = found;
    }
    return alias;
  }

  // A path ending in a relationship reads that relationship's key column, so `relationship` must
  // be set whenever `attribute` is null.
  std::string column(Scope& scope, const BoundKeyPath& path) {
    return aliasFor(scope, path.hops) + "." + quote(path.attribute ? path.attribute->name : path.relationship->name);
  }

  // `negated`: inside a NOT, where SQL's NULL would not turn into true, so
  // comparisons use their NULL-safe forms there. Outside, plain "=" lets
  // SQLite use indexes and turn LEFT JOINs into inner joins.
  std::string compile(const BoundPredicate& predicate, Scope& scope, bool negated) {
    switch (predicate.kind) {
      case PredicateNode::Kind::True: return "1";
      case PredicateNode::Kind::False: return "0";
      case PredicateNode::Kind::And:
      case PredicateNode::Kind::Or: {
        // An empty AND holds and an empty OR does not; going on would produce "()", which is not
        // valid SQL.
        if (predicate.children.empty()) return predicate.kind == PredicateNode::Kind::And ? "1" : "0";
        std::string out = "(";
        for (std::size_t i = 0; i < predicate.children.size(); ++i) {
          if (i) out += predicate.kind == PredicateNode::Kind::And ? " AND " : " OR ";
          out += compile(predicate.children[i], scope, negated);
        }
        return out + ")";
      }
      case PredicateNode::Kind::Not:
        // The flag is passed down through AND, OR and further NOTs and is not flipped back by a
        // double NOT; only a sub-select starts again with false.
        return "NOT (" + compile(predicate.children.at(0), scope, true) + ")";
      case PredicateNode::Kind::Comparison:
        return comparison(predicate, scope, negated);
      case PredicateNode::Kind::AnyComparison:
        return "0";  // bound as SubqueryCount
      case PredicateNode::Kind::SubqueryCount:
        return subquery(predicate, scope);
    }
    return "0";
  }

 private:
  std::string comparison(const BoundPredicate& predicate, Scope& scope, bool negated) {
    std::string col = column(scope, predicate.path);
    // Nil is handled without calling param, because a comparison with a bound NULL would never be
    // true under "=" or "<".
    bool nil = StoreValues::isNil(predicate.value);
    switch (predicate.op) {
      case PredicateOperator::Equal:
        if (nil) return col + " IS NULL";
        // For a NULL column and the value 5, "= ?1" gives NULL, and NOT NULL is still NULL, so the
        // row would be lost. "IS ?1" gives 0, which NOT turns into 1.
        return col + (negated ? " IS " : " = ") + param(predicate.value);
      case PredicateOperator::NotEqual:
        if (nil) return col + " IS NOT NULL";
        // Used in both modes: a NULL column counts as different from the value, where "<>" would
        // give NULL and drop the row.
        return col + " IS NOT " + param(predicate.value);
      default: {
        // Nothing is ordered before or after nil. A literal 0 rather than NULL lets an enclosing
        // NOT turn it into true.
        if (nil) return "0";
        std::string test = col + " " + sqlOperator(predicate.op) + " " + param(predicate.value);
        return negated ? "COALESCE(" + test + ", 0)" : test;
      }
    }
  }

  // Members are tied to their owner through the inverse to-one column, which holds the owner's
  // Z_PK. The predicate must therefore carry `toMany`, its inverse and one child condition. Joins
  // needed to reach the owner go to the outer scope.
  std::string subquery(const BoundPredicate& predicate, Scope& scope) {
    std::string owner = aliasFor(scope, predicate.path.hops);
    Scope member;
    member.baseAlias = newAlias();
    // False even under a NOT: the condition sits in the sub-select's own WHERE, where NULL and
    // false both drop the member, and EXISTS and COUNT never yield NULL themselves. It must be
    // compiled before `body`, as it fills member.joinText.
    std::string condition = compile(predicate.children.at(0), member, false);
    const auto* toMany = predicate.toMany;
    std::string body = "FROM " + quote(toMany->destination->name()) + " AS " + member.baseAlias + member.joinText +
                       " WHERE " + member.baseAlias + "." + quote(toMany->inverse->name) + " = " + owner +
                       ".Z_PK AND " + condition;
    const auto* count = std::get_if<std::int64_t>(&predicate.value);
    // EXISTS can stop at the first match where COUNT visits them all. A count is never negative,
    // so "> 0" means the same as "<> 0", and "<= 0" the same as "= 0".
    if (count && *count == 0) {
      if (predicate.op == PredicateOperator::NotEqual || predicate.op == PredicateOperator::Greater)
        return "EXISTS (SELECT 1 " + body + ")";
      if (predicate.op == PredicateOperator::Equal || predicate.op == PredicateOperator::LessOrEqual)
        return "NOT EXISTS (SELECT 1 " + body + ")";
    }
    return "((SELECT COUNT(*) " + body + ") " + sqlOperator(predicate.op) + " " + param(predicate.value) + ")";
  }

  int aliasCount_ = 0;
};

}  // namespace

// Fixes the column numbers of a fetched row: with two attributes the key is column 0, the
// attributes are 1 and 2, and relationship keys start at 3.
std::string entityColumns(const NSEntityDescription& entity, const std::string& alias) {
  std::string out = alias + ".Z_PK";
  for (const auto& attribute : entity.attributes()) out += ", " + alias + "." + quote(attribute.name);
  for (const auto* relationship : entity.toOneRelationships()) out += ", " + alias + "." + quote(relationship->name);
  return out;
}

SqlQuery buildSelect(const NSEntityDescription& entity, const BoundPredicate* predicate,
                     const std::vector<SqlSortKey>& sorts, std::size_t limit, std::size_t offset, bool countOnly) {
  SqlBuilder builder;
  Scope root;
  // Taken before anything is compiled, so the fetched entity is t0.
  root.baseAlias = builder.newAlias();
  std::string where = predicate ? builder.compile(*predicate, root, false) : std::string();
  std::string order;
  // A count ignores sorts, limit and offset, and so avoids joins that only a sort key would need.
  if (!countOnly) {
    for (const auto& sort : sorts) order += builder.column(root, *sort.path) + (sort.ascending ? " ASC, " : " DESC, ");
    // The key breaks ties, so rows with equal sort values keep a fixed order and pages of an
    // unchanged table neither overlap nor leave gaps.
    order += root.baseAlias + ".Z_PK ASC";
  }
  SqlQuery query;
  query.text = (countOnly ? std::string("SELECT COUNT(*)") : "SELECT " + entityColumns(entity, root.baseAlias)) +
               " FROM " + quote(entity.name()) + " AS " + root.baseAlias + root.joinText;
  if (!where.empty()) query.text += " WHERE " + where;
  if (!countOnly) {
    query.text += " ORDER BY " + order;
    // Zero means no limit. Limit 0 with offset 20 binds -1 and 20, as SQLite accepts OFFSET only
    // after a LIMIT.
    if (limit > 0 || offset > 0) {
      // LIMIT -1 is "no limit" in SQLite.
      std::int64_t rows = limit > 0 ? static_cast<std::int64_t>(limit) : -1;
      query.text += " LIMIT " + builder.param(StoreValue(rows));
      query.text += " OFFSET " + builder.param(StoreValue(static_cast<std::int64_t>(offset)));
    }
  }
  query.bindings = std::move(builder.bindings);
  return query;
}
