// The boutique feed: loading, the feed requests and their answers, the
// new-post check and its badge, the step buttons and the pruning of the
// picture folder. Rows are in DravoBoutiqueRows.cpp.

#include "community/microblog/DravoBoutiqueViewController.h"

#include <algorithm>
#include <cmath>

#include "QuoralSDK/Additions/NSDictionary+Additions.h"
#include "QuoralSDK/RequestFailureLog.h"
#include "common/ThemeImageView.h"
#include "common/ThemeManager.h"
#include "common/UIViewController+DataRequesting.h"
#include "common/Utils.h"
#include "community/microblog/DravoImageCachePruner.h"
#include "community/share/SharePlatformListViewController.h"
#include "foundation/DelayedPerform.h"
#include "foundation/Dispatch.h"
#include "foundation/JsonReading.h"
#include "foundation/NSBundle.h"
#include "foundation/NSURL.h"
#include "net/HttpRequest.h"
#include "shell/AppContext.h"
#include "ui/CAAnimation.h"
#include "ui/CATransform3D.h"
#include "ui/UIBarButtonItem.h"
#include "ui/UINavigationItem.h"
#include "widgets/BadgeView.h"

namespace {

// Keeps a paged list of feed records in step with the service and with what the table shows. A
// refresh or a next page enters through requestBoutiqueData, which raises isRequesting_, and ends
// in handleFeedAnswer or feedFailed, which lower it after the page offset, the list and the error
// view are settled. A refresh answer also arms the new-post check, a delayed call that sends its
// own request and arms itself again once answered. Scrolling asks for further pages, held back by
// isRequesting_ and waitsForNewDrag_. The table, buttons and views come from the layout as outlets
// and are tested for null before use.
constexpr char kNewPostCheck[] = "requestNewDataOfBoutique";

// One path segment built from outside text, escaped on its own; a segment
// of dots alone is escaped too, so it can never step out of the path.
std::string segment(const std::string& text) {
  std::string escaped = NSURL::percentEscape(text, NSURL::reservedForQueryValue());
  // ".." becomes "%2E%2E", while "a.b" has another character and passes with its dot. Empty text
  // stays empty, so callers replace or skip it beforehand where an empty segment would matter.
  if (!escaped.empty() && escaped.find_first_not_of('.') == std::string::npos) {
    std::string dots;
    for (std::size_t i = 0; i < escaped.size(); ++i) dots += "%2E";
    return dots;
  }
  return escaped;
}

std::string apiHost() { return NSBundle::mainBundle().buildSetting("KLApiHost"); }

// An item without an "id" gives "", which callers take as having nothing to anchor or compare
// with.
std::string itemId(const Json& item) { return NSDictionaryAdditions::stringValueForKey(item, "id", ""); }

}  // namespace

DravoBoutiqueViewController::DravoBoutiqueViewController()
    : StatisticsViewController("DravoBoutiqueViewController"),
      progressCache_(std::make_shared<DravoProgressDictionary>(Json::object())) {
  // The layouts hold themed image views.
  ThemeImageView::registerWithLayoutLoader();
}

DravoBoutiqueViewController::~DravoBoutiqueViewController() {
  // The delayed call is keyed by this object's address, so it must be gone before the address can
  // be used again.
  DelayedPerform::cancelPreviousPerformRequests(this);
  // A running feed request owns the screen, so at this point the new-post check is the request
  // that can still be open.
  if (dravoDataRequest_) dravoDataRequest_->clearDelegatesAndCancel();
  if (tableView_) {
    // The table view is shared and can outlive this object, so it is detached from it first.
    tableView_->setDelegate({});
    tableView_->setDataSource({});
  }
}

std::weak_ptr<DravoBoutiqueViewController> DravoBoutiqueViewController::weakSelf() {
  return std::static_pointer_cast<DravoBoutiqueViewController>(sharedController());
}

// Adds this screen's outlets to those of the base class. The keys must match the outlet names in
// the layout, otherwise the member stays null and the code using it is skipped.
std::map<std::string, LayoutOwner::OutletSetter> DravoBoutiqueViewController::outletBindings() {
  auto bindings = StatisticsViewController::outletBindings();
  bindings["tableView"] = bind(tableView_);
  bindings["refreshBtn"] = bind(refreshBtn_);
  bindings["prevBtn"] = bind(prevBtn_);
  bindings["nextBtn"] = bind(nextBtn_);
  bindings["stepBar"] = bind(stepBar_);
  bindings["loadErrorView"] = bind(loadErrorView_);
  return bindings;
}

std::map<std::string, LayoutOwner::ActionCallback> DravoBoutiqueViewController::actionBindings() {
  auto weak = weakSelf();
  // Wraps a parameterless method as a layout action. The weak pointer keeps the button's callback
  // from owning the screen that owns the button, and a tap after the screen is gone does nothing.
  auto call = [weak](void (DravoBoutiqueViewController::*action)()) -> ActionCallback {
    return [weak, action](const std::shared_ptr<UIView>&, const std::shared_ptr<UIEvent>&) {
      if (auto self = weak.lock()) (self.get()->*action)();
    };
  };
  return {
      {"onRefreshButtonTap:", call(&DravoBoutiqueViewController::onRefreshButtonTap)},
      {"onPrevButtonTap:", call(&DravoBoutiqueViewController::onPrevButtonTap)},
      {"onNextButtonTap:", call(&DravoBoutiqueViewController::onNextButtonTap)},
  };
}

RefreshTableHeaderView::Ptr DravoBoutiqueViewController::refreshHeader() const {
  return tableView_ ? RefreshTableHeaderView::attachedTo(*tableView_) : nullptr;
}

// Looks among the siblings of the refresh button, where setNotityNewCount puts the badge. Both tag
// and type must match, as the number 201 is also used for kPanelTextTag.
UIView::Ptr DravoBoutiqueViewController::badge() const {
  auto bar = refreshBtn_ ? refreshBtn_->superview() : nullptr;
  if (!bar) return nullptr;
  for (const auto& sub : bar->subviews()) {
    if (sub->tag() == kBadgeTag && std::dynamic_pointer_cast<BadgeView>(sub)) return sub;
  }
  return nullptr;
}

// ---------------------------------------------------------------- loading

void DravoBoutiqueViewController::viewDidLoad() {
  StatisticsViewController::viewDidLoad();
  auto weak = weakSelf();
  // The returned token is kept in themeObserver_. The reload is needed as well as setThemeInfo,
  // because the rows take their look when they are filled.
  themeObserver_ = NSNotificationCenter::defaultCenter().addObserver(ThemeChangedEventKey, [weak](const NSNotification&) {
    if (auto self = weak.lock()) {
      self->setThemeInfo();
      if (self->tableView_) self->tableView_->reloadData();
    }
  });
  setThemeInfo();
  if (refreshBtn_) navigationItem()->setLeftBarButtonItem(UIBarButtonItem::createWithCustomView(refreshBtn_));
  // The step buttons sit in the navigation bar, where they never cover a
  // row's own buttons.
  if (stepBar_) navigationItem()->setRightBarButtonItem(UIBarButtonItem::createWithCustomView(stepBar_));
  auto self = weak.lock();
  if (tableView_) {
    tableView_->setDataSource(std::static_pointer_cast<UITableViewDataSource>(self));
    tableView_->setDelegate(std::static_pointer_cast<UITableViewDelegate>(self));
    tableView_->setBackgroundColor(UIColor::clearColor());
    tableView_->setSeparatorStyle(UITableViewCellSeparatorStyleNone);
    RefreshTableHeaderView::attachTo(*tableView_, view()->bounds().size.width,
                                     std::static_pointer_cast<RefreshTableHeaderDelegate>(self));
  }
  if (loadErrorView_) {
    CGRect frame = loadErrorView_->frame();
    // Centred across and 44 points above the middle: in a 320 x 480 view, an error view of 200 x
    // 100 lands at x = 60, y = 146.
    frame.origin.x = (view()->bounds().size.width - frame.size.width) / 2;
    frame.origin.y = (view()->bounds().size.height - frame.size.height) / 2 - 44;
    loadErrorView_->setFrame(frame);
    loadErrorView_->setHidden(true);
  }
  requestBoutiqueData(true);
  // The step buttons are hidden until showFeedState finds that a feed has been accepted.
  if (prevBtn_) prevBtn_->setHidden(true);
  if (nextBtn_) nextBtn_->setHidden(true);
}

// Runs once while loading and again at each theme change, so it must stay repeatable: it sets
// images and the title but adds no views.
void DravoBoutiqueViewController::setThemeInfo() {
  auto& theme = ThemeManager::sharedInstance();
  if (auto image = Utils::backgroundImage()) view()->setBackgroundColor(UIColor::colorWithPatternImage(image));
  navigationItem()->setTitleView(theme.navigationTitleLabel(NSLocalizedString("DravoChoice")));
  if (refreshBtn_) {
    refreshBtn_->setImage(theme.imageNamed("navitem_refresh_btn_icon"), UIControlStateNormal);
    refreshBtn_->setImage(theme.imageNamed("navitem_refresh_btn_highlighted_icon"), UIControlStateHighlighted);
  }
  if (loadErrorView_) loadErrorView_->setImageName("data_loading_error");
  if (prevBtn_) prevBtn_->setImage(theme.imageNamed("dravo_previous_item"), UIControlStateNormal);
  if (nextBtn_) nextBtn_->setImage(theme.imageNamed("dravo_next_item"), UIControlStateNormal);
}

// ---------------------------------------------------------------- feed requests

std::string DravoBoutiqueViewController::feedURL(bool refresh) const {
  std::string uid = AppContext::sharedContext()->userID().value_or("");
  // Without a user the id becomes "0", which keeps the path segment from being empty and the later
  // ones in their places.
  if (uid.empty()) uid = "0";
  // The second number counts posts, not pages: pageOffset_ 2 gives ".../10/20/...". The offset
  // must therefore be updated before this is called.
  std::string url = "http://" + apiHost() + "/qz/get_mid_norepeat/" + std::to_string(kPageSize) + "/" +
                    std::to_string(pageOffset_ * kPageSize) + "/" + segment(uid) + "/" +
                    segment(Utils::getIphoneUDID()) + "/" + PostSourceTag;
  // A next page also names the last held post. A refresh leaves it out, since it starts from the
  // top while the old items are still held.
  if (!refresh && !items_.empty()) {
    const std::string anchor = itemId(*items_.back());
    if (!anchor.empty()) url += "/" + segment(anchor);
  }
  return url;
}

// Starts one feed request at a time; a call during a running one is dropped, not queued. The flag
// goes up before the header or footer is touched, because those can move the list and
// scrollViewDidScroll would otherwise ask for a page.
void DravoBoutiqueViewController::requestBoutiqueData(bool refresh) {
  if (isRequesting_) return;
  isRequesting_ = true;
  if (refresh) {
    if (refreshBtn_) {
      auto spin = CABasicAnimation::animationWithKeyPath("transform");
      spin->setFromValue(CATransform3DMakeRotation(-M_PI, 0, 0, 1));
      spin->setToValue(CATransform3DIdentity);
      spin->setDuration(kSpinSeconds);
      spin->setRepeatCount(HUGE_VALF_REPEAT);
      // Keeps the animation on the layer until stopSpinning removes it by its key.
      spin->setRemovedOnCompletion(false);
      refreshBtn_->layer()->addAnimation(spin, kSpinKey);
      refreshBtn_->setEnabled(false);
    }
    if (auto header = refreshHeader()) header->becomeRefreshState(*tableView_);
    waitsForNewDrag_ = false;
    // The old offset is put back if the refresh fails. With four pages held (offset 3), a failed
    // refresh returns to 3 and the next page asks from post 40, not from post 10 again.
    heldPageOffset_ = pageOffset_;
    pageOffset_ = 0;
    // A check still under way compares with the old first post, so its late answer must not set a
    // badge on the new feed.
    cancelRequestNewData();
    // Works from the items held now, before the reply replaces them. On the first load there are
    // none and nothing is pruned.
    clearUnnecessaryCache();
  } else {
    // With 25 posts in total, 20 held items ask for more and 25 do not. Before the first accepted
    // feed both sides are 0, so no page is asked. The flag raised above must be lowered here, or
    // no later request could start.
    if (static_cast<int>(items_.size()) >= totalItemsCount_) {
      isRequesting_ = false;
      return;
    }
    UIViewControllerDataRequesting::displayBannerInTableViewFooter(sharedController(), tableView_);
    // Raised before feedURL reads it, and taken back by one if the page fails.
    ++pageOffset_;
  }
  auto request = HttpRequest::requestWithURL(feedURL(refresh));
  RequestFailureLog::nameRequest(*request, "boutique feed");
  Utils::addCommonHeaderWithRequest(*request);
  // The request holds the screen until it answers.
  auto self = std::static_pointer_cast<DravoBoutiqueViewController>(sharedController());
  request->setCompletionBlock([self, refresh](const std::shared_ptr<HttpRequest>& done) {
    self->feedAnswered(done, refresh);
  });
  request->setFailedBlock([self, refresh](const std::shared_ptr<HttpRequest>& failed) {
    RequestFailureLog::failed(*failed);
    self->feedFailed(refresh);
  });
  request->startAsynchronous();
}

void DravoBoutiqueViewController::feedAnswered(const std::shared_ptr<HttpRequest>& request, bool refresh) {
  // A completed request can still carry an error status, which takes the same path as a lost
  // connection.
  if (!RequestFailureLog::statusOk(*request)) return feedFailed(refresh);
  const Data& body = request->responseData();
  if (!handleFeedAnswer(std::string_view(reinterpret_cast<const char*>(body.data()), body.size()), refresh)) {
    // A reply that is no feed is a failed request: the held feed stays, and
    // the user hears that it was not brought up to date.
    RequestFailureLog::unusable(*request, "the reply is not a feed");
    Utils::notifyNetworkConnectFailed();
  }
}

// Applies one reply to the held feed and returns whether it had a "data" array. An empty array
// counts as a feed. Either way the spinner or footer is ended, the table reloaded and the flag
// lowered; telling the user about a rejected reply is left to feedAnswered.
bool DravoBoutiqueViewController::handleFeedAnswer(std::string_view body, bool refresh) {
  Json reply = JsonReading::parse(body);
  // The items are moved out of the parsed reply, never copied.
  const auto found = reply.find("data");
  Json* data = found != reply.end() && found->is_array() ? &*found : nullptr;
  // Kept as a bool because data points into the reply and is left dangling by the erase below.
  const bool accepted = data != nullptr;
  if (refresh) {
    stopSpinning();
    if (data) {
      items_.clear();
      appendFeedItems(*data);
      reply.erase("data");
      hasReply_ = true;
      // Without a "total" the count becomes 0, and no next page is asked until another refresh
      // brings one.
      totalItemsCount_ = NSDictionaryAdditions::intValueForKey(reply, "total", 0);
    } else {
      // Not accepted: the held feed stays, with its page offset.
      pageOffset_ = heldPageOffset_;
    }
    if (auto header = refreshHeader()) header->notifyDataSourceDidFinishedLoading(*tableView_);
    // The old count belonged to the feed before the refresh. It is cleared, and the check that
    // requestBoutiqueData cancelled is armed again.
    setNotityNewCount(0);
    startRequestNewData();
  } else {
    UIViewControllerDataRequesting::hideBanner(sharedController());
    if (!data) {
      // A page without items is a failed page: asked again later.
      pageOffset_ = std::max(0, pageOffset_ - 1);
      // Set before the table is reloaded, so that the movement this causes does not ask for the
      // page again.
      waitsForNewDrag_ = true;
    } else {
      appendFeedItems(*data);
      // Unlike after a refresh, a missing "total" keeps the known one, so paging can go on.
      totalItemsCount_ = NSDictionaryAdditions::intValueForKey(reply, "total", totalItemsCount_);
    }
  }
  showFeedState();
  if (tableView_) tableView_->reloadData();
  // Lowered last, so that scroll callbacks during the reload above do not start another page.
  isRequesting_ = false;
  return accepted;
}

// Only objects are records: a text, number, bool, array or null in the
// list is skipped, so that every row's code can read and write its keys.
void DravoBoutiqueViewController::appendFeedItems(Json& data) {
  for (auto& entry : data) {
    // Each record gets its own shared object, so its address stays the same when the vector grows
    // and cells can refer to it weakly.
    if (entry.is_object()) items_.push_back(std::make_shared<Json>(std::move(entry)));
  }
}

// Undoes what requestBoutiqueData changed and leaves the items alone. Before the first accepted
// feed the user sees the error view; later the held list stays.
void DravoBoutiqueViewController::feedFailed(bool refresh) {
  showFeedState();
  if (refresh) {
    stopSpinning();
    pageOffset_ = heldPageOffset_;
    if (auto header = refreshHeader()) header->notifyDataSourceDidFinishedLoading(*tableView_);
  } else {
    pageOffset_ = std::max(0, pageOffset_ - 1);
    waitsForNewDrag_ = true;
    UIViewControllerDataRequesting::hideBanner(sharedController());
  }
  isRequesting_ = false;
  Utils::notifyNetworkConnectFailed();
}

void DravoBoutiqueViewController::stopSpinning() {
  if (!refreshBtn_) return;
  refreshBtn_->layer()->removeAnimationForKey(kSpinKey);
  refreshBtn_->setEnabled(true);
}

// Follows hasReply_, not the number of items: an accepted but empty feed hides the error view and
// shows the step buttons.
void DravoBoutiqueViewController::showFeedState() {
  if (!loadErrorView_ || !tableView_) return;
  if (hasReply_) {
    loadErrorView_->setHidden(true);
    loadErrorView_->removeFromSuperview();
  } else {
    loadErrorView_->setHidden(false);
    // Repeated failures find the view already in the table and do not add it twice.
    if (loadErrorView_->superview() != tableView_) tableView_->addSubview(loadErrorView_);
  }
  if (prevBtn_) prevBtn_->setHidden(!hasReply_);
  if (nextBtn_) nextBtn_->setHidden(!hasReply_);
}

// ---------------------------------------------------------------- new posts

void DravoBoutiqueViewController::startRequestNewData() {
  cancelRequestNewData();
  auto weak = weakSelf();
  DelayedPerform::perform(this, kNewPostCheck, kNewPostCheckSeconds, [weak] {
    if (auto self = weak.lock()) self->requestNewDataOfBoutique();
  });
}

void DravoBoutiqueViewController::cancelRequestNewData() {
  if (dravoDataRequest_) {
    dravoDataRequest_->clearDelegatesAndCancel();
    dravoDataRequest_.reset();
  }
  DelayedPerform::cancelPreviousPerformRequests(this, kNewPostCheck);
}

bool DravoBoutiqueViewController::isNewPostCheckPending() const {
  return DelayedPerform::hasPending(this, kNewPostCheck);
}

void DravoBoutiqueViewController::requestNewDataOfBoutique() {
  const std::string firstId = items_.empty() ? "" : itemId(*items_.front());
  // With no first post to compare with, no request is sent and the wait begins again.
  if (firstId.empty()) return startRequestNewData();
  auto request = HttpRequest::requestWithURL("http://" + apiHost() + "/qz/is_mind_new");
  RequestFailureLog::nameRequest(*request, "boutique news check");
  Utils::addCommonHeaderWithRequest(*request);
  request->addRequestHeader("referer", apiHost());
  Utils::addDefalutPostDataRequest(*request);
  request->setPostValue("id", firstId);
  // Held weakly, unlike the feed request: a background check is no reason to keep the screen
  // alive.
  auto weak = weakSelf();
  request->setCompletionBlock([weak](const std::shared_ptr<HttpRequest>& done) {
    if (auto self = weak.lock()) self->newDataAnswered(done, true);
  });
  request->setFailedBlock([weak](const std::shared_ptr<HttpRequest>& failed) {
    RequestFailureLog::failed(*failed);
    if (auto self = weak.lock()) self->newDataAnswered(failed, false);
  });
  // Stored before the start, because newDataAnswered accepts an answer by comparing it with this
  // pointer.
  dravoDataRequest_ = request;
  request->startAsynchronous();
}

void DravoBoutiqueViewController::newDataAnswered(const std::shared_ptr<HttpRequest>& request, bool ok) {
  // Drops an answer whose request was cancelled or replaced. The cancelling code has already
  // decided about the next check, so none is armed here.
  if (request != dravoDataRequest_) return;
  // Released before startRequestNewData, whose cancel step would otherwise cancel the very request
  // being answered.
  dravoDataRequest_.reset();
  const int status = request->responseStatusCode();
  if (ok && status >= 200 && status <= 299) {
    const Json answer = JsonReading::parse(request->responseString());
    // A reply that is no object leaves the badge as it is, while an object without "num" counts as
    // 0 and hides it.
    if (answer.is_object()) setNotityNewCount(NSDictionaryAdditions::intValueForKey(answer, "num", 0));
  }
  startRequestNewData();
}

// Stores the count even when there is no button to show it on. The badge is made at the first
// positive count, then hidden and reused instead of being removed.
void DravoBoutiqueViewController::setNotityNewCount(int count) {
  notityNewCount_ = count;
  auto bar = refreshBtn_ ? refreshBtn_->superview() : nullptr;
  auto existing = std::dynamic_pointer_cast<BadgeView>(badge());
  if (count <= 0) {
    if (existing) existing->setHidden(true);
    return;
  }
  const std::string text = std::to_string(count);
  if (existing) {
    existing->setHidden(false);
    existing->autoBadgeSizeWithString(text);
  } else {
    if (!bar) return;
    existing = BadgeView::badgeWithString(text);
    existing->setTag(kBadgeTag);
    existing->setBadgeTextColor(UIColor::whiteColor());
    existing->setBadgeInsetColor(UIColor::redColor());
    existing->setBadgeFrameColor(UIColor::whiteColor());
    existing->setBadgeFrame(true);
    existing->setBadgeScaleFactor(0.75);
    existing->setBadgeShining(true);
    bar->addSubview(existing);
  }
  CGRect frame = existing->frame();
  // Placed after the text has set the badge's size. For a button 40 wide, x is 40 * 0.5 + 15 = 35.
  // The button exists here, because without it there is neither a badge nor a bar and the method
  // has returned.
  frame.origin.x = refreshBtn_->frame().size.width * 0.5 + 15;
  frame.origin.y = 1;
  existing->setFrame(frame);
}

// ---------------------------------------------------------------- picture folder

void DravoBoutiqueViewController::clearUnnecessaryCache() {
  std::set<std::string> keys;
  for (const auto& item : items_) {
    const Json* post = NSDictionaryAdditions::dictionaryValueForKey(*item, "content");
    if (!post) continue;
    const std::string picture = NSDictionaryAdditions::stringValueForKey(*post, "bmiddle_pic", "");
    if (!picture.empty()) keys.insert(DravoContentImageView::pictureKey(picture));
    const Json* retweeted = NSDictionaryAdditions::dictionaryValueForKey(*post, "retweeted_status");
    // The picture of a reposted post counts as held only if that post has a "user" object.
    if (retweeted && NSDictionaryAdditions::dictionaryValueForKey(*retweeted, "user")) {
      const std::string inner = NSDictionaryAdditions::stringValueForKey(*retweeted, "bmiddle_pic", "");
      if (!inner.empty()) keys.insert(DravoContentImageView::pictureKey(inner));
    }
  }
  // An empty set would mark every picture in the folder as unneeded, so pruning is skipped.
  if (keys.empty()) return;
  const std::string folder = DravoContentImageView::dravoImageCachePath();
  // Folder and keys are captured by copy, so the background work touches neither the items nor the
  // screen.
  Dispatch::asyncGlobal([folder, keys] { DravoImageCachePruner::prune(folder, keys); });
}

// ---------------------------------------------------------------- step buttons

void DravoBoutiqueViewController::onPrevButtonTap() {
  if (!tableView_) return;
  const auto rows = tableView_->indexPathsForVisibleRows();
  if (rows.empty()) return requestBoutiqueData(true);
  const NSIndexPath first = *std::min_element(rows.begin(), rows.end(), [](const NSIndexPath& a, const NSIndexPath& b) {
    return a.row < b.row;
  });
  const double top = tableView_->rectForRowAtIndexPath(first).origin.y;
  const double y = tableView_->contentOffset().y;
  // Within 20 points of the row's top the step goes to the row before; deeper in, it goes back to
  // the top of the same row. With the top at 500, an offset of 510 goes one row back and 600
  // returns to 500. Above row 0 the step becomes a refresh.
  const long target = (y <= top || y - top < 20) ? first.row - 1 : first.row;
  if (target < 0) return requestBoutiqueData(true);
  tableView_->scrollToRowAtIndexPath(NSIndexPath::indexPathForRow(target, 0), UITableViewScrollPositionTop, false);
}

void DravoBoutiqueViewController::onNextButtonTap() {
  if (!tableView_) return;
  auto rows = tableView_->indexPathsForVisibleRows();
  if (rows.empty()) return requestBoutiqueData(true);
  std::sort(rows.begin(), rows.end(), [](const NSIndexPath& a, const NSIndexPath& b) { return a.row < b.row; });
  const CGRect first = tableView_->rectForRowAtIndexPath(rows.front());
  const double y = tableView_->contentOffset().y;
  long target = rows.front().row + 1;
  // If less than 20 points of the first row are left, the next row already fills the screen, so
  // the step skips to the one after. A row ending at 1300 with the offset at 1290 has 10 points
  // left and counts as passed.
  if (rows.size() > 1 && first.origin.y + first.size.height - y < 20) target = rows.front().row + 2;
  const long last = tableView_->numberOfRowsInSection(0) - 1;
  // With 10 rows, target 8 is scrolled to the top, while 9 or more goes to the end of the content.
  if (target < last) {
    tableView_->scrollToRowAtIndexPath(NSIndexPath::indexPathForRow(target, 0), UITableViewScrollPositionTop, false);
  } else {
    const double end = tableView_->contentSize().height - tableView_->bounds().size.height;
    // Content shorter than the table would give a negative offset, so it is held at 0.
    tableView_->setContentOffset(CGPointMake(0, std::max(0.0, end)), false);
  }
}

// ---------------------------------------------------------------- scrolling

void DravoBoutiqueViewController::scrollViewDidScroll(UIScrollView& scrollView) {
  const double tableHeight = scrollView.bounds().size.height;
  const double contentHeight = scrollView.contentSize().height;
  // After a failed page only a new drag asks again: the footer going away
  // also moves the list and must not start the same request again and again.
  if (!waitsForNewDrag_ && !isRequesting_ && contentHeight > tableHeight &&
      contentHeight - scrollView.contentOffset().y < 1.25 * tableHeight && AppContext::sharedContext()->isNetAvailable()) {
    requestBoutiqueData(false);
  }
  if (auto header = refreshHeader()) header->notifyScrollViewDidScroll(scrollView);
}

void DravoBoutiqueViewController::scrollViewWillBeginDragging(UIScrollView&) { waitsForNewDrag_ = false; }

void DravoBoutiqueViewController::scrollViewDidEndDragging(UIScrollView& scrollView, bool) {
  if (auto header = refreshHeader()) header->notifyScrollViewDidEndDragging(scrollView);
}

void DravoBoutiqueViewController::refreshTableHeaderDidTriggerRefresh(RefreshTableHeaderView&) {
  requestBoutiqueData(true);
}

bool DravoBoutiqueViewController::refreshTableHeaderDataSourceIsLoading(RefreshTableHeaderView&) {
  // Also true while a next page is loading, since both kinds of request share the flag.
  return isRequesting_;
}
