#pragma once
// Finds ZIP and RAR comics under Documents and imports them as local comics:
// unpack, re-encode each page as a JPEG at most 640 pixels wide with a cover
// thumbnail, and record the comic on the shelf.

#include <string>
#include <vector>

#include "graphics/Geometry.h"

class FileScaner {
 public:
  // The relative path ("sub/b.rar") of every file below `folder` whose
  // extension is one of `suffixes` (case-insensitive, with or without the
  // dot), breadth-first in directory order. Hidden entries (".x") and
  // symbolic links are skipped.
  static std::vector<std::string> scanFileInPath(const std::string& folder, const std::vector<std::string>& suffixes);
  // The relative paths of the page images (jpg, jpeg, png) below `folder` in
  // reading order: each folder's entries sorted by name in byte order, the
  // images of a folder before those of its subfolders.
  static std::vector<std::string> getImagePathByPath(const std::string& folder);

  // A page keeps its size up to 640 points wide, else is scaled to 640 wide.
  static CGSize scaleToDestinationSizeFromSize(CGSize size);
  // The cover: both sides times the larger of 92/width and 125/height.
  static CGSize scaleToThumbnailSizeFromSize(CGSize size);
};
