/*
 * Wraps SQLite's C calls in owning C++ objects. A connection is opened and configured, prepare
 * hands out statements that its cache keeps owning, and callers bind, step until false, read
 * columns and reset. Failures in open, exec, prepare and step come back as Error values with
 * SQLite's code and message. WriteTransaction sends its BEGIN, COMMIT and ROLLBACK through exec,
 * so a statement observer sees them as well.
 */
#include "store/SQLiteConnection.h"

#include <sqlite3.h>

SQLiteStatement::~SQLiteStatement() { sqlite3_finalize(statement_); }

sqlite3* SQLiteStatement::database() const { return sqlite3_db_handle(statement_); }

void SQLiteStatement::bind(int index, const StoreValue& value) {
  if (auto s = std::get_if<std::string>(&value)) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes during the call, so the value may be a
    // temporary, as it is in bind(1, StoreValue(table)).
    sqlite3_bind_text(statement_, index, s->data(), static_cast<int>(s->size()), SQLITE_TRANSIENT);
  } else if (auto i = std::get_if<std::int64_t>(&value)) {
    sqlite3_bind_int64(statement_, index, *i);
  } else if (auto d = std::get_if<double>(&value)) {
    sqlite3_bind_double(statement_, index, *d);
  } else if (auto b = std::get_if<bool>(&value)) {
    // SQLite has no boolean storage class; valueAt turns any nonzero integer back into true.
    sqlite3_bind_int64(statement_, index, *b ? 1 : 0);
  } else if (auto t = std::get_if<NSDate>(&value)) {
    sqlite3_bind_double(statement_, index, t->timeIntervalSince1970());
  } else if (auto data = std::get_if<Data>(&value)) {
    // An empty blob is still a value, not NULL.
    sqlite3_bind_blob(statement_, index, data->empty() ? "" : static_cast<const void*>(data->data()),
                      static_cast<int>(data->size()), SQLITE_TRANSIENT);
  } else {
    sqlite3_bind_null(statement_, index);
  }
}

void SQLiteStatement::bindInt64(int index, std::int64_t value) { sqlite3_bind_int64(statement_, index, value); }

Result<bool> SQLiteStatement::step() {
  int rc = sqlite3_step(statement_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  return Error::make("store", rc, std::string("sqlite: ") + sqlite3_errmsg(database()));
}

void SQLiteStatement::reset() {
  // The return code only repeats the failure of the last step, which step has already reported.
  sqlite3_reset(statement_);
  // sqlite3_reset keeps the bound values. Without this, a parameter left unbound by the next user
  // would still hold the previous one's value.
  sqlite3_clear_bindings(statement_);
}

bool SQLiteStatement::isNull(int column) const { return sqlite3_column_type(statement_, column) == SQLITE_NULL; }

std::int64_t SQLiteStatement::int64At(int column) const { return sqlite3_column_int64(statement_, column); }

StoreValue SQLiteStatement::valueAt(int column, AttributeType type) const {
  // Checked first because SQLite's typed readers give 0 or empty for NULL, which could not be told
  // apart from a stored 0 or empty value.
  if (isNull(column)) return StoreValue();
  switch (type) {
    case AttributeType::String: {
      auto text = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
      // Asked after the text call, which may convert the value, so that the size is that of the
      // UTF-8 text. Passing the size also keeps embedded zero bytes.
      int size = sqlite3_column_bytes(statement_, column);
      return StoreValue(std::string(text ? text : "", static_cast<std::size_t>(size)));
    }
    case AttributeType::Int16:
    case AttributeType::Int32:
    case AttributeType::Int64:
      return StoreValue(static_cast<std::int64_t>(sqlite3_column_int64(statement_, column)));
    case AttributeType::Bool:
      return StoreValue(sqlite3_column_int64(statement_, column) != 0);
    case AttributeType::Double:
      return StoreValue(sqlite3_column_double(statement_, column));
    case AttributeType::Date:
      return StoreValue(NSDate(sqlite3_column_double(statement_, column)));
    case AttributeType::Binary: {
      auto bytes = static_cast<const std::uint8_t*>(sqlite3_column_blob(statement_, column));
      int size = sqlite3_column_bytes(statement_, column);
      // SQLite gives a null pointer for a zero-length blob. NULL was ruled out above, so this is
      // an empty value.
      return StoreValue(bytes ? Data(bytes, bytes + size) : Data());
    }
  }
  return StoreValue();
}

Result<std::unique_ptr<SQLiteConnection>> SQLiteConnection::open(const std::string& path,
                                                                 int busyTimeoutMilliseconds) {
  sqlite3* database = nullptr;
  // NOMUTEX turns off SQLite's own locking of the connection, so two threads must not use it at
  // the same time.
  int rc = sqlite3_open_v2(path.c_str(), &database,
                           SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    // A failed open usually still yields a handle, which holds the message and has to be closed.
    // The text is copied before the close.
    std::string message = database ? sqlite3_errmsg(database) : "out of memory";
    sqlite3_close(database);
    return Error::make("store", rc, "sqlite: cannot open " + path + ": " + message);
  }
  // Owned from here on, so the error return below closes the database.
  std::unique_ptr<SQLiteConnection> connection(new SQLiteConnection(database));
  sqlite3_busy_timeout(database, busyTimeoutMilliseconds);
  sqlite3_extended_result_codes(database, 1);
  // WAL lets readers go on while one writer writes; NORMAL sync is safe with WAL.
  if (auto status = connection->exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;"); !status.ok())
    return status.error();
  return connection;
}

SQLiteConnection::~SQLiteConnection() {
  statements_.clear();  // finalize before closing
  sqlite3_close(database_);
}

Status SQLiteConnection::exec(const std::string& sql) {
  notifyObserver(sql);
  char* message = nullptr;
  int rc = sqlite3_exec(database_, sql.c_str(), nullptr, nullptr, &message);
  if (rc == SQLITE_OK) return Status::success();
  std::string text = message ? message : sqlite3_errstr(rc);
  sqlite3_free(message);
  return Error::make("store", rc, "sqlite: " + text);
}

// The same SQL text gives the same statement object, so preparing it again resets a run still in
// progress. The pointer belongs to the cache and is good only until the cache is emptied.
Result<SQLiteStatement*> SQLiteConnection::prepare(const std::string& sql) {
  notifyObserver(sql);
  auto it = statements_.find(sql);
  if (it != statements_.end()) {
    it->second->reset();
    return it->second.get();
  }
  sqlite3_stmt* statement = nullptr;
  int rc = sqlite3_prepare_v3(database_, sql.c_str(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT,
                              &statement, nullptr);
  if (rc != SQLITE_OK) return lastError("prepare");
  // Keep the cache bounded: fetch SQL varies with predicates.
  if (statements_.size() > 256) statements_.clear();
  auto owned = std::make_unique<SQLiteStatement>(statement);
  auto raw = owned.get();
  statements_.emplace(sql, std::move(owned));
  return raw;
}

int SQLiteConnection::changes() const { return sqlite3_changes(database_); }

Error SQLiteConnection::lastError(const std::string& what) const {
  return Error::make("store", sqlite3_extended_errcode(database_), "sqlite: " + what + ": " + sqlite3_errmsg(database_));
}

WriteTransaction::~WriteTransaction() {
  // A destructor cannot return a status, so the result is dropped.
  if (open_) (void)connection_.exec("ROLLBACK");
}

Status WriteTransaction::begin() {
  auto status = connection_.exec("BEGIN IMMEDIATE");
  // Stays false when BEGIN fails, so that the destructor sends no ROLLBACK without a transaction.
  open_ = status.ok();
  return status;
}

Status WriteTransaction::commit() {
  auto status = connection_.exec("COMMIT");
  // After a failed COMMIT the flag stays set and the destructor rolls back.
  if (status.ok()) open_ = false;
  return status;
}

namespace SQLiteNames {
// Identifiers cannot be bound as parameters, so they go into the text quoted: a"b becomes "a""b".
std::string quote(const std::string& identifier) {
  std::string out = "\"";
  for (char c : identifier) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
  return out;
}
}  // namespace SQLiteNames
