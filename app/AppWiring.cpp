/*
 * Connects the upper layers' screens and managers to the service interfaces that lower layers call
 * through. The adapter classes hold no state of their own: a call goes straight on to a factory
 * function, a shared manager or a screen, with a cast where the interface passes a plain view
 * controller. registerLayers installs one object of each class, and also gives the image loader a
 * failure hook and the feedback screen a style function. Control therefore enters here once at
 * registration and later through those interfaces and callbacks.
 */
#include "AppWiring.h"

#include "QuoralSDK/RequestFailureLog.h"
#include "catalogue/detail/CommunityScreens.h"
#include "catalogue/detail/SummaryViewController.h"
#include "catalogue/search/SearchManager.h"
#include "catalogue/store/BookStoreCustomColumnController.h"
#include "catalogue/store/BookStoreViewController.h"
#include "catalogue/store/ColumnManager.h"
#include "common/ThemeManager.h"
#include "community/comments/CommentViewController.h"
#include "community/microblog/DravoBoutiqueViewController.h"
#include "community/microblog/DravoContentImageView.h"
#include "community/plaza/PlazaViewController.h"
#include "community/share/SharePlatformListViewController.h"
#include "library/download/DownloadManager.h"
#include "library/download/DownloadManagerViewController.h"
#include "library/import/FileScaner.h"
#include "library/shelf/BookshelfManager.h"
#include "library/shelf/BookshelfView.h"
#include "library/shelf/BookshelfViewController.h"
#include "net/RemoteImageLoader.h"
#include "reader/CartoonViewController.h"
#include "services/FeedbackViewController.h"
#include "shell/CatalogueServices.h"
#include "shell/CommunityServices.h"
#include "shell/LibraryServices.h"
#include "shell/ReaderServices.h"

namespace {

class Library : public LibraryServices {
 public:
  UIViewController::Ptr bookshelfChannel() override { return BookshelfViewController::create(); }
  // Swipes are refused only while a grid exists and is being edited. A null grid counts as not
  // editing, so the answer is then true.
  bool bookshelfChannelAcceptsSwipes() override {
    auto grid = BookshelfView::fakeInstance();
    return !grid || !grid->isEditingMode();
  }
  // The caller holds the channel as a plain UIViewController, so the cast recovers the shelf's own
  // type. A null pointer or a controller of another type casts to null and the call does nothing,
  // as it does when navType() is not 1.
  void backToMyShelf(const UIViewController::Ptr& bookshelfChannel) override {
    auto shelf = std::dynamic_pointer_cast<BookshelfViewController>(bookshelfChannel);
    if (shelf && shelf->navType() == 1) shelf->switchToBookshelfView();
  }
  UIViewController::Ptr downloadManagerViewController() override { return DownloadManagerViewController::create(); }
  // The returned manager is dropped on purpose: reaching for the shared instance is all this call
  // does to start it.
  void startDownloadManager() override { DownloadManager::sharedManager(); }
  void userOperateOnlyDownloadInWifi(bool on) override { DownloadManager::sharedManager()->userOperateOnlyDownloadInWifi(on); }
  void setDownloadStackSize(int count) override { DownloadManager::sharedManager()->setDownloadStackSize(count); }
  void scanDocuments() override {
    FileScaner::sharedScaner().scanFileInDocumentByUser(false);
    FileScaner::sharedScaner().checkFileisExistAndUpdateBookshelf();
  }
  void preRequestRemoteData() override { BookshelfManager::sharedManager()->preRequestRemoteData(); }
  void notifyUpdateCountOnAppIcon() override { BookshelfManager::sharedManager()->notifyUpdateCountOnAppIcon(); }
  void checkAndMarkChapterUpdatePrompted() override {
    BookshelfManager::sharedManager()->checkAndMarkChapterUpdatePrompted();
  }
};

class Catalogue : public CatalogueServices {
 public:
  UIViewController::Ptr bookStoreChannel() override { return std::make_shared<BookStoreViewController>(); }
  // The tab is changed only if the controller passed in really is a BookStoreViewController; for
  // null or another type the cast fails and the click type is ignored.
  void locatedTabByClickType(const UIViewController::Ptr& bookStoreChannel, int clickType) override {
    if (auto store = std::dynamic_pointer_cast<BookStoreViewController>(bookStoreChannel))
      store->locatedTabByClickType(clickType);
  }
  UIViewController::Ptr customColumnController(const std::string& title, const std::string& cateId) override {
    return BookStoreCustomColumnController::initWithTitle(title, cateId);
  }
  UIViewController::Ptr summaryViewController(const std::string& bookName, const std::string& bookId,
                                              std::optional<int> order) override {
    auto summary = SummaryViewController::initWithBookName(bookName, bookId);
    // The test is for the presence of an order, not for its value: an order of 0 is still passed
    // on, while nullopt leaves the controller as initWithBookName made it.
    if (summary && order) summary->setOrder(*order);
    return summary;
  }
  void requestColumn() override { ColumnManager::sharedManager()->requestColumn(); }
  void preRequestHotKeys() override { SearchManager::sharedManager()->preRequestHotKeys(); }
};

class Reader : public ReaderServices {
 public:
  // The delegate travels as a weak pointer and is moved along, so this call does not extend its
  // life.
  void showVCWithProps(const Json& props, bool isOnline, std::weak_ptr<CartoonViewCtlDelegate> delegate,
                       bool isFromStore, const std::shared_ptr<UINavigationController>& navCtl) override {
    CartoonViewController::showVCWithProps(props, isOnline, std::move(delegate), isFromStore, navCtl);
  }
  void showImportComic(const std::string& bookId, const std::string& bookName,
                       const std::vector<std::string>& imagePaths, int pageNo) override {
    // The book's id and name are set before showImportComic, which itself receives just the image
    // paths and the page. Nothing here keeps the reader after the call returns.
    auto reader = CartoonViewController::create();
    if (!reader) return;
    reader->setBookId(bookId);
    reader->setBookName(bookName);
    reader->showImportComic(imagePaths, pageNo);
  }
};

// Answers for two interfaces at once. The override marks make the compiler reject a method here
// that matches neither of them, for example after a signature changes in one interface.
class Community : public CommunityServices, public CommunityScreens {
 public:
  UIViewController::Ptr boutiqueChannel() override { return std::make_shared<DravoBoutiqueViewController>(); }
  UIViewController::Ptr plazaChannel() override { return std::make_shared<PlazaViewController>(); }
  std::string dravoImageCachePath() override { return DravoContentImageView::dravoImageCachePath(); }

  // The book, the last read chapter and the empty flag go in at creation; author, share image and
  // description follow through setters. All of them are in place before the caller receives the
  // controller.
  UIViewController::Ptr commentViewController(const CommentListOpening& opening) override {
    auto comments = CommentViewController::initWithBookId(opening.bookId, opening.bookName, opening.lastReadChapterId,
                                                           opening.commentEmpty);
    comments->setAuthorId(opening.authorId);
    comments->setShareImgUrl(opening.shareImgUrl);
    comments->setDescription(opening.description);
    return comments;
  }
  std::shared_ptr<ComicShareSheet> sharePlatformList(std::weak_ptr<UIViewController> prevVC) override {
    // The previous screen stays weakly held on its way through, so opening the sheet takes no
    // ownership of it here.
    return SharePlatformListViewController::initWithPrevViewController(std::move(prevVC));
  }
};

// The feedback screen (drawn by the analytics service's client) in the
// colours of the active theme.
FeedbackStyle themedFeedbackStyle() {
  // Colour components run from 0 to 1, so the usual 0 to 255 values are divided. The divisor must
  // stay a double: 34 / 255.0 is about 0.133, whereas the integer division 34 / 255 would give 0.
  auto rgb = [](int r, int g, int b) { return UIColor::colorWithRGBA(r / 255.0, g / 255.0, b / 255.0, 1); };
  // The theme is read on each call, so a style fetched after a theme change has the new colours.
  // The day theme uses the ready light style; the other case is spelled out below.
  if (ThemeManager::sharedInstance().isDayTheme()) return FeedbackStyle::light();
  FeedbackStyle s;
  s.background = rgb(34, 34, 37);
  s.barBackground = rgb(30, 30, 33);
  s.barText = rgb(230, 230, 230);
  s.ownBubble = rgb(40, 90, 160);
  s.ownText = rgb(245, 245, 245);
  s.replyBubble = rgb(60, 60, 66);
  s.replyText = rgb(235, 235, 235);
  s.noteText = rgb(170, 170, 170);
  s.fieldBackground = rgb(60, 60, 66);
  s.fieldText = rgb(235, 235, 235);
  s.sendButton = rgb(40, 90, 160);
  s.sendText = rgb(245, 245, 245);
  return s;
}

// A picture that failed leaves the one failure line every failed request
// leaves, named "picture".
void logPictureFailure(RemoteImageFailure why, HttpRequest& request) {
  // The name has to be on the request before one of the calls below reports the failure, since
  // each case returns straight after its report.
  RequestFailureLog::nameRequest(request, "picture");
  // There is no default label, so compilers that warn about unhandled enumerators can point out a
  // newly added reason. Without a case of its own, such a reason would be reported by none of
  // these calls.
  switch (why) {
    case RemoteImageFailure::NoAnswer: RequestFailureLog::failed(request); return;
    case RemoteImageFailure::BadStatus: RequestFailureLog::statusOk(request); return;
    case RemoteImageFailure::NotAPicture: RequestFailureLog::unusable(request, "the picture does not decode"); return;
  }
}

}  // namespace

void AppWiring::registerLayers() {
  // The hook and the style provider are free functions without captured state, so they need no
  // owner and cannot outlive anything they use.
  RemoteImageLoader::shared().setFailureHook(logPictureFailure);
  FeedbackViewController::setStyleProvider(themedFeedbackStyle, ThemeChangedEventKey);
  LibraryServices::setShared(std::make_shared<Library>());
  CatalogueServices::setShared(std::make_shared<Catalogue>());
  ReaderServices::setShared(std::make_shared<Reader>());
  // One object is registered under both interfaces, so any state added to Community later is
  // shared between the two. Creating a second object for the second call would split it.
  auto community = std::make_shared<Community>();
  CommunityServices::setShared(community);
  CommunityScreens::setShared(community);
}
