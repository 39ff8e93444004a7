/*
 * Holds either a string or image bytes behind one mutex. Each setter drops the other kind and
 * raises the change count under the same lock, so readers see a whole change or none of it.
 * Getters return copies.
 */
#include "ui/UIPasteboard.h"

UIPasteboard& UIPasteboard::generalPasteboard() {
  // The local static is initialised once, even when several threads ask first together.
  static UIPasteboard* board = new UIPasteboard();  // never destroyed during the run
  return *board;
}

std::optional<std::string> UIPasteboard::string() const {
  std::lock_guard lock(mutex_);
  return string_;
}

void UIPasteboard::setString(const std::string& text) {
  std::lock_guard lock(mutex_);
  string_ = text;
  imageData_.reset();
  ++changeCount_;
}

std::optional<Data> UIPasteboard::imageData() const {
  std::lock_guard lock(mutex_);
  return imageData_;
}

void UIPasteboard::setImageData(const Data& data) {
  std::lock_guard lock(mutex_);
  imageData_ = data;
  string_.reset();
  ++changeCount_;
}

long UIPasteboard::changeCount() const {
  std::lock_guard lock(mutex_);
  return changeCount_;
}

void UIPasteboard::clear() {
  std::lock_guard lock(mutex_);
  string_.reset();
  imageData_.reset();
  ++changeCount_;
}
