/*
 * Compares a database's tables with a model and, where allowed, issues the statements that close
 * the gap. For each entity, existingColumns reads what the file has and columnsOf lists what the
 * model wants; the difference becomes CREATE TABLE, ALTER TABLE or an error. Columns are matched
 * by name alone, so surplus columns and changed types or defaults stay as they are. No transaction
 * is opened here: a caller that wants a failure to undo earlier steps has to hold one.
 */
#include "store/StoreSchema.h"

#include <cmath>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "store/SQLiteConnection.h"

namespace {

using SQLiteNames::quote;

// Agrees with how SQLiteStatement::bind stores values: bools as integers, dates as floating-point
// seconds.
const char* columnType(AttributeType type) {
  switch (type) {
    case AttributeType::String: return "TEXT";
    case AttributeType::Int16:
    case AttributeType::Int32:
    case AttributeType::Int64:
    case AttributeType::Bool: return "INTEGER";
    case AttributeType::Double:
    case AttributeType::Date: return "REAL";
    case AttributeType::Binary: return "BLOB";
  }
  return "";
}

// A DEFAULT clause for the model's default. Schema statements take no
// parameters, so the value is written as a literal: numbers in full
// precision, text quoted with quotes doubled, data as a hex blob.
std::string defaultClause(const StoreValue& value) {
  // Without a clause the column's default is NULL, which reads back as nil.
  if (StoreValues::isNil(value)) return "";
  char buffer[64];
  if (auto s = std::get_if<std::string>(&value)) {
    std::string out = " DEFAULT '";
    for (char c : *s) {
      if (c == '\'') out += '\'';
      out += c;
    }
    return out + "'";
  }
  if (auto i = std::get_if<std::int64_t>(&value)) return " DEFAULT " + std::to_string(*i);
  if (auto b = std::get_if<bool>(&value)) return *b ? " DEFAULT 1" : " DEFAULT 0";
  double number = 0;
  if (auto d = std::get_if<double>(&value)) number = *d;
  if (auto t = std::get_if<NSDate>(&value)) number = t->timeIntervalSince1970();
  if (std::holds_alternative<Data>(value)) {
    static const char* hex = "0123456789ABCDEF";
    std::string out = " DEFAULT X'";
    for (auto byte : std::get<Data>(value)) {
      // High half first: the byte 47 is written as 2F.
      out += hex[byte >> 4];
      out += hex[byte & 15];
    }
    return out + "'";
  }
  // NaN and the infinities have no SQL literal, so such a default is left out.
  if (!std::isfinite(number)) return "";
  // Seventeen significant digits bring every double back unchanged; 0.1 is written as
  // 0.10000000000000001.
  std::snprintf(buffer, sizeof buffer, " DEFAULT %.17g", number);
  return buffer;
}

Result<std::set<std::string>> existingColumns(SQLiteConnection& connection, const std::string& table) {
  auto statement = connection.prepare("SELECT name FROM pragma_table_info(?1)");
  if (!statement) return statement.error();
  StatementScope scope(**statement);
  (*statement)->bind(1, StoreValue(table));
  std::set<std::string> names;
  while (true) {
    auto row = (*statement)->step();
    if (!row) return row.error();
    if (!*row) break;
    names.insert(std::get<std::string>((*statement)->valueAt(0, AttributeType::String)));
  }
  return names;
}

struct Column {
  std::string name;
  std::string declaration;  // type and default
  bool indexed;
};

std::vector<Column> columnsOf(const NSEntityDescription& entity) {
  std::vector<Column> columns;
  for (const auto& attribute : entity.attributes())
    columns.push_back({attribute.name, std::string(columnType(attribute.type)) + defaultClause(attribute.defaultValue),
                       attribute.indexed});
  // Relationship keys are always indexed, as to-many sub-selects find members by their inverse
  // column. They have no default, so a row without a link holds NULL.
  for (const auto* relationship : entity.toOneRelationships())
    columns.push_back({relationship->name, "INTEGER", true});
  return columns;
}

}  // namespace

namespace StoreSchema {

// With `allowChanges` false this only reads, and stops at the first difference.
Status apply(SQLiteConnection& connection, const NSManagedObjectModel& model, bool allowChanges) {
  auto mismatch = [](const std::string& what) {
    return Error::make("store", 20, "the store does not match the model: " + what);
  };
  if (allowChanges) {
    auto status = connection.exec(
        "CREATE TABLE IF NOT EXISTS Z_PRIMARYKEY (Z_ENTITYNAME TEXT PRIMARY KEY, Z_MAX INTEGER NOT NULL)");
    if (!status.ok()) return status;
  } else {
    auto columns = existingColumns(connection, "Z_PRIMARYKEY");
    if (!columns) return columns.error();
    if (columns->empty()) return mismatch("no Z_PRIMARYKEY table");
  }

  for (const auto& entity : model.entities()) {
    const std::string table = quote(entity->name());
    // The plain name is passed because it is bound as a value; the quoted form is for SQL text
    // only.
    auto present = existingColumns(connection, entity->name());
    if (!present) return present.error();
    auto columns = columnsOf(*entity);

    if (present->empty()) {
      if (!allowChanges) return mismatch("no table " + entity->name());
      // An INTEGER PRIMARY KEY is SQLite's own row id, so looking rows up by Z_PK needs no
      // separate index.
      std::string sql = "CREATE TABLE " + table + " (Z_PK INTEGER PRIMARY KEY";
      for (const auto& column : columns) sql += ", " + quote(column.name) + " " + column.declaration;
      sql += ")";
      if (auto status = connection.exec(sql); !status.ok()) return status;
    } else {
      for (const auto& column : columns) {
        // With title in the table and title and pages in the model, only pages is added.
        if (present->count(column.name)) continue;
        if (!allowChanges) return mismatch("no column " + entity->name() + "." + column.name);
        // Rows already there take the column's default.
        auto status =
            connection.exec("ALTER TABLE " + table + " ADD COLUMN " + quote(column.name) + " " + column.declaration);
        if (!status.ok()) return status;
      }
    }
    // A missing index is not reported as a mismatch; it affects speed, not results.
    if (!allowChanges) continue;
    for (const auto& column : columns) {
      if (!column.indexed) continue;
      // Runs on every apply, so an attribute that becomes indexed later gets its index then. Index
      // names are shared by the whole database, hence the entity name inside: "Z_Book_title".
      auto status = connection.exec("CREATE INDEX IF NOT EXISTS " + quote("Z_" + entity->name() + "_" + column.name) +
                                    " ON " + table + " (" + quote(column.name) + ")");
      if (!status.ok()) return status;
    }
  }
  return Status::success();
}

}  // namespace StoreSchema
