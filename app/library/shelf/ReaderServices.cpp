/*
 * Keeps one process-wide weak reference to the reader behind a mutex; shared() hands out an owning
 * pointer, or nullptr once nobody else owns the reader.
 */
#include "library/shelf/ReaderServices.h"

#include <mutex>

namespace {
std::mutex& readerMutex() {
  static std::mutex mutex;
  return mutex;
}
std::weak_ptr<ReaderServices>& registered() {
  static std::weak_ptr<ReaderServices> value;
  return value;
}
}  // namespace

std::shared_ptr<ReaderServices> ReaderServices::shared() {
  std::lock_guard lock(readerMutex());
  return registered().lock();
}

void ReaderServices::setShared(std::weak_ptr<ReaderServices> reader) {
  std::lock_guard lock(readerMutex());
  registered() = std::move(reader);
}
