// The reader: roast comments. The switch with its count label, the menu
// (write, previous group, next group), when these controls show, and
// writing a comment: the input panel, the placement layer and the post to
// "/qz/post_tc". Only chapters read online or from their download folder
// have roast comments.
#include <algorithm>
#include <cstdio>

#include "QuoralSDK/Additions/NSDictionary+Additions.h"
#include "QuoralSDK/Additions/NSObject+RefTag.h"
#include "QuoralSDK/RequestFailureLog.h"
#include "common/ThemeManager.h"
#include "common/Utils.h"
#include "foundation/NSBundle.h"
#include "foundation/NSUserDefaults.h"
#include "foundation/TextEncoding.h"
#include "net/HttpRequest.h"
#include "reader/CartoonViewController.h"
#include "services/Analytics.h"
#include "shell/AppContext.h"
#include "ui/LayoutLoader.h"
#include "ui/UITapGestureRecognizer.h"
#include "ui/UITouch.h"
#include "widgets/BottomStatusBar.h"
#include "widgets/PopTipView.h"

namespace {

constexpr char kEmptyTextTip[] = "吐槽内容不能为空。";
constexpr char kSendingText[] = "正在发送吐槽...";
constexpr char kSentText[] = "吐槽发送成功";
constexpr char kSendFailedText[] = "吐槽发送失败";

// An unset key counts as on. The hasKey test is needed because boolForKey answers false for a
// missing key, which would hide the controls from someone who has never touched the setting.
bool alwaysShowSetting() {
  auto& defaults = NSUserDefaults::standardUserDefaults();
  return !defaults.hasKey(AlwaysShowDefaultsKey) || defaults.boolForKey(AlwaysShowDefaultsKey);
}

// Cuts ASCII blanks from both ends: " ab " has first = 1 and its last non-blank at 2, so 2
// characters are kept. Text with nothing but blanks gives "", and must return early because substr
// throws when started at npos. refuseEmptyTCText uses the result for its test alone; the comment
// itself is posted with its blanks.
std::string trimmed(const std::string& text) {
  const char* blank = " \t\r\n\v\f";
  const auto first = text.find_first_not_of(blank);
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(blank) - first + 1);
}

// "%f", as the service's coordinates are sent.
std::string formatFloat(float value) {
  // Six decimals are written, so 0.5 becomes "0.500000". 64 bytes hold even the largest float: a
  // sign, 39 digits, the point, 6 decimals and the terminator make 48.
  char text[64];
  std::snprintf(text, sizeof text, "%f", static_cast<double>(value));
  return text;
}

}  // namespace

// ---------------------------------------------------------------- controls

void CartoonViewController::setTCThemeImages() {
  auto& theme = ThemeManager::sharedInstance();
  if (myTCMenuControlBtn_) {
    myTCMenuControlBtn_->setImage(theme.imageNamed("tcBtnBg"), UIControlStateNormal);
    auto selected = theme.imageNamed("tcBtnBgSelect");
    myTCMenuControlBtn_->setImage(selected, UIControlStateSelected);
    myTCMenuControlBtn_->setImage(selected, UIControlStateHighlighted);
    // Selected and highlighted together form a state of their own in UIKit. Without an image for
    // it, pressing the switch while it is on would fall back to the normal image.
    myTCMenuControlBtn_->setImage(selected, UIControlStateSelected | UIControlStateHighlighted);
  }
  // The count stands over the page art, light or dark: a dark rounded
  // backing of its own keeps it readable on any page, white while the switch
  // is off and the highlight colour while it is on.
  if (myTCLabel_) {
    myTCLabel_->setHighlightedTextColor(theme.highlightColor());
    myTCLabel_->setBackgroundColor(UIColor::colorWithWhite(0, 0.92));
    // Half the height makes the ends full semicircles: a label 20 high gets a radius of 10. The
    // radius comes from the bounds at this moment, so a label resized later needs this run again.
    myTCLabel_->layer()->setCornerRadius(myTCLabel_->bounds().size.height / 2);
  }
  if (tcBackground_) tcBackground_->setImage(theme.imageNamed("tcMenuBg"));
  if (myTCBtn_) myTCBtn_->setImage(theme.imageNamed("tcIcon"), UIControlStateNormal);
  if (myTCPrevGropBtn_) myTCPrevGropBtn_->setImage(theme.imageNamed("tcPrevGroupIcon"), UIControlStateNormal);
  if (myTCNextGropBtn_) myTCNextGropBtn_->setImage(theme.imageNamed("tcNextGroupIcon"), UIControlStateNormal);
}

// The count is stored even when there is no label, because a successful post adds 1 to tcCount_
// and passes the sum on to the page view.
void CartoonViewController::setTCLabel(int count) {
  tcCount_ = count;
  if (myTCLabel_) myTCLabel_->setText(Utils::changeArabic(std::to_string(count)));
}

// The page view asks with NO while the menus are shown and after a failed
// opening; that NO is honoured, so the controls never show over the menus
// or over a chapter that could not be read.
void CartoonViewController::showTCControlView(bool show) {
  // A request to show also needs the user's setting to be on and a page view with a non-empty play
  // list. If one of these is lacking, the call acts as a hide: the controls go and so do the
  // bubbles on the page. That path returns before needReloadTCView_ is cleared, so a pending
  // rebuild waits for the next real showing.
  const bool shown = show && alwaysShowSetting() && cartoonPlayView_ && !cartoonPlayView_->isPlayListEmpty();
  if (!shown) {
    hideRoastCommentViews();
    if (cartoonPlayView_) cartoonPlayView_->removeTCView();
    return;
  }
  if (myTCMenuControlView_) myTCMenuControlView_->setHidden(false);
  // The switch button comes back whatever its state, but the menu returns only if the switch was
  // left on.
  if (tcSwitchOn_ && myTCMenuView_) myTCMenuView_->setHidden(false);
  // The rebuilt overlay shows the bubbles only while the switch is on.
  if (needReloadTCView_ && cartoonPlayView_) {
    cartoonPlayView_->removeTCView();
    cartoonPlayView_->showTCView(tcSwitchOn_);
  }
  needReloadTCView_ = false;
}

// Disabling hides the menu without touching tcSwitchOn_, so enabling can bring it back as the user
// left it. It comes back only while the switch button's own view is visible; otherwise the menu
// would stand alone after showTCControlView had hidden the controls.
void CartoonViewController::setTCControlBtnEnable(bool enabled) {
  if (myTCMenuControlBtn_) myTCMenuControlBtn_->setEnabled(enabled);
  if (!tcSwitchOn_ || !myTCMenuView_) return;
  if (!enabled) {
    myTCMenuView_->setHidden(true);
  } else if (myTCMenuControlView_ && !myTCMenuControlView_->isHidden()) {
    myTCMenuView_->setHidden(false);
  }
}

// Flips the switch and brings the button, count label, menu and bubbles in line with it. A press
// while the page is loading is dropped before the flip, so the state and the views cannot drift
// apart. The timed analytics event begins on switching on and ends on switching off, so the two
// calls must stay paired.
void CartoonViewController::myTCMenuControlBtnPress() {
  if (!cartoonPlayView_ || cartoonPlayView_->isLoading()) return;
  tcSwitchOn_ = !tcSwitchOn_;
  if (myTCMenuControlBtn_) myTCMenuControlBtn_->setSelected(tcSwitchOn_);
  auto& analytics = Analytics::sharedInstance();
  if (tcSwitchOn_) {
    analytics.beginEvent("Comic_Read_TC_Time");
    if (myTCLabel_) myTCLabel_->setHighlighted(true);
    if (auto menu = myTCMenuView_) {
      menu->setHidden(false);
      // The menu must be visible but fully transparent before the animation starts, or there would
      // be nothing to fade in.
      menu->setAlpha(0);
      UIView::animateWithDuration(kMenuSlideSeconds, [menu] { menu->setAlpha(1); });
    }
  } else {
    analytics.endEvent("Comic_Read_TC_Time");
    cartoonPlayView_->removeTCViewMenu();
    if (myTCLabel_) myTCLabel_->setHighlighted(false);
    if (myTCMenuView_) myTCMenuView_->setHidden(true);
  }
  cartoonPlayView_->showTCView(tcSwitchOn_);
}

void CartoonViewController::myTCPrevGroupBtnPress() {
  if (cartoonPlayView_) cartoonPlayView_->nextGroupTC(false);
}

void CartoonViewController::myTCNextGroupBtnPress() {
  if (cartoonPlayView_) cartoonPlayView_->nextGroupTC(true);
}

void CartoonViewController::alwaysShowTCBtn(bool show) {
  auto& defaults = NSUserDefaults::standardUserDefaults();
  // The setting counts as unchanged only if a value is really stored. The first explicit choice is
  // therefore written even when it equals the default of on.
  if (defaults.hasKey(AlwaysShowDefaultsKey) && defaults.boolForKey(AlwaysShowDefaultsKey) == show) {
    needReloadTCView_ = false;
    return;
  }
  defaults.setBool(show, AlwaysShowDefaultsKey);
  (void)defaults.synchronize();
  // Set before showTCControlView, which reads the flag to decide whether to rebuild the overlay.
  // When show is false, the flag stays set until the controls are next shown.
  needReloadTCView_ = true;
  const int type = readType();
  if (type == ReadTypeDownloaded || type == ReadTypeOnline) showTCControlView(show);
}

// ---------------------------------------------------------------- writing

void CartoonViewController::myTCBtnPress() {
  Analytics::sharedInstance().event("TC_Clicked");
  pauseAutoPlayIfPlaying();
  auto context = AppContext::sharedContext();
  if (!context) return;
  // The login may finish long after the press, so the block holds the reader weakly and does
  // nothing if it is gone or the login did not succeed.
  context->userLoginWithBlock([weak = weakSelf()](bool loggedIn) {
    auto self = weak.lock();
    if (self && loggedIn) self->openTCInputPanel();
  });
}

UIView::Ptr CartoonViewController::tcInputPanel() const { return tcInputPanel_; }

void CartoonViewController::openTCInputPanel() {
  // An earlier panel goes first. Removal also clears tcInputPanel_ and myTCTextField_, which the
  // rest of this method works with, so it cannot be moved below the load.
  removeTCInputPanel();
  auto loaded = LayoutLoader::load("InputTextFieldControl", this);
  if (!loaded.ok() || loaded.value().empty()) return;
  tcInputPanel_ = loaded.value().front();
  tcInputPanel_->setTag(kTCInputPanelTag);
  tcInputPanel_->setFrame(CGRectMake(0, 0, winSize_.width, winSize_.height));
  view()->addSubview(tcInputPanel_);
  placeTCInputBox();
  // The box takes the theme's cell colours: its heading, and the cancel
  // button's plain background.
  auto& theme = ThemeManager::sharedInstance();
  if (auto box = tcInputPanel_->viewWithTag(kTCInputBoxTag)) {
    box->setBackgroundColor(theme.tableViewCellBgColor());
    for (const auto& child : box->subviews()) {
      if (auto heading = std::dynamic_pointer_cast<UILabel>(child)) heading->setTextColor(theme.labelColor());
    }
    // The cancel button is found by position, as the third subview of the box. Reordering the
    // layout would leave it uncoloured, or colour another button in its place.
    if (auto cancel = box->subviews().size() > 2 ? std::dynamic_pointer_cast<UIButton>(box->subviews()[2]) : nullptr) {
      cancel->setBackgroundColor(theme.tableSeparatorColor());
      cancel->setTitleColor(theme.labelColor(), UIControlStateNormal);
    }
  }
  if (myTCTextField_) {
    myTCTextField_->setDelegate(std::static_pointer_cast<UITextFieldDelegate>(self()));
    myTCTextField_->becomeFirstResponder();
  }
}

// Centres the box across the window and sets its top by orientation: 7 in a window wider than it
// is high, 70 otherwise. In a 480 by 320 window, a box 280 wide lands at x = (480 - 280) / 2 =
// 100, y = 7. Rotation calls this again, so it must depend on winSize_ and the box's own size
// alone.
void CartoonViewController::placeTCInputBox() {
  if (!tcInputPanel_) return;
  auto box = tcInputPanel_->viewWithTag(kTCInputBoxTag);
  if (!box) return;
  CGRect frame = box->frame();
  frame.origin.x = (winSize_.width - frame.size.width) / 2;
  frame.origin.y = winSize_.width > winSize_.height ? 7 : 70;
  box->setFrame(frame);
}

void CartoonViewController::removeTCInputPanel() {
  if (!tcInputPanel_) return;
  // The delegate is detached while the field is still at hand, so a field kept alive elsewhere no
  // longer calls into the reader.
  if (myTCTextField_) myTCTextField_->setDelegate({});
  tcInputPanel_->removeFromSuperview();
  tcInputPanel_.reset();
  myTCTextField_.reset();
}

// The limit counts UTF-16 units, like the field's ranges; a change that
// would take the text past it (a paste) is refused as a whole.
bool CartoonViewController::shouldChangeCharactersInRange(UITextField& field, UITextRange16 range,
                                                          const std::string& replacement) {
  // An edit starting at or past the limit could only add text. Deleting the last unit of a full
  // field starts one before the limit, so it still passes.
  if (range.location >= kTCMaxTextLength) return false;
  const std::size_t now = TextEncoding::utf16Length(field.text());
  // Capping the removed length at the current one keeps the unsigned subtraction below from
  // wrapping round. With 10 units in the field, replacing 3 by 5 gives 10 - 3 + 5 = 12, and that
  // is compared with the limit. A character outside the basic plane, such as most emoji, counts as
  // 2.
  const std::size_t removed = std::min(range.length, now);
  return now - removed + TextEncoding::utf16Length(replacement) <= kTCMaxTextLength;
}

// Returns true when the text is blank and the caller must stop, leaving the panel open. A missing
// field returns false, so the callers go on with an empty string. The tip needs the field's
// superview to be shown, but the refusal holds without it.
bool CartoonViewController::refuseEmptyTCText() {
  if (!myTCTextField_ || !trimmed(myTCTextField_->text()).empty()) return false;
  auto tip = PopTipView::create(kEmptyTextTip);
  tip->setDismissTapAnywhere(true);
  if (auto container = myTCTextField_->superview()) {
    tip->presentPointingAtView(myTCTextField_, container, true);
    tip->autoDismissAnimated(true, kTCEmptyTipSeconds);
  }
  return true;
}

void CartoonViewController::myTCConfirmBtnPress() {
  if (refuseEmptyTCText()) return;
  Analytics::sharedInstance().event("TC_Sure");
  if (myTCTextField_) myTCTextField_->resignFirstResponder();
  // The text is copied before the panel is removed, since removal drops myTCTextField_. It then
  // waits in pendingTCText_ until a tap on the placement layer turns it into an item.
  const std::string text = myTCTextField_ ? myTCTextField_->text() : "";
  removeTCInputPanel();
  removeTCPlacementLayer();
  openTCPlacementLayer();
  pendingTCText_ = text;
}

bool CartoonViewController::textFieldShouldReturn(UITextField& field) {
  (void)field;
  // Blank text keeps the panel open, exactly as with the confirm button.
  if (refuseEmptyTCText()) return true;
  const std::string text = myTCTextField_ ? myTCTextField_->text() : "";
  closeTCInput(false);
  openTCPlacementLayer();
  pendingTCText_ = text;
  return true;
}

void CartoonViewController::myTCCancelBtnPress() { closeTCInput(true); }

// Closes both the input panel and the placement layer, for cancel and for the Return key;
// fromButton decides only whether the cancel event is logged. Autoplay is resumed only if the play
// button is still selected and the page view's autoplay mode is 1.
void CartoonViewController::closeTCInput(bool fromButton) {
  if (fromButton) Analytics::sharedInstance().event("TC_Cancel");
  if (myPlayBtn_ && myPlayBtn_->isSelected() && cartoonPlayView_ && cartoonPlayView_->autoPlayMode() == 1)
    cartoonPlayView_->delayStartAutoPlay();
  if (myTCTextField_) myTCTextField_->resignFirstResponder();
  removeTCInputPanel();
  removeTCPlacementLayer();
}

// ---------------------------------------------------------------- placing

void CartoonViewController::openTCPlacementLayer() {
  // Callers remove an earlier layer first. This assignment would otherwise drop the pointer to a
  // layer still on screen, and removeTCPlacementLayer could no longer reach it.
  tcBgview_ = UIView::create(CGRectMake(0, 0, winSize_.width, winSize_.height));
  tcBgview_->setBackgroundColor(UIColor::colorWithWhite(0, 0.5));
  auto tip = UIImageView::create(ThemeManager::sharedInstance().imageNamed("tc_tip_word"));
  tip->setTag(kTCTipImageTag);
  tip->setCenter(CGPointMake(winSize_.width / 2, winSize_.height / 2));
  tcBgview_->addSubview(tip);
  // The reader owns the layer and the tap, so the handler holds the reader weakly to avoid an
  // ownership cycle. The location is taken in the reader's view, the space in which placeTC does
  // its sums.
  auto tap = UITapGestureRecognizer::create(this, [weak = weakSelf()](UIGestureRecognizer& recognizer) {
    auto self = weak.lock();
    if (self) self->placeTC(recognizer.locationInView(self->view()));
  });
  tap->setDelegate(weakSelf());
  placementTap_ = tap;
  tcBgview_->addGestureRecognizer(tap);
  view()->addSubview(tcBgview_);
}

void CartoonViewController::removeTCPlacementLayer() {
  if (!tcBgview_) return;
  if (placementTap_) tcBgview_->removeGestureRecognizer(placementTap_);
  placementTap_.reset();
  tcBgview_->removeFromSuperview();
  tcBgview_.reset();
}

// Turns the tap into a comment and posts it. The point is first pulled into the visible part of
// the page, then stored as a fraction of the image frame, so that it holds at any zoom or
// rotation. The bubble is built here but joins the page only after the service accepts the
// comment.
void CartoonViewController::placeTC(CGPoint point) {
  if (!tcBgview_ || !cartoonPlayView_) return;
  auto page = cartoonPlayView_;
  // The painted page centred in the window, at most the window's size.
  const CGRect painted = page->tmpRect();
  CGRect limit;
  limit.size = painted.size;
  limit.origin.x = (winSize_.width - painted.size.width) / 2;
  // In a 320 by 480 window, a page painted 300 by 400 gets x = 10 and y = (480 - 20 - 400) / 2 =
  // 30. A tap at (5, 450) is then moved to (10, 430).
  limit.origin.y = (winSize_.height - 20 - painted.size.height) / 2;
  if (painted.size.width > winSize_.width) {
    limit.origin.x = 0;
    limit.size.width = winSize_.width;
  }
  if (painted.size.height > winSize_.height) {
    limit.origin.y = 20;
    limit.size.height = winSize_.height - 20;
  }
  limitRect_ = limit;
  point.x = std::clamp(point.x, limit.origin.x, limit.origin.x + limit.size.width);
  point.y = std::clamp(point.y, limit.origin.y, limit.origin.y + limit.size.height);

  auto item = std::make_shared<TCItem>();
  item->textStr = pendingTCText_;
  item->isMyTC = true;
  item->imgId = page->getCurrImgId();
  const CGRect image = page->myImgView() ? page->myImgView()->frame() : CGRectZero;
  // Guards the divisions against an empty frame; the item then keeps the position it was created
  // with. With an image at x = 10 and 200 wide, a tap at x = 110 gives 0.5.
  if (image.size.width > 0 && image.size.height > 0) {
    item->xPercent = static_cast<float>((point.x - image.origin.x) / image.size.width);
    item->yPercent = static_cast<float>((point.y - image.origin.y) / image.size.height);
  }
  if (auto tip = tcBgview_->viewWithTag(kTCTipImageTag)) tip->removeFromSuperview();
  auto bubble = TCView::create(item, image, view()->frame(), true);
  bubble->setImgOriginSize(page->getCurrImgOriginSize());
  NSObjectRefTag::setWeakRefTag(bubble, item);
  myTCView_ = bubble;
  Analytics::sharedInstance().event("TC_Send");
  sendTCReq(bubble);
  removeTCPlacementLayer();
}

// ---------------------------------------------------------------- posting

// Only a 2xx answer holding a JSON object counts as sent; "fail", an empty
// answer, an error status or any other text is a failure, so a comment is
// never shown as sent without the service having taken it.
void CartoonViewController::sendTCReq(const TCView::Ptr& bubble) {
  if (!bubble || !bubble->myItem() || !cartoonPlayView_) return;
  BottomStatusBar::shared()->showProgress(kSendingText);
  const TCItem& item = *bubble->myItem();
  const TCPoint point = cartoonPlayView_->caculateTCPosition(item.xPercent, item.yPercent);
  const std::string apiHost = NSBundle::mainBundle().buildSetting("KLApiHost");
  auto request = HttpRequest::requestWithURL("http://" + apiHost + "/qz/post_tc");
  RequestFailureLog::nameRequest(*request, "roast comment");
  request->setRequestMethod("POST");
  Utils::addCommonHeaderWithRequest(*request);
  request->addRequestHeader("referer", apiHost);
  Utils::addPostDataByPhoneKeyForRequest(*request);
  auto context = AppContext::sharedContext();
  const std::string uid = context ? context->userID().value_or("") : "";
  request->addPostValue("uid", uid.empty() ? "0" : uid);
  request->addPostValue("txtStr", item.textStr);
  request->addPostValue("imgId", item.imgId);
  request->addPostValue("x", formatFloat(point.x));
  request->addPostValue("y", formatFloat(point.y));
  request->addPostValue("pageDir", "left");
  request->addPostValue("needleDir", "upLeft");
  auto weak = weakSelf();
  // The block holds the bubble strongly, so its item is there when the answer comes, but the
  // reader weakly, so a closed reader is not kept alive by a pending post.
  request->setCompletionBlock([weak, bubble](const std::shared_ptr<HttpRequest>& done) {
    auto self = weak.lock();
    if (!self) return;
    // Cleared only if it is still this request; a later comment may have put its own post in the
    // slot. The test on myTCView_ below follows the same rule.
    if (self->tcPostReq_ == done) self->tcPostReq_.reset();
    // "fail" and an empty answer are no JSON object either.
    const auto reply = RequestFailureLog::answerObject(*done);
    if (!reply) {
      BottomStatusBar::shared()->showError(kSendFailedText, 1.5);
    } else {
      Analytics::sharedInstance().event("TC_Successed");
      bubble->myItem()->itmeId = NSDictionaryAdditions::stringValueForKey(*reply, "itemId", "");
      BottomStatusBar::shared()->showSuccess(kSentText, 1.5);
      if (auto page = self->cartoonPlayView_) {
        page->appendTCItem(bubble->myItem());
        // The user may have turned the page while the post was under way. The item joins the list
        // either way, but the bubble is drawn only if its image is the current one.
        if (page->getCurrImgId() == bubble->myItem()->imgId) {
          bubble->setTag(CartoonPlayView::kTCViewTag);
          page->addTCBubble(bubble);
        }
        self->setTCLabel(self->tcCount_ + 1);
        page->setTCTotalCount(self->tcCount_);
      }
    }
    if (self->myTCView_ == bubble) self->myTCView_.reset();
    self->restartPausedAutoPlay();
  });
  request->setFailedBlock([weak, bubble](const std::shared_ptr<HttpRequest>& failed) {
    RequestFailureLog::failed(*failed);
    auto self = weak.lock();
    if (!self) return;
    if (self->tcPostReq_ == failed) self->tcPostReq_.reset();
    BottomStatusBar::shared()->dismiss();
    Utils::notifyNetworkConnectFailed();
    if (self->myTCView_ == bubble) self->myTCView_.reset();
    self->restartPausedAutoPlay();
  });
  // Stored before the start, so the handlers find their own request in the slot when they compare
  // it.
  tcPostReq_ = request;
  request->startAsynchronous();
}

void CartoonViewController::restartPausedAutoPlay() {
  if (cartoonPlayView_ && cartoonPlayView_->autoPlayMode() == 1) cartoonPlayView_->delayStartAutoPlay();
}

// ---------------------------------------------------------------- rotation

void CartoonViewController::relayoutTCPanels() {
  if (tcInputPanel_) {
    tcInputPanel_->setFrame(CGRectMake(0, 0, winSize_.width, winSize_.height));
    placeTCInputBox();
  }
  if (tcBgview_) {
    tcBgview_->setFrame(CGRectMake(0, 0, winSize_.width, winSize_.height));
    if (auto tip = tcBgview_->viewWithTag(kTCTipImageTag)) tip->setCenter(CGPointMake(winSize_.width / 2, winSize_.height / 2));
  }
  // myTCView_ is set from the placing until the answer arrives, so this moves a bubble whose post
  // is still pending.
  if (myTCView_ && cartoonPlayView_ && cartoonPlayView_->myImgView())
    myTCView_->setTCPositionWithimgFrame(cartoonPlayView_->myImgView()->frame(), winSize_);
}
