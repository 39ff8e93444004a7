#pragma once
// The import guide's pages: the bundle's three pictures ("guide" bundle,
// 1.png to 3.png), the first with the Documents folder of the home in use
// written into the room its picture leaves under the words, so the guide
// names the folder this client really scans whatever its home.

#include <string>
#include <vector>

class ImportGuidePages {
 public:
  // The image paths in reading order. The first page is drawn into the
  // caches (again when the home changed or the file went); when that fails
  // the bundle's own picture stands, without the folder.
  static std::vector<std::string> pagePaths();

  // The folder as the page names it: under the user's home directory
  // `userHome` it starts with "~".
  static std::string folderText(const std::string& documents, const std::string& userHome);

  // The line the first page shows for a folder (cut at its front when it
  // does not fit two lines).
  static std::string folderLine(const std::string& documents, const std::string& userHome);
};
