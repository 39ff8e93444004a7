/*
 * Saves pictures as numbered files in the album folder and reports the outcome through a
 * completion queued on the main loop. Both save methods check access first, settle the bytes and
 * the extension, then share one storing step. The file is written during the call itself; only the
 * report comes later.
 */
#include "PhotoAlbum.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "SettingFlags.h"
#include "foundation/Dispatch.h"
#include "foundation/NSFileManager.h"
#include "foundation/Sandbox.h"
#include "graphics/ImageCodec.h"
#include "graphics/UIImage.h"

namespace {
// Early failures are queued as well, so callers get their result the same way on every path. An
// empty completion is skipped, as calling it would throw.
void answerLater(const PhotoAlbum::Completion& completion, std::optional<Error> error, std::string path) {
  if (!completion) return;
  Dispatch::asyncMain([completion, error = std::move(error), path = std::move(path)] { completion(error, path); });
}

Error albumError(PhotoAlbumErrorCode code, const std::string& message) {
  return Error::make(PhotoAlbumErrorDomain, code, message);
}

// The next free "IMG_NNNN.<ext>" in the album.
std::string nextPhotoPath(const std::string& extension) {
  auto& files = NSFileManager::defaultManager();
  const std::string folder = PhotoAlbum::albumPath();
  // Numbering continues after the highest number and leaves gaps unfilled: with IMG_0001.JPG and
  // IMG_0007.PNG present, the next is IMG_0008. An empty or unreadable folder starts at IMG_0001.
  int highest = 0;
  if (auto names = files.contentsOfDirectoryAtPath(folder)) {
    for (const auto& name : *names) {
      // Parsing stops at the dot, so "IMG_0012.GIF" counts as 12 and the formats share one
      // sequence.
      if (name.rfind("IMG_", 0) == 0) highest = std::max(highest, std::atoi(name.c_str() + 4));
    }
  }
  char name[32];
  std::snprintf(name, sizeof name, "IMG_%04d.%s", highest + 1, extension.c_str());
  return NSFileManager::join(folder, name);
}

void store(const Data& bytes, const std::string& extension, const PhotoAlbum::Completion& completion) {
  auto& files = NSFileManager::defaultManager();
  // The folder has to exist before a name is chosen and the file written.
  if (!files.createDirectoryAtPath(PhotoAlbum::albumPath())) {
    answerLater(completion, albumError(PhotoAlbumWriteFailed, "cannot create the album folder"), "");
    return;
  }
  const std::string path = nextPhotoPath(extension);
  if (auto status = files.writeAtomically(path, bytes); !status) {
    answerLater(completion, albumError(PhotoAlbumWriteFailed, status.error().message), "");
    return;
  }
  answerLater(completion, std::nullopt, path);
}
}  // namespace

bool PhotoAlbum::isAccessDenied() { return SettingFlags::flag("KLPhotoAlbumAccessDenied", false); }

std::string PhotoAlbum::albumPath() { return NSFileManager::join(Sandbox::documentsPath(), "Photos"); }

void PhotoAlbum::saveImage(const std::shared_ptr<UIImage>& image, Completion completion) {
  if (isAccessDenied()) {
    answerLater(completion, albumError(PhotoAlbumAccessDenied, "access to the photo album was denied"), "");
    return;
  }
  // Empty output is treated as having no image, which keeps a file of zero bytes out of the album.
  const Data jpeg = UIImageJPEGRepresentation(image, 0.9);
  if (jpeg.empty()) {
    answerLater(completion, albumError(PhotoAlbumInvalidData, "no image to save"), "");
    return;
  }
  store(jpeg, "JPG", completion);
}

void PhotoAlbum::saveImageData(const Data& data, Completion completion) {
  if (isAccessDenied()) {
    answerLater(completion, albumError(PhotoAlbumAccessDenied, "access to the photo album was denied"), "");
    return;
  }
  const char* extension = nullptr;
  // The content decides the extension, since callers pass no name or type. Other formats leave it
  // null and are refused below.
  switch (ImageCodec::sniffFormat(data)) {
    case ImageCodec::ImageFormat::JPEG: extension = "JPG"; break;
    case ImageCodec::ImageFormat::PNG: extension = "PNG"; break;
    case ImageCodec::ImageFormat::GIF: extension = "GIF"; break;
    default: break;
  }
  if (!extension) {
    answerLater(completion, albumError(PhotoAlbumInvalidData, "the data is no JPEG, PNG or GIF image"), "");
    return;
  }
  store(data, extension, completion);
}
