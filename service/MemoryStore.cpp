#include "MemoryStore.h"

#include <algorithm>
#include <ctime>
#include <random>

ServiceAccount MemoryStore::signIn(const std::string& uid, const std::string& name) {
  std::lock_guard lock(mutex_);
  static std::mt19937_64 random{std::random_device{}()};
  ServiceAccount& account = accounts_[uid];
  account.uid = uid;
  account.name = name;
  account.token = std::to_string(random()) + std::to_string(nextToken_++);
  return account;
}

std::optional<ServiceAccount> MemoryStore::account(const std::string& uid, const std::string& token) const {
  std::lock_guard lock(mutex_);
  auto found = accounts_.find(uid);
  if (found == accounts_.end() || token.empty() || found->second.token != token) return std::nullopt;
  return found->second;
}

std::vector<std::string> MemoryStore::shelf(const std::string& uid) const {
  std::lock_guard lock(mutex_);
  auto found = shelves_.find(uid);
  return found == shelves_.end() ? std::vector<std::string>{} : found->second;
}

bool MemoryStore::setOnShelf(const std::string& uid, const std::string& comicId, bool present) {
  std::lock_guard lock(mutex_);
  auto& shelf = shelves_[uid];
  auto found = std::find(shelf.begin(), shelf.end(), comicId);
  if (present == (found != shelf.end())) return false;
  if (present) {
    shelf.insert(shelf.begin(), comicId);
    shelfRecords_[uid][comicId] = ShelfRecord{std::to_string(nextShelfRecord_++), comicId,
                                              static_cast<long long>(std::time(nullptr))};
  } else {
    shelf.erase(found);
    shelfRecords_[uid].erase(comicId);
  }
  return true;
}

bool MemoryStore::hasAccount(const std::string& uid) const {
  std::lock_guard lock(mutex_);
  return accounts_.count(uid) != 0;
}

std::vector<ShelfRecord> MemoryStore::shelfRecords(const std::string& uid) const {
  std::lock_guard lock(mutex_);
  std::vector<ShelfRecord> records;
  auto shelf = shelves_.find(uid);
  if (shelf == shelves_.end()) return records;
  auto known = shelfRecords_.find(uid);
  for (const auto& comicId : shelf->second) {
    ShelfRecord record{"", comicId, 0};
    if (known != shelfRecords_.end()) {
      auto found = known->second.find(comicId);
      if (found != known->second.end()) record = found->second;
    }
    records.push_back(record);
  }
  return records;
}

void MemoryStore::setComicUpdate(const std::string& comicId, ComicUpdate update) {
  std::lock_guard lock(mutex_);
  comicUpdates_[comicId] = std::move(update);
}

std::optional<ComicUpdate> MemoryStore::comicUpdate(const std::string& comicId) const {
  std::lock_guard lock(mutex_);
  auto found = comicUpdates_.find(comicId);
  if (found == comicUpdates_.end()) return std::nullopt;
  return found->second;
}

void MemoryStore::recordOfflineData(ServiceJson batch) {
  std::lock_guard lock(mutex_);
  offlineData_.push_back(std::move(batch));
}

ServiceJson MemoryStore::offlineData() const {
  std::lock_guard lock(mutex_);
  ServiceJson batches = ServiceJson::array();
  for (const auto& batch : offlineData_) batches.push_back(batch);
  return batches;
}

void MemoryStore::setSwitch(const std::string& name, const std::string& value) {
  std::lock_guard lock(mutex_);
  switches_[name] = value;
}

std::string MemoryStore::switchValue(const std::string& name) const {
  std::lock_guard lock(mutex_);
  auto found = switches_.find(name);
  return found == switches_.end() ? std::string() : found->second;
}

namespace {
// An entry's comic id as text, whether the entry holds it as text or number.
std::string historyComicId(const ServiceJson& entry) {
  auto found = entry.find("comic_id");
  if (found == entry.end()) return "";
  return found->is_string() ? found->get<std::string>() : found->dump();
}
}  // namespace

void MemoryStore::recordHistory(const std::string& uid, ServiceJson entry) {
  std::lock_guard lock(mutex_);
  auto& list = histories_[uid];
  const std::string comicId = historyComicId(entry);
  std::erase_if(list, [&](const ServiceJson& other) { return historyComicId(other) == comicId; });
  list.insert(list.begin(), std::move(entry));
}

ServiceJson MemoryStore::history(const std::string& uid) const {
  std::lock_guard lock(mutex_);
  ServiceJson list = ServiceJson::array();
  auto found = histories_.find(uid);
  if (found != histories_.end()) {
    for (const auto& entry : found->second) list.push_back(entry);
  }
  return list;
}

int MemoryStore::removeHistory(const std::string& uid, const std::vector<std::string>& comicIds) {
  std::lock_guard lock(mutex_);
  auto found = histories_.find(uid);
  if (found == histories_.end()) return 0;
  return static_cast<int>(std::erase_if(found->second, [&](const ServiceJson& entry) {
    return std::find(comicIds.begin(), comicIds.end(), historyComicId(entry)) != comicIds.end();
  }));
}
