#pragma once
// Accounts, shelves and reading histories, kept in memory so that the
// client's actions show their effect, and with a state file also on disk,
// written as each change is made, so that they survive a restart. Test
// switches and overrides stay in memory. The other route groups keep what
// users wrote (comments, votes, Dravo logins) through the named documents
// below, in the same file. Thread-safe.

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Catalogue.h"
#include "StateFile.h"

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
  // Loads the state kept in the file at `path` (creating it when missing)
  // and keeps every later change there too; false with `error` set when the
  // file cannot be used.
  bool attachStateFile(const std::string& path, std::string& error);
  // True the first time it is asked for `what` in this state (the state
  // file's lifetime, else the run's): sample data is seeded once.
  bool seedOnce(const std::string& what);

  // Creates the account or gives it a new token.
  ServiceAccount signIn(const std::string& uid, const std::string& name);
  // The account whose uid and token match, if any.
  std::optional<ServiceAccount> account(const std::string& uid, const std::string& token) const;

  std::vector<std::string> shelf(const std::string& uid) const;
  // Adds (true) or removes (false) a comic; false when nothing changed.
  bool setOnShelf(const std::string& uid, const std::string& comicId, bool present);

  // ---- Documents of the other route groups ----
  // The documents whose names start with `prefix`, as the state file held
  // them when attached (and as kept since); none without a state file.
  std::map<std::string, ServiceJson> keptDocuments(const std::string& prefix) const;
  // Writes one document now; nothing without a state file.
  void keepDocument(const std::string& name, const ServiceJson& document);
  // Removes the documents whose names start with `prefix` (test resets).
  void forgetDocuments(const std::string& prefix);
  // The SHA-256 digest of a secret, in hex: what the file keeps of tokens.
  static std::string digestOf(const std::string& secret);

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

  // Newest first by "history_time" (an entry without one counts as the
  // newest); an entry replaces the comic's earlier one, but never one read
  // later than itself.
  void recordHistory(const std::string& uid, ServiceJson entry);
  ServiceJson history(const std::string& uid) const;
  // Removes the entries of these comics; the number removed.
  int removeHistory(const std::string& uid, const std::vector<std::string>& comicIds);

 private:
  // An account as kept: the token only as its SHA-256 digest.
  struct StoredAccount {
    std::string uid;
    std::string tokenDigest;
    std::string name;
  };
  // Writes the documents a change touched (under the lock).
  void persistAccounts();
  void persistShelf(const std::string& uid);
  void persistHistory(const std::string& uid);
  void persistOfflineData();

  mutable std::mutex mutex_;
  std::unique_ptr<StateFile> stateFile_;
  std::map<std::string, StoredAccount> accounts_;
  std::map<std::string, bool> seeded_;
  std::map<std::string, std::vector<std::string>> shelves_;
  std::map<std::string, std::vector<ServiceJson>> histories_;
  unsigned long long nextToken_ = 1;
  std::map<std::string, std::map<std::string, ShelfRecord>> shelfRecords_;  // by uid, then comic id
  unsigned long long nextShelfRecord_ = 1;
  std::map<std::string, ComicUpdate> comicUpdates_;
  std::vector<ServiceJson> offlineData_;
  std::map<std::string, std::string> switches_;
  // Documents of the other route groups, by name.
  std::map<std::string, ServiceJson> kept_;
};
