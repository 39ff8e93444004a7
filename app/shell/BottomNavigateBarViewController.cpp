/*
 * Runs the bar of channel buttons: it binds the layout's outlets, keeps the selected channel and
 * redraws buttons, marker and badges. A tap passes through onNavButtonTap into setSelectedIndex,
 * which reports the hit, consults the blocks, moves the selection and posts the change. The
 * settings badge works by notification: feedBackCheck raises the stored count and posts, and the
 * observer from viewDidLoad answers with updateSettingBadgeCount. Observers and request callbacks
 * hold the bar weakly, while reports_ keeps each running report alive until it ends or the bar is
 * destroyed.
 */
#include "shell/BottomNavigateBarViewController.h"

#include "QuoralSDK/QKConfig.h"
#include "common/ThemeManager.h"
#include "common/Utils.h"
#include "foundation/NSBundle.h"
#include "foundation/NSUserDefaults.h"
#include "graphics/UIImage.h"
#include "net/HttpRequest.h"
#include "services/Analytics.h"
#include "shell/AppContext.h"
#include "shell/LibraryServices.h"
#include "ui/CAAnimation.h"
#include "ui/CAMediaTimingFunction.h"
#include "ui/CATransaction.h"
#include "ui/UIImageView.h"

namespace {

// How far the selected button and the marker stand above their resting height. Moves are relative,
// so each raise needs a matching lowering or the views drift.
constexpr double kRaise = 4;
constexpr double kBadgeSize = 10;

// Held weakly, so this does not keep the bar alive: fakeInstance answers null once its owners let
// go, and a later create() takes the slot over.
std::weak_ptr<BottomNavigateBarViewController>& liveBar() {
  static std::weak_ptr<BottomNavigateBarViewController> bar;
  return bar;
}

struct ButtonImages {
  const char* normal;
  const char* selected;
};
// Indexed by channel in the same order as buttonAtIndex. setThemeImage reads both with one index,
// so they must be reordered together.
constexpr ButtonImages kImages[] = {
    {"bottom_nav_btn_fav_icon", "bottom_nav_btn_fav_selected_icon"},
    {"bottom_nav_btn_dravo_icon", "bottom_nav_btn_dravo_selected_icon"},
    {"bottom_nav_btn_store_icon", "bottom_nav_btn_store_selected_icon"},
    {"bottom_nav_btn_search_icon", "bottom_nav_btn_search_selected_icon"},
    {"bottom_nav_btn_more_icon", "bottom_nav_btn_more_selected_icon"},
};

struct TapReport {
  const char* event;
  const char* ratingKey;  // null: none
};
// Indexed by button tag minus kFirstTag; the range check in onNavButtonTap keeps the index within
// these five rows.
constexpr TapReport kTapReports[] = {
    {"Nav_Bookshelf", AwardStarBookShelfKey}, {"Nav_Dravo", AwardStarDravoBoutiqueKey},
    {"Nav_Bookstore", AwardStarBookStoreKey}, {"Nav_Plaza", nullptr},
    {"Nav_Setting", nullptr},
};

void moveY(const UIView::Ptr& view, double dy) {
  // moveMarker may pass a null old button, which simply does not move.
  if (!view) return;
  CGPoint c = view->center();
  c.y += dy;
  view->setCenter(c);
}

}  // namespace

BottomNavigateBarViewController::Ptr BottomNavigateBarViewController::fakeInstance() { return liveBar().lock(); }

BottomNavigateBarViewController::Ptr BottomNavigateBarViewController::create() {
  auto bar = std::make_shared<BottomNavigateBarViewController>();
  liveBar() = bar;
  return bar;
}

BottomNavigateBarViewController::BottomNavigateBarViewController()
    : UIViewController("BottomNavigateBarViewController") {
  // The layout contains ThemeImageView outlets, so the loader has to know the class before the
  // view is loaded.
  ThemeImageView::registerWithLayoutLoader();
}

BottomNavigateBarViewController::~BottomNavigateBarViewController() {
  // The weak pointer in each report's callback has expired by now, so a callback run by cancel()
  // cannot erase from reports_ during this loop.
  for (auto& report : reports_) report->cancel();
}

std::weak_ptr<BottomNavigateBarViewController> BottomNavigateBarViewController::weakSelf() {
  return std::static_pointer_cast<BottomNavigateBarViewController>(sharedController());
}

std::map<std::string, LayoutOwner::OutletSetter> BottomNavigateBarViewController::outletBindings() {
  // Starts from the base class's bindings, so the inherited outlets stay connected.
  auto bindings = UIViewController::outletBindings();
  bindings["bookshelfBtn"] = bind(bookshelfBtn_);
  bindings["selectedBadgeView"] = bind(selectedBadgeView_);
  bindings["draVo"] = bind(draVo_);
  bindings["bookStoreBtn"] = bind(bookStoreBtn_);
  bindings["tabItemBgImgView"] = bind(tabItemBgImgView_);
  bindings["backgroundImgView"] = bind(backgroundImgView_);
  bindings["moreButton"] = bind(moreButton_);
  bindings["squareBtn"] = bind(squareBtn_);
  return bindings;
}

std::map<std::string, LayoutOwner::ActionCallback> BottomNavigateBarViewController::actionBindings() {
  auto weak = weakSelf();
  return {{"onNavButtonTap:", [weak](const std::shared_ptr<UIView>& sender, const std::shared_ptr<UIEvent>&) {
             // A sender that is no button casts to null, which onNavButtonTap ignores.
             if (auto self = weak.lock()) self->onNavButtonTap(std::dynamic_pointer_cast<UIButton>(sender));
           }}};
}

UIButton::Ptr BottomNavigateBarViewController::buttonAtIndex(int index) const {
  switch (index) {
    case 0: return bookshelfBtn_;
    case 1: return draVo_;
    case 2: return bookStoreBtn_;
    case 3: return squareBtn_;
    case 4: return moreButton_;
    default: return nullptr;
  }
}

void BottomNavigateBarViewController::viewDidLoad() {
  if (backgroundImgView_) backgroundImgView_->setImageName("bottom_nav_bg");
  if (selectedBadgeView_) selectedBadgeView_->setImageName("bottom_nav_item_selected_bg");

  auto weak = weakSelf();
  auto& center = NSNotificationCenter::defaultCenter();
  observers_.push_back(center.addObserver(AnalyticsFeedbackCheckFinishedNotification, [weak](const NSNotification& n) {
    if (auto self = weak.lock()) self->feedBackCheck(n);
  }));
  observers_.push_back(center.addObserver(ThemeChangedEventKey, [weak](const NSNotification&) {
    if (auto self = weak.lock()) self->setThemeImage();
  }));

  if (selectedBadgeView_) selectedBadgeView_->setHidden(false);
  // The store channel is set up by hand and not through setSelectedIndex, so the start reports no
  // hit, calls no block and posts no channel change.
  selectedIndex_ = 2;
  if (bookshelfBtn_) bookshelfBtn_->setSelected(false);
  if (bookStoreBtn_) {
    bookStoreBtn_->setSelected(true);
    moveY(bookStoreBtn_, -kRaise);
    if (selectedBadgeView_) {
      // The marker goes under the store button and up by the same 4 points: a centre at y 24 moves
      // to 20. moveMarker relies on this raised start when it lowers the marker first.
      selectedBadgeView_->setCenter({bookStoreBtn_->center().x, selectedBadgeView_->center().y - kRaise});
    }
  }
  if (auto library = LibraryServices::shared()) library->notifyUpdateCountOnAppIcon();
  setThemeImage();

  observers_.push_back(center.addObserver(NotiKeyFeedBackCountChanged, [weak](const NSNotification&) {
    if (auto self = weak.lock()) self->updateSettingBadgeCount();
  }));
  // Posted after the observer above is in place, so the settings badge gets its first count here.
  center.postNotificationName(NotiKeyFeedBackCountChanged);
}

void BottomNavigateBarViewController::setThemeImage() {
  auto& theme = ThemeManager::sharedInstance();
  for (int i = 0; i < 5; ++i) {
    auto button = buttonAtIndex(i);
    if (!button) continue;
    button->setImage(theme.imageNamed(kImages[i].normal), UIControlStateNormal);
    button->setImage(theme.imageNamed(kImages[i].selected), UIControlStateSelected);
  }
}

// ---- Taps and selection ----

void BottomNavigateBarViewController::onNavButtonTap(const UIButton::Ptr& button) {
  if (!button) return;
  const int tag = button->tag();
  // Tags 100 to 104 pass; 103 gives index 3, which sends "Nav_Plaza" and has no rating key.
  if (tag < kFirstTag || tag > kFirstTag + 4) return;
  // The blocks called further down may drop the bar's last owner; this reference keeps it alive to
  // the end of the method.
  auto keepAlive = sharedController();
  // A tap on the shelf clears its badge even when the shelf is already selected, because this runs
  // before any check of the selection.
  if (tag == kFirstTag) {
    if (auto library = LibraryServices::shared()) library->checkAndMarkChapterUpdatePrompted();
    notifyBookshelfUpdatedWithCount(0);
  }
  const int index = tag - kFirstTag;
  setSelectedIndex(index);
  // The event is sent whether or not the selection changed, so a tap refused by the before-switch
  // block is counted too.
  Analytics::sharedInstance().event(kTapReports[index].event);
  if (kTapReports[index].ratingKey) AppContext::sharedContext()->processawardStarByKey(kTapReports[index].ratingKey);
}

void BottomNavigateBarViewController::reportTabHit(int index) {
  auto request = HttpRequest::requestWithURL("http://" + NSBundle::mainBundle().buildSetting("KLStatisticsHost") +
                                             "/index.php/phclient/setPhclientHot");
  request->setRequestMethod("POST");
  Utils::addCommonHeaderWithRequest(*request);
  auto context = AppContext::sharedContext();
  const std::string uid = context->isUserLogined() ? context->userID().value_or("") : "";
  // "0" stands for a user who is not logged in or has no id.
  request->addPostValue("uid", uid.empty() ? "0" : uid);
  request->addPostValue("phone_mark", Utils::getIphoneUDID());
  // Tags count from 1: channel 0 is sent as "1", channel 4 as "5".
  request->addPostValue("tags", std::to_string(index + 1));
  request->addPostValue("source", PostSourceTag);
  // The answer is not read; the request only has to be let go of.
  auto weak = weakSelf();
  auto forget = [weak](const std::shared_ptr<HttpRequest>& done) {
    if (auto self = weak.lock()) std::erase(self->reports_, done);
  };
  request->setCompletionBlock(forget);
  request->setFailedBlock(forget);
  // Stored before the start, so that the callback finds the request to erase however early it
  // comes.
  reports_.push_back(request);
  request->startAsynchronous();
}

void BottomNavigateBarViewController::setSelectedIndex(int index) {
  // Only the five channels exist: another index would select no button
  // and report a tag no channel has.
  if (index < 0 || index > 4) return;
  auto keepAlive = sharedController();
  // The hit and the before-tap block also happen for the channel already selected, which is how a
  // repeated tap can refresh its content. Everything after the comparison below needs a real
  // change.
  reportTabHit(index);
  if (navBeforeTapBlock_) navBeforeTapBlock_(index);
  if (index == selectedIndex_) return;
  const int old = selectedIndex_;
  // A refusal leaves the index, the buttons and the marker as they were.
  if (navBeforeSwitchBlock_ && !navBeforeSwitchBlock_(old, index)) return;
  // Set before the after-switch block and the notification, so whoever reads selectedIndex() from
  // there gets the new channel.
  selectedIndex_ = index;

  for (int i = 0; i < 5; ++i) {
    auto button = buttonAtIndex(i);
    if (!button) continue;
    if (i == old || i == index) {
      CATransaction::begin();
      auto fade = CATransition::animation();
      fade->setType(kCATransitionFade);
      fade->setDuration(kFadeDuration);
      fade->setFillMode(kCAFillModeForwards);
      // Added before setSelected, so the change of picture happens under the fade. Going from 2 to
      // 4 fades those two buttons; the others are just set unselected.
      button->layer()->addAnimation(fade, "buttonFade");
      button->setSelected(i == index);
      CATransaction::commit();
    } else {
      button->setSelected(false);
    }
  }
  if (navAfterSwitchBlock_) navAfterSwitchBlock_(old, index);
  moveMarker(buttonAtIndex(old), buttonAtIndex(index));
  NSNotificationCenter::defaultCenter().postNotificationName(MainChannelDidChangedNotificationKey);
}

// Three chained steps: marker and old button sink in 0.1 seconds, the marker slides in 0.2, marker
// and new button rise in 0.1. The total of 0.4 equals kFadeDuration. The marker ends at the height
// it began with, for instance y 20 to 24 and back to 20.
void BottomNavigateBarViewController::moveMarker(const UIButton::Ptr& oldButton, const UIButton::Ptr& newButton) {
  auto marker = selectedBadgeView_;
  if (!marker || !newButton) return;
  marker->setHidden(false);
  UIView::animateWithDuration(
      0.1, 0, UIViewAnimationOptionCurveEaseOut,
      [marker, oldButton] {
        moveY(marker, kRaise);
        moveY(oldButton, kRaise);
      },
      [marker, newButton](bool) {
        UIView::animateWithDuration(
            0.2, [marker, newButton] { marker->setCenter({newButton->center().x, marker->center().y}); },
            [marker, newButton](bool) {
              UIView::animateWithDuration(
                  0.1, 0, UIViewAnimationOptionCurveEaseIn,
                  [marker, newButton] {
                    moveY(marker, -kRaise);
                    moveY(newButton, -kRaise);
                  },
                  [marker](bool) { marker->setHidden(false); });
            });
      });
}

// ---- Badges ----

void BottomNavigateBarViewController::showBadge(const UIButton::Ptr& button, int tag, bool shown) {
  if (!button) return;
  UIView::Ptr badge;
  // Looks through the direct subviews, as badge tags are unique only within one button:
  // kSettingBadgeTag is 100, which is also the first button's tag.
  for (const auto& sub : button->subviews()) {
    if (sub->tag() == tag) badge = sub;
  }
  // Hiding a badge that was never made does not create one.
  if (!shown) {
    if (badge) badge->setHidden(true);
    return;
  }
  if (!badge) {
    auto image = UIImageView::create(CGRectMake(0, 0, kBadgeSize, kBadgeSize));
    image->setImage(UIImage::imageNamed("badge_icon"));
    image->setTag(tag);
    button->addSubview(image);
    badge = image;
  }
  // Placed anew at every showing, so it follows the button's width: at width 64 the centre is at x
  // 50 and the badge spans 45 to 55.
  badge->setCenter({button->bounds().size.width - 14, 8});
  badge->setHidden(false);
}

void BottomNavigateBarViewController::notifyBookshelfUpdatedWithCount(int count) {
  showBadge(bookshelfBtn_, kShelfBadgeTag, count != 0);
}

void BottomNavigateBarViewController::updateSettingBadgeCount() {
  auto& defaults = NSUserDefaults::standardUserDefaults();
  const long long f = QKConfig::readIntegerWithKey(FeedBackRespKey, 0);
  const long long s = defaults.integerForKey(AppNewSkinCountKey);
  // The key's presence decides, not its value: until the reminder has been chosen it adds 1, so
  // the badge shows even with no replies and no new skins.
  const long long u = defaults.hasKey(AppNotificationOfBookUpdateKey) ? 0 : 1;
  showBadge(moreButton_, kSettingBadgeTag, f + s + u != 0);
}

void BottomNavigateBarViewController::feedBackCheck(const NSNotification& notification) {
  const Json& info = notification.userInfo;
  if (!info.is_object()) return;
  auto replies = info.find(AnalyticsNewRepliesKey);
  if (replies == info.end() || !replies->is_array() || replies->empty()) return;
  // Replies count only while the pending flag is set; otherwise stored count and badge stay as
  // they are.
  if (!NSUserDefaults::standardUserDefaults().boolForKey(FeedBackPendingKey)) return;
  // Adds to what is stored: 2 unread and 3 new replies give 5. The notification below then updates
  // the badge.
  QKConfig::setIntegerValue(QKConfig::readIntegerWithKey(FeedBackRespKey, 0) + static_cast<int>(replies->size()),
                            FeedBackRespKey);
  NSNotificationCenter::defaultCenter().postNotificationName(NotiKeyFeedBackCountChanged);
}
