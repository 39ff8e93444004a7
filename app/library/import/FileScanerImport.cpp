// FileScaner's scan, check and import of one archive.

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <thread>

#include "QuoralSDK/Additions/NSString+Additions.h"
#include "common/StatusBarNotificationManager.h"
#include "foundation/Dispatch.h"
#include "foundation/Log.h"
#include "foundation/NSBundle.h"
#include "foundation/NSFileManager.h"
#include "foundation/NSNotificationCenter.h"
#include "foundation/ProcessMemory.h"
#include "graphics/ImageCodec.h"
#include "library/import/ArchiveExtractor.h"
#include "library/import/FileScaner.h"
#include "library/import/ImportLimits.h"
#include "library/import/ImportedComicRecorder.h"
#include "library/import/PageTranscoder.h"
#include "library/import/UnpackFolderCleaner.h"
#include "library/shelf/BookshelfManager.h"
#include "library/shelf/LocalBookItem.h"
#include "library/shelf/LocalBookManager.h"
#include "library/shelf/LocalBookPictureItem.h"
#include "library/shelf/ShelfPaths.h"

namespace {
constexpr double kNoticeSeconds = 1.5;

std::string importLowercase(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

bool endsWith(const std::string& text, const std::string& suffix) {
  return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// The localized count format with its first number placeholder filled in.
// The text is never used as a printf format.
std::string fillCount(std::string format, int count) {
  for (const char* placeholder : {"%ld", "%lu", "%d", "%i", "%@"}) {
    if (const auto at = format.find(placeholder); at != std::string::npos) {
      return format.replace(at, std::char_traits<char>::length(placeholder), std::to_string(count));
    }
  }
  return format;
}

void postShelfChanged() {
  Dispatch::asyncMain([] {
    NSNotificationCenter::defaultCenter().postNotificationName(BookshelfChangedNotification, nullptr,
                                                               Json{{BookshelfChangedKeepBookStateKey, true}});
  });
}

// Removes a folder of ours, however deep; what cannot go is removed by the
// next scan.
void removeFolder(const std::string& path) {
  if (Status removed = UnpackFolderCleaner::removeTree(path); !removed) {
    Log::warn() << "import: folder not removed: " << path << ": " << removed.error().message;
  }
}

bool isPageName(const std::string& name) {
  const std::string lower = importLowercase(name);
  return endsWith(lower, "png") || endsWith(lower, "jpeg") || endsWith(lower, "jpg");
}

// The unpack folders the comic records own (their first path component);
// nullopt when the records cannot be read.
std::optional<std::set<std::string>> ownedUnpackFolders(const std::shared_ptr<NSManagedObjectContext>& context) {
  if (!context) return std::nullopt;
  auto books = ManagedEntity::fetch<LocalBookItem>(context, ManagedEntity::fetchRequest<LocalBookItem>());
  if (!books) return std::nullopt;
  std::set<std::string> owned;
  for (const auto& book : *books) {
    const std::string path = book.uncompressPath().value_or("");
    const std::string first = path.substr(0, path.find('/'));
    if (!first.empty()) owned.insert(first);
  }
  return owned;
}

// Names the page files that were empty or no image, the first few one by
// one: an archive may hold thousands of them.
void logSkippedPages(const std::string& archive, const std::vector<std::string>& skipped) {
  constexpr std::size_t kNamed = 10;
  for (std::size_t i = 0; i < std::min(skipped.size(), kNamed); ++i) {
    Log::warn() << "archive entry is no page image, skipped: " << archive << ": " << skipped[i];
  }
  if (skipped.size() > kNamed) {
    Log::warn() << "archive entries that are no page image: " << archive << ": " << skipped.size() << " in all";
  }
}

// Only page pictures are unpacked: an entry whose name is no page's, or
// whose first bytes are no picture format's, is never written, nor is one
// larger than any real page (it is oversized, as a page above the entry
// limit is).
ExtractionFilter pageEntriesOnly(std::uint64_t maxPageBytes) {
  ExtractionFilter filter;
  filter.maxAcceptedBytes = maxPageBytes;
  filter.acceptsPath = [](const std::string& path) { return isPageName(path); };
  filter.acceptsStart = [](const std::uint8_t* bytes, std::size_t size) {
    return ImageCodec::sniffFormat(Data(bytes, bytes + size)) != ImageCodec::ImageFormat::Unknown;
  };
  return filter;
}

unsigned threadCount(unsigned requested) {
  return requested ? requested : std::max(1u, std::thread::hardware_concurrency());
}

// Unpacks the whole archive into `folder`. ZIP entries can be reached one
// by one, so several readers share the work; RAR is read in one pass.
Result<ExtractionSummary> extractArchive(const std::string& path, bool zip, const std::string& folder,
                                         const ImportLimits& limits, unsigned threads) {
  if (zip) {
    return ArchiveExtractor::extractAllInParallel([&] { return ArchiveReader::openZip(path); }, folder, threads,
                                                  limits.extraction, pageEntriesOnly(limits.maxPageBytes));
  }
  auto reader = ArchiveReader::openRar(path);
  if (!reader) return reader.error();
  auto extracted =
      ArchiveExtractor::extractAll(*reader.value(), folder, limits.extraction, pageEntriesOnly(limits.maxPageBytes));
  reader.value()->close();
  return extracted;
}
}  // namespace

FileScaner& FileScaner::sharedScaner() {
  static FileScaner* instance = new FileScaner();  // never destroyed during the run
  return *instance;
}

void FileScaner::setScanNotices(std::shared_ptr<ScanNotices> notices) {
  std::lock_guard lock(noticesMutex_);
  notices_ = std::move(notices);
}

void FileScaner::setPageWrittenObserver(std::function<void(std::size_t index)> observer) {
  std::lock_guard lock(noticesMutex_);
  pageWritten_ = std::move(observer);
}

std::shared_ptr<ScanNotices> FileScaner::scanNotices() {
  std::lock_guard lock(noticesMutex_);
  return notices_ ? notices_ : ScanNotices::bottomStatusBar();
}

// ---- Scan ------------------------------------------------------------------

void FileScaner::scanFileInDocumentByUser(bool byUser) {
  byUser_ = byUser;
  if (isScanning_.exchange(true)) return;
  {
    std::lock_guard lock(importMutex_);
    addCount_ = 0;
    updateCount_ = 0;
    failedCount_ = 0;
    newlyFailedCount_ = 0;

    std::map<std::string, std::int64_t> processed;
    std::optional<std::set<std::string>> owned;
    if (auto context = BookshelfManager::sharedManager()->generateMOC()) {
      for (const auto& record : LocalBookManager::sharedManager().queryAllScanedBooks(context).value_or(
               std::vector<ScanedItem>{})) {
        if (auto path = record.localPath()) processed[*path] = record.changeTime().value_or(-1);
      }
      owned = ownedUnpackFolders(context);
    }
    // No import runs now (the import lock is held), so a folder that no
    // record owns is the leftover of one that was stopped: its extraction
    // folder or its half-written pages. Only with the records read.
    if (owned) {
      if (const std::size_t removed =
              UnpackFolderCleaner::removeUnowned(NSStringAdditions::decompressionRootPath(), *owned)) {
        Log::info() << "import: removed " << removed << " leftover folder(s)";
      }
    }

    const std::string documents = NSStringAdditions::documentsPath();
    bool beginShown = false;
    bool archivesOpened = false;
    for (const auto& path : scanFileInPath(documents, {".zip", ".rar"})) {
      const auto attributes = NSFileManager::defaultManager().attributesOfItemAtPath(NSFileManager::join(documents, path));
      if (!attributes) continue;
      const std::int64_t modified = attributes.value().modificationTimeNs;
      if (auto it = processed.find(path); it != processed.end() && it->second == modified) continue;
      archivesOpened = true;
      if (Status imported = decomposeFilePath(path, documents, modified, true); !imported) {
        Log::warn() << "archive not imported: " << path << ": " << imported.error().message;
        // A failed archive is tried again at every scan; its notice is
        // shown for the first failure of this version of the file only.
        ++failedCount_;
        if (reportedFailures_.insert({path, modified}).second) ++newlyFailedCount_;
      }
      if (!byUser_ && addCount_ + updateCount_ > 0 && !beginShown) {
        beginShown = true;
        Dispatch::asyncMain([this] { showBeginNotice(); });
      }
    }
    // The pages were decoded on every core: each worker's heap arena keeps
    // its freed buffers until they are handed back.
    if (archivesOpened) ProcessMemory::releaseFreeMemory();
  }
  if (const int imported = addCount_ + updateCount_; imported > 0) {
    Log::info() << "import: " << imported << " comic(s) imported";
  }
  Dispatch::asyncMain([this] { showEndNotice(); });
  isScanning_ = false;
}

void FileScaner::showBeginNotice() {
  if (!StatusBarNotificationManager::readValueWithKey(StatusBarNotificationScanFileKey)) return;
  scanNotices()->showProgress(NSLocalizedString("ScanFileBegin"), kNoticeSeconds);
}

void FileScaner::showEndNotice() {
  const bool noticesOn = StatusBarNotificationManager::readValueWithKey(StatusBarNotificationScanFileKey);
  const int imported = addCount_ + updateCount_;
  if (imported > 0) {
    if (noticesOn) {
      scanNotices()->showSuccess(fillCount(NSLocalizedString("ScanFileResult"), imported), kNoticeSeconds);
    } else {
      scanNotices()->dismiss();
    }
    NSNotificationCenter::defaultCenter().postNotificationName(BookshelfChangedNotification, nullptr,
                                                               Json{{BookshelfChangedKeepBookStateKey, true}});
  } else if (const int failed = byUser_ ? failedCount_.load() : newlyFailedCount_.load(); failed > 0) {
    // Archives were found but none could be imported: said once, so that a
    // comic that never shows up on the shelf is not a mystery.
    if (noticesOn) {
      scanNotices()->showError(fillCount(NSLocalizedString("ScanFileFailed"), failed), kNoticeSeconds);
    } else if (byUser_) {
      scanNotices()->dismiss();
    }
  } else if (byUser_) {
    if (noticesOn) {
      scanNotices()->showSuccess(NSLocalizedString("ScanFileOver"), kNoticeSeconds);
    } else {
      scanNotices()->dismiss();
    }
  }
}

// ---- Check -----------------------------------------------------------------

void FileScaner::checkFileisExistAndUpdateBookshelf() {
  std::lock_guard lock(importMutex_);
  auto shelf = BookshelfManager::sharedManager();
  auto context = shelf->generateMOC();
  if (!context) return;
  auto& files = NSFileManager::defaultManager();
  const std::string documents = NSStringAdditions::documentsPath();
  bool changed = false;

  for (const auto& item : shelf->queryAllItems(context).value_or(std::vector<BookshelfItem>{})) {
    if (!item.isLocalBook()) continue;
    const auto book = item.localBookItem();
    const auto archive = book ? book.actualFileName() : std::nullopt;
    if (archive && files.fileExistsAtPath(*archive)) {
      bool pageMissing = false;
      for (const auto& page : book.pictures()) {
        const auto file = page.actualFilePath();
        if (!file || !files.fileExistsAtPath(*file)) {
          pageMissing = true;
          break;
        }
      }
      if (!pageMissing) continue;
      const auto attributes = files.attributesOfItemAtPath(*archive);
      const auto origin = book.originFileName();
      if (!attributes || !origin) continue;
      if (Status imported = decomposeFilePath(*origin, documents, attributes.value().modificationTimeNs, false)) {
        changed = true;
      } else {
        Log::warn() << "comic with missing pages not imported again: " << *origin << ": "
                    << imported.error().message;
      }
    } else if (const auto comicId = item.bookItem() ? item.bookItem().comicId() : std::nullopt) {
      shelf->deleteItemByComicId(*comicId, context);
      changed = true;
    }
  }
  if (changed) postShelfChanged();
}

// ---- One archive -----------------------------------------------------------

Status FileScaner::decomposeFilePath(const std::string& relativePath, const std::string& folder,
                                     std::int64_t modifyTimeNs, bool isScan) {
  std::lock_guard lock(importMutex_);
  // Paths from stored records are checked before they reach the file system.
  if (!ShelfPaths::safeRelativePath(relativePath)) {
    return Error::make("import", -1, "refused archive path " + relativePath);
  }
  const std::string extractionFolder =
      NSFileManager::join(NSStringAdditions::decompressionRootPath(), NSStringAdditions::generateGuid());
  const std::string archivePath = NSFileManager::join(folder, relativePath);
  const bool zip = endsWith(importLowercase(relativePath), "zip");
  const ImportLimits limits = ImportLimits::fromSettings();

  if (zip) {
    // A ZIP without page images is not extracted at all.
    auto lister = ArchiveReader::openZip(archivePath);
    if (!lister) return lister.error();
    auto names = ArchiveExtractor::listNames(*lister.value());
    lister.value()->close();
    if (!names) return names.error();
    bool hasPages = false;
    for (const auto& name : names.value()) hasPages = hasPages || isPageName(name);
    if (!hasPages) return Error::make("import", -2, "no page images in " + relativePath);
  }

  auto extracted = extractArchive(archivePath, zip, extractionFolder, limits, threadCount(pageWorkers_));
  if (!extracted) {
    removeFolder(extractionFolder);
    return extracted.error();
  }
  for (const auto& skipped : extracted.value().skipped) {
    Log::warn() << "archive entry skipped: " << relativePath << ": " << skipped;
  }
  logSkippedPages(relativePath, extracted.value().unwanted);
  // A page above the size limits was never written: the comic would lack
  // it, so the archive fails as a whole.
  for (const auto& oversized : extracted.value().oversized) {
    if (isPageName(oversized)) {
      removeFolder(extractionFolder);
      return Error::make("import", -4, "page larger than the entry size limit: " + oversized);
    }
    Log::warn() << "archive entry above the size limit skipped: " << relativePath << ": " << oversized;
  }
  return getImagesAndRecordInStorePath(extractionFolder, modifyTimeNs, relativePath, isScan);
}

Status FileScaner::getImagesAndRecordInStorePath(const std::string& extractionFolder, std::int64_t modifyTimeNs,
                                                 const std::string& relativePath, bool isScan) {
  std::lock_guard lock(importMutex_);
  const auto pages = getImagePathByPath(extractionFolder);
  if (pages.empty()) {
    removeFolder(extractionFolder);
    return Error::make("import", -2, "no page images in " + relativePath);
  }

  const std::string unpackName = NSStringAdditions::generateGuid();
  const std::string unpackFolder = NSFileManager::join(NSStringAdditions::decompressionRootPath(), unpackName);
  if (Status created = NSFileManager::defaultManager().createDirectoryAtPath(unpackFolder); !created) {
    removeFolder(extractionFolder);
    return created;
  }

  const ImportLimits limits = ImportLimits::fromSettings();
  PageTranscodeOptions options;
  options.maxPagePixels = limits.maxPagePixels;
  options.maxPixelsInFlight = limits.maxPixelsInFlight;
  options.maxBytesInFlight = limits.maxBytesInFlight;
  options.workers = pageWorkers_;
  {
    std::lock_guard observerLock(noticesMutex_);
    options.pageWritten = pageWritten_;
  }
  auto transcoded = PageTranscoder::transcodePages(extractionFolder, pages, unpackFolder, options);
  removeFolder(extractionFolder);
  if (!transcoded.complete) {
    removeFolder(unpackFolder);
    return Error::make("import", -3, "pages not written for " + relativePath);
  }
  logSkippedPages(relativePath, transcoded.skipped);
  if (transcoded.entries.empty()) {
    removeFolder(unpackFolder);
    return Error::make("import", -2, "no decodable page images in " + relativePath);
  }

  auto replaced =
      ImportedComicRecorder::record({relativePath, unpackName, std::move(transcoded.entries), modifyTimeNs});
  if (!replaced) {
    removeFolder(unpackFolder);
    return replaced.error();
  }
  if (isScan) (replaced.value() ? updateCount_ : addCount_) += 1;
  return Status::success();
}
