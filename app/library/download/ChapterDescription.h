#pragma once
// What the download code reads of a chapter description (the JSON document
// stored as "info.bin"): "header.pageNum", the "page" list and, per page,
// "mobileImgUrl" and "mobileFileSize". The pages considered are the first N
// entries of "page", N = min("header.pageNum", entries), the count compared
// as unsigned 32-bit as the reader does (a negative count takes the list).
//
// Also the scan of a chapter folder against a description: which pages are
// intact (the page file exists and is at least its declared size).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "foundation/Types.h"

struct ChapterPage {
  std::optional<std::string> imageUrl;  // "mobileImgUrl" when it is a string
  std::int64_t declaredSize = 0;        // "mobileFileSize", 0 when absent
  const Json* info = nullptr;           // the page object in the description
};

class ChapterDescription {
 public:
  // Reads a description file: nullopt when it is missing, unreadable, empty
  // or not UTF-8. The JSON is discarded (is_discarded) when the text is not
  // JSON.
  static std::optional<Json> readFile(const std::string& path);

  // "header.pageNum" (0 when absent).
  static std::int32_t declaredPageCount(const Json& description);
  // How many of `available` entries a declared count takes: the smaller of
  // the two compared as unsigned 32-bit, so a negative count takes them all.
  // The same rule holds for pages ("pageNum") and frames ("frameNum").
  static std::size_t consideredCount(std::int32_t declared, std::size_t available);
  // The considered pages; empty for anything but an object with pages.
  static std::vector<ChapterPage> consideredPages(const Json& description);
  // A description the download can use: a JSON object with at least one
  // considered page.
  static bool isUsable(const Json& description);
};

struct ChapterFolderScan {
  std::int32_t declaredPageCount = 0;  // "header.pageNum"
  std::size_t consideredPageCount = 0;
  std::int32_t intactPageCount = 0;
  std::int64_t totalSize = 0;   // declared bytes of the considered pages
  std::int64_t intactSize = 0;  // declared bytes of the intact pages
  std::optional<std::size_t> firstMissingIndex;

  std::vector<std::int64_t> declaredSizes;  // per considered page
  std::vector<bool> intactPages;            // per considered page

  bool isComplete() const { return consideredPageCount > 0 && !firstMissingIndex; }

  // Compares the page files in `folder` with the description (one size query
  // per considered page).
  static ChapterFolderScan scan(const Json& description, const std::string& folder);
  // Counts one page again after its download landed (one size query), so a
  // running download does not re-read every page file after each page.
  void recheckPage(std::size_t index, const std::string& folder);
};
