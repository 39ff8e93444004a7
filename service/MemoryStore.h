#pragma once
// Accounts, shelves and reading histories, kept in memory for the run so
// that the client's actions show their effect. Thread-safe.

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Catalogue.h"

// One comic on a shelf: the shelf record's id and when it was added.
struct ShelfRecord {
  std::string recordId;
  std::string comicId;
  long long createTime = 0;
};

// A comic's latest update as the shelf list reports it.
struct ComicUpdate {
  long long newTime = 0;
  std::string newId;
};

struct ServiceAccount {
  std::string uid;
  std::string token;
  std::string name;
};

class MemoryStore {
 public:
  // Creates the account or gives it a new token.
  ServiceAccount signIn(const std::string& uid, const std::string& name);
  // The account whose uid and token match, if any.
  std::optional<ServiceAccount> account(const std::string& uid, const std::string& token) const;

  std::vector<std::string> shelf(const std::string& uid) const;
  // Adds (true) or removes (false) a comic; false when nothing changed.
  bool setOnShelf(const std::string& uid, const std::string& comicId, bool present);

  // Whether an account with that uid has signed in.
  bool hasAccount(const std::string& uid) const;
  // The shelf with its records, newest addition first.
  std::vector<ShelfRecord> shelfRecords(const std::string& uid) const;
  // Overrides a comic's latest update (tests); nullopt when none was set.
  void setComicUpdate(const std::string& comicId, ComicUpdate update);
  std::optional<ComicUpdate> comicUpdate(const std::string& comicId) const;
  // Batches of offline reading reports, as received.
  void recordOfflineData(ServiceJson batch);
  ServiceJson offlineData() const;
  // Test switches by name ("shelf_list_mode", "shelf_remove_sta", ...); "" when unset.
  void setSwitch(const std::string& name, const std::string& value);
  std::string switchValue(const std::string& name) const;

  // Newest first; an entry for the same comic replaces the older one.
  void recordHistory(const std::string& uid, ServiceJson entry);
  ServiceJson history(const std::string& uid) const;
  // Removes the entries of these comics; the number removed.
  int removeHistory(const std::string& uid, const std::vector<std::string>& comicIds);

 private:
  mutable std::mutex mutex_;
  std::map<std::string, ServiceAccount> accounts_;
  std::map<std::string, std::vector<std::string>> shelves_;
  std::map<std::string, std::vector<ServiceJson>> histories_;
  unsigned long long nextToken_ = 1;
  std::map<std::string, std::map<std::string, ShelfRecord>> shelfRecords_;  // by uid, then comic id
  unsigned long long nextShelfRecord_ = 1;
  std::map<std::string, ComicUpdate> comicUpdates_;
  std::vector<ServiceJson> offlineData_;
  std::map<std::string, std::string> switches_;
};
