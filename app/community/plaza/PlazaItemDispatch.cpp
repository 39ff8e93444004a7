// Where a tapped plaza tile leads, by the integer value of its click type
// (0 when the text is no number): every type from 1 to 13 sends
// "PlazaClickItem" with its label first, then acts; any other type shows
// "ClickTypeError". A type whose id or address is missing shows
// "MessageError" instead of acting. A type-5 address is opened in another
// program only when its scheme is http or https; anything else ("javascript:",
// "file:", the program's own scheme) opens nothing and shows "MessageError";
// when no browser starts for it, "OpenWebURLFailed" says so, as About does.

#include "QuoralSDK/Additions/NSDictionary+Additions.h"
#include "QuoralSDK/Additions/UIApplication+Additions.h"
#include "catalogue/detail/SummaryViewController.h"
#include "catalogue/store/BookStoreCustomColumnController.h"
#include "common/Utils.h"
#include "common/WebViewController.h"
#include "community/plaza/PlazaInteractiveManager.h"
#include "community/plaza/PlazaViewController.h"
#include "foundation/Dispatch.h"
#include "foundation/NSBundle.h"
#include "foundation/NSURL.h"
#include "services/Analytics.h"
#include "shell/AppDelegate.h"
#include "shell/OpenWebURL.h"
#include "ui/UIWindow.h"
#include "widgets/BottomStatusBar.h"

namespace {

void showError(const char* key) {
  if (auto bar = BottomStatusBar::shared()) bar->showError(NSLocalizedString(key), PlazaViewController::kNoticeSeconds);
}

void presentOnRoot(const UIViewController::Ptr& root) {
  auto app = AppDelegate::shared();
  if (!app || !app->navController()) return;
  app->navController()->presentModalViewController(UIBGNavigationController::initWithRootViewController(root), true);
}

const char* labelOfClickType(int clickType) {
  static const char* const kLabels[] = {
      "广场活动调混合接口", "广场活动调摘要页", "广场活动调播放页", "广场活动调H5",   "广场活动调Safari",
      "广场活动调书架",     "广场活动调精选",   "广场活动调广场",   "广场活动调漫画", "广场调漫画第一项",
      "广场调漫画第二项",   "广场调漫画第三项", "广场调漫画第四项",
  };
  return clickType >= 1 && clickType <= 13 ? kLabels[clickType - 1] : nullptr;
}

}  // namespace

void PlazaViewController::PlazaInteractiveEvent(const std::string&, int tag, int type) {
  if (type != 0) return;
  const auto& list = PlazaInteractiveManager::sharedManager().interactiveItemArray();
  if (tag < 0 || static_cast<size_t>(tag) >= list.size()) return;
  const InteractiveItem item = *list[static_cast<size_t>(tag)];
  const int clickType = NSDictionaryAdditions::intFromString(item.interactiveClickType);
  const char* label = labelOfClickType(clickType);
  if (!label) return showError("ClickTypeError");
  Analytics::sharedInstance().event(kClickEvent, label);
  auto app = AppDelegate::shared();

  switch (clickType) {
    case 1:
      if (item.interactiveCateId.empty()) return showError("MessageError");
      presentOnRoot(BookStoreCustomColumnController::initWithTitle(item.interactiveName, item.interactiveCateId));
      return;
    case 2:
      if (item.interactiveComicId.empty()) return showError("MessageError");
      presentOnRoot(SummaryViewController::initWithBookName(item.interactiveComicName, item.interactiveComicId));
      return;
    case 3:
      if (item.interactiveComicId.empty() || item.interactiveChapterId.empty()) return showError("MessageError");
      openReader(item);
      return;
    case 4: {
      auto page = WebViewController::initWithTitle(item.interactiveName);
      page->openURL(item.interactiveUrl);
      presentOnRoot(page);
      return;
    }
    case 5: {
      std::string url = item.interactiveUrl;
      if (Utils::isWebHost(url)) url = Utils::uriWithLoginInfo(url);
      url = url.empty() ? "" : Utils::checkIsValidWebUrl(url);
      // An address that is missing or not a web page is the tile's fault;
      // a browser that cannot start, or starts and finds no browser, is
      // told as About tells it.
      const auto parsed = NSURL::URLWithString(url);
      if (!parsed || (parsed->scheme() != "http" && parsed->scheme() != "https")) return showError("MessageError");
      if (!openWebURLExternally(url, [] { showError("OpenWebURLFailed"); })) showError("OpenWebURLFailed");
      return;
    }
    case 6:
    case 7:
    case 8:
    case 9:
      if (app && app->viewController()) app->viewController()->navigateByClickType(clickType);
      return;
    default:
      if (app && app->viewController()) app->viewController()->locatedTabstripByClickType(clickType);
      return;
  }
}

void PlazaViewController::openReader(const InteractiveItem& item) {
  auto window = UIApplicationAdditions::mainWindow();
  if (window) window->setUserInteractionEnabled(false);
  const Json props{{"bookId", item.interactiveComicId},        {"bookName", item.interactiveComicName},
                   {"chapterId", item.interactiveChapterId},   {"authorId", item.interactiveAuthorId},
                   {"shareImgUrl", item.interactiveShareImg},  {"chapterName", item.interactiveChapterName},
                   {"jsonUrl", item.interactiveJsonUrl}};
  auto weak = weakSelf();
  std::weak_ptr<UIWindow> weakWindow = window;
  const std::string name = item.interactiveComicName;
  const std::string comicId = item.interactiveComicId;
  Dispatch::afterMain(kReaderDelaySeconds, [weak, weakWindow, props, name, comicId] {
    if (auto w = weakWindow.lock()) w->setUserInteractionEnabled(true);
    auto app = AppDelegate::shared();
    if (!app || !app->navController()) return;
    auto nav = UIBGNavigationController::initWithRootViewController(SummaryViewController::initWithBookName(name, comicId));
    std::weak_ptr<CartoonViewCtlDelegate> delegate;
    if (auto self = weak.lock()) delegate = std::static_pointer_cast<CartoonViewCtlDelegate>(self);
    if (auto reader = ReaderServices::shared()) reader->showVCWithProps(props, true, delegate, true, nav);
    auto visible = app->navController()->visibleViewController();
    (visible ? visible : app->navController())->presentModalViewController(nav, true);
  });
}

void PlazaViewController::showSummaryView() {
  auto app = AppDelegate::shared();
  if (!app || !app->navController()) return;
  if (auto presented = app->navController()->presentedViewController()) presented->view()->setHidden(false);
}
