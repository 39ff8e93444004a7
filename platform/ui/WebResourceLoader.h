#pragma once
// Fetches what a page names besides itself: linked style sheets through
// HttpRequest and pictures through the shared remote-image loader (neither
// carries account headers). Requests start on the run loop after the page
// asked for them, never inside the layout engine's parse, and each arrival
// is reported once per run-loop turn (sheets: the page must be parsed again;
// pictures: laid out again).
//
// Bounds, so that a hostile page cannot exhaust memory or time: a number of
// sheets and pictures per page, a size per sheet, a time-out for sheets,
// and the decoded bytes of the page's pictures held at once (the remote-image
// loader's memory-cache limit); the decoder refuses pictures over its pixel
// limit from their header.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "ui/WebPageContainer.h"

class HttpRequest;
class RemoteImageRequester;

// A copy of a loader's sheets and pictures for a page laid out on another
// thread: it answers from the copy and notes what the page wants, to be asked
// of the loader back on the main thread.
class WebResourceSnapshot : public WebPageResources {
 public:
  const std::string* styleSheet(const std::string& url) const override;
  UIImage::Ptr image(const std::string& url) const override;
  void want(const std::string& url, bool styleSheet) override { wanted.emplace_back(url, styleSheet); }

  std::map<std::string, std::string> sheets;
  std::map<std::string, UIImage::Ptr> images;
  std::vector<std::pair<std::string, bool>> wanted;
};

class WebResourceLoader : public WebPageResources {
 public:
  static constexpr std::size_t kMaxStyleSheets = 32;
  static constexpr std::int64_t kMaxStyleSheetBytes = 1 << 20;
  static constexpr double kStyleSheetTimeout = 30;
  static constexpr std::size_t kMaxImages = 256;

  WebResourceLoader();
  ~WebResourceLoader() override;

  // Called on the main run loop when sheets or pictures arrived.
  std::function<void()> onStyleSheetsChanged;
  std::function<void()> onImagesChanged;

  // Forgets everything and cancels what is still loading (a new page).
  void reset();
  // Sheets and pictures asked for and not yet answered.
  std::size_t pendingCount() const { return pendingSheets_.size() + pendingImages_.size() + queued_.size(); }

  const std::string* styleSheet(const std::string& url) const override;
  UIImage::Ptr image(const std::string& url) const override;
  void want(const std::string& url, bool styleSheet) override;

  // What the loader holds now, for a page laid out on another thread.
  std::shared_ptr<WebResourceSnapshot> snapshot() const;

 private:
  void startQueued();
  void sheetArrived(const std::string& url, std::string text);
  void imageArrived(const std::string& url, const UIImage::Ptr& image);
  void report(bool sheets);

  struct Shared;  // what callbacks reach, so that none outlives the loader
  std::shared_ptr<Shared> shared_;
  std::shared_ptr<RemoteImageRequester> requester_;
  std::map<std::string, std::string> sheets_;
  std::map<std::string, UIImage::Ptr> images_;
  std::uint64_t imageBytes_ = 0;
  std::set<std::string> asked_;  // every URL asked for on this page
  std::vector<std::pair<std::string, bool>> queued_;
  std::map<std::string, std::shared_ptr<HttpRequest>> pendingSheets_;
  std::set<std::string> pendingImages_;
  bool startPosted_ = false;
  bool sheetsReportPosted_ = false;
  bool imagesReportPosted_ = false;
};
