/*
 * Opens a SQLite store, pools connections to it and reserves primary keys in blocks.
 * addSQLiteStore matches the tables to the model on a first connection, which then seeds the pool;
 * acquireConnection lends a pooled or new one as a lease, whose destructor returns it through
 * releaseConnection. mutex_ guards the path, options, observer and pool. allocatePrimaryKey holds
 * keyMutex_ and takes mutex_ inside it, so code that holds mutex_ must not ask for a key.
 */
#include "store/NSPersistentStoreCoordinator.h"

#include <filesystem>
#include <system_error>

#include "store/SQLiteConnection.h"
#include "store/StoreGeneration.h"
#include "store/StoreSchema.h"

namespace {
// Keys reserved per trip to Z_PRIMARYKEY; gaps are harmless.
constexpr std::int64_t kKeyBlockSize = 1024;
}  // namespace

NSPersistentStoreCoordinator::NSPersistentStoreCoordinator(std::shared_ptr<const NSManagedObjectModel> model)
    : model_(std::move(model)) {
  // A fresh block has next == end == 0, so the first key request for an entity goes to the file.
  keyBlocks_.resize(model_ ? model_->entities().size() : 0);
}

// Defined here because the header only declares SQLiteConnection, and destroying idle_ needs the
// complete type.
NSPersistentStoreCoordinator::~NSPersistentStoreCoordinator() = default;

std::shared_ptr<NSPersistentStoreCoordinator> NSPersistentStoreCoordinator::create(
    std::shared_ptr<const NSManagedObjectModel> model) {
  if (!model) return nullptr;
  // The constructor is private, so make_shared cannot reach it. A shared_ptr must own the object
  // because acquireConnection calls shared_from_this().
  return std::shared_ptr<NSPersistentStoreCoordinator>(new NSPersistentStoreCoordinator(std::move(model)));
}

Result<std::shared_ptr<NSPersistentStoreCoordinator>> NSPersistentStoreCoordinator::open(
    std::shared_ptr<const NSManagedObjectModel> model, const std::string& path, StoreOptions options) {
  auto coordinator = create(std::move(model));
  if (!coordinator) return Error::make("store", 1, "no model");
  auto status = coordinator->addSQLiteStore(path, options);
  if (!status.ok()) return status.error();
  return coordinator;
}

Status NSPersistentStoreCoordinator::destroySQLiteStore(const std::string& path) {
  std::error_code error;
  for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
    // An absent file is no error for remove(), so missing companions are fine. A real failure
    // stops the loop, with earlier files already gone and advance() not called.
    std::filesystem::remove(path + suffix, error);
    if (error) return Error::make("store", 2, "cannot remove " + path + suffix + ": " + error.message());
  }
  StoreGeneration::advance();
  return Status::success();
}

Status NSPersistentStoreCoordinator::addSQLiteStore(const std::string& path, StoreOptions options) {
  {
    std::lock_guard lock(mutex_);
    if (open_) return Error::make("store", 3, "the coordinator already has a store");
  }
  auto parent = std::filesystem::path(path).parent_path();
  std::error_code ignored;
  // A bare file name has no parent to create. An error here is dropped because the open below
  // fails if the folder is missing.
  if (!parent.empty()) std::filesystem::create_directories(parent, ignored);

  auto connection = SQLiteConnection::open(path, options.busyTimeoutMilliseconds);
  if (!connection) return connection.error();
  {
    // The transaction object ends with this block, before its connection joins the pool. An early
    // return leaves open_ false, so the call can be repeated.
    WriteTransaction transaction(**connection);
    if (auto status = transaction.begin(); !status.ok()) return status;
    if (auto status = StoreSchema::apply(**connection, *model_, options.automaticMigration); !status.ok())
      return status;
    if (auto status = transaction.commit(); !status.ok()) return status;
  }
  std::lock_guard lock(mutex_);
  path_ = path;
  options_ = options;
  open_ = true;
  idle_.push_back(std::move(*connection));
  return Status::success();
}

bool NSPersistentStoreCoordinator::hasStore() const {
  std::lock_guard lock(mutex_);
  return open_;
}

std::string NSPersistentStoreCoordinator::storePath() const {
  std::lock_guard lock(mutex_);
  return path_;
}

NSPersistentStoreCoordinator::ConnectionLease::ConnectionLease(std::shared_ptr<NSPersistentStoreCoordinator> owner,
                                                               std::unique_ptr<SQLiteConnection> connection)
    : owner_(std::move(owner)), connection_(std::move(connection)) {}

NSPersistentStoreCoordinator::ConnectionLease::ConnectionLease(ConnectionLease&& other) noexcept
    : owner_(std::move(other.owner_)), connection_(std::move(other.connection_)) {}

NSPersistentStoreCoordinator::ConnectionLease::~ConnectionLease() {
  // A moved-from lease has null members and returns nothing. owner_ keeps the coordinator alive
  // until the connection is back.
  if (owner_ && connection_) owner_->releaseConnection(std::move(connection_));
}

Result<NSPersistentStoreCoordinator::ConnectionLease> NSPersistentStoreCoordinator::acquireConnection() {
  std::string path;
  int timeout = 0;
  std::shared_ptr<const std::function<void(const std::string&)>> observer;
  {
    std::lock_guard lock(mutex_);
    if (!open_) return Error::make("store", 4, "the coordinator has no store");
    if (!idle_.empty()) {
      auto connection = std::move(idle_.back());
      idle_.pop_back();
      // A pooled connection may still carry the observer of an earlier lease.
      connection->setStatementObserver(statementObserver_);
      return ConnectionLease(shared_from_this(), std::move(connection));
    }
    path = path_;
    timeout = options_.busyTimeoutMilliseconds;
    observer = statementObserver_;
  }
  // Opened outside the lock from the copied settings, so a slow open does not hold up other
  // threads.
  auto connection = SQLiteConnection::open(path, timeout);
  if (!connection) return connection.error();
  (*connection)->setStatementObserver(std::move(observer));
  return ConnectionLease(shared_from_this(), std::move(*connection));
}

void NSPersistentStoreCoordinator::setStatementObserver(std::function<void(const std::string& sql)> observer) {
  std::lock_guard lock(mutex_);
  statementObserver_ =
      observer ? std::make_shared<const std::function<void(const std::string&)>>(std::move(observer)) : nullptr;
}

void NSPersistentStoreCoordinator::releaseConnection(std::unique_ptr<SQLiteConnection> connection) {
  std::lock_guard lock(mutex_);
  // A few idle connections cover the threads that use the store at once.
  if (idle_.size() < 8) idle_.push_back(std::move(connection));
}

Result<std::int64_t> NSPersistentStoreCoordinator::allocatePrimaryKey(const NSEntityDescription& entity) {
  std::lock_guard keyLock(keyMutex_);
  if (entity.index() >= keyBlocks_.size()) return Error::make("store", 5, "entity not in this model");
  KeyBlock& block = keyBlocks_[entity.index()];
  if (block.next < block.end) return block.next++;

  auto lease = acquireConnection();
  if (!lease) return lease.error();
  SQLiteConnection& connection = **lease;
  // Destroyed before the lease, while the connection is still on loan. Reading the maximum and
  // raising it in one transaction keeps another coordinator on the file from reserving the same
  // range.
  WriteTransaction transaction(connection);
  if (auto status = transaction.begin(); !status.ok()) return status.error();

  std::int64_t highest = 0;
  {
    auto select = connection.prepare("SELECT Z_MAX FROM Z_PRIMARYKEY WHERE Z_ENTITYNAME = ?1");
    if (!select) return select.error();
    StatementScope scope(**select);
    (*select)->bind(1, StoreValue(entity.name()));
    auto row = (*select)->step();
    if (!row) return row.error();
    if (*row) highest = (*select)->int64At(0);
  }
  // Rows written before Z_PRIMARYKEY knew the entity still count.
  {
    auto select = connection.prepare("SELECT COALESCE(MAX(Z_PK), 0) FROM " + SQLiteNames::quote(entity.name()));
    if (!select) return select.error();
    StatementScope scope(**select);
    auto row = (*select)->step();
    if (!row) return row.error();
    // The larger maximum wins: a Z_MAX of 1024 with rows up to 3000 gives 3000.
    if (*row && (*select)->int64At(0) > highest) highest = (*select)->int64At(0);
  }
  {
    auto upsert = connection.prepare(
        "INSERT INTO Z_PRIMARYKEY (Z_ENTITYNAME, Z_MAX) VALUES (?1, ?2) "
        "ON CONFLICT(Z_ENTITYNAME) DO UPDATE SET Z_MAX = excluded.Z_MAX");
    if (!upsert) return upsert.error();
    StatementScope scope(**upsert);
    (*upsert)->bind(1, StoreValue(entity.name()));
    (*upsert)->bindInt64(2, highest + kKeyBlockSize);
    auto done = (*upsert)->step();
    if (!done) return done.error();
  }
  if (auto status = transaction.commit(); !status.ok()) return status.error();
  // Set only after the commit, so a failure leaves the block spent and the next call tries again.
  // With highest 0 the file records 1024, next is 1 and end is 1025: this call returns 1 and the
  // block covers 1 to 1024.
  block.next = highest + 1;
  block.end = highest + kKeyBlockSize + 1;
  return block.next++;
}
