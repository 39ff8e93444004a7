#pragma once
// The demo service's state on disk: one SQLite file of named JSON documents
// (an account list, a shelf, a history...). Each document is written in its
// own transaction as the change is answered, so a restart of the service,
// or a kill, keeps everything answered before it.

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "Catalogue.h"

struct sqlite3;

class StateFile {
 public:
  // Opens (creating when missing) the file; nullptr with `error` set when it
  // cannot be opened or is not a state file.
  static std::unique_ptr<StateFile> open(const std::string& path, std::string& error);
  ~StateFile();
  StateFile(const StateFile&) = delete;
  StateFile& operator=(const StateFile&) = delete;

  // Every stored document by name.
  std::map<std::string, ServiceJson> load() const;
  // Stores (replaces) one document; false when the write failed.
  bool put(const std::string& name, const ServiceJson& document);
  // Removes every document whose name starts with `prefix`.
  bool removeStartingWith(const std::string& prefix);

 private:
  explicit StateFile(sqlite3* db) : db_(db) {}
  sqlite3* db_;
};
