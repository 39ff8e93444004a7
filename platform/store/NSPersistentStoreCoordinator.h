#pragma once
// One SQLite store file under one model. The coordinator creates the tables
// the model needs, adds missing tables and columns when a newer model opens
// an older file (automatic migration), numbers new objects, and lends SQLite
// connections to the contexts that work on it: each connection is used by one
// thread at a time, so contexts on different threads read and write at once
// (WAL journal; a writer waits for another up to the busy time-out instead
// of failing with "database is locked").

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/Result.h"
#include "store/NSManagedObjectModel.h"

class SQLiteConnection;

struct StoreOptions {
  // Add the tables and columns that the model has and the file lacks. When
  // off, such a file is refused (the store does not match the model).
  bool automaticMigration = true;
  // How long a writer waits for another writer before giving up.
  int busyTimeoutMilliseconds = 30000;
};

class NSPersistentStoreCoordinator : public std::enable_shared_from_this<NSPersistentStoreCoordinator> {
 public:
  static std::shared_ptr<NSPersistentStoreCoordinator> create(std::shared_ptr<const NSManagedObjectModel> model);
  // create() followed by addSQLiteStore().
  static Result<std::shared_ptr<NSPersistentStoreCoordinator>> open(std::shared_ptr<const NSManagedObjectModel> model,
                                                                    const std::string& path,
                                                                    StoreOptions options = {});
  // Removes a store file with its WAL and shared-memory companions (for a
  // store that cannot be opened and is to be made again).
  static Status destroySQLiteStore(const std::string& path);

  ~NSPersistentStoreCoordinator();
  NSPersistentStoreCoordinator(const NSPersistentStoreCoordinator&) = delete;
  NSPersistentStoreCoordinator& operator=(const NSPersistentStoreCoordinator&) = delete;

  // Opens (creating when missing) the SQLite file and brings its tables in
  // line with the model. One store per coordinator.
  Status addSQLiteStore(const std::string& path, StoreOptions options = {});

  const std::shared_ptr<const NSManagedObjectModel>& managedObjectModel() const { return model_; }
  bool hasStore() const;
  std::string storePath() const;

  // ---- For contexts ----

  // A connection lent to one thread; it goes back to the pool when the lease ends.
  class ConnectionLease {
   public:
    ConnectionLease(std::shared_ptr<NSPersistentStoreCoordinator> owner, std::unique_ptr<SQLiteConnection> connection);
    ConnectionLease(ConnectionLease&&) noexcept;
    ConnectionLease& operator=(ConnectionLease&&) = delete;
    ConnectionLease(const ConnectionLease&) = delete;
    ~ConnectionLease();
    SQLiteConnection& operator*() const { return *connection_; }
    SQLiteConnection* operator->() const { return connection_.get(); }

   private:
    std::shared_ptr<NSPersistentStoreCoordinator> owner_;
    std::unique_ptr<SQLiteConnection> connection_;
  };
  Result<ConnectionLease> acquireConnection();

  // Called with the SQL of every statement run for this store from now on,
  // on the thread that runs it (diagnostics: counting a fetch's queries,
  // tracing writes). An empty function stops it.
  void setStatementObserver(std::function<void(const std::string& sql)> observer);

  // A new primary key for an object of `entity`, never handed out before in
  // this file (keys are reserved in blocks, so numbering is cheap).
  Result<std::int64_t> allocatePrimaryKey(const NSEntityDescription& entity);

 private:
  explicit NSPersistentStoreCoordinator(std::shared_ptr<const NSManagedObjectModel> model);
  void releaseConnection(std::unique_ptr<SQLiteConnection> connection);

  struct KeyBlock {
    std::int64_t next = 0;
    std::int64_t end = 0;  // exclusive
  };

  std::shared_ptr<const NSManagedObjectModel> model_;
  mutable std::mutex mutex_;
  std::string path_;
  StoreOptions options_;
  bool open_ = false;
  std::vector<std::unique_ptr<SQLiteConnection>> idle_;
  std::shared_ptr<const std::function<void(const std::string&)>> statementObserver_;
  std::vector<KeyBlock> keyBlocks_;  // by entity index
  std::mutex keyMutex_;
};
