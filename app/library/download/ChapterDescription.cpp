/*
 * Turns a stored chapter description into a list of pages and measures a chapter folder against
 * it. The scan takes its pages from the same parser the usability check uses, tests one file per
 * page and keeps the per-page results beside the totals. A running download can then recheck a
 * single page against those stored results, without the description.
 */
#include "library/download/ChapterDescription.h"

#include <algorithm>

#include "QuoralSDK/Additions/NSDictionary+Additions.h"
#include "QuoralSDK/QKFileIO.h"
#include "foundation/JsonReading.h"
#include "foundation/NSFileManager.h"
#include "foundation/TextEncoding.h"
#include "library/download/ChapterDownloadItem.h"

std::optional<Json> ChapterDescription::readFile(const std::string& path) {
  if (!QKFileIO::fileExist(path)) return std::nullopt;
  Data bytes;
  // An empty file counts as unreadable, so the parser never gets zero bytes.
  if (QKFileIO::readAll(path, bytes) <= 0) return std::nullopt;
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (!TextEncoding::isValidUtf8(text)) return std::nullopt;
  return JsonReading::parse(text);
}

std::int32_t ChapterDescription::declaredPageCount(const Json& description) {
  return NSDictionaryAdditions::intValueForKeyPath(description, "header.pageNum", 0);
}

std::size_t ChapterDescription::consideredCount(std::int32_t declared, std::size_t available) {
  // The cast through uint32 turns -1 into 4294967295, so with 20 entries the minimum is 20. A
  // declared 5 gives 5, and a declared 0 gives no pages.
  return std::min(static_cast<std::size_t>(static_cast<std::uint32_t>(declared)), available);
}

std::vector<ChapterPage> ChapterDescription::consideredPages(const Json& description) {
  std::vector<ChapterPage> pages;
  if (!description.is_object()) return pages;
  const Json* list = NSDictionaryAdditions::arrayValueForKey(description, "page");
  if (!list) return pages;
  // The reader takes the same pages, so the download holds every page it shows.
  const std::size_t count = consideredCount(declaredPageCount(description), list->size());
  pages.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const Json& info = (*list)[i];
    ChapterPage page;
    // Borrowed pointer into the caller's JSON: the description must outlive the returned pages and
    // stay unchanged while they are in use.
    page.info = &info;
    if (info.is_object() && info.contains("mobileImgUrl") && info["mobileImgUrl"].is_string()) {
      page.imageUrl = info["mobileImgUrl"].get<std::string>();
    }
    // A negative size becomes 0, so it can neither lower the totals nor count as a real size.
    page.declaredSize = std::max<std::int64_t>(0, NSDictionaryAdditions::longLongValueForKey(info, "mobileFileSize", 0));
    pages.push_back(std::move(page));
  }
  return pages;
}

bool ChapterDescription::isUsable(const Json& description) { return !consideredPages(description).empty(); }

namespace {

bool pageFileIsIntact(const std::string& folder, std::size_t index, std::int64_t declaredSize) {
  const std::string path = folder + "/" + ChapterDownloadItem::pageFileName(static_cast<int>(index));
  // One query answers both whether the file is there and its size. A page
  // with no declared size still has to be on disk.
  auto attributes = NSFileManager::defaultManager().attributesOfItemAtPath(path);
  // A larger file still counts as intact. With 1000 declared, 999 bytes fail and 1000 or 1200
  // pass; with 0 declared, an existing file is enough.
  return attributes.ok() && static_cast<std::int64_t>(attributes->size) >= declaredSize;
}

}  // namespace

ChapterFolderScan ChapterFolderScan::scan(const Json& description, const std::string& folder) {
  ChapterFolderScan result;
  result.declaredPageCount = ChapterDescription::declaredPageCount(description);
  const auto pages = ChapterDescription::consideredPages(description);
  result.consideredPageCount = pages.size();
  result.declaredSizes.reserve(pages.size());
  result.intactPages.reserve(pages.size());
  for (std::size_t i = 0; i < pages.size(); ++i) {
    result.totalSize += pages[i].declaredSize;
    const bool intact = pageFileIsIntact(folder, i, pages[i].declaredSize);
    result.declaredSizes.push_back(pages[i].declaredSize);
    result.intactPages.push_back(intact);
    if (intact) {
      ++result.intactPageCount;
      // Adds the declared size, not the size on disk, so intactSize reaches totalSize exactly when
      // the missing pages declare no bytes.
      result.intactSize += pages[i].declaredSize;
    } else if (!result.firstMissingIndex) {
      result.firstMissingIndex = i;
    }
  }
  return result;
}

void ChapterFolderScan::recheckPage(std::size_t index, const std::string& folder) {
  if (index >= intactPages.size()) return;
  const bool intact = pageFileIsIntact(folder, index, declaredSizes[index]);
  // The totals move only when the verdict changes, so rechecking the same page twice does not
  // count it twice.
  if (intact != intactPages[index]) {
    intactPages[index] = intact;
    intactPageCount += intact ? 1 : -1;
    intactSize += intact ? declaredSizes[index] : -declaredSizes[index];
  }
  // Searched again from the start, because the page may have filled the first gap or opened an
  // earlier one. With pages 2 and 5 missing, landing page 2 moves the index to 5.
  firstMissingIndex.reset();
  for (std::size_t i = 0; i < intactPages.size(); ++i) {
    if (!intactPages[i]) {
      firstMissingIndex = i;
      break;
    }
  }
}
