/*
 * Collects the guide's pictures from the bundle and swaps the first for a PNG in the caches that
 * carries the Documents folder as text. pagePaths shortens the folder with folderText, repairs its
 * UTF-8 and hands it to drawFirstPage, which cuts the line to fit, draws it over the picture and
 * writes the file. Statics guarded by a mutex remember which folder was drawn and where, so a
 * later call for the same folder only checks that the file still exists. After a failed drawing
 * the bundle's own path stays in the list.
 */
#include "library/shelf/ImportGuidePages.h"

#include <cstdlib>
#include <mutex>
#include <optional>

#include "foundation/Log.h"
#include "foundation/NSBundle.h"
#include "foundation/NSFileManager.h"
#include "foundation/Sandbox.h"
#include "foundation/TextEncoding.h"
#include "graphics/CGContext.h"
#include "graphics/NSStringDrawing.h"
#include "graphics/UIColor.h"
#include "graphics/UIFont.h"
#include "graphics/UIImage.h"

namespace {
// Where the first page's picture leaves room for the folder: two lines of
// 11-point text under its words, in the page's 320 x 480 points.
constexpr double kGuidePageWidth = 320;
constexpr double kFolderTop = 366;
constexpr double kFolderMargin = 16;
constexpr double kFolderFontSize = 11;
constexpr int kFolderLines = 2;
constexpr char kFolderPrefix[] = "本机位置：";

// The folder line cut at its front ("…" + the end) until it fits its lines.
std::string fittedFolderLine(const std::string& prefix, const std::string& folder,
                             const std::shared_ptr<UIFont>& font, double width) {
  const auto fits = [&](const std::string& text) {
    return NSStringDrawing::lineCount(text, font, width, NSLineBreakByCharWrapping) <= kFolderLines;
  };
  if (fits(prefix + folder)) return prefix + folder;
  // Cutting by code points rather than bytes keeps a multi-byte character from being split.
  const std::u32string characters = TextEncoding::toCodePoints(folder);
  const auto tail = [&](std::size_t dropped) {
    std::string text = prefix + "…";
    for (std::size_t i = dropped; i < characters.size(); ++i) TextEncoding::appendUtf8(text, characters[i]);
    return text;
  };
  // Dropping nothing has already failed, so the search starts at 1. With 40 characters the first
  // try drops 20: if that fits, the answer lies in 1 to 20, otherwise in 21 to 40. Dropping them
  // all is the last resort and is returned even if it does not fit.
  std::size_t low = 1, high = characters.size();  // the fewest dropped that fit lies in [low, high]
  while (low < high) {
    const std::size_t middle = low + (high - low) / 2;
    if (fits(tail(middle))) high = middle;
    else low = middle + 1;
  }
  return tail(low);
}

// Draws the bundle's first page with the folder's line into folder/1.png.
std::optional<std::string> drawFirstPage(const std::string& bundlePage, const std::string& shownFolder,
                                         const std::string& folder) {
  auto picture = UIImage::imageWithContentsOfFile(bundlePage);
  if (!picture) return std::nullopt;
  const CGSize size = picture->size();
  if (size.width <= 0 || size.height <= 0) return std::nullopt;
  // A picture 640 wide gives 2, so the font becomes 22, the text width (320 - 32) * 2 = 576 and
  // the top of the text 732.
  const double scale = size.width / kGuidePageWidth;  // the picture's pixels per page point
  auto font = UIFont::systemFontOfSize(kFolderFontSize * scale);
  const double width = (kGuidePageWidth - 2 * kFolderMargin) * scale;
  const std::string fitted = fittedFolderLine(kFolderPrefix, shownFolder, font, width);
  UIGraphicsBeginImageContextWithOptions(size, true, 1);
  picture->drawInRect(CGRectMake(0, 0, size.width, size.height));
  UIColor::colorWithRGBA(120 / 255.0, 114 / 255.0, 104 / 255.0, 1)->setFill();
  NSStringDrawing::drawInRect(fitted,
                              CGRectMake(kFolderMargin * scale, kFolderTop * scale, width,
                                         kFolderLines * (kFolderFontSize + 4) * scale),
                              font, NSLineBreakByCharWrapping, NSTextAlignmentCenter);
  // The image must be taken before the context ends, as the drawing goes with it.
  auto page = UIGraphicsGetImageFromCurrentImageContext();
  UIGraphicsEndImageContext();
  const Data bytes = UIImagePNGRepresentation(page);
  if (bytes.empty()) return std::nullopt;
  auto& files = NSFileManager::defaultManager();
  const std::string target = NSFileManager::join(folder, "1.png");
  if (!files.createDirectoryAtPath(folder) || !files.writeAtomically(target, bytes)) return std::nullopt;
  return target;
}
}  // namespace

// With the home "/home/u/" the folder "/home/u/Documents" becomes "~/Documents". The character
// after the home must be "/", so "/home/u2/Documents" stays whole; so does every folder when the
// home is empty or just "/".
std::string ImportGuidePages::folderText(const std::string& documents, const std::string& userHome) {
  std::string home = userHome;
  while (home.size() > 1 && home.back() == '/') home.pop_back();
  if (home.size() > 1 && documents.size() > home.size() && documents.compare(0, home.size(), home) == 0 &&
      documents[home.size()] == '/')
    return "~" + documents.substr(home.size());
  return documents;
}

std::string ImportGuidePages::folderLine(const std::string& documents, const std::string& userHome) {
  return kFolderPrefix + TextEncoding::repairUtf8(folderText(documents, userHome));
}

std::vector<std::string> ImportGuidePages::pagePaths() {
  std::vector<std::string> pages;
  if (auto guide = NSBundle::mainBundle().bundleWithName("guide")) {
    for (int i = 1; i <= 3; ++i) {
      if (auto path = guide->pathForResource(std::to_string(i) + ".png", "")) pages.push_back(*path);
    }
  }
  // The code below replaces pages[0], so at least one page is needed.
  if (pages.empty()) return pages;

  // Drawn once per home; again when the caches were cleared.
  static std::mutex drawing;
  static std::string drawnFor;
  static std::string drawnPage;
  // Held during the drawing too, so two callers cannot write the page at the same time or see the
  // two statics half updated.
  std::lock_guard lock(drawing);
  const std::string documents = Sandbox::documentsPath();
  if (drawnFor != documents || !NSFileManager::defaultManager().fileExistsAtPath(drawnPage)) {
    // Forgotten before the new attempt, so that a failure does not leave an outdated page marked
    // as current.
    drawnFor.clear();
    const char* userHome = std::getenv("HOME");
    const std::string shown = TextEncoding::repairUtf8(folderText(documents, userHome ? userHome : ""));
    if (auto page = drawFirstPage(pages[0], shown, NSFileManager::join(Sandbox::cachesPath(), "ImportGuide"))) {
      drawnFor = documents;
      drawnPage = *page;
    } else {
      Log::warn() << "import guide: the first page could not be drawn for " << documents;
    }
  }
  if (drawnFor == documents) pages[0] = drawnPage;
  return pages;
}
