// The comment list: loading, the theme, the page requests and their answers,
// scrolling, and the write, share and commenter-page actions. Rows are in
// CommentRows.cpp, the menu and the delete in CommentMenu.cpp.

#include "community/comments/CommentViewController.h"

#include <algorithm>

#include "QuoralSDK/Additions/NSObject+RefTag.h"
#include "QuoralSDK/Additions/NSString+HTML.h"
#include "QuoralSDK/Additions/UIApplication+Additions.h"
#include "QuoralSDK/RequestFailureLog.h"
#include "common/ThemeManager.h"
#include "common/UIViewController+DataRequesting.h"
#include "common/Utils.h"
#include "common/WebViewController.h"
#include "community/comments/CommentRequests.h"
#include "community/share/SharePlatformListViewController.h"
#include "foundation/Dispatch.h"
#include "foundation/NSBundle.h"
#include "foundation/NSURL.h"
#include "net/HttpRequest.h"
#include "services/Analytics.h"
#include "shell/AppContext.h"
#include "shell/AppDelegate.h"
#include "shell/UIBGNavigationController.h"
#include "ui/UIBarButtonItem.h"
#include "ui/UINavigationController.h"
#include "ui/UINavigationItem.h"
#include "ui/UIWindow.h"

// The book name is turned into plain text once here, since both the title and the share sheet use
// it as it is. With commentEmpty set, viewDidLoad opens the writer by itself if the user is logged
// in.
CommentViewController::Ptr CommentViewController::initWithBookId(const std::string& bookId,
                                                                 const std::string& bookName,
                                                                 const std::string& lastReadChapterId,
                                                                 bool commentEmpty) {
  auto list = std::make_shared<CommentViewController>();
  list->bookId_ = bookId;
  list->bookName_ = NSStringHTML::stringByConvertingHTMLToPlainText(bookName);
  list->lastReadChapterId_ = lastReadChapterId;
  list->comments_ = Json::array();
  list->pageOffset_ = 1;
  list->isPerformWriteComment_ = commentEmpty;
  return list;
}

CommentViewController::CommentViewController() : StatisticsViewController("CommentViewController") {}

// The writer, the share list and the table may be held elsewhere and live longer than this screen,
// so their links back to it are cut here.
CommentViewController::~CommentViewController() {
  if (listRequest_) listRequest_->cancel();
  if (writeCommentVC_) {
    writeCommentVC_->setPrevVC({});
    if (writeCommentVC_->isViewLoaded()) writeCommentVC_->view()->removeFromSuperview();
  }
  if (sharePlatformList_) sharePlatformList_->setPrevVC({});
  if (commentListView_) {
    commentListView_->setDelegate({});
    commentListView_->setDataSource({});
  }
}

// Callbacks capture this weak pointer and lock it when they run. The controller owns its requests
// and child screens, so a strong pointer in their closures could keep it alive for good.
std::weak_ptr<CommentViewController> CommentViewController::weakSelf() {
  return std::static_pointer_cast<CommentViewController>(sharedController());
}

// Adds to the base class's bindings instead of replacing them. The keys must match the outlet
// names in the layout.
std::map<std::string, LayoutOwner::OutletSetter> CommentViewController::outletBindings() {
  auto bindings = StatisticsViewController::outletBindings();
  bindings["commentListView"] = bind(commentListView_);
  bindings["backButton"] = bind(backButton_);
  bindings["contentEmptyView"] = bind(contentEmptyView_);
  bindings["writeContentBgView"] = bind(writeContentBgView_);
  bindings["writeCommentBtn"] = bind(writeCommentBtn_);
  bindings["shareBtn"] = bind(shareBtn_);
  return bindings;
}

std::map<std::string, LayoutOwner::ActionCallback> CommentViewController::actionBindings() {
  auto weak = weakSelf();
  // Turns a member function into a layout callback that does nothing once the controller is gone.
  auto action = [weak](void (CommentViewController::*method)()) {
    return [weak, method](const std::shared_ptr<UIView>&, const std::shared_ptr<UIEvent>&) {
      if (auto self = weak.lock()) (self.get()->*method)();
    };
  };
  return {
      {"onBackButtonTap:", action(&CommentViewController::onBackButtonTap)},
      {"onCommentButtonTap:", action(&CommentViewController::onCommentButtonTap)},
      {"onShareButtonTap:", action(&CommentViewController::onShareButtonTap)},
  };
}

// The header is looked up in the table each time, not stored. The result is null without a table
// and before viewDidLoad has attached a header, so callers test it.
RefreshTableHeaderView::Ptr CommentViewController::refreshHeader() const {
  return commentListView_ ? RefreshTableHeaderView::attachedTo(*commentListView_) : nullptr;
}

// ---------------------------------------------------------------- loading

void CommentViewController::viewDidLoad() {
  StatisticsViewController::viewDidLoad();
  auto self = weakSelf().lock();
  if (commentListView_) {
    if (!refreshHeader()) {
      const CGRect b = commentListView_->bounds();
      // The header lies directly above the first row: for a table 400 high it starts at -400 and
      // comes into view only when the list is pulled down.
      auto header = RefreshTableHeaderView::create(
          CGRectMake(0, -b.size.height, view()->bounds().size.width, b.size.height));
      header->setTag(RefreshTableHeaderViewTag);
      header->setDelegate(std::static_pointer_cast<RefreshTableHeaderDelegate>(self));
      commentListView_->addSubview(header);
    }
    commentListView_->setDataSource(std::static_pointer_cast<UITableViewDataSource>(self));
    commentListView_->setDelegate(std::static_pointer_cast<UITableViewDelegate>(self));
    commentListView_->setBackgroundColor(UIColor::clearColor());
    commentListView_->setSeparatorStyle(UITableViewCellSeparatorStyleNone);
  }
  if (backButton_) navigationItem()->setLeftBarButtonItem(UIBarButtonItem::createWithCustomView(backButton_));
  if (contentEmptyView_) contentEmptyView_->setHidden(true);
  // Comes after the header is attached, because a refresh puts the header into its loading state,
  // and after the delegate and data source are set, because the answer changes rows.
  requestCommentsData(true);
  setThemeInfo();
  auto weak = weakSelf();
  themeObserver_ = NSNotificationCenter::defaultCenter().addObserver(ThemeChangedEventKey, [weak](const NSNotification&) {
    if (auto list = weak.lock()) {
      // The theme goes first: it renews the cached reply panel image, which the reload then puts
      // into the rows.
      list->setThemeInfo();
      if (list->commentListView_) list->commentListView_->reloadData();
    }
  });
  if (isPerformWriteComment_ && AppContext::sharedContext()->isUserLogined()) {
    // Touches wait until the writer is up, so nothing else starts first.
    auto window = UIApplicationAdditions::mainWindow();
    if (window) window->setUserInteractionEnabled(false);
    std::weak_ptr<UIWindow> weakWindow = window;
    Dispatch::afterMain(kWriteAtOnceDelay, [weak, weakWindow] {
      // The window is held apart from the list, so touches come back even if the list has gone
      // during the delay.
      if (auto w = weakWindow.lock()) w->setUserInteractionEnabled(true);
      if (auto list = weak.lock()) list->showWriter(false, list->selectedParentCommentId_);
    });
  }
}

// Runs at load and again on each theme change, so it sets everything that depends on the theme,
// apart from what rows take when they are filled.
void CommentViewController::setThemeInfo() {
  auto& theme = ThemeManager::sharedInstance();
  auto title = theme.navigationTitleLabel(bookName_);
  title->setFrame(CGRectMake(0, 0, 100, 44));
  navigationItem()->setTitleView(title);
  if (auto image = Utils::backgroundImage()) view()->setBackgroundColor(UIColor::colorWithPatternImage(image));
  if (contentEmptyView_) contentEmptyView_->setImage(theme.imageNamed("comment_content_empty_img"));
  if (writeContentBgView_) writeContentBgView_->setImage(theme.imageNamed("comment_write_comment_bg"));
  if (writeCommentBtn_) {
    if (auto image = theme.imageNamed("comment_write_comment_btn_bg"))
      writeCommentBtn_->setBackgroundImage(image->stretchableImageWithLeftCapWidth(10, 10), UIControlStateNormal);
    writeCommentBtn_->setTitleColor(theme.labelColor(), UIControlStateNormal);
  }
  if (shareBtn_) {
    shareBtn_->setImage(theme.imageNamed("comment_share_btn_bg"), UIControlStateNormal);
    shareBtn_->setImage(theme.imageNamed("comment_share_btn_selected_bg"), UIControlStateHighlighted);
  }
  if (backButton_) backButton_->setImage(theme.imageNamed("navitem_back_btn_icon"), UIControlStateNormal);
  auto panel = theme.imageNamed("comment_reply_panel_bg");
  // One stretchable image serves the reply panels of all rows, whatever their height: the caps
  // keep the edges unscaled. It is null when the theme has no such image.
  cachedCommentReplyBgImg_ = panel ? panel->stretchableImageWithLeftCapWidth(20, 15) : nullptr;
}

// ---------------------------------------------------------------- requests

void CommentViewController::requestCommentsData(bool refresh) {
  // One page at a time. The flag is cleared by pageArrived, by pageFailed and by the early return
  // below; a new way out that forgets it would stop all later loading.
  if (isRequesting_) return;
  isRequesting_ = true;
  fadeOutEmptyHint();
  // pageOffset_ changes before the answer is known, so the old value travels with the blocks for a
  // failed refresh to restore.
  const int previousOffset = pageOffset_;
  int page = 1;
  if (refresh) {
    waitsForNewScroll_ = false;
    if (auto header = refreshHeader(); header && commentListView_) header->becomeRefreshState(*commentListView_);
  } else {
    // With 20 of 23 comments loaded, the next page is asked for; with 23 of 23 nothing is sent,
    // and the flag must be given back.
    if (static_cast<int>(comments_.size()) >= totalItemsCount_) {
      isRequesting_ = false;
      return;
    }
    UIViewControllerDataRequesting::displayBannerInTableViewFooter(sharedController(), commentListView_);
    page = pageOffset_ + 1;
  }
  pageOffset_ = page;
  if (listRequest_) listRequest_->cancel();
  listRequest_ = CommentRequests::pageRequest(bookId_, page);
  auto weak = weakSelf();
  // The controller owns the request and the request owns its blocks, so they hold the controller
  // weakly. Both blocks are set before the start, so no answer can be missed.
  listRequest_->setCompletionBlock([weak, refresh, previousOffset](const std::shared_ptr<HttpRequest>& done) {
    if (auto self = weak.lock()) self->pageArrived(refresh, previousOffset, done);
  });
  listRequest_->setFailedBlock([weak, refresh, previousOffset](const std::shared_ptr<HttpRequest>& failed) {
    RequestFailureLog::failed(*failed);
    if (auto self = weak.lock()) self->pageFailed(refresh, previousOffset);
  });
  listRequest_->startAsynchronous();
}

// Takes over a finished page: the comments are replaced on a refresh and appended otherwise, then
// the table is told which rows changed. The table checks its row count against
// numberOfRowsInSection, so comments_ must already be in its new state whenever rows are deleted
// or inserted.
void CommentViewController::pageArrived(bool refresh, int previousOffset, const std::shared_ptr<HttpRequest>& request) {
  listRequest_.reset();
  auto page = CommentRequests::readPage(*request);
  if (!page) {
    // A body that is not an object, or a status other than 2xx: the same
    // as a failed request, not an empty list.
    pageFailed(refresh, previousOffset);
    return;
  }
  totalItemsCount_ = page->total;
  std::size_t previous = 0;
  if (refresh) {
    if (commentListView_ && !comments_.empty()) {
      std::vector<NSIndexPath> rows;
      for (std::size_t i = 0; i < comments_.size(); ++i) rows.push_back(NSIndexPath::indexPathForRow(long(i), 0));
      // Emptied before the delete so that the counts agree: with 10 old and 10 new comments, the
      // table goes from 10 to 0 rows here and from 0 to 10 in the insert further down.
      comments_ = Json::array();
      replyTops_.clear();
      commentListView_->deleteRowsAtIndexPaths(rows, UITableViewRowAnimationFade);
    }
    comments_ = std::move(page->comments);
    replyTops_.clear();
    // The selected comment belonged to the list just replaced.
    selectedCommentItem_.reset();
    if (auto header = refreshHeader(); header && commentListView_)
      header->notifyDataSourceDidFinishedLoading(*commentListView_);
  } else {
    // Marks where the new rows begin: with 10 comments loaded and 10 more arriving, rows 10 to 19
    // are inserted. After a refresh it stays 0 and every comment counts as new.
    previous = comments_.size();
    for (auto& comment : page->comments) comments_.push_back(std::move(comment));
    UIViewControllerDataRequesting::hideBanner(sharedController());
  }
  const std::size_t added = comments_.size() - previous;
  if (added > 0) {
    fadeOutEmptyHint();
    if (commentListView_) {
      std::vector<NSIndexPath> rows;
      for (std::size_t i = previous; i < comments_.size(); ++i) rows.push_back(NSIndexPath::indexPathForRow(long(i), 0));
      commentListView_->insertRowsAtIndexPaths(rows, UITableViewRowAnimationFade);
    }
  } else if (comments_.empty()) {
    fadeInEmptyHint();
  }
  // Cleared last: the row changes above can make the list scroll, and while the flag is set
  // scrollViewDidScroll asks for no further page.
  isRequesting_ = false;
}

void CommentViewController::pageFailed(bool refresh, int previousOffset) {
  listRequest_.reset();
  if (refresh) {
    if (auto header = refreshHeader(); header && commentListView_)
      header->notifyDataSourceDidFinishedLoading(*commentListView_);
    // The comments on screen stay, and so does the count of their pages:
    // the next page after them is still the one to ask.
    if (previousOffset >= 1) pageOffset_ = previousOffset;
  } else {
    // Steps back so that the same page is asked for again: if page 4 failed, the offset returns to
    // 3 and the next request is for 4.
    pageOffset_ = std::max(1, pageOffset_ - 1);
    UIViewControllerDataRequesting::hideBanner(sharedController());
    // The list is still near its end, so without this hold the next scroll event would repeat the
    // failing request at once. A new drag or a refresh lifts it.
    waitsForNewScroll_ = true;
  }
  isRequesting_ = false;
  Utils::notifyNetworkConnectFailed();
}

void CommentViewController::fadeOutEmptyHint() {
  auto hint = contentEmptyView_;
  // The fade leaves the view unhidden at alpha 0, so alpha is tested too; this makes repeated
  // calls harmless.
  if (!hint || hint->isHidden() || hint->alpha() == 0) return;
  hint->setAlpha(1);
  std::weak_ptr<UIImageView> weakHint = hint;
  UIView::animateWithDuration(kEmptyHintFadeSeconds, [weakHint] {
    if (auto h = weakHint.lock()) h->setAlpha(0);
  });
}

void CommentViewController::fadeInEmptyHint() {
  auto hint = contentEmptyView_;
  if (!hint) return;
  // viewDidLoad hides the view, so it must be unhidden first; alpha 0 then gives the fade its
  // starting point.
  hint->setHidden(false);
  hint->setAlpha(0);
  std::weak_ptr<UIImageView> weakHint = hint;
  UIView::animateWithDuration(kEmptyHintFadeSeconds, [weakHint] {
    if (auto h = weakHint.lock()) h->setAlpha(1);
  });
}

// ---------------------------------------------------------------- scrolling

void CommentViewController::scrollViewDidScroll(UIScrollView& scrollView) {
  if (auto header = refreshHeader()) header->notifyScrollViewDidScroll(scrollView);
  if (commentListView_) {
    // Reply views exist only near the visible area, so each scroll step has to bring the visible
    // cells up to date.
    for (const auto& cell : commentListView_->visibleCells()) showRepliesNearVisibleArea(cell);
  }
  const double tableHeight = scrollView.bounds().size.height;
  const double contentHeight = scrollView.contentSize().height;
  // Loads ahead of the end: for a table 480 high and content of 2000, the limit is 600, so the
  // request goes out once the offset passes 1400, with 120 still below the screen. Content that
  // does not fill the table never asks for more this way.
  if (!waitsForNewScroll_ && !isRequesting_ && contentHeight > tableHeight &&
      contentHeight - scrollView.contentOffset().y < 1.25 * tableHeight &&
      AppContext::sharedContext()->isNetAvailable()) {
    requestCommentsData(false);
  }
}

void CommentViewController::scrollViewWillBeginDragging(UIScrollView&) { waitsForNewScroll_ = false; }

void CommentViewController::scrollViewDidEndDragging(UIScrollView& scrollView, bool) {
  if (auto header = refreshHeader()) header->notifyScrollViewDidEndDragging(scrollView);
}

// If a page is already on its way, requestCommentsData returns at once and the pull starts no
// second request.
void CommentViewController::refreshTableHeaderDidTriggerRefresh(RefreshTableHeaderView&) {
  requestCommentsData(true);
}

bool CommentViewController::refreshTableHeaderDataSourceIsLoading(RefreshTableHeaderView&) { return isRequesting_; }

// ---------------------------------------------------------------- actions

void CommentViewController::onBackButtonTap() {
  if (auto nav = navigationController()) nav->dismissModalViewControllerAnimated(true);
}

// The writer is made once and used again, so the reply flag is set on every call. parentId counts
// only for a reply; for a new comment it is ignored. The list gives up scroll-to-top while the
// writer is shown, and backFromWriteCommentView takes it back.
void CommentViewController::showWriter(bool reply, const std::string& parentId) {
  if (!writeCommentVC_) writeCommentVC_ = WriteCommentViewController::initWithCommentVC(sharedController(), false);
  writeCommentVC_->setIsReplyAComment(reply);
  if (reply) writeCommentVC_->setSelectedParentCommentId(parentId);
  if (commentListView_) commentListView_->setScrollsToTop(false);
  writeCommentVC_->displayVC();
}

// Must follow each showWriter; otherwise a tap on the status bar would no longer bring the list to
// its top.
void CommentViewController::backFromWriteCommentView() {
  if (commentListView_) commentListView_->setScrollsToTop(true);
}

void CommentViewController::onCommentButtonTap() {
  // Counted before the login, so the event also includes taps where the user then does not log in.
  Analytics::sharedInstance().event("Com_WComment", "进入写书评");
  auto weak = weakSelf();
  AppContext::sharedContext()->userLoginWithBlock([weak](bool loggedIn) {
    auto self = weak.lock();
    if (self && loggedIn) self->showWriter(false, self->selectedParentCommentId_);
  });
}

void CommentViewController::onShareButtonTap() {
  Analytics::sharedInstance().event("Com_Shared", "点击分享");
  if (!sharePlatformList_) sharePlatformList_ = SharePlatformListViewController::initWithPrevViewController(sharedController());
  // The share list is kept between uses, so each opening sets all its values again and picks up
  // any that have changed.
  sharePlatformList_->setPrevVC(sharedController());
  sharePlatformList_->setSourcePage(5);
  sharePlatformList_->setComicId(bookId_);
  sharePlatformList_->setAuthorId(authorId_);
  sharePlatformList_->setChapterId(lastReadChapterId_);
  sharePlatformList_->setShareImgUrl(shareImgUrl_);
  sharePlatformList_->setDescription(description_);
  sharePlatformList_->setComicName(bookName_);
  sharePlatformList_->show();
}

// An empty id gives an empty address, which callers take as nothing to open. The id is escaped so
// that a "/" or "?" in it cannot change the path.
std::string CommentViewController::userPageURL(const std::string& userId) {
  if (userId.empty()) return "";
  return "http://" + NSBundle::mainBundle().buildSetting("KLDravoWebHost") + "/u/" +
         NSURL::percentEscape(userId, NSURL::reservedForQueryValue());
}

void CommentViewController::presentOnVisibleScreen(const UIViewController::Ptr& screen) {
  auto app = AppDelegate::shared();
  auto nav = app ? app->navController() : nullptr;
  // Starts from the screen on top, since UIKit does not present from a controller that is already
  // presenting another.
  UIViewController::Ptr host = nav ? nav->visibleViewController() : nullptr;
  // Without the application's navigation controller (a screen shown on its
  // own), the list's own navigation controller is the visible screen.
  if (!host) host = navigationController();
  if (!host) host = sharedController();
  host->presentModalViewController(screen, true);
}

// The sender is an avatar or name button whose tag carries the user id. Without an id it returns
// before the login, so nobody is asked to log in for a page that cannot open.
void CommentViewController::onAvatarButtonAction(const std::shared_ptr<UIView>& sender) {
  auto id = sender ? NSObjectRefTag::strongRefTagAs<std::string>(sender) : nullptr;
  const std::string url = id ? userPageURL(*id) : "";
  if (url.empty()) return;
  auto weak = weakSelf();
  // The address is fixed before the login starts: by the time it ends, the button may have been
  // refilled for another commenter.
  AppContext::sharedContext()->userLoginWithBlock([weak, url](bool loggedIn) {
    auto self = weak.lock();
    if (!self || !loggedIn) return;
    // Only the in-app browser opens the page: nothing leaves the program.
    auto browser = WebViewController::initWithTitle("UserHomePage");
    browser->openURL(url);
    self->presentOnVisibleScreen(UIBGNavigationController::initWithRootViewController(browser));
  });
}
