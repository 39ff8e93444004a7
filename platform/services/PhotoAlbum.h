#pragma once
// The photo album: saves images and raw image data into Documents/Photos.
// Access can be denied with the build setting "KLPhotoAlbumAccessDenied"
// ("1", "YES" or "true"); then every save answers the access-denied error.
// Results arrive on the main run loop, as the real album reports them later.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "foundation/Result.h"
#include "foundation/Types.h"

class UIImage;

inline constexpr char PhotoAlbumErrorDomain[] = "PhotoAlbum";
enum PhotoAlbumErrorCode : int {
  PhotoAlbumAccessDenied = -3311,  // the user denied the program access to the album
  PhotoAlbumWriteFailed = -3301,
  PhotoAlbumInvalidData = -3302,   // the data is no image
};

class PhotoAlbum {
 public:
  // On success the error is empty and the path names the saved file.
  using Completion = std::function<void(const std::optional<Error>& error, const std::string& savedPath)>;

  // Saves the image as a JPEG (quality 0.9).
  static void saveImage(const std::shared_ptr<UIImage>& image, Completion completion);
  // Saves the bytes exactly as given (an animated GIF stays animated); they
  // must be a JPEG, PNG or GIF.
  static void saveImageData(const Data& data, Completion completion);

  static bool isAccessDenied();
  // Documents/Photos
  static std::string albumPath();
};
