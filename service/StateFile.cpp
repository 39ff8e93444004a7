/*
 * Keeps JSON documents as rows of one SQLite table, each name beside its serialized text. open()
 * sets up the connection and the table before an object exists, so the other methods rely on both,
 * and the object owns the connection until it is destroyed. Each call prepares a statement of its
 * own; no document is cached between calls.
 */
#include "StateFile.h"

#include <sqlite3.h>

#include <iostream>

std::unique_ptr<StateFile> StateFile::open(const std::string& path, std::string& error) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                      nullptr) != SQLITE_OK) {
    // SQLite usually hands back a handle even when opening fails, so the message is read from it
    // first and the handle is then closed; closing null does nothing.
    error = "cannot open the state file " + path + ": " + (db ? sqlite3_errmsg(db) : "out of memory");
    sqlite3_close(db);
    return nullptr;
  }
  // Set before the first statement, so that the switch to WAL also waits up to 2 seconds for
  // another connection's lock.
  sqlite3_busy_timeout(db, 2000);
  char* message = nullptr;
  // SQLite reads the file lazily: one that is not a database passes the open above and fails here.
  if (sqlite3_exec(db,
                   "PRAGMA journal_mode=WAL;"
                   "CREATE TABLE IF NOT EXISTS documents (name TEXT PRIMARY KEY, body TEXT NOT NULL);",
                   nullptr, nullptr, &message) != SQLITE_OK) {
    error = "the state file " + path + " cannot be used: " + (message ? message : "unknown error");
    sqlite3_free(message);
    sqlite3_close(db);
    return nullptr;
  }
  return std::unique_ptr<StateFile>(new StateFile(db));
}

StateFile::~StateFile() { sqlite3_close(db_); }

std::map<std::string, ServiceJson> StateFile::load() const {
  std::map<std::string, ServiceJson> documents;
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db_, "SELECT name, body FROM documents", -1, &statement, nullptr) != SQLITE_OK)
    return documents;
  while (sqlite3_step(statement) == SQLITE_ROW) {
    const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
    const auto* body = reinterpret_cast<const char*>(sqlite3_column_text(statement, 1));
    // SQLite allows NULL in a TEXT primary key, so a row may lack a name.
    if (!name || !body) continue;
    ServiceJson document = ServiceJson::parse(body, nullptr, false);
    // A document that does not parse is left out rather than stopping the
    // service; the next change of it writes it anew.
    if (document.is_discarded()) {
      std::cerr << "state file: the document " << name << " does not parse; it starts empty\n";
      continue;
    }
    documents[name] = std::move(document);
  }
  sqlite3_finalize(statement);
  return documents;
}

bool StateFile::put(const std::string& name, const ServiceJson& document) {
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db_, "INSERT OR REPLACE INTO documents (name, body) VALUES (?1, ?2)", -1, &statement,
                         nullptr) != SQLITE_OK)
    return false;
  const std::string body = document.dump();
  sqlite3_bind_text(statement, 1, name.c_str(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
  sqlite3_bind_text(statement, 2, body.c_str(), static_cast<int>(body.size()), SQLITE_TRANSIENT);
  // An INSERT returns no rows, so success is SQLITE_DONE, not SQLITE_ROW.
  const bool stored = sqlite3_step(statement) == SQLITE_DONE;
  sqlite3_finalize(statement);
  if (!stored) std::cerr << "state file: cannot store " << name << ": " << sqlite3_errmsg(db_) << "\n";
  return stored;
}

bool StateFile::removeStartingWith(const std::string& prefix) {
  sqlite3_stmt* statement = nullptr;
  // Comparing with substr instead of LIKE keeps % and _ in a prefix literal. An empty prefix
  // equals the empty start of every name and so clears the table.
  if (sqlite3_prepare_v2(db_, "DELETE FROM documents WHERE substr(name, 1, ?2) = ?1", -1, &statement, nullptr) !=
      SQLITE_OK)
    return false;
  sqlite3_bind_text(statement, 1, prefix.c_str(), static_cast<int>(prefix.size()), SQLITE_TRANSIENT);
  sqlite3_bind_int(statement, 2, static_cast<int>(prefix.size()));
  const bool removed = sqlite3_step(statement) == SQLITE_DONE;
  sqlite3_finalize(statement);
  if (!removed) std::cerr << "state file: cannot remove " << prefix << "*: " << sqlite3_errmsg(db_) << "\n";
  return removed;
}
