#include "QuoralSDK/Additions/NSObject+RefTag.h"

#include <atomic>
#include <map>
#include <mutex>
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

struct Table {
  std::mutex mutex;
  std::map<const void*, Entry> entries;
  // entries.size(), read without the lock when an object ends.
  std::atomic<std::size_t> size{0};

  // Moves out the entries whose owner has gone (its address may be reused).
  // The caller releases them after unlocking: a tag may be a view whose end
  // comes back here.
  void takeEnded(std::vector<Entry>& ended) {
    for (auto it = entries.begin(); it != entries.end();) {
      if (it->second.owner.expired()) {
        ended.push_back(std::move(it->second));
        it = entries.erase(it);
      } else {
        ++it;
      }
    }
    size.store(entries.size(), std::memory_order_relaxed);
  }
  Entry& entryFor(const std::shared_ptr<const void>& object, std::vector<Entry>& ended) {
    takeEnded(ended);
    auto& entry = entries[object.get()];
    entry.owner = object;
    size.store(entries.size(), std::memory_order_relaxed);
    return entry;
  }
};

void dropEndedOwners();

Table& table() {
  // Never destroyed: views may still end during the process's exit.
  static Table* instance = [] {
    auto* created = new Table;
    ObjectLifetime::addEndObserver(&dropEndedOwners);
    return created;
  }();
  return *instance;
}

// Runs whenever a view, view controller or gesture recognizer ends, so a tag
// kept for one is released with it.
void dropEndedOwners() {
  auto& tags = table();
  if (tags.size.load(std::memory_order_relaxed) == 0) return;
  std::vector<Entry> ended;
  std::lock_guard<std::mutex> guard(tags.mutex);
  tags.takeEnded(ended);
  // `ended` is declared before the guard, so its tags go after the unlock.
}

}  // namespace

void setStrongRefTag(const std::shared_ptr<const void>& object, std::shared_ptr<void> tag) {
  if (!object) return;
  std::vector<Entry> ended;        // released outside the lock
  std::shared_ptr<void> previous;  // likewise
  std::lock_guard<std::mutex> guard(table().mutex);
  auto& entry = table().entryFor(object, ended);
  previous = std::exchange(entry.strong, std::move(tag));
}

std::shared_ptr<void> strongRefTag(const std::shared_ptr<const void>& object) {
  if (!object) return nullptr;
  std::lock_guard<std::mutex> guard(table().mutex);
  auto found = table().entries.find(object.get());
  return found != table().entries.end() && !found->second.owner.expired() ? found->second.strong : nullptr;
}

void setWeakRefTag(const std::shared_ptr<const void>& object, const std::shared_ptr<void>& tag) {
  if (!object) return;
  std::vector<Entry> ended;  // released outside the lock
  std::lock_guard<std::mutex> guard(table().mutex);
  table().entryFor(object, ended).weak = tag;
}

std::shared_ptr<void> weakRefTag(const std::shared_ptr<const void>& object) {
  if (!object) return nullptr;
  std::lock_guard<std::mutex> guard(table().mutex);
  auto found = table().entries.find(object.get());
  return found != table().entries.end() && !found->second.owner.expired() ? found->second.weak.lock() : nullptr;
}

}  // namespace NSObjectRefTag
