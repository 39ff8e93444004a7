/*
 * Turns a tapped store item into a navigation step. The click type is checked first through the
 * event table, then reported to analytics, and only after that are the fields needed by its case
 * examined. Cases 1, 2 and 4 share presentOnRoot, case 3 builds its own stack to carry the reader,
 * and types from 6 up are passed to the root view controller. No state is kept between calls.
 */
#include "catalogue/store/StoreItemDispatch.h"

#include "QuoralSDK/Additions/NSDictionary+Additions.h"
#include "catalogue/detail/SummaryViewController.h"
#include "catalogue/store/BookStoreCustomColumnController.h"
#include "catalogue/store/PageData.h"
#include "common/Utils.h"
#include "common/WebViewController.h"
#include "foundation/NSBundle.h"
#include "foundation/NSURL.h"
#include "services/Analytics.h"
#include "shell/AppDelegate.h"
#include "shell/OpenWebURL.h"
#include "shell/ReaderServices.h"
#include "widgets/BottomStatusBar.h"

namespace {

constexpr double kNoticeSeconds = 1.5;

void showError(const char* key) {
  if (auto bar = BottomStatusBar::shared()) bar->showError(NSLocalizedString(key), kNoticeSeconds);
}

// An address that can't be parsed answers false just like one with another scheme, so callers may
// pass an empty string for a missing address.
bool isWebAddress(const std::string& url) {
  auto parsed = NSURL::URLWithString(url);
  return parsed && (parsed->scheme() == "http" || parsed->scheme() == "https");
}

// Without a delegate or root navigation controller this does nothing and shows no notice.
void presentOnRoot(const UIViewController::Ptr& root) {
  auto app = AppDelegate::shared();
  if (!app || !app->navController()) return;
  app->navController()->presentModalViewController(UIBGNavigationController::initWithRootViewController(root), true);
}

// An absent type becomes 0, which eventOfClickType rejects, so it ends in the same notice as an
// unknown number.
int clickTypeOf(const PageData& item) {
  return item.clickType() ? NSDictionaryAdditions::intFromString(*item.clickType()) : 0;
}

}  // namespace

std::optional<std::string> StoreItemDispatch::eventOfClickType(int clickType) {
  static const char* const kEvents[] = {
      "Click_MixPort",      "Click_SummaryView", "Click_PlayView",   "Click_HTMLView", "Click_Safari",
      "Click_Bookshelf",    "Click_DravoBoutique", "Click_Square",   "Click_ComicStore", "Click_StoreOne",
      "Click_StoreTwo",     "Click_StoreThree",  "Click_StoreFour",
  };
  // Types start at 1 and the table at 0, so type 4 reads kEvents[3], "Click_HTMLView". The upper
  // bound must stay equal to the number of entries, or the lookup would run past the table.
  if (clickType < 1 || clickType > 13) return std::nullopt;
  return kEvents[clickType - 1];
}

Json StoreItemDispatch::readerProps(const PageData& item, bool bookNameFromComicName) {
  // comic_name replaces bookName only when bookName is absent; one that is present but empty is
  // passed on empty.
  const std::string bookName = bookNameFromComicName ? item.comic_name() : item.bookName().value_or(item.comic_name());
  return Json{{"bookId", item.comic_id()},           {"bookName", bookName},
              {"chapterId", item.chapter_id()},      {"authorId", item.authorId()},
              {"shareImgUrl", item.imgUrl_s()},      {"chapterName", item.chapter_name()},
              {"jsonUrl", item.jsonUrl()}};
}

void StoreItemDispatch::itemEventByPos(const PageData& item, const Options& options) {
  const int clickType = clickTypeOf(item);
  const auto event = eventOfClickType(clickType);
  if (!event) return showError("ClickTypeError");
  // Sent before the fields are checked, so a tap that ends in "MessageError" is counted too.
  Analytics::sharedInstance().event(*event);
  auto app = AppDelegate::shared();

  switch (clickType) {
    case 1:
      if (item.cateId().empty()) return showError("MessageError");
      presentOnRoot(BookStoreCustomColumnController::initWithTitle(item.chapter_name(), item.cateId()));
      return;
    case 2:
      if (item.comic_id().empty()) return showError("MessageError");
      presentOnRoot(SummaryViewController::initWithBookName(item.comic_name(), item.comic_id()));
      return;
    case 3: {
      // The reader opens the chapter from its description address: without
      // one there is nothing to read, so the error notice shows instead.
      if (item.comic_id().empty() || item.chapter_id().empty() || item.jsonUrl().empty())
        return showError("MessageError");
      if (!app || !app->navController()) return;
      // The detail page is the root and the reader is given this controller before it is
      // presented, so both appear in one presentation. If there is no reader service, the detail
      // page is shown alone.
      auto nav = UIBGNavigationController::initWithRootViewController(
          SummaryViewController::initWithBookName(item.comic_name(), item.comic_id()));
      if (auto reader = ReaderServices::shared())
        reader->showVCWithProps(readerProps(item, options.bookNameFromComicName), true, options.readerDelegate, true, nav);
      // Another screen may already be presented over the root, and UIKit won't present a second
      // one from a controller that is already presenting. The visible controller is therefore
      // preferred.
      auto visible = app->navController()->visibleViewController();
      (visible ? visible : app->navController())->presentModalViewController(nav, true);
      return;
    }
    case 4: {
      const std::string url = item.url().empty() ? "" : Utils::checkIsValidWebUrl(item.url());
      if (!isWebAddress(url)) return showError("MessageError");
      auto page = WebViewController::initWithTitle(item.chapter_name());
      page->openURL(url);
      presentOnRoot(page);
      return;
    }
    case 5: {
      std::string url = item.url().empty() ? "" : Utils::checkIsValidWebUrl(item.url());
      // The host is judged on the address returned by checkIsValidWebUrl, the one about to be
      // opened, so the login query is not added for a foreign host.
      if (Utils::isWebHost(url)) url = Utils::uriWithLoginInfo(url);
      if (!openWebURLExternally(url)) showError("MessageError");
      return;
    }
    case 6:
    case 7:
    case 8:
    case 9:
      if (app && app->viewController()) app->viewController()->navigateByClickType(clickType);
      return;
    // Only 10 to 13 get here, since other values were turned away by the event lookup at the top.
    default:
      if (app && app->viewController()) app->viewController()->locatedTabstripByClickType(clickType);
      return;
  }
}
