// The post comment list: loading, the page requests and their answers, the
// actions and the theme. Rows are in DravoCommentRows.cpp.

#include "community/microblog/DravoCommentViewController.h"

#include <algorithm>

#include "QuoralSDK/Additions/NSDictionary+Additions.h"
#include "common/ThemeImageView.h"
#include "common/ThemeManager.h"
#include "common/UIViewController+DataRequesting.h"
#include "common/Utils.h"
#include "common/WebViewController.h"
#include "community/microblog/DravoWriteCommentViewController.h"
#include "foundation/NSBundle.h"
#include "foundation/NSURL.h"
#include "shell/AppContext.h"
#include "shell/AppDelegate.h"
#include "shell/KoluDravo.h"
#include "shell/UIBGNavigationController.h"
#include "ui/CAAnimation.h"
#include "ui/UIBarButtonItem.h"
#include "ui/UINavigationController.h"
#include "ui/UINavigationItem.h"

namespace {

// The size check comes first: without it the subtraction would wrap around for a text shorter than
// the tail.
bool endsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

// Only stores the post id; the first request goes out in viewDidLoad. The screen has to be owned
// by a shared_ptr, because its blocks and delegate roles are all derived from that ownership.
DravoCommentViewController::Ptr DravoCommentViewController::initWithDravoId(const std::string& dravoId) {
  auto screen = std::make_shared<DravoCommentViewController>();
  screen->dravoId_ = dravoId;
  return screen;
}

DravoCommentViewController::DravoCommentViewController() : StatisticsViewController("DravoCommentViewController") {}

// The request and the table can outlive the screen, so both are told to forget it here.
DravoCommentViewController::~DravoCommentViewController() {
  clearRequestDelegate();
  if (commentListView_) {
    commentListView_->setDelegate({});
    commentListView_->setDataSource({});
  }
}

// Blocks capture this instead of a strong pointer, so that a pending login, an observer or a
// button action does not keep a closed screen alive.
std::weak_ptr<DravoCommentViewController> DravoCommentViewController::weakSelf() {
  return std::static_pointer_cast<DravoCommentViewController>(sharedController());
}

void DravoCommentViewController::clearRequestDelegate() {
  if (dravoReq_) dravoReq_->setDelegate({});
}

std::map<std::string, LayoutOwner::OutletSetter> DravoCommentViewController::outletBindings() {
  // Starts from the base class's outlets and adds its own, so the inherited ones stay connected.
  auto bindings = StatisticsViewController::outletBindings();
  bindings["backButton"] = bind(backButton_);
  bindings["commentButton"] = bind(commentButton_);
  bindings["commentListView"] = bind(commentListView_);
  bindings["noCommentLabel"] = bind(noCommentLabel_);
  return bindings;
}

std::map<std::string, LayoutOwner::ActionCallback> DravoCommentViewController::actionBindings() {
  auto weak = weakSelf();
  return {
      {"backBtnEvent:", [weak](const std::shared_ptr<UIView>&, const std::shared_ptr<UIEvent>&) {
         if (auto self = weak.lock()) self->backBtnEvent();
       }},
      {"commentBtnEvent:", [weak](const std::shared_ptr<UIView>&, const std::shared_ptr<UIEvent>&) {
         if (auto self = weak.lock()) self->commentBtnEvent();
       }},
  };
}

std::shared_ptr<UIImageView> DravoCommentViewController::emptyPicture() const {
  // The picture is found by tag inside the view, so there is nothing to look for until the view is
  // loaded; callers must expect null.
  if (!isViewLoaded()) return nullptr;
  return std::dynamic_pointer_cast<UIImageView>(const_cast<DravoCommentViewController*>(this)->view()->viewWithTag(
      kEmptyPictureTag));
}

// The header is not kept in a member but looked up on the table each time. It is null before
// viewDidLoad attaches it or when the layout has no table.
RefreshTableHeaderView::Ptr DravoCommentViewController::refreshHeader() const {
  return commentListView_ ? RefreshTableHeaderView::attachedTo(*commentListView_) : nullptr;
}

// ---------------------------------------------------------------- loading

void DravoCommentViewController::viewDidLoad() {
  StatisticsViewController::viewDidLoad();
  auto weak = weakSelf();
  auto& center = NSNotificationCenter::defaultCenter();
  // The rows take their colours and images from the theme in parseCell, so setThemeInfo alone
  // would leave visible cells in the old look; the reload fills them again.
  themeObserver_ = center.addObserver(ThemeChangedEventKey, [weak](const NSNotification&) {
    if (auto self = weak.lock()) {
      self->setThemeInfo();
      if (self->commentListView_) self->commentListView_->reloadData();
    }
  });
  setThemeInfo();
  auto self = weak.lock();
  // The check keeps a second header from being added to a table that already has one.
  if (commentListView_ && !refreshHeader()) {
    const CGRect b = commentListView_->bounds();
    // Places the header directly above the first row, out of sight until the list is pulled down:
    // a table 416 high gets a header from y = -416 to 0.
    auto header = RefreshTableHeaderView::create(
        CGRectMake(0, -b.size.height, view()->bounds().size.width, b.size.height));
    header->setTag(RefreshTableHeaderViewTag);
    header->setDelegate(std::static_pointer_cast<RefreshTableHeaderDelegate>(self));
    commentListView_->addSubview(header);
  }
  if (commentListView_) {
    commentListView_->setDataSource(std::static_pointer_cast<UITableViewDataSource>(self));
    commentListView_->setDelegate(std::static_pointer_cast<UITableViewDelegate>(self));
    commentListView_->setBackgroundColor(UIColor::clearColor());
    commentListView_->setSeparatorStyle(UITableViewCellSeparatorStyleNone);
  }
  if (backButton_) navigationItem()->setLeftBarButtonItem(UIBarButtonItem::createWithCustomView(backButton_));
  if (commentButton_) {
    navigationItem()->setRightBarButtonItem(UIBarButtonItem::createWithCustomView(commentButton_));
    // Being hidden is also the mark for showCommentButton that the button has not slid in yet.
    commentButton_->setHidden(true);
  }
  commentArray_ = Json::array();
  currtCount_ = kPageSize;
  // Comes after the header and the data source are in place, because a refresh puts the header
  // into its loading state at once.
  requestComment(true);
  if (auto picture = emptyPicture()) picture->setHidden(true);
  refreshObserver_ = center.addObserver(NotifyDravoCommentRefreshKey, [weak](const NSNotification&) {
    if (auto self = weak.lock()) self->refreshCommnet();
  });
}

void DravoCommentViewController::viewWillAppear(bool animated) {
  StatisticsViewController::viewWillAppear(animated);
  showCommentButton();
}

void DravoCommentViewController::setThemeInfo() {
  auto& theme = ThemeManager::sharedInstance();
  navigationItem()->setTitleView(theme.navigationTitleLabel(NSLocalizedString("Comment")));
  if (auto image = Utils::backgroundImage()) view()->setBackgroundColor(UIColor::colorWithPatternImage(image));
  if (backButton_) backButton_->setImage(theme.imageNamed("navitem_back_btn_icon"), UIControlStateNormal);
  // The background is first created in showCommentButton, so it is still null when viewDidLoad
  // calls this method; later theme changes find it here.
  if (commentButtonBackground_) commentButtonBackground_->setImageName("summary_comment", 10, 8);
  if (noCommentLabel_) {
    noCommentLabel_->setTextColor(theme.titleColor());
    theme.setShadowInfo(*noCommentLabel_);
  }
  if (auto picture = emptyPicture()) picture->setImage(theme.imageNamed("dravo_comment_empty"));
}

// Runs at each appearance. Title, width and background frame are set every time, while the
// background view is created once and the slide plays only while the button is still hidden.
void DravoCommentViewController::showCommentButton() {
  auto button = commentButton_;
  if (!button) return;
  button->setTitle(std::string("我要评论"), UIControlStateNormal);
  button->setTitleColor(UIColor::whiteColor(), UIControlStateNormal);
  CGRect frame = button->frame();
  frame.size.width = 86;
  button->setFrame(frame);
  // Brings the title label's frame up to date with the new title and width before the background
  // is measured from it below.
  button->layoutIfNeeded();
  if (!commentButtonBackground_) {
    commentButtonBackground_ = ThemeImageView::create();
    commentButtonBackground_->setTag(kCommentButtonBackgroundTag);
    // The background lies inside the button and must let touches through to it.
    commentButtonBackground_->setUserInteractionEnabled(false);
    commentButtonBackground_->setImageName("summary_comment", 10, 8);
    button->addSubview(commentButtonBackground_);
    button->sendSubviewToBack(commentButtonBackground_);
  }
  if (auto label = button->titleLabel()) {
    const CGRect t = label->frame();
    // Surrounds the label with 5 on the left, 7 on the right and 3 above and below: a label at
    // (13, 6) sized 60 by 17 gives a background at (8, 3) sized 72 by 23.
    commentButtonBackground_->setFrame(
        CGRectMake(t.origin.x - 5, t.origin.y - 3, t.size.width + 12, t.size.height + 6));
  }
  if (!button->isHidden()) return;
  // The first showing slides the button in from the right.
  button->setHidden(false);
  // Read after the width was changed, since a new frame also moves the centre. This is where the
  // button finally rests.
  const CGPoint place = button->center();
  button->setCenter(CGPointMake(place.x + button->frame().size.width, place.y));
  std::weak_ptr<UIButton> weakButton = button;
  // Starts one button width to the right, runs 10 past the resting place and then settles back in
  // 0.2 seconds. With a resting centre of 270 and a width of 86 the centre goes 356, 260, 270.
  UIView::animateWithDuration(
      0.3, 0.8, 0,
      [weakButton, place] {
        if (auto b = weakButton.lock()) b->setCenter(CGPointMake(place.x - 10, place.y));
      },
      [weakButton, place](bool) {
        UIView::animateWithDuration(0.2, [weakButton, place] {
          if (auto b = weakButton.lock()) b->setCenter(place);
        });
      });
}

// ---------------------------------------------------------------- requests

void DravoCommentViewController::requestComment(bool refresh) {
  // One request at a time: a call made while another runs is dropped, not queued.
  if (isRequesting_) return;
  isRequesting_ = true;
  // Kept for the answer, which decides by it whether to replace the rows or append to them, and
  // for rollBackCount.
  refreshRunning_ = refresh;
  auto header = refreshHeader();
  if (refresh) {
    waitsForNewScroll_ = false;
    currtCount_ = kPageSize;
    if (header && commentListView_) header->becomeRefreshState(*commentListView_);
  } else {
    // Everything is loaded already. The flag was set above and has to be released here, because no
    // answer will come to do it.
    if (currtCount_ >= totalCount_) {
      UIViewControllerDataRequesting::hideBanner(sharedController());
      isRequesting_ = false;
      if (header && commentListView_) header->notifyDataSourceDidFinishedLoading(*commentListView_);
      return;
    }
    UIViewControllerDataRequesting::displayBannerInTableViewFooter(sharedController(), commentListView_);
    // Capped by the total, so the last step may be smaller than a page: with 23 comments the count
    // runs 10, 20, 23.
    currtCount_ = std::min(currtCount_ + kPageSize, totalCount_);
  }
  KoluDravoParams params;
  params.setString(dravoId_, "id");
  params.setString(std::to_string(kPageSize), "count");
  // Rounds up to the page holding the last wanted comment: 10 gives page 1, 20 gives page 2, and
  // 23 gives (23 + 9) / 10 = 3.
  params.setString(std::to_string((currtCount_ + kPageSize - 1) / kPageSize), "page");
  // The previous request loses its delegate before its pointer is replaced, so a late answer from
  // it cannot reach this screen.
  clearRequestDelegate();
  auto dravo = AppContext::sharedContext()->koludravo();
  dravoReq_ = dravo ? dravo->requestWithURL(kCommentsPath, params, "GET",
                                            std::static_pointer_cast<KoluDravoRequestDelegate>(weakSelf().lock()))
                    : nullptr;
}

void DravoCommentViewController::requestDidFinishLoadingWithResult(const std::shared_ptr<KoluDravoRequest>& request,
                                                                   Json answer) {
  // Only an answer from the comment list's path touches the rows; for another one the request is
  // just ended.
  if (request && endsWith(request->url(), kCommentsPath)) {
    // A refused login: the rows stay, the count goes back, and the login
    // gate asks for a new login, after which the list loads again.
    if (KoluDravo::isTokenRefusal(answer)) {
      rollBackCount();
      UIViewControllerDataRequesting::hideBanner(sharedController());
      // Must precede the login gate: while isRequesting_ is still set, the reload after a new
      // login would be dropped by requestComment.
      endRequest(request);
      auto weak = weakSelf();
      answerRefusedDravoLogin(kCommentsPath, answer, [weak] {
        if (auto self = weak.lock()) self->refreshCommnet();
      });
      return;
    }
    // An error reply (or anything but an object) is a failed request: the
    // comments shown stay.
    if (!answer.is_object() || answer.contains("error")) {
      commentsFailed(request);
      return;
    }
    // The old rows go only now that a good answer is here, so a failed refresh leaves them on
    // screen.
    if (refreshRunning_) commentArray_ = Json::array();
    // Records what the rows now cover, which is the value a failing refresh returns to.
    loadedCount_ = currtCount_;
    totalCount_ = NSDictionaryAdditions::intValueForKey(answer, "total_number", 0);
    if (auto comments = answer.find("comments"); comments != answer.end() && comments->is_array()) {
      for (auto& comment : *comments) {
        // Entries that are not objects are left out, so the row code can rely on dictionaries. The
        // answer belongs to this method, which is why its comments can be moved instead of copied.
        if (comment.is_object()) commentArray_.push_back(std::move(comment));
      }
    }
    // The picture for an empty list follows the reported total, not the number of rows received.
    if (auto picture = emptyPicture()) picture->setHidden(totalCount_ != 0);
    UIViewControllerDataRequesting::hideBanner(sharedController());
    // Done while isRequesting_ is still set, so scroll callbacks caused by the banner going away
    // or by the reload cannot start another page.
    if (commentListView_) commentListView_->reloadData();
  }
  endRequest(request);
}

void DravoCommentViewController::requestDidFailWithError(const std::shared_ptr<KoluDravoRequest>& request,
                                                         const KoluDravoError&) {
  commentsFailed(request);
}

void DravoCommentViewController::rollBackCount() {
  // A failed refresh leaves the pages shown as they were, with their count:
  // the next page follows them, neither repeating nor replacing them.
  currtCount_ = refreshRunning_ ? loadedCount_ : std::max(0, currtCount_ - kPageSize);
  waitsForNewScroll_ = true;
}

void DravoCommentViewController::commentsFailed(const std::shared_ptr<KoluDravoRequest>& request) {
  // The count and the scroll lock come first, so that they already hold when hiding the banner
  // moves the list.
  rollBackCount();
  UIViewControllerDataRequesting::hideBanner(sharedController());
  endRequest(request);
  Utils::notifyNetworkConnectFailed();
}

// Shared end of good, failed and refused requests. The flag falls before the header is told, so a
// header that asks whether loading still runs gets no for an answer. Rows and count are left
// alone.
void DravoCommentViewController::endRequest(const std::shared_ptr<KoluDravoRequest>& request) {
  isRequesting_ = false;
  if (auto header = refreshHeader(); header && commentListView_)
    header->notifyDataSourceDidFinishedLoading(*commentListView_);
  if (request) request->setDelegate({});
}

// ---------------------------------------------------------------- scrolling

void DravoCommentViewController::scrollViewDidScroll(UIScrollView& scrollView) {
  const double tableHeight = scrollView.bounds().size.height;
  const double contentHeight = scrollView.contentSize().height;
  auto context = AppContext::sharedContext();
  // After a failed page only a new scroll gesture asks again: the footer
  // going away also moves the list, and must not start the same request
  // again and again.
  if (!waitsForNewScroll_ && !isRequesting_ && contentHeight > tableHeight &&
      contentHeight - scrollView.contentOffset().y < 1.25 * tableHeight && context->isNetAvailable()) {
    requestComment(false);
  }
  if (auto header = refreshHeader()) header->notifyScrollViewDidScroll(scrollView);
}

// A new drag lifts the lock that rollBackCount set; a refresh lifts it too.
void DravoCommentViewController::scrollViewWillBeginDragging(UIScrollView&) { waitsForNewScroll_ = false; }

void DravoCommentViewController::scrollViewDidEndDragging(UIScrollView& scrollView, bool) {
  if (auto header = refreshHeader()) header->notifyScrollViewDidEndDragging(scrollView);
}

void DravoCommentViewController::refreshTableHeaderDidTriggerRefresh(RefreshTableHeaderView&) { requestComment(true); }

// Lets the header know whether a load is running, be it a refresh or a next page.
bool DravoCommentViewController::refreshTableHeaderDataSourceIsLoading(RefreshTableHeaderView&) {
  return isRequesting_;
}

// ---------------------------------------------------------------- actions

void DravoCommentViewController::presentOnVisibleScreen(const UIViewController::Ptr& screen) {
  auto app = AppDelegate::shared();
  auto nav = app ? app->navController() : nullptr;
  // The host is the application's visible screen if there is one, then the list's navigation
  // controller, and last the list itself.
  UIViewController::Ptr host = nav ? nav->visibleViewController() : nullptr;
  // Without the application's navigation controller (a screen shown on its
  // own), the list's own navigation controller is the visible screen.
  if (!host) host = navigationController();
  if (!host) host = sharedController();
  host->presentModalViewController(screen, true);
}

std::string DravoCommentViewController::userPageURL(const Json& user) {
  const std::string id = user.is_object() ? NSDictionaryAdditions::stringValueForKey(user, "id", "") : "";
  // An empty result tells userBtnEvent that there is no page to open.
  if (id.empty()) return "";
  // The host comes from the bundle's build settings and the id is escaped before it is appended;
  // the id 42 gives a path of "/u/42".
  return "http://" + NSBundle::mainBundle().buildSetting("KLDravoWebHost") + "/u/" +
         NSURL::percentEscape(id, NSURL::reservedForQueryValue());
}

void DravoCommentViewController::backBtnEvent() {
  // The list is closed through its navigation controller; without one the button does nothing.
  if (auto nav = navigationController()) nav->dismissModalViewControllerAnimated(true);
}

void DravoCommentViewController::commentBtnEvent() {
  // The writer gets only the post id. A new comment comes back through the refresh notification
  // observed in viewDidLoad, not through a direct call.
  auto writer = DravoWriteCommentViewController::initWithDravoId(dravoId_);
  presentOnVisibleScreen(UIBGNavigationController::initWithRootViewController(writer));
}
