#pragma once
// A thin RAII layer over one SQLite connection, used inside the store only:
// prepared statements cached by their SQL text, values bound by number,
// errors as results.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

#include "foundation/Result.h"
#include "store/StoreValue.h"

struct sqlite3;
struct sqlite3_stmt;

class SQLiteStatement {
 public:
  explicit SQLiteStatement(sqlite3_stmt* statement) : statement_(statement) {}
  ~SQLiteStatement();
  SQLiteStatement(const SQLiteStatement&) = delete;
  SQLiteStatement& operator=(const SQLiteStatement&) = delete;

  // Parameters are numbered from 1.
  void bind(int index, const StoreValue& value);
  void bindInt64(int index, std::int64_t value);
  // True when a row is ready, false when done; an error otherwise.
  Result<bool> step();
  void reset();

  bool isNull(int column) const;
  std::int64_t int64At(int column) const;
  // The column read as the attribute type; nil for SQL NULL.
  StoreValue valueAt(int column, AttributeType type) const;

 private:
  friend class SQLiteConnection;
  sqlite3_stmt* statement_;
  sqlite3* database() const;
};

// Told the SQL text of every statement about to run on a connection.
using SQLiteStatementObserver = std::function<void(const std::string& sql)>;

class SQLiteConnection {
 public:
  static Result<std::unique_ptr<SQLiteConnection>> open(const std::string& path, int busyTimeoutMilliseconds);
  ~SQLiteConnection();
  SQLiteConnection(const SQLiteConnection&) = delete;
  SQLiteConnection& operator=(const SQLiteConnection&) = delete;

  // Runs statements without parameters (schema, pragmas, transactions).
  Status exec(const std::string& sql);
  // A cached statement, reset and with its bindings cleared.
  Result<SQLiteStatement*> prepare(const std::string& sql);
  int changes() const;
  Error lastError(const std::string& what) const;
  // Every later exec() and prepare() is reported to `observer` (none: null).
  void setStatementObserver(std::shared_ptr<const SQLiteStatementObserver> observer) {
    observer_ = std::move(observer);
  }

 private:
  explicit SQLiteConnection(sqlite3* database) : database_(database) {}
  void notifyObserver(const std::string& sql) const {
    if (observer_ && *observer_) (*observer_)(sql);
  }
  sqlite3* database_;
  std::shared_ptr<const SQLiteStatementObserver> observer_;
  std::unordered_map<std::string, std::unique_ptr<SQLiteStatement>> statements_;
};

// Resets a cached statement when the scope ends, so it holds no read lock.
class StatementScope {
 public:
  explicit StatementScope(SQLiteStatement& statement) : statement_(statement) {}
  ~StatementScope() { statement_.reset(); }
  StatementScope(const StatementScope&) = delete;
  StatementScope& operator=(const StatementScope&) = delete;

 private:
  SQLiteStatement& statement_;
};

// BEGIN IMMEDIATE ... COMMIT; rolls back when it ends uncommitted. Taking the
// write lock at the start means a writer waits (busy time-out) instead of
// failing halfway when another connection writes.
class WriteTransaction {
 public:
  explicit WriteTransaction(SQLiteConnection& connection) : connection_(connection) {}
  ~WriteTransaction();
  WriteTransaction(const WriteTransaction&) = delete;
  WriteTransaction& operator=(const WriteTransaction&) = delete;

  Status begin();
  Status commit();

 private:
  SQLiteConnection& connection_;
  bool open_ = false;
};

namespace SQLiteNames {
// "name" with embedded quotes doubled.
std::string quote(const std::string& identifier);
}  // namespace SQLiteNames
