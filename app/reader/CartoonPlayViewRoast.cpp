// The page view: roast comments. The fetch of the shown page image's
// comments in groups of ten, the mapping of their points, and the overlay
// that shows them one bubble at a time, hides those whose point is off the
// part of the image on screen, follows the image as it moves and takes taps
// on bubbles. Delete and forward are in CartoonPlayViewRoastActions.cpp.
#include <algorithm>
#include <cstdint>

#include "QuoralSDK/Additions/NSDictionary+Additions.h"
#include "QuoralSDK/Additions/NSObject+RefTag.h"
#include "QuoralSDK/Additions/NSString+HTML.h"
#include "QuoralSDK/RequestFailureLog.h"
#include "common/ThemeManager.h"
#include "common/Utils.h"
#include "foundation/DelayedPerform.h"
#include "foundation/JsonReading.h"
#include "foundation/NSBundle.h"
#include "foundation/NSUserDefaults.h"
#include "net/HttpRequest.h"
#include "net/NetworkMonitor.h"
#include "reader/CartoonPlayView.h"
#include "shell/AppContext.h"
#include "ui/UIControl.h"

namespace {

constexpr char kTCStepPerform[] = "addTCView";

// Groups of ten for a total, counted in 64 bits so a total near the top of
// int cannot overflow; a negative total has none.
int roastGroupsOfTotal(int total) {
  if (total <= 0) return 0;
  constexpr std::int64_t size = CartoonPlayView::kTCGroupSize;
  // Adding size - 1 before dividing rounds up, so a part-filled last group counts: with ten to a
  // group, 21 gives 30 / 10 = 3 and 20 gives 29 / 10 = 2. The quotient is never larger than the
  // total, so the cast back to int fits.
  return static_cast<int>((static_cast<std::int64_t>(total) + size - 1) / size);
}
// A bubble off the visible image costs no pause.
constexpr double kTCNoPause = 0.000001;

// The leading whole number of a coordinate given as text or number
// ("12.7" is 12, a missing value 0).
std::int32_t leadingInteger(const Json& entry, const char* key) {
  // Text and number forms are both turned into text first, then wrapped in a one-key object so
  // that intValueForKey reads them by the same rule.
  const std::string text = NSDictionaryAdditions::stringValueForKey(entry, key, "");
  return NSDictionaryAdditions::intValueForKey(Json{{"v", text}}, "v", 0);
}

}  // namespace

// Blocks and delayed steps hold this weak pointer, so a running request or a waiting step does not
// keep the view alive; each locks it first and gives up when the view is gone.
std::weak_ptr<CartoonPlayView> CartoonPlayView::weakPlayView() {
  return std::static_pointer_cast<CartoonPlayView>(sharedView());
}

// ---------------------------------------------------------------- records

std::string CartoonPlayView::getCurrImgId() const {
  // Empty when no page is displayed, so a caller can tell that from an image id.
  const PageInfo* page = displayedPage();
  return page ? std::to_string(page->imageId) : std::string();
}

CGSize CartoonPlayView::getCurrImgOriginSize() const {
  const PageInfo* page = displayedPage();
  return page ? CGSizeMake(page->imgWidth, page->imgHeight) : CGSizeZero;
}

// Joins the view's display style with the page's own style and image size. Both directions of the
// point mapping, parseTCData and caculateTCPosition, start from this one geometry, so they stay
// inverse to each other. Without a page the page fields keep their TCImageGeometry defaults.
TCImageGeometry CartoonPlayView::currentTCGeometry() const {
  TCImageGeometry geometry;
  geometry.displayStyle = displayStyle_;
  if (const PageInfo* page = displayedPage()) {
    geometry.pageStyle = page->style;
    geometry.imgWidth = page->imgWidth;
    geometry.imgHeight = page->imgHeight;
  }
  return geometry;
}

// Turns fractions of the image into the service's coordinates, the reverse of what parseTCData
// does with each received point.
TCPoint CartoonPlayView::caculateTCPosition(float xPercent, float yPercent) const {
  return TCPositionMapping::serviceFromFractions(currentTCGeometry(), xPercent, yPercent);
}

// Keeps the total and the group count in step, because nextGroupTC checks its range against
// TCGroupNum_. The label is not touched here; parseTCData sets it, along with both counts, from
// the next reply.
void CartoonPlayView::setTCTotalCount(int count) {
  totalTcCount_ = count;
  TCGroupNum_ = roastGroupsOfTotal(count);
}

// ---------------------------------------------------------------- fetch

void CartoonPlayView::getTCRequest() {
  if (readType_ == ReadTypeImported) return;
  // The running fetch is dropped before the network and page checks, so an answer for the previous
  // page or group is discarded even when no new request follows.
  if (tcReq_) {
    tcReq_->cancel();
    tcReq_.reset();
  }
  if (!NetworkMonitor::shared().isReachable()) return;
  const PageInfo* page = displayedPage();
  if (!page) return;
  const std::string apiHost = NSBundle::mainBundle().buildSetting("KLApiHost");
  auto request = HttpRequest::requestWithURL("http://" + apiHost + "/qz/get_tc");
  RequestFailureLog::nameRequest(*request, "roast comments");
  request->setRequestMethod("POST");
  Utils::addCommonHeaderWithRequest(*request);
  request->addRequestHeader("referer", apiHost);
  Utils::addDefalutPostDataRequest(*request);
  request->addPostValue("count", std::to_string(kTCGroupSize));
  // Groups count from 0, so the last one that can be asked for is TCGroupNum_ - 1.
  request->addPostValue("group", std::to_string(currGroupNum_));
  request->addPostValue("imgId", std::to_string(page->imageId));
  request->setTag(kRoastCommentRequestTag);
  auto weak = weakPlayView();
  request->setCompletionBlock([weak](const std::shared_ptr<HttpRequest>& done) {
    auto self = weak.lock();
    // A cancelled or replaced request no longer equals tcReq_, so a late answer from it cannot add
    // another page's comments to textArray_.
    if (!self || self->tcReq_ != done) return;
    self->tcReq_.reset();
    // An error answer is no list of comments: dropped like a failure.
    if (!RequestFailureLog::statusOk(*done)) return;
    // This plain-text answer leaves the total, the label and textArray_ as they were.
    if (done->responseString() == "noData") return;
    // Anything else that is no object still goes to the parser, which
    // finds no comments in it.
    RequestFailureLog::replyIsJsonObject(*done);
    self->parseTCData(done->responseData());
    // The reply has been parsed by now, so the label and counts are up to date even while the
    // overlay is off; only the bubbles depend on showTC_.
    if (!self->showTC_) return;
    self->tcViewCount_ = 0;
    // The flag serves one answer: showTCView and nextGroupTC set it for a fetch the user asked
    // for, and clearing it here makes a later fetch wait kTCFirstDelay before its first bubble.
    const bool atOnce = self->immediatelyShowTC_;
    self->immediatelyShowTC_ = false;
    if (atOnce) {
      self->addTCView();
    } else {
      self->scheduleTCStep(kTCFirstDelay);
    }
  });
  request->setFailedBlock([weak](const std::shared_ptr<HttpRequest>& failed) {
    // Logged before the lock, so the failure is recorded even when the view is gone.
    RequestFailureLog::failed(*failed);
    auto self = weak.lock();
    if (self && self->tcReq_ == failed) self->tcReq_.reset();
  });
  // Stored before the start, since both callbacks compare themselves with tcReq_ and would ignore
  // their own result if it were not set yet.
  tcReq_ = request;
  request->startAsynchronous();
}

// Appends to textArray_ and does not clear it; showTCView, resetTCRequest and nextGroupTC empty
// the list before they fetch, or comments of two groups would mix. A missing total counts as 0 and
// sets the label and group count to 0 as well, even when the reply has no "data" list.
void CartoonPlayView::parseTCData(const Data& data) {
  using namespace NSDictionaryAdditions;
  const Json reply = JsonReading::parse(data.begin(), data.end());
  const int total = intValueForKey(reply, "total", 0);
  totalTcCount_ = total;
  if (auto target = delegate()) target->setTCLabel(total);
  TCGroupNum_ = roastGroupsOfTotal(total);
  const Json* entries = arrayValueForKey(reply, "data");
  if (!entries) return;
  const TCImageGeometry geometry = currentTCGeometry();
  const std::optional<std::string> me = AppContext::sharedContext() ? AppContext::sharedContext()->userID() : std::nullopt;
  const bool withPage = displayedPage() != nullptr;
  for (const Json& entry : *entries) {
    auto item = std::make_shared<TCItem>();
    item->itmeId = stringValueForKey(entry, "itemId", "");
    item->userId = stringValueForKey(entry, "userId", "");
    item->textStr = NSStringHTML::stringByDecodingHTMLEntities(stringValueForKey(entry, "txtStr", ""));
    item->imgId = stringValueForKey(entry, "imgId", "");
    if (withPage) {
      // Points are kept as fractions of the image, so a bubble can be placed again on whatever
      // frame the image has after a zoom or move. With no page displayed there is no geometry to
      // map with, and the item keeps its default fractions.
      const TCPoint point =
          TCPositionMapping::fractionsFromService(geometry, leadingInteger(entry, "x"), leadingInteger(entry, "y"));
      item->xPercent = point.x;
      item->yPercent = point.y;
    }
    item->isFriend = intValueForKey(entry, "is_friend", 0) != 0;
    // With no user id known, no comment counts as the user's own, not even one whose userId is
    // empty.
    item->isMyTC = me.has_value() && *me == item->userId;
    textArray_.push_back(std::move(item));
  }
}

// ---------------------------------------------------------------- overlay

void CartoonPlayView::cancelTCSteps() { DelayedPerform::cancelPreviousPerformRequests(this, kTCStepPerform); }

// Runs one later addTCView, filed under this view and kTCStepPerform, the same pair that
// cancelTCSteps uses to find it. Each addTCView books the next step itself, so cancelling the
// waiting one stops the whole chain.
void CartoonPlayView::scheduleTCStep(double delay) {
  auto weak = weakPlayView();
  DelayedPerform::perform(this, kTCStepPerform, delay, [weak] {
    if (auto self = weak.lock()) self->addTCView();
  });
}

// Returns the bubbles in subview order, back to front, which tapInTCView relies on to find the
// topmost. The list is a copy, so callers may remove or reorder subviews while they walk it.
std::vector<TCView::Ptr> CartoonPlayView::tcViews() const {
  std::vector<TCView::Ptr> bubbles;
  for (const auto& child : subviews()) {
    if (auto bubble = std::dynamic_pointer_cast<TCView>(child)) bubbles.push_back(bubble);
  }
  return bubbles;
}

// Gives the first subview with the menu tag. That is enough because tapInTCView removes the old
// menu before it adds another.
UIButton::Ptr CartoonPlayView::tcMenuButton() const {
  for (const auto& child : subviews()) {
    if (child->tag() == kTCMenuTag) return std::dynamic_pointer_cast<UIButton>(child);
  }
  return nullptr;
}

// Switching on starts again at group 0 with an empty list and asks for the first bubble without
// delay. Switching off stops the steps and removes the bubbles but leaves a running fetch alone;
// its answer is parsed, then stops at the showTC_ check.
void CartoonPlayView::showTCView(bool on) {
  showTC_ = on;
  if (on) {
    currGroupNum_ = 0;
    immediatelyShowTC_ = true;
    textArray_.clear();
    getTCRequest();
    return;
  }
  cancelTCSteps();
  removeTCView();
}

void CartoonPlayView::resetTCRequest() {
  cancelTCSteps();
  textArray_.clear();
  removeTCView();
  auto& defaults = NSUserDefaults::standardUserDefaults();
  // A setting that was never stored counts as on, the same default the settings screen uses.
  if (!defaults.hasKey(AlwaysShowDefaultsKey) || defaults.boolForKey(AlwaysShowDefaultsKey)) getTCRequest();
}

void CartoonPlayView::nextGroupTC(bool next) {
  const int group = currGroupNum_ + (next ? 1 : -1);
  // With 21 comments TCGroupNum_ is 3 and groups 0 to 2 pass; going on from 2 gives 3 and is
  // ignored. With no groups the upper bound is -1, so no step passes.
  if (group < 0 || group > TCGroupNum_ - 1) return;
  currGroupNum_ = group;
  cancelTCSteps();
  immediatelyShowTC_ = true;
  textArray_.clear();
  removeTCView();
  getTCRequest();
}

// Replays the comments already loaded from the first one, without a fetch. tcViewCount_ must go
// back to 0, as addTCView stops once it has reached the size of the list.
void CartoonPlayView::reloadTCView() {
  if (!showTC_) return;
  cancelTCSteps();
  removeTCView();
  tcViewCount_ = 0;
  scheduleTCStep(kTCFirstDelay);
}

void CartoonPlayView::removeTCView() {
  // The waiting step goes first, or it would add a bubble to the overlay just cleared.
  cancelTCSteps();
  for (const auto& bubble : tcViews()) bubble->removeFromSuperview();
}

void CartoonPlayView::addTCBubble(const TCView::Ptr& bubble) {
  addSubview(bubble);
  // A new subview lands on top, so the chapter-end tip is raised again if it is showing in this
  // view.
  if (endChapTipView_ && endChapTipView_->superview().get() == this) bringSubviewToFront(endChapTipView_);
}

// Tests the tip of the bubble's arrow, not its whole frame, against the part of the image on
// screen. Without a page the whole-image rule applies, and without an image view that rule gives
// false.
bool CartoonPlayView::tcBubbleVisible(const TCView& bubble) const {
  const PageInfo* page = displayedPage();
  const int state = page ? page->drawState : PageDrawStateWhole;
  if (state == PageDrawStateSteps) return true;
  if (state == PageDrawStateFrames) {
    const CGRect r = getFrameRect();
    const CGSize size = bounds().size;
    // Only the size of the frame rect is used and the area is centred in the view: a frame 200
    // wide in a view 320 wide starts at x = (320 - 200) / 2 = 60.
    return bubble.arrowInside(CGRectMake((size.width - r.size.width) / 2, (size.height - r.size.height) / 2,
                                         r.size.width, r.size.height));
  }
  return myImgView_ && bubble.arrowInside(myImgView_->frame());
}

// Shows the comment at tcViewCount_, books the next step and moves the index on. At the end of the
// list, or with an empty one, it books nothing and the chain ends.
void CartoonPlayView::addTCView() {
  if (textArray_.empty() || tcViewCount_ >= static_cast<int>(textArray_.size())) {
    cancelTCSteps();
    return;
  }
  const TCItem::Ptr item = textArray_[static_cast<std::size_t>(tcViewCount_)];
  const CGRect image = myImgView_ ? myImgView_->frame() : CGRectZero;
  auto bubble = TCView::create(item, image, CGRectMake(0, 0, bounds().size.width, bounds().size.height), item->isMyTC);
  // sendDeleteTCRequest reads this tag back to find which entry of textArray_ to erase.
  NSObjectRefTag::setWeakRefTag(bubble, item);
  bubble->setTag(kTCViewTag);
  bubble->setAlpha(0);
  addTCBubble(bubble);
  UIView::animateWithDuration(kTCFadeDuration, 0, UIViewAnimationOptionCurveEaseInOut, [bubble] { bubble->setAlpha(1); }, nullptr);
  const PageInfo* page = displayedPage();
  if (page && page->drawState == PageDrawStateSteps) {
    scheduleTCStep(tcShowTime_);
  } else if (tcBubbleVisible(*bubble)) {
    scheduleTCStep(tcShowTime_);
  } else {
    // The bubble stays a subview though hidden, so changeTCViewFrame can reveal it once its point
    // moves into view. If the second of three is off the image, the third follows almost at once
    // instead of after tcShowTime_.
    bubble->setHidden(true);
    scheduleTCStep(kTCNoPause);
  }
  ++tcViewCount_;
}

void CartoonPlayView::changeTCViewFrame(double alpha) {
  (void)alpha;
  const PageInfo* page = displayedPage();
  const bool frames = page && page->drawState == PageDrawStateFrames;
  const CGRect image = myImgView_ ? myImgView_->frame() : CGRectZero;
  for (const auto& bubble : tcViews()) {
    // Each bubble is shown and placed on the new image frame before it is tested, because the test
    // needs the arrow's new position. Raising them in subview order keeps their order among
    // themselves.
    bubble->setHidden(false);
    bringSubviewToFront(bubble);
    bubble->setTCPositionWithimgFrame(image, bounds().size);
    if (frames && !tcBubbleVisible(*bubble)) bubble->setHidden(true);
  }
}

// ---------------------------------------------------------------- taps and menu

// Only the topmost visible bubble under the point is selected, so the menu,
// delete and forward all concern the bubble the user sees on top.
bool CartoonPlayView::tapInTCView(CGPoint point) {
  const auto bubbles = tcViews();
  TCView::Ptr hit;
  // Walked from the back of the list, as the last subview lies on top. Hidden bubbles are passed
  // over, so a tap cannot select one the user does not see.
  for (auto it = bubbles.rbegin(); it != bubbles.rend(); ++it) {
    if (!(*it)->isHidden() && CGRectContainsPoint((*it)->frame(), point)) {
      hit = *it;
      break;
    }
  }
  // On a miss hit is null and equals no bubble, so a tap beside the bubbles clears the selection.
  for (const auto& bubble : bubbles) bubble->setIsSelect(bubble == hit);
  if (!hit) return false;
  removeTCViewMenu();
  // The bubble is raised before the menu is added, so the button ends up above it.
  bringSubviewToFront(hit);
  addMenuWithTCView(hit);
  return true;
}

void CartoonPlayView::addMenuWithTCView(const TCView::Ptr& bubble) {
  const bool own = bubble->isSelfTC();
  auto image = ThemeManager::sharedInstance().imageNamed(own ? "tcDeleteIcon" : "tcForwardIcon");
  const CGSize size = image ? image->size() : CGSizeMake(30, 30);
  const CGRect b = bubble->frame();
  // The button goes on the side away from the arrow, 3 points off. For a bubble at x 100 and 80
  // wide with a 30-wide icon, that is x = 183 with the arrow on the left and x = 67 otherwise.
  const double x = bubble->arrowIsLeft() ? CGRectGetMaxX(b) + 3 : b.origin.x - size.width - 3;
  auto button = UIButton::create(CGRectMake(x, b.origin.y, size.width, size.height));
  button->setBackgroundImage(image, UIControlStateNormal);
  button->setTag(kTCMenuTag);
  auto weak = weakPlayView();
  // The block keeps own as it was when the icon was chosen, so the action matches the picture. It
  // holds the view weakly because the view owns the button that holds the block.
  button->addTarget(this, [weak, own] {
    auto self = weak.lock();
    if (!self) return;
    if (own) {
      self->removeSelectTC();
    } else {
      self->forwardTCView();
    }
  }, UIControlEventTouchUpInside);
  addSubview(button);
}

void CartoonPlayView::removeTCViewMenu() {
  if (auto menu = tcMenuButton()) menu->removeFromSuperview();
}

// tapInTCView leaves at most one bubble selected, so the first found is the one the menu belongs
// to.
TCView::Ptr CartoonPlayView::firstSelectedTCView() const {
  for (const auto& bubble : tcViews()) {
    if (bubble->isSelect()) return bubble;
  }
  return nullptr;
}

// Clears the other bubbles out of the picture for the forward snapshot; showAllTCView undoes it.
void CartoonPlayView::hideTCViewExceptSelected() {
  for (const auto& bubble : tcViews()) {
    if (!bubble->isSelect()) bubble->setHidden(true);
  }
}

void CartoonPlayView::showAllTCView() {
  // Visibility is worked out afresh, so a bubble whose point is off the image stays hidden.
  for (const auto& bubble : tcViews()) bubble->setHidden(!tcBubbleVisible(*bubble));
}
