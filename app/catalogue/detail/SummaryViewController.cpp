// The detail page itself: loading, fetching and showing a reply, the cache
// rules, the notifications it follows, the theme, the comment and share
// hand-overs and the bottom bar's slide.

#include "catalogue/detail/SummaryViewController.h"

#include <cstdlib>

#include "QuoralSDK/Additions/NSDictionary+Additions.h"
#include "QuoralSDK/Additions/NSString+HTML.h"
#include "QuoralSDK/Additions/UIApplication+Additions.h"
#include "catalogue/detail/CommunityScreens.h"
#include "catalogue/detail/SummaryCache.h"
#include "catalogue/detail/SummaryRequest.h"
#include "catalogue/detail/SurfaceViewController.h"
#include "QuoralSDK/RequestFailureLog.h"
#include "common/ThemeManager.h"
#include "common/Utils.h"
#include "foundation/NSBundle.h"
#include "foundation/NSTimer.h"
#include "graphics/NSStringDrawing.h"
#include "library/download/DownloadManager.h"
#include "library/shelf/BookshelfManager.h"
#include "library/shelf/ReadingRecord.h"
#include "net/HttpRequest.h"
#include "services/Analytics.h"
#include "shell/AppContext.h"
#include "shell/AppDelegate.h"
#include "shell/UIBGNavigationController.h"
#include "ui/CAAnimation.h"
#include "ui/CAMediaTimingFunction.h"
#include "ui/UIBarButtonItem.h"
#include "ui/UILabel.h"
#include "ui/UINavigationController.h"
#include "ui/UINavigationItem.h"
#include "ui/UIWindow.h"

SummaryViewController::SummaryViewController() : StatisticsViewController("SummaryViewController") {}

// Ends what could still call back into the page: first the observers, then the running requests.
SummaryViewController::~SummaryViewController() {
  observers_.clear();
  downloadObserver_.reset();
  // Requests still under way are cancelled together with their callbacks, since nobody is left to
  // show the reply.
  for (const auto& request : requests_) request->clearDelegatesAndCancel();
  // The share list refers back to this page and may be held elsewhere, so that reference is
  // cleared.
  if (sharePlatformList_) sharePlatformList_->setPrevVC({});
  // The viewer's view leaves the window with the page.
  if (surfaceVC_) surfaceVC_->dismiss();
}

// Only stores the name and the id. Fetching starts with preRequestIfNeeded or when the view loads.
SummaryViewController::Ptr SummaryViewController::initWithBookName(const std::string& bookName,
                                                                   const std::string& bookId) {
  auto page = std::make_shared<SummaryViewController>();
  // The given name may contain HTML markup. The plain text serves as the title until a reply
  // brings a name of its own.
  page->bookName_ = NSStringHTML::stringByConvertingHTMLToPlainText(bookName);
  page->bookId_ = bookId;
  return page;
}

// Handlers for buttons, timers, requests and notifications take this reference and lock it when
// they run, so one that fires after the page is gone does nothing.
std::weak_ptr<SummaryViewController> SummaryViewController::weakSelf() {
  return std::static_pointer_cast<SummaryViewController>(sharedController());
}

void SummaryViewController::setOrder(int order) {
  order_ = order;
  // Order 1 selects status_ 0, the server's order, and other values select the reversed one.
  // Nothing is redrawn here, so the choice shows at the next table reload; changeOrder is the way
  // to switch a visible table.
  status_ = order == 1 ? 0 : 1;
}

// The reply's name wins over the one given at creation, so the title may change once a fetch has
// finished.
std::string SummaryViewController::bookName() const {
  return manager_->bookName().empty() ? bookName_ : manager_->bookName();
}

// The keys must equal the outlet names in the layout, because they are matched as text. The base
// class's bindings are kept and extended.
std::map<std::string, LayoutOwner::OutletSetter> SummaryViewController::outletBindings() {
  auto bindings = StatisticsViewController::outletBindings();
  bindings["backButton"] = bind(backButton_);
  bindings["infoButton"] = bind(infoButton_);
  bindings["voteButton"] = bind(voteButton_);
  bindings["urgeButton"] = bind(urgeButton_);
  bindings["shareButton"] = bind(shareButton_);
  bindings["voteCountView"] = bind(voteCountView_);
  bindings["urgeCountView"] = bind(urgeCountView_);
  bindings["tableView"] = bind(tableView_);
  bindings["bottomBgView"] = bind(bottomBgView_);
  return bindings;
}

// The keys must equal the action names in the layout. The bottom bar's buttons share one action
// and are told apart by the tag of the sender.
std::map<std::string, LayoutOwner::ActionCallback> SummaryViewController::actionBindings() {
  auto weak = weakSelf();
  return {
      {"backButtonEvent:",
       [weak](const std::shared_ptr<UIView>&, const std::shared_ptr<UIEvent>&) {
         if (auto self = weak.lock()) self->backButtonEvent();
       }},
      {"infoButtonEvent:",
       [weak](const std::shared_ptr<UIView>&, const std::shared_ptr<UIEvent>&) {
         if (auto self = weak.lock()) self->infoButtonEvent();
       }},
      {"bottomBarBtnEvent:",
       [weak](const std::shared_ptr<UIView>& sender, const std::shared_ptr<UIEvent>&) {
         if (auto self = weak.lock(); self && sender) self->bottomBarBtnEvent(sender->tag());
       }},
  };
}

// ---------------------------------------------------------------- loading

namespace {

// A bar item holding `button` shifted sideways inside a box of its size.
UIBarButtonItem::Ptr shiftedBarItem(const UIButton::Ptr& button, double dx) {
  // The frame is read before the button is moved. For a button 40 wide and dx -4, the box spans 0
  // to 40 and the button -4 to 36. showCommentButton later reaches this box as the button's
  // superview to widen it.
  const CGRect f = button->frame();
  auto box = UIView::create(CGRectMake(0, 0, f.size.width, f.size.height));
  box->setBackgroundColor(UIColor::clearColor());
  button->setFrame(CGRectMake(dx, 0, f.size.width, f.size.height));
  box->addSubview(button);
  return UIBarButtonItem::createWithCustomView(box);
}

}  // namespace

void SummaryViewController::viewDidLoad() {
  view()->setExclusiveTouch(true);
  AppContext::sharedContext()->processawardStarByKey(AwardStarSummaryViewKey);
  // The buttons stay off until showSummaryData has a reply for them to work with.
  setButtonsEnabled(false);
  auto weak = weakSelf();
  // A theme change needs both calls: setThemeInfo handles the bars and the background, while the
  // cells take their new images when the table reloads.
  observers_.push_back(NSNotificationCenter::defaultCenter().addObserver(ThemeChangedEventKey, [weak](const NSNotification&) {
    if (auto self = weak.lock()) {
      self->setThemeInfo();
      self->reloadTable();
    }
  }));
  if (backButton_) navigationItem()->setLeftBarButtonItem(shiftedBarItem(backButton_, -4));
  if (infoButton_) {
    navigationItem()->setRightBarButtonItem(shiftedBarItem(infoButton_, 4));
    // Hidden until a comment count is known. showCommentButton takes the hidden state as its sign
    // to slide the button in.
    infoButton_->setHidden(true);
  }
  if (tableView_) {
    auto self = std::static_pointer_cast<SummaryViewController>(sharedController());
    tableView_->setDataSource(std::static_pointer_cast<UITableViewDataSource>(self));
    tableView_->setDelegate(std::static_pointer_cast<UITableViewDelegate>(self));
    tableView_->setSeparatorStyle(UITableViewCellSeparatorStyleNone);
    const CGRect b = tableView_->bounds();
    // The header is as high as the table and sits directly above its content, so it comes into
    // sight only when the table is pulled down.
    auto header = RefreshTableHeaderView::create(CGRectMake(0, -b.size.height, view()->frame().size.width, b.size.height));
    header->setDelegate(std::static_pointer_cast<RefreshTableHeaderDelegate>(self));
    // refreshHeader finds the view by this tag, as no member keeps a pointer to it.
    header->setTag(RefreshTableHeaderViewTag);
    tableView_->addSubview(header);
  }
  // This has to happen before a reply is shown below, because showSummaryData slides the bar in
  // only if it finds it hidden.
  if (auto container = bottomBarContainer()) container->setHidden(true);

  // A reply fetched ahead by preRequestIfNeeded is shown without another request. Otherwise the
  // cached reply fills the page for the moment and a fetch follows in either case. The cached one
  // is not put into summaryData_.
  if (summaryData_) {
    showSummaryData(*summaryData_);
  } else {
    if (auto cached = SummaryCache::readSummaryData(bookId_)) {
      // A cache file that is not a reply is not shown and not held.
      if (SummaryItem::isSummaryReply(*cached)) showSummaryData(*cached);
    }
    requestSummarytData(true, true);
  }
  observeNotifications();
  BookshelfManager::sharedManager()->deleteNewChapterUpdateIconByComicId(bookId_);
  setThemeInfo();
  reloadTable();
  if (tableView_) tableView_->setExclusiveTouch(true);
}

void SummaryViewController::observeNotifications() {
  auto weak = weakSelf();
  // The download manager has its own observer list, so this registration is kept apart from the
  // others in observers_.
  downloadObserver_ = DownloadManager::sharedManager()->addObserver([weak](const NSNotification& note) {
    if (auto self = weak.lock()) self->onDownloadStatusChangedNotification(note);
  });
  auto& center = NSNotificationCenter::defaultCenter();
  observers_.push_back(center.addObserver(NotifyModalViewDismissKey, [weak](const NSNotification&) {
    auto self = weak.lock();
    if (!self) return;
    // The screen may have been presented by the navigation controller or by the page, and the same
    // choice is made when the comments are opened.
    if (auto nav = self->navigationController()) {
      nav->dismissModalViewControllerAnimated(false);
    } else {
      self->dismissModalViewControllerAnimated(false);
    }
  }));
  observers_.push_back(center.addObserver(NotifyViewRefresh, [weak](const NSNotification& note) {
    auto self = weak.lock();
    // The refresh is done for a logged-in user and for a notice about this very comic; it runs
    // quietly, without the pull-down header.
    if (!self || !AppContext::sharedContext()->isUserLogined()) return;
    if (NSDictionaryAdditions::stringValueForKey(note.userInfo, "bookId") == self->bookId_)
      self->requestSummarytData(true, false);
  }));
  observers_.push_back(center.addObserver(NotifyUpdateCommentCountKey, [weak](const NSNotification& note) {
    auto self = weak.lock();
    // Several detail pages may be open, so the notice is matched by comic id. A notice without
    // "newCount" counts as 0 and gives the button its empty title.
    if (!self || NSDictionaryAdditions::stringValueForKey(note.userInfo, "bookId") != self->bookId_) return;
    self->showCommentButton(NSDictionaryAdditions::intValueForKey(note.userInfo, "newCount", 0));
  }));
  // The request carries the user's id, so a reply fetched while logged out has to be replaced
  // after a login.
  observers_.push_back(center.addObserver(UserLoginNotificationKey, [weak](const NSNotification&) {
    if (auto self = weak.lock()) self->requestSummarytData(true, false);
  }));
  observers_.push_back(center.addObserver(BookshelfRemoveBookNotificationKey, [weak](const NSNotification& note) {
    if (auto self = weak.lock()) self->onBookshelfRemoveBookSuccessed(note);
  }));
  // No comic id is compared here: a page that is alive drops the cache file of its own comic.
  observers_.push_back(center.addObserver(NotifyDeleteSummaryCacheKey, [weak](const NSNotification&) {
    if (auto self = weak.lock()) SummaryCache::deleteSummaryCache(self->bookId_);
  }));
}

void SummaryViewController::viewWillAppear(bool animated) {
  StatisticsViewController::viewWillAppear(animated);
  // Downloads may have moved on while another screen covered the page, so the states are read
  // again before it shows.
  reloadTable();
  writeSummayData();
  AppContext::sharedContext()->updateCommentCountByComicId(bookId_, 0);
}

// ---------------------------------------------------------------- fetching

void SummaryViewController::preRequestIfNeeded() {
  // Lets a caller fetch ahead of showing the page. It does nothing once a reply is held, and a
  // failed earlier attempt leaves the way open for another.
  if (!summaryData_) requestSummarytData(false, false);
}

// The header is pulled down only if both flags are set. For example (true, false), used by the
// notifications, fetches silently. Calls are not merged: several requests may run together, and
// the reply that finishes last is the one kept.
void SummaryViewController::requestSummarytData(bool showHeader, bool userVisible) {
  if (showHeader && userVisible) {
    if (auto header = refreshHeader(); header && tableView_) header->becomeRefreshState(*tableView_);
  }
  // refreshTableHeaderDataSourceIsLoading answers with this flag, so the header learns of visible
  // fetches but not of silent ones.
  if (userVisible) isRequesting_ = true;
  auto weak = weakSelf();
  auto request = SummaryRequest::requestWithComicId(bookId_);
  // The request owns the blocks set below. A strong reference to it inside them would keep the
  // request alive after it has finished.
  std::weak_ptr<HttpRequest> weakRequest = request;
  // Takes the finished request off the list, and both blocks run it first. Without it requests_
  // would grow with each refresh until the page is destroyed.
  auto forget = [weak, weakRequest]() {
    auto self = weak.lock();
    auto done = weakRequest.lock();
    if (!self || !done) return;
    std::erase(self->requests_, done);
  };
  request->setCompletionBlock([weak, userVisible, forget](const std::shared_ptr<HttpRequest>& done) {
    forget();
    auto self = weak.lock();
    if (!self) return;
    const Data& body = done->responseData();
    // A body that is not a reply is a failed fetch: nothing shown, held or cached.
    if (SummaryItem::isSummaryReply(body)) {
      self->fetchFinished(body, userVisible);
    } else {
      // The transfer itself succeeded, so this is logged with its own reason. From here on the
      // page treats it like a network failure.
      RequestFailureLog::unusable(*done, SummaryRequest::kNoComicReason);
      self->fetchFailed(userVisible);
    }
  });
  request->setFailedBlock([weak, userVisible, forget](const std::shared_ptr<HttpRequest>& failed) {
    forget();
    auto self = weak.lock();
    if (!self) return;
    RequestFailureLog::failed(*failed);
    self->fetchFailed(userVisible);
  });
  // Listed before it starts, so that the destructor can cancel it and forget finds it however soon
  // it ends.
  requests_.push_back(request);
  request->startAsynchronous();
}

void SummaryViewController::endUserVisibleFetch() {
  // The flag is lowered before the header is told, so a header that asks about loading gets the
  // new answer. It is lowered even when there is no table or header.
  isRequesting_ = false;
  auto header = refreshHeader();
  if (!header || !tableView_) return;
  header->notifyDataSourceDidFinishedLoading(*tableView_);
}

// The order matters: showSummaryData sets shelfShowsRemove_ from this very reply, and the write at
// the end depends on it. Writing first would go by the shelf state of the previous reply.
void SummaryViewController::fetchFinished(const Data& body, bool userVisible) {
  summaryData_ = body;
  showSummaryData(body);
  if (userVisible) endUserVisibleFetch();
  // A comic on the shelf keeps its latest reply on disk.
  if (shelfShowsRemove_) SummaryCache::writeSummayData(bookId_, body);
}

// Content already on screen stays, be it from a former fetch or from the cache; the error picture
// appears only on an empty page. The user is notified after silent fetches too.
void SummaryViewController::fetchFailed(bool userVisible) {
  if (userVisible) endUserVisibleFetch();
  Utils::notifyNetworkConnectFailed();
  if (!isHaveData_) showErrorBackground();
}

void SummaryViewController::writeSummayData() {
  // A comic on the shelf has been written by fetchFinished already. What is left for this method
  // is a fetched reply of a comic off the shelf; one shown from the cache is not in summaryData_
  // and is not written back.
  if (!summaryData_ || shelfShowsRemove_) return;
  SummaryCache::writeSummayData(bookId_, *summaryData_);
}

// Gives null before the table exists or if it has no header, which is why the callers test the
// result.
RefreshTableHeaderView::Ptr SummaryViewController::refreshHeader() const {
  if (!tableView_) return nullptr;
  for (const auto& sub : tableView_->subviews()) {
    if (sub->tag() == RefreshTableHeaderViewTag) return std::dynamic_pointer_cast<RefreshTableHeaderView>(sub);
  }
  return nullptr;
}

void SummaryViewController::refreshTableHeaderDidTriggerRefresh(RefreshTableHeaderView&) {
  requestSummarytData(true, true);
}

bool SummaryViewController::refreshTableHeaderDataSourceIsLoading(RefreshTableHeaderView&) { return isRequesting_; }

// The page is the table's delegate, so the header gets no scroll events of its own. This call and
// the one at the end of a drag have to be passed on for pulling to work.
void SummaryViewController::scrollViewDidScroll(UIScrollView& scrollView) {
  if (auto header = refreshHeader()) header->notifyScrollViewDidScroll(scrollView);
}

void SummaryViewController::scrollViewDidEndDragging(UIScrollView& scrollView, bool) {
  if (auto header = refreshHeader()) header->notifyScrollViewDidEndDragging(scrollView);
}

// ---------------------------------------------------------------- showing a reply

void SummaryViewController::showSummaryData(const Data& body) {
  // Each reply is parsed into a new item that then replaces the old one, so a field missing from
  // this reply cannot keep the value of the last.
  auto item = std::make_shared<SummaryItem>();
  item->parseSummaryData(body);
  manager_ = item;
  isHaveData_ = true;
  shelfShowsRemove_ = manager_->isInBookShelf();
  showTitle();
  setButtonsEnabled(true);
  removeErrorBackground();
  // Text that is not a number converts to 0, which gives the button its empty title.
  showCommentButton(std::atol(manager_->commentCount().c_str()));
  // Only the first reply finds the bar hidden and slides it up; a refresh leaves it in place.
  if (auto container = bottomBarContainer(); container && container->isHidden()) {
    container->setHidden(false);
    auto slide = CABasicAnimation::animationWithKeyPath("transform");
    // Starts one view height below the bar's place and ends with no shift. The layer's own
    // transform is not touched, so nothing needs resetting when the animation is over.
    slide->setFromValue(CATransform3DMakeTranslation(0, view()->frame().size.height, 0));
    slide->setToValue(CATransform3DIdentity);
    slide->setDuration(0.3);
    slide->setTimingFunction(CAMediaTimingFunction::functionWithName(kCAMediaTimingFunctionEaseOut));
    slide->setFillMode(kCAFillModeBackwards);
    container->layer()->addAnimation(slide, "slideUp");
  }
  redrawBadges();
  // Comes last because the cells read the item, the shelf flag and the enabled state set above.
  reloadTable();
}

void SummaryViewController::redrawBadges() {
  resetCountView(manager_->monthlyTicketCount().value_or(""), voteCountView_);
  resetCountView(manager_->urgeTicketCount().value_or(""), urgeCountView_);
}

void SummaryViewController::showTitle() {
  auto& theme = ThemeManager::sharedInstance();
  // The label is made once and then reused, as this method runs again for each reply and theme
  // change.
  if (!titleLabel_) titleLabel_ = UILabel::create(CGRectMake(0, 0, 100, 44));
  titleLabel_->setText(NSLocalizedString(bookName()));
  titleLabel_->setTextColor(theme.titleColor());
  theme.setShadowInfo(*titleLabel_);
  titleLabel_->setTextAlignment(NSTextAlignmentCenter);
  titleLabel_->setBackgroundColor(UIColor::clearColor());
  navigationItem()->setTitleView(titleLabel_);
}

void SummaryViewController::showErrorBackground() {
  // With a reply held there is content to look at, so no error picture is laid over it. Removing
  // an earlier picture next keeps repeated failures from stacking them.
  if (summaryData_) return;
  removeErrorBackground();
  auto image = ThemeManager::sharedInstance().imageNamed("data_loading_error");
  auto errorView = UIImageView::create(image);
  const CGRect b = view()->bounds();
  errorView->setCenter(CGPointMake(CGRectGetMidX(b), CGRectGetMidY(b)));
  errorView->setTag(kErrorBackgroundTag);
  view()->addSubview(errorView);
}

void SummaryViewController::removeErrorBackground() {
  // viewWithTag returns one match at a time, so the search is repeated until none is left.
  // Removing the match in the body is what ends the loop.
  for (auto found = view()->viewWithTag(kErrorBackgroundTag); found; found = view()->viewWithTag(kErrorBackgroundTag)) {
    found->removeFromSuperview();
  }
}

void SummaryViewController::setButtonsEnabled(bool enabled) {
  // Remembered for cells made later: fillBasicCell applies the value again when the row is built,
  // since the cell may not exist yet at this point.
  buttonsEnabled_ = enabled;
  for (const auto& button : {infoButton_, voteButton_, urgeButton_, shareButton_}) {
    if (button) button->setEnabled(enabled);
  }
  auto cell = basicCell_.lock();
  if (!cell) return;
  for (int tag : {kRedVoteTag, kBlackVoteTag, kReadTag, kVoteBgTag, kShelfTag}) {
    auto view = cell->viewWithTag(tag);
    // The vote background is filled as an image view, which has no enabled state, so for such a
    // view touches are switched off instead.
    if (auto control = std::dynamic_pointer_cast<UIControl>(view)) {
      control->setEnabled(enabled);
    } else if (view) {
      view->setUserInteractionEnabled(enabled);
    }
  }
}

// ---------------------------------------------------------------- theme

void SummaryViewController::setThemeInfo() {
  // Covers what lies outside the table cells. Callers follow it with reloadTable, because the
  // cells pick up the theme only when they are filled.
  auto& theme = ThemeManager::sharedInstance();
  // Before the first reply no title is set, so a theme change must not bring one up early.
  if (isHaveData_) showTitle();
  if (backButton_) backButton_->setImage(theme.imageNamed("navitem_back_btn_icon"), UIControlStateNormal);
  if (infoButton_) {
    // This background exists only after showCommentButton has created it, so nothing is found here
    // on a page without a reply.
    if (auto bg = std::dynamic_pointer_cast<UIImageView>(infoButton_->viewWithTag(kCommentBackgroundTag)))
      if (auto image = theme.imageNamed("summary_comment")) bg->setImage(image->stretchableImageWithLeftCapWidth(10, 8));
  }
  if (bottomBgView_) bottomBgView_->setImage(theme.imageNamed("summary_bottom_bar_bg"));
  const std::pair<UIButton::Ptr, const char*> bottom[] = {
      {shareButton_, "share_icon"}, {urgeButton_, "summary_urge_updata"}, {voteButton_, "summary_vote_monthly_pass"}};
  for (const auto& [button, image] : bottom) {
    if (!button) continue;
    button->setImage(theme.imageNamed(image), UIControlStateNormal);
    button->setTitleColor(theme.buttonColor(), UIControlStateNormal);
  }
  if (shareButton_) shareButton_->setTitle(NSLocalizedString("Share"), UIControlStateNormal);
  if (urgeButton_) urgeButton_->setTitle(NSLocalizedString("UrgeTicket"), UIControlStateNormal);
  if (voteButton_) voteButton_->setTitle(NSLocalizedString("MonthlyTicket"), UIControlStateNormal);
  for (const auto& badge : {voteCountView_, urgeCountView_}) {
    if (!badge) continue;
    if (auto panel = std::dynamic_pointer_cast<UIImageView>(badge->viewWithTag(kBadgePanelTag)))
      panel->setImage(theme.imageNamed("summary_prompt_panel"));
    if (auto arrow = std::dynamic_pointer_cast<UIImageView>(badge->viewWithTag(kBadgeArrowTag)))
      arrow->setImage(theme.imageNamed("summary_prompt_arrow"));
    if (auto label = std::dynamic_pointer_cast<UILabel>(badge->viewWithTag(kBadgeLabelTag)))
      label->setTextColor(theme.badgeTextColor());
  }
  view()->setBackgroundColor(UIColor::colorWithPatternImage(Utils::backgroundImage()));
}

// ---------------------------------------------------------------- comment button

void SummaryViewController::showCommentButton(long count) {
  if (!infoButton_) return;
  auto& theme = ThemeManager::sharedInstance();
  // infoButtonEvent compares the button's title with this same string to learn that there are no
  // comments. If the key changes here, it has to change there too.
  std::string title = NSLocalizedString("CommentButtonEmptyTitle");
  if (count > 0) title = std::to_string(count) + "书评";
  infoButton_->setTitle(title, UIControlStateNormal);
  infoButton_->setTitleColor(UIColor::whiteColor(), UIControlStateNormal);
  auto label = infoButton_->titleLabel();
  // The extra 25 leaves room around the text: a title 40 wide makes the button 65 wide.
  const double width = NSStringDrawing::sizeWithFont(title, label->font()).width + 25;
  CGRect frame = infoButton_->frame();
  frame.size.width = width;
  infoButton_->setFrame(frame);
  // The surrounding box must grow with the button, because touches outside a superview's bounds do
  // not reach its subviews.
  if (auto box = infoButton_->superview()) {
    CGRect boxFrame = box->frame();
    boxFrame.size.width = width;
    box->setFrame(boxFrame);
  }
  // The label's frame is read below to place the background. Without this layout pass it would
  // still be the one for the old width.
  infoButton_->layoutIfNeeded();
  auto background = std::dynamic_pointer_cast<UIImageView>(infoButton_->viewWithTag(kCommentBackgroundTag));
  if (!background) {
    background = UIImageView::create(CGRectZero);
    background->setTag(kCommentBackgroundTag);
    background->setUserInteractionEnabled(false);
    // Index 0 puts the background behind the title. With touches off, it does not take taps meant
    // for the button.
    infoButton_->insertSubviewAtIndex(background, 0);
  }
  if (auto image = theme.imageNamed("summary_comment")) background->setImage(image->stretchableImageWithLeftCapWidth(10, 8));
  const CGRect t = label->frame();
  // Slightly larger than the text: a label at 10, 12 sized 40 by 16 gives a background at 5, 9
  // sized 52 by 22.
  background->setFrame(CGRectMake(t.origin.x - 5, t.origin.y - 3, t.size.width + 12, t.size.height + 6));
  // A button already visible just changes its text. The slide is for the first showing: after 0.8
  // seconds it comes in from one width to the right, overshoots by 10 to the left and settles.
  if (!infoButton_->isHidden()) return;
  infoButton_->setHidden(false);
  infoButton_->setTransform(CGAffineTransformMakeTranslation(infoButton_->frame().size.width, 0));
  std::weak_ptr<UIButton> weakButton = infoButton_;
  UIView::animateWithDuration(0.3, 0.8, 0, [weakButton]() {
    if (auto button = weakButton.lock()) button->setTransform(CGAffineTransformMakeTranslation(-10, 0));
  }, [weakButton](bool) {
    UIView::animateWithDuration(0.2, [weakButton]() {
      if (auto button = weakButton.lock()) button->setTransform(CGAffineTransformIdentity);
    });
  });
}

void SummaryViewController::setTouchesOnMainWindow(bool enabled) {
  if (auto window = UIApplicationAdditions::mainWindow()) window->setUserInteractionEnabled(enabled);
}

void SummaryViewController::infoButtonEvent() {
  Analytics::sharedInstance().event("Sum_RComment");
  const auto firstId = manager_->firstId();
  // The comment screen needs a comic id and a first chapter id; before a reply brings the latter,
  // the tap is only counted.
  if (bookId_.empty() || !firstId || firstId->empty()) return;
  const bool empty = infoButton_ && infoButton_->titleForState(UIControlStateNormal) ==
                                        NSLocalizedString("CommentButtonEmptyTitle");
  // Touches are off for the whole window until the timer fires, so a second tap during the delay
  // cannot open the comments twice.
  setTouchesOnMainWindow(false);
  auto weak = weakSelf();
  const std::string chapterId = *firstId;
  NSTimer::scheduledTimerWithTimeInterval(kHandOverDelay, false, [weak, chapterId, empty](NSTimer&) {
    // Must come before the page is checked. If the page were gone and this came later, the window
    // would stay deaf to touches.
    setTouchesOnMainWindow(true);
    auto self = weak.lock();
    if (!self) return;
    auto community = CommunityScreens::shared();
    auto comments = community ? community->commentViewController({self->bookId_, self->bookName(), chapterId, empty,
                                                                   self->manager_->authorId().value_or(""),
                                                                   self->manager_->cover(),
                                                                   self->manager_->description().value_or("")})
                              : nullptr;
    if (!comments) return;
    auto wrapper = UIBGNavigationController::initWithRootViewController(comments);
    if (auto nav = self->navigationController()) {
      nav->presentModalViewController(wrapper, true);
    } else {
      self->presentModalViewController(wrapper, true);
    }
  });
}

// ---------------------------------------------------------------- share and back

void SummaryViewController::shareEvent() {
  Analytics::sharedInstance().event("Sum_Shared", "点击分享");
  // The list is created on the first tap and reused. Its fields are set again on each tap, since a
  // newer reply may have changed them, and they have to be in place before it is shown.
  if (!sharePlatformList_) {
    if (auto community = CommunityScreens::shared()) sharePlatformList_ = community->sharePlatformList(sharedController());
  }
  if (!sharePlatformList_) return;
  sharePlatformList_->setSourcePage(2);
  sharePlatformList_->setComicId(manager_->bookId().value_or(""));
  sharePlatformList_->setAuthorId(manager_->authorId().value_or(""));
  sharePlatformList_->setChapterId(manager_->firstId().value_or(""));
  sharePlatformList_->setShareImgUrl(manager_->cover());
  sharePlatformList_->setDescription(manager_->description().value_or(""));
  sharePlatformList_->setComicName(manager_->bookName());
  sharePlatformList_->show();
}

void SummaryViewController::backButtonEvent() {
  // The page may stand inside a navigation controller that was presented as a whole; in that case
  // the controller is dismissed, otherwise the page itself.
  if (auto nav = navigationController()) {
    nav->dismissModalViewControllerAnimated(true);
  } else {
    dismissModalViewControllerAnimated(true);
  }
}

// Tries the app's topmost visible screen first, then the page's own navigation controller, then
// the page, so the new screen appears above whatever the user is looking at.
void SummaryViewController::presentOnVisibleScreen(const UIViewController::Ptr& controller) {
  auto app = AppDelegate::shared();
  auto nav = app ? app->navController() : nullptr;
  auto visible = nav ? nav->visibleViewController() : nullptr;
  if (visible) {
    visible->presentModalViewController(controller, true);
  } else if (auto own = navigationController()) {
    own->presentModalViewController(controller, true);
  } else {
    presentModalViewController(controller, true);
  }
}
