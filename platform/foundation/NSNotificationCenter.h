#pragma once
// The default notification centre: synchronous delivery on the posting
// thread, observers by name and optional sender, user info as Json. An
// observer stays registered exactly as long as its ObserverToken lives.

#include <any>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Types.h"

struct NSNotification {
  std::string name;
  // Identity of the posting object; observers may filter on it.
  const void* sender = nullptr;
  // The notification's object when observers read it (a shared_ptr, a bool...).
  std::any object;
  Json userInfo;

  template <typename T>
  const T* objectAs() const { return std::any_cast<T>(&object); }
};

class ObserverToken {
 public:
  ObserverToken() = default;
  ObserverToken(ObserverToken&&) noexcept = default;
  ObserverToken& operator=(ObserverToken&& other) noexcept;
  ObserverToken(const ObserverToken&) = delete;
  ObserverToken& operator=(const ObserverToken&) = delete;
  ~ObserverToken() { reset(); }

  // Removes the observer now; it receives nothing more, even from a post
  // that is being delivered.
  void reset();
  bool active() const { return entry_ != nullptr; }

 private:
  friend class NSNotificationCenter;
  struct Entry;
  explicit ObserverToken(std::shared_ptr<Entry> entry) : entry_(std::move(entry)) {}
  std::shared_ptr<Entry> entry_;
};

class NSNotificationCenter {
 public:
  using Handler = std::function<void(const NSNotification&)>;

  static NSNotificationCenter& defaultCenter();

  // Observes `name` (empty: every name) from `sender` (nullptr: any sender).
  [[nodiscard]] ObserverToken addObserver(const std::string& name, const void* sender, Handler handler);
  [[nodiscard]] ObserverToken addObserver(const std::string& name, Handler handler) {
    return addObserver(name, nullptr, std::move(handler));
  }

  void postNotification(const NSNotification& notification);
  void postNotificationName(const std::string& name, const void* sender = nullptr, Json userInfo = nullptr);

  std::size_t observerCount() const;

 private:
  friend class ObserverToken;
  mutable std::mutex mutex_;
  std::vector<std::shared_ptr<ObserverToken::Entry>> entries_;
};

struct ObserverToken::Entry {
  std::string name;
  const void* sender = nullptr;
  NSNotificationCenter::Handler handler;
  std::atomic<bool> alive{true};
  NSNotificationCenter* center = nullptr;
};
