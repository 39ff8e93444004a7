#pragma once
// The general pasteboard: one string and one image's encoded bytes, shared by
// the whole process (the stand-in has no other application to share with).

#include <mutex>
#include <optional>
#include <string>

#include "foundation/Types.h"

class UIPasteboard {
 public:
  static UIPasteboard& generalPasteboard();

  // The string on the pasteboard, nullopt when it holds none.
  std::optional<std::string> string() const;
  // Putting a string replaces whatever the pasteboard held (image included).
  void setString(const std::string& text);

  // Encoded image bytes (PNG or JPEG), nullopt when it holds none.
  std::optional<Data> imageData() const;
  void setImageData(const Data& data);

  // Monotonic count of content changes.
  long changeCount() const;
  void clear();

 private:
  UIPasteboard() = default;
  mutable std::mutex mutex_;
  std::optional<std::string> string_;
  std::optional<Data> imageData_;
  long changeCount_ = 0;
};
