/*
 * Holds the service's state in maps and lists guarded by one mutex, and mirrors much of it into
 * named JSON documents of an optional state file. Attaching the file fills the maps; after that a
 * changing method locks, edits memory and calls a persist helper, which rebuilds the whole
 * document from memory. The helpers take no lock themselves and do nothing while no file is
 * attached, so the same code also runs purely in memory. Comic updates and switches never reach a
 * persist helper.
 */
#include "MemoryStore.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <ctime>
#include <random>

namespace {

// Each digest byte becomes two lower-case hex digits, so a SHA-256 result has 64 characters; the
// result is empty when the digest call fails.
std::string sha256Hex(const std::string& text) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (!EVP_Digest(text.data(), text.size(), digest, &length, EVP_sha256(), nullptr)) return "";
  std::string hex;
  for (unsigned int i = 0; i < length; ++i) {
    // Room for two digits and the terminating null. The zero padding keeps the width fixed: byte
    // 10 becomes "0a", not "a".
    char pair[3];
    std::snprintf(pair, sizeof pair, "%02x", digest[i]);
    hex += pair;
  }
  return hex;
}

// Document names in the state file.
const std::string kAccountsDocument = "accounts";
const std::string kCountersDocument = "counters";
const std::string kSeededDocument = "seeded";
const std::string kOfflineDocument = "offline";
// One document per user follows each prefix: uid "42" has its shelf in "shelf/42" and its history
// in "history/42".
const std::string kShelfPrefix = "shelf/";
const std::string kHistoryPrefix = "history/";

}  // namespace

// Shelves read here are appended to those in memory, while histories and offline batches replace
// them, so attach before the store is in use. When the file cannot be opened, the store is left as
// it was.
bool MemoryStore::attachStateFile(const std::string& path, std::string& error) {
  auto file = StateFile::open(path, error);
  if (!file) return false;
  std::lock_guard lock(mutex_);
  for (auto& [name, document] : file->load()) {
    if (name == kAccountsDocument && document.is_array()) {
      for (const auto& account : document) {
        if (!account.is_object()) continue;
        StoredAccount stored{account.value("uid", ""), account.value("token_sha256", ""), account.value("name", "")};
        if (!stored.uid.empty()) accounts_[stored.uid] = stored;
      }
    } else if (name == kCountersDocument && document.is_object()) {
      // A missing counter keeps its present value. Resuming from the stored one keeps numbers
      // handed out before a restart from being given again.
      nextToken_ = document.value("next_token", nextToken_);
      nextShelfRecord_ = document.value("next_shelf_record", nextShelfRecord_);
    } else if (name == kSeededDocument && document.is_object()) {
      // A flag that is not a JSON boolean counts as not seeded.
      for (const auto& [what, done] : document.items()) seeded_[what] = done.is_boolean() && done.get<bool>();
    } else if (name == kOfflineDocument && document.is_array()) {
      offlineData_.assign(document.begin(), document.end());
    } else if (name.starts_with(kShelfPrefix) && document.is_array()) {
      const std::string uid = name.substr(kShelfPrefix.size());
      auto& shelf = shelves_[uid];
      auto& records = shelfRecords_[uid];
      for (const auto& record : document) {
        if (!record.is_object() || !record.contains("comic_id")) continue;
        const std::string comicId = record.value("comic_id", "");
        // The vector keeps the order of the shelf and the map only the details by comic id, so
        // both must be filled together.
        shelf.push_back(comicId);
        records[comicId] = ShelfRecord{record.value("id", ""), comicId, record.value("create_time", 0LL)};
      }
    } else if (name.starts_with(kHistoryPrefix) && document.is_array()) {
      histories_[name.substr(kHistoryPrefix.size())].assign(document.begin(), document.end());
    } else {
      // Also takes a known name whose JSON has the wrong type, for example "accounts" holding an
      // object; it is then kept as a plain document instead of being loaded.
      kept_[name] = std::move(document);
    }
  }
  stateFile_ = std::move(file);
  return true;
}

bool MemoryStore::seedOnce(const std::string& what) {
  std::lock_guard lock(mutex_);
  // Looking up an unknown name adds it as false, so a first request falls through and is marked as
  // done.
  if (seeded_[what]) return false;
  seeded_[what] = true;
  if (stateFile_) {
    ServiceJson document = ServiceJson::object();
    for (const auto& [name, done] : seeded_) document[name] = done;
    stateFile_->put(kSeededDocument, document);
  }
  return true;
}

std::map<std::string, ServiceJson> MemoryStore::keptDocuments(const std::string& prefix) const {
  std::lock_guard lock(mutex_);
  std::map<std::string, ServiceJson> documents;
  // The map is sorted, so names sharing a prefix lie side by side: start at the first name not
  // below it and stop at the first that does not match. An empty prefix returns every document.
  for (auto at = kept_.lower_bound(prefix); at != kept_.end() && at->first.starts_with(prefix); ++at)
    documents.insert(*at);
  return documents;
}

void MemoryStore::keepDocument(const std::string& name, const ServiceJson& document) {
  std::lock_guard lock(mutex_);
  if (!stateFile_) return;
  kept_[name] = document;
  stateFile_->put(name, document);
}

void MemoryStore::forgetDocuments(const std::string& prefix) {
  std::lock_guard lock(mutex_);
  if (!stateFile_) return;
  std::erase_if(kept_, [&](const auto& entry) { return entry.first.starts_with(prefix); });
  stateFile_->removeStartingWith(prefix);
}

std::string MemoryStore::digestOf(const std::string& secret) { return sha256Hex(secret); }

// Call with mutex_ held; it is not recursive, so locking again here would hang. The counters go
// along because a sign-in advances the token number.
void MemoryStore::persistAccounts() {
  if (!stateFile_) return;
  ServiceJson accounts = ServiceJson::array();
  for (const auto& [uid, account] : accounts_)
    accounts.push_back({{"uid", uid}, {"token_sha256", account.tokenDigest}, {"name", account.name}});
  stateFile_->put(kAccountsDocument, accounts);
  stateFile_->put(kCountersDocument, {{"next_token", nextToken_}, {"next_shelf_record", nextShelfRecord_}});
}

void MemoryStore::persistShelf(const std::string& uid) {
  if (!stateFile_) return;
  ServiceJson shelf = ServiceJson::array();
  const auto& records = shelfRecords_[uid];
  for (const auto& comicId : shelves_[uid]) {
    auto found = records.find(comicId);
    // A comic without a record is still written, with an empty id and time 0, so that the shelf
    // keeps its length and order.
    const ShelfRecord record = found == records.end() ? ShelfRecord{"", comicId, 0} : found->second;
    shelf.push_back({{"comic_id", comicId}, {"id", record.recordId}, {"create_time", record.createTime}});
  }
  stateFile_->put(kShelfPrefix + uid, shelf);
  stateFile_->put(kCountersDocument, {{"next_token", nextToken_}, {"next_shelf_record", nextShelfRecord_}});
}

void MemoryStore::persistHistory(const std::string& uid) {
  if (!stateFile_) return;
  ServiceJson list = ServiceJson::array();
  for (const auto& entry : histories_[uid]) list.push_back(entry);
  stateFile_->put(kHistoryPrefix + uid, list);
}

void MemoryStore::persistOfflineData() {
  if (!stateFile_) return;
  ServiceJson batches = ServiceJson::array();
  for (const auto& batch : offlineData_) batches.push_back(batch);
  stateFile_->put(kOfflineDocument, batches);
}

ServiceAccount MemoryStore::signIn(const std::string& uid, const std::string& name) {
  std::lock_guard lock(mutex_);
  static std::mt19937_64 random{std::random_device{}()};
  // The token is a random number followed by the counter: 5531 and 7 give "55317". Only the
  // returned account carries it in plain form; the store keeps its digest, and overwriting the
  // entry ends the user's earlier token.
  const ServiceAccount account{uid, std::to_string(random()) + std::to_string(nextToken_++), name};
  accounts_[uid] = StoredAccount{uid, sha256Hex(account.token), name};
  persistAccounts();
  return account;
}

std::optional<ServiceAccount> MemoryStore::account(const std::string& uid, const std::string& token) const {
  std::lock_guard lock(mutex_);
  auto found = accounts_.find(uid);
  // An unknown uid, an empty token and a wrong token all give the same empty result.
  if (found == accounts_.end() || token.empty() || found->second.tokenDigest != sha256Hex(token)) return std::nullopt;
  return ServiceAccount{uid, token, found->second.name};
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
  // Nothing to do when the wish already holds: adding a comic that is there (true == true) or
  // removing one that is not (false == false).
  if (present == (found != shelf.end())) return false;
  if (present) {
    shelf.insert(shelf.begin(), comicId);
    // A comic removed and added again gets a new record id and time, as the counter only moves
    // forward.
    shelfRecords_[uid][comicId] = ShelfRecord{std::to_string(nextShelfRecord_++), comicId,
                                              static_cast<long long>(std::time(nullptr))};
  } else {
    shelf.erase(found);
    shelfRecords_[uid].erase(comicId);
  }
  persistShelf(uid);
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
    // Stands in for a comic on the shelf that has no record, so the result has one entry for each
    // shelf entry.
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
  persistOfflineData();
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
  // The number 1001 dumps as "1001" and so matches the text "1001" from another entry.
  return found->is_string() ? found->get<std::string>() : found->dump();
}
// When an entry's reading took place, in seconds since 1970, when it says.
std::optional<long long> historyTime(const ServiceJson& entry) {
  auto found = entry.find("history_time");
  // A time held as text counts as no time.
  if (found == entry.end() || !found->is_number()) return std::nullopt;
  return found->get<long long>();
}
}  // namespace

void MemoryStore::recordHistory(const std::string& uid, ServiceJson entry) {
  std::lock_guard lock(mutex_);
  auto& list = histories_[uid];
  const std::string comicId = historyComicId(entry);
  const std::optional<long long> time = historyTime(entry);
  // A reading reported late (a batch kept offline) never replaces a later
  // one of the same comic.
  for (const auto& other : list) {
    if (historyComicId(other) != comicId) continue;
    const std::optional<long long> kept = historyTime(other);
    // Checked before anything is erased, so a refused entry leaves the list untouched. With equal
    // times, or when either has none, the new entry wins.
    if (time && kept && *kept > *time) return;
  }
  // Entries without a comic id all compare as "", so they replace one another too. This must come
  // before the insert position is taken, since erasing invalidates iterators.
  std::erase_if(list, [&](const ServiceJson& other) { return historyComicId(other) == comicId; });
  // Newest first: an entry without a time counts as the newest.
  auto at = list.begin();
  if (time) {
    while (at != list.end()) {
      const std::optional<long long> other = historyTime(*at);
      // Entries without a time are passed over and stay in front. With times 300 and 200 in the
      // list, a new 250 stops at 200 and goes in between; an equal time puts the new entry first.
      if (other && *other <= *time) break;
      ++at;
    }
  }
  list.insert(at, std::move(entry));
  persistHistory(uid);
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
  // Counts entries, not ids asked for: an id listed twice or not in the history adds nothing.
  const auto removed = std::erase_if(found->second, [&](const ServiceJson& entry) {
    return std::find(comicIds.begin(), comicIds.end(), historyComicId(entry)) != comicIds.end();
  });
  if (removed > 0) persistHistory(uid);
  return static_cast<int>(removed);
}
