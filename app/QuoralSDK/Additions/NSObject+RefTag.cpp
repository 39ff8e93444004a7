#include "QuoralSDK/Additions/NSObject+RefTag.h"

#include <atomic>
#include <mutex>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "foundation/ObjectLifetime.h"

namespace NSObjectRefTag {
namespace {

struct Entry {
  std::weak_ptr<const void> owner;
  std::shared_ptr<void> strong;
  std::weak_ptr<void> weak;
};

// Entries by owner address. The ends of views, view controllers, gesture
// recognizers and layers are reported with their address, so each is found
// at once; the few owners whose end is not reported are listed apart and
// looked at on every call.
struct Table {
  std::mutex mutex;
  std::unordered_map<const void*, Entry> entries;
  std::unordered_set<const void*> unreported;
  // entries.size(), read without the lock when an object ends.
  std::atomic<std::size_t> size{0};

  void updateSize() { size.store(entries.size(), std::memory_order_relaxed); }

  // Moves out the entry at `key` when its owner has gone (its address may be
  // reused). The caller releases it after unlocking: a tag may be a view
  // whose end comes back here.
  void takeIfEnded(const void* key, std::vector<Entry>& ended) {
    auto found = entries.find(key);
    if (found == entries.end() || !found->second.owner.expired()) return;
    ended.push_back(std::move(found->second));
    entries.erase(found);
    unreported.erase(key);
    updateSize();
  }
  void takeEndedUnreported(std::vector<Entry>& ended) {
    for (auto it = unreported.begin(); it != unreported.end();) {
      auto found = entries.find(*it);
      if (found == entries.end()) {
        it = unreported.erase(it);
      } else if (found->second.owner.expired()) {
        ended.push_back(std::move(found->second));
        entries.erase(found);
        it = unreported.erase(it);
      } else {
        ++it;
      }
    }
    updateSize();
  }
  Entry& entryFor(const Owner& owner, std::vector<Entry>& ended) {
    takeEndedUnreported(ended);
    takeIfEnded(owner.key, ended);
    auto& entry = entries[owner.key];
    entry.owner = owner.object;
    if (!owner.reportsEnd) unreported.insert(owner.key);
    updateSize();
    return entry;
  }
  const Entry* liveEntry(const Owner& owner) const {
    auto found = entries.find(owner.key);
    return found != entries.end() && !found->second.owner.expired() ? &found->second : nullptr;
  }
};

void dropEndedOwner(const void* object);

Table& table() {
  // Never destroyed: views may still end during the process's exit.
  static Table* instance = [] {
    auto* created = new Table;
    ObjectLifetime::addObjectEndObserver(&dropEndedOwner);
    return created;
  }();
  return *instance;
}

// Runs whenever a view, view controller, gesture recognizer or layer ends,
// so a tag kept for one is released with it.
void dropEndedOwner(const void* object) {
  auto& tags = table();
  if (tags.size.load(std::memory_order_relaxed) == 0) return;
  std::vector<Entry> ended;
  std::lock_guard<std::mutex> guard(tags.mutex);
  tags.takeIfEnded(object, ended);
  // `ended` is declared before the guard, so its tags go after the unlock.
}

}  // namespace

void setStrongRefTag(const Owner& owner, std::shared_ptr<void> tag) {
  if (!owner.object) return;
  std::vector<Entry> ended;        // released outside the lock
  std::shared_ptr<void> previous;  // likewise
  std::lock_guard<std::mutex> guard(table().mutex);
  auto& entry = table().entryFor(owner, ended);
  previous = std::exchange(entry.strong, std::move(tag));
}

std::shared_ptr<void> strongRefTag(const Owner& owner) {
  if (!owner.object) return nullptr;
  std::lock_guard<std::mutex> guard(table().mutex);
  const Entry* entry = table().liveEntry(owner);
  return entry ? entry->strong : nullptr;
}

void setWeakRefTag(const Owner& owner, const std::shared_ptr<void>& tag) {
  if (!owner.object) return;
  std::vector<Entry> ended;  // released outside the lock
  std::lock_guard<std::mutex> guard(table().mutex);
  table().entryFor(owner, ended).weak = tag;
}

std::shared_ptr<void> weakRefTag(const Owner& owner) {
  if (!owner.object) return nullptr;
  std::lock_guard<std::mutex> guard(table().mutex);
  const Entry* entry = table().liveEntry(owner);
  return entry ? entry->weak.lock() : nullptr;
}

}  // namespace NSObjectRefTag
