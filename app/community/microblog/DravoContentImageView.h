#pragma once
// The picture view of Dravo feed posts. For now only its picture folder is
// here: the settings' cache clearing empties it.

#include <string>

class DravoContentImageView {
 public:
  // The folder "ImageCache/Dravo" under Caches, created when missing.
  static std::string dravoImageCachePath();
};
