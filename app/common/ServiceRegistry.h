#pragma once
// The one process-wide implementation of an interface that a lower layer
// owns and an upper layer fills at start-up (see app/AppWiring.cpp). With
// nothing registered, get() answers nullptr and callers do nothing.

#include <memory>
#include <mutex>

template <class Interface>
class ServiceRegistry {
 public:
  static std::shared_ptr<Interface> get() {
    std::lock_guard lock(mutex());
    return slot();
  }
  static void set(std::shared_ptr<Interface> implementation) {
    std::lock_guard lock(mutex());
    slot() = std::move(implementation);
  }

 private:
  static std::mutex& mutex() {
    static std::mutex value;
    return value;
  }
  static std::shared_ptr<Interface>& slot() {
    static std::shared_ptr<Interface> value;
    return value;
  }
};
