/*
 * Keeps a locked list of observer entries, each shared between the center and the token handed to
 * the caller. Posting collects the matching entries under the lock and calls their handlers after
 * releasing it, in registration order.
 */
#include "NSNotificationCenter.h"

#include <algorithm>

ObserverToken& ObserverToken::operator=(ObserverToken&& other) noexcept {
  if (this != &other) {
    // Without this, overwriting entry_ would leave the old entry listed with no token to remove
    // it.
    reset();
    entry_ = std::move(other.entry_);
  }
  return *this;
}

void ObserverToken::reset() {
  if (!entry_) return;
  // Cleared before the list is touched, because a post may already have copied this entry and
  // checks the flag before calling it.
  entry_->alive = false;
  if (auto* center = entry_->center) {
    std::lock_guard lock(center->mutex_);
    auto& list = center->entries_;
    list.erase(std::remove(list.begin(), list.end(), entry_), list.end());
  }
  entry_.reset();
}

NSNotificationCenter& NSNotificationCenter::defaultCenter() {
  static auto* center = new NSNotificationCenter();
  return *center;
}

ObserverToken NSNotificationCenter::addObserver(const std::string& name, const void* sender, Handler handler) {
  auto entry = std::make_shared<ObserverToken::Entry>();
  entry->name = name;
  entry->sender = sender;
  entry->handler = std::move(handler);
  entry->center = this;
  std::lock_guard lock(mutex_);
  entries_.push_back(entry);
  return ObserverToken(entry);
}

void NSNotificationCenter::postNotification(const NSNotification& notification) {
  // Handlers run unlocked, so they may post, add or reset observers; these shared copies keep a
  // handler alive while it resets its own token.
  std::vector<std::shared_ptr<ObserverToken::Entry>> targets;
  {
    std::lock_guard lock(mutex_);
    for (const auto& entry : entries_) {
      if (!entry->name.empty() && entry->name != notification.name) continue;
      if (entry->sender && entry->sender != notification.sender) continue;
      targets.push_back(entry);
    }
  }
  for (const auto& entry : targets) {
    if (entry->alive) entry->handler(notification);
  }
}

void NSNotificationCenter::postNotificationName(const std::string& name, const void* sender, Json userInfo) {
  NSNotification n;
  n.name = name;
  n.sender = sender;
  n.userInfo = std::move(userInfo);
  postNotification(n);
}

std::size_t NSNotificationCenter::observerCount() const {
  std::lock_guard lock(mutex_);
  return entries_.size();
}
