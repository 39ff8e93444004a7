#include "QuoralSDK/Additions/NSObject+RefTag.h"

#include <map>
#include <mutex>
#include <utility>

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

  // Drops entries whose owner has gone (its address may be reused).
  void purge() {
    for (auto it = entries.begin(); it != entries.end();) {
      it = it->second.owner.expired() ? entries.erase(it) : std::next(it);
    }
  }
  Entry& entryFor(const std::shared_ptr<const void>& object) {
    purge();
    auto& entry = entries[object.get()];
    entry.owner = object;
    return entry;
  }
};

Table& table() {
  static Table instance;
  return instance;
}

}  // namespace

void setStrongRefTag(const std::shared_ptr<const void>& object, std::shared_ptr<void> tag) {
  if (!object) return;
  std::shared_ptr<void> previous;  // released outside the lock
  {
    std::lock_guard<std::mutex> guard(table().mutex);
    auto& entry = table().entryFor(object);
    previous = std::exchange(entry.strong, std::move(tag));
  }
}

std::shared_ptr<void> strongRefTag(const std::shared_ptr<const void>& object) {
  if (!object) return nullptr;
  std::lock_guard<std::mutex> guard(table().mutex);
  auto found = table().entries.find(object.get());
  return found != table().entries.end() && !found->second.owner.expired() ? found->second.strong : nullptr;
}

void setWeakRefTag(const std::shared_ptr<const void>& object, const std::shared_ptr<void>& tag) {
  if (!object) return;
  std::lock_guard<std::mutex> guard(table().mutex);
  table().entryFor(object).weak = tag;
}

std::shared_ptr<void> weakRefTag(const std::shared_ptr<const void>& object) {
  if (!object) return nullptr;
  std::lock_guard<std::mutex> guard(table().mutex);
  auto found = table().entries.find(object.get());
  return found != table().entries.end() && !found->second.owner.expired() ? found->second.weak.lock() : nullptr;
}

}  // namespace NSObjectRefTag
