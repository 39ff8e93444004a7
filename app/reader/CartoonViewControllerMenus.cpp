// The reader: loading the view, theme images, the menus and their
// auto-hide, control availability, the page label and slider, and the page
// view's callbacks.
#include <algorithm>
#include <cstdio>

#include "common/ThemeManager.h"
#include "foundation/DelayedPerform.h"
#include "foundation/NSUserDefaults.h"
#include "reader/CartoonViewController.h"
#include "shell/AppContext.h"
#include "ui/UIControl.h"
#include "ui/UIScreen.h"
#include "ui/UITouch.h"

namespace {

constexpr char kHideMenuPerform[] = "hideMenu";

// Leaves the selected images alone when no selected name is given. The selected image is also set
// for selected plus highlighted, since UIKit would otherwise fall back to the normal image while a
// finger is on a selected button.
void setButtonImages(const UIButton::Ptr& button, const char* normal, const char* selected = nullptr) {
  if (!button) return;
  auto& theme = ThemeManager::sharedInstance();
  button->setImage(theme.imageNamed(normal), UIControlStateNormal);
  if (!selected) return;
  button->setImage(theme.imageNamed(selected), UIControlStateSelected);
  button->setImage(theme.imageNamed(selected), UIControlStateSelected | UIControlStateHighlighted);
}

UIImage::Ptr stretchable(const char* name, int leftCap, int topCap = 0) {
  auto image = ThemeManager::sharedInstance().imageNamed(name);
  return image ? image->stretchableImageWithLeftCapWidth(leftCap, topCap) : nullptr;
}

}  // namespace

// ---------------------------------------------------------------- layout file

std::map<std::string, LayoutOwner::OutletSetter> CartoonViewController::outletBindings() {
  // Starts from the base class's table and adds the reader's own outlets. The keys are plain
  // strings that have to match the outlet names in the layout, so renaming a member must leave its
  // key as it is.
  auto bindings = StatisticsViewController::outletBindings();
  bindings["myTopView"] = bind(myTopView_);
  bindings["topBarBgImgView"] = bind(topBarBgImgView_);
  bindings["myDirBtn"] = bind(myDirBtn_);
  bindings["myTitleName"] = bind(myTitleName_);
  bindings["myCommentBtn"] = bind(myCommentBtn_);
  bindings["myBtmView"] = bind(myBtmView_);
  bindings["cartoonBgView"] = bind(cartoonBgView_);
  bindings["myPlayerView"] = bind(myPlayerView_);
  bindings["myPlaySlider"] = bind(myPlaySlider_);
  bindings["myPageLabel"] = bind(myPageLabel_);
  bindings["myPlayBtn"] = bind(myPlayBtn_);
  bindings["myBrightSlider"] = bind(myBrightSlider_);
  bindings["myLockScreenBtn"] = bind(myLockScreenBtn_);
  bindings["myBrightBtn"] = bind(myBrightBtn_);
  bindings["myShareBtn"] = bind(myShareBtn_);
  bindings["mySetupBtn"] = bind(mySetupBtn_);
  bindings["myHelpBtn"] = bind(myHelpBtn_);
  bindings["myTCMenuControlView"] = bind(myTCMenuControlView_);
  bindings["myTCMenuView"] = bind(myTCMenuView_);
  bindings["myTCMenuControlBtn"] = bind(myTCMenuControlBtn_);
  bindings["myTCLabel"] = bind(myTCLabel_);
  bindings["tcBackground"] = bind(tcBackground_);
  bindings["myTCBtn"] = bind(myTCBtn_);
  bindings["myTCPrevGropBtn"] = bind(myTCPrevGropBtn_);
  bindings["myTCNextGropBtn"] = bind(myTCNextGropBtn_);
  bindings["myTCTextField"] = bind(myTCTextField_);
  return bindings;
}

std::map<std::string, LayoutOwner::ActionCallback> CartoonViewController::actionBindings() {
  // The handlers hold the reader weakly, so the table of actions does not keep it alive, and a tap
  // that arrives after it is gone does nothing. plain drops the sender for methods that take none;
  // withSender passes it on.
  auto weak = weakSelf();
  auto plain = [weak](void (CartoonViewController::*method)()) {
    return [weak, method](const std::shared_ptr<UIView>&, const std::shared_ptr<UIEvent>&) {
      if (auto self = weak.lock()) ((*self).*method)();
    };
  };
  auto withSender = [weak](void (CartoonViewController::*method)(const std::shared_ptr<UIView>&)) {
    return [weak, method](const std::shared_ptr<UIView>& sender, const std::shared_ptr<UIEvent>&) {
      if (auto self = weak.lock()) ((*self).*method)(sender);
    };
  };
  return {
      {"myDirBtnPress:", withSender(&CartoonViewController::myDirBtnPress)},
      {"myCommentBtnPress:", withSender(&CartoonViewController::myCommentBtnPress)},
      {"myShareBtnPress:", withSender(&CartoonViewController::myShareBtnPress)},
      {"myLockScreenBtnPress:", plain(&CartoonViewController::myLockScreenBtnPress)},
      {"myBrightBtnPress:", plain(&CartoonViewController::myBrightBtnPress)},
      {"mySetupBtnPress:", plain(&CartoonViewController::mySetupBtnPress)},
      {"myHelpBtnPress:", plain(&CartoonViewController::myHelpBtnPress)},
      {"myBrightSliderChangeEvent:", plain(&CartoonViewController::myBrightSliderChangeEvent)},
      {"myBrightSliderTouchOut:", plain(&CartoonViewController::myBrightSliderTouchOut)},
      {"myPlayBtnPress:", plain(&CartoonViewController::myPlayBtnPress)},
      {"myTCMenuControlBtnPress:", plain(&CartoonViewController::myTCMenuControlBtnPress)},
      {"myTCBtnPress:", plain(&CartoonViewController::myTCBtnPress)},
      {"myTCPrevGroupBtnPress:", plain(&CartoonViewController::myTCPrevGroupBtnPress)},
      {"myTCNextGroupBtnPress:", plain(&CartoonViewController::myTCNextGroupBtnPress)},
      {"myTCConfirmBtnPress:", plain(&CartoonViewController::myTCConfirmBtnPress)},
      {"myTCCancelBtnPress:", plain(&CartoonViewController::myTCCancelBtnPress)},
  };
}

// ---------------------------------------------------------------- loading

void CartoonViewController::viewDidLoad() {
  if (auto context = AppContext::sharedContext()) context->processawardStarByKey("AwardStarReadComicKey");
  // The callbacks given to the notification center and the slider capture this weak pointer. A
  // strong one would let the center keep the reader alive for as long as the observer is
  // registered.
  auto weak = weakSelf();
  auto& center = NSNotificationCenter::defaultCenter();
  themeObserver_ = center.addObserver(ThemeChangedEventKey, [weak](const NSNotification&) {
    if (auto self = weak.lock()) self->setThemeInfo();
  });
  summaryObserver_ = center.addObserver(SummaryDownloadedNotifyKey, [weak](const NSNotification& note) {
    auto self = weak.lock();
    if (!self || !note.userInfo.is_object()) return;
    if (auto text = note.userInfo.find("description"); text != note.userInfo.end() && text->is_string())
      self->description_ = text->get<std::string>();
  });
  winSize_ = UIScreen::mainScreen().bounds().size;
  lockScreen_ = false;

  // The brightness overlay dims the page and both bars and takes no touches.
  auto overlay = UIView::create(CGRectMake(0, 0, winSize_.width, winSize_.height));
  overlay->setBackgroundColor(UIColor::blackColor());
  overlay->setTag(kBrightnessOverlayTag);
  overlay->setUserInteractionEnabled(false);
  auto& defaults = NSUserDefaults::standardUserDefaults();
  const double alpha = defaults.hasKey(CartoonBrightValueDefaultsKey) ? defaults.doubleForKey(CartoonBrightValueDefaultsKey) : 0;
  overlay->setAlpha(alpha);
  view()->addSubview(overlay);
  if (myBrightSlider_) {
    // The range is set before the value, because a slider clamps a new value to the range it has
    // at that moment. A saved alpha of 0.3 asks for a value of 0.7.
    myBrightSlider_->setMinimumValue(kBrightSliderMinimum);
    myBrightSlider_->setMaximumValue(kBrightSliderMaximum);
    myBrightSlider_->setValue(static_cast<float>(1 - alpha));
  }

  if (myTitleName_) myTitleName_->setText(!chapterName_.empty() ? chapterName_ : bookName_);

  // The outlet serves as a holder; the working slider is a CustomSlider made to its size and
  // placed inside, and the resizing mask makes it follow when the holder changes width or height.
  if (myPlaySlider_) {
    auto slider = CustomSlider::create(myPlaySlider_->bounds());
    slider->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    slider->setActionForValueChanged([weak](CustomSlider& moved) {
      if (auto self = weak.lock()) self->myPlaySliderChangeEvent(moved);
    });
    slider->setActionForTouchUp([weak](CustomSlider& released) {
      if (auto self = weak.lock()) self->myPlaySliderTouchUpEvent(released);
    });
    slider->setMinimumTrackImage(stretchable("cartoon_bright_progress", 6));
    slider->setMaximumTrackImage(stretchable("cartoon_bright_progressBg", 6));
    slider->setCacheImage(stretchable("cache_progress", 6));
    slider->setThumbImage(ThemeManager::sharedInstance().imageNamed("cartoon_bright_point"));
    myPlaySlider_->addSubview(slider);
    playSlider_ = slider;
  }
  // While the page slider is dragged the menus must not slide away under the finger; the end
  // notification starts the countdown afresh.
  sliderMoveObserver_ = center.addObserver(NotifyPlaySliderMoveKey, [weak](const NSNotification&) {
    if (auto self = weak.lock()) self->cancelHideMenu();
  });
  sliderEndObserver_ = center.addObserver(NotifyPlaySliderEndKey, [weak](const NSNotification&) {
    if (auto self = weak.lock()) self->performHideMenu();
  });
  commentCountObserver_ = center.addObserver(NotifyUpdateCommentCountKey, [weak](const NSNotification& note) {
    if (auto self = weak.lock()) self->onCommentCountNotification(note);
  });

  tcSwitchOn_ = true;
  if (myTCMenuControlBtn_) myTCMenuControlBtn_->setSelected(true);
  if (myTCLabel_) myTCLabel_->setHighlighted(true);
  // Stays hidden until a count arrives; showCommentButtonWithCount takes a hidden button as the
  // sign to slide it in.
  if (myCommentBtn_) myCommentBtn_->setHidden(true);
  needReloadTCView_ = false;
  setThemeInfo();
  view()->setBackgroundColor(UIColor::blackColor());
}

UIView::Ptr CartoonViewController::brightnessOverlay() { return view()->viewWithTag(kBrightnessOverlayTag); }

// Runs once at the end of loading and again at each theme change, so every step here must bear
// repeating on views that are already dressed.
void CartoonViewController::setThemeInfo() {
  auto& theme = ThemeManager::sharedInstance();
  if (topBarBgImgView_) topBarBgImgView_->setImage(theme.imageNamed("navbar_bg.jpg"));
  if (cartoonBgView_) cartoonBgView_->setImage(theme.imageNamed("cartoon_btmBg"));
  if (myCommentBtn_) {
    // The background is made with the first comment count. Before that the lookup gives null and
    // is skipped, and showCommentButtonWithCount fetches the current theme's image itself.
    if (auto background = std::dynamic_pointer_cast<UIImageView>(myCommentBtn_->viewWithTag(kCommentBackgroundTag)))
      background->setImage(stretchable("summary_comment", 10, 8));
  }
  setButtonImages(myLockScreenBtn_, "cartoon_unlock_screen", "cartoon_lock_screen");
  setButtonImages(myBrightBtn_, "cartoon_bright", "cartoon_bright_select");
  setButtonImages(myShareBtn_, "share_icon", "share_selected_icon");
  setButtonImages(mySetupBtn_, "cartoon_setup");
  setButtonImages(myHelpBtn_, "cartoon_help", "cartoon_help_select");
  setButtonImages(myPlayBtn_, "cartoon_playIcon", "dlmgr_allpause_icon");
  setButtonImages(myDirBtn_, "navitem_back_btn_icon");
  if (myBrightSlider_) {
    myBrightSlider_->setMaximumValueImage(theme.imageNamed("cartoon_bright_light"));
    myBrightSlider_->setMinimumValueImage(theme.imageNamed("cartoon_bright_dark"));
    myBrightSlider_->setMinimumTrackImage(stretchable("cartoon_bright_progress", 6), UIControlStateNormal);
  }
  if (myTitleName_) {
    myTitleName_->setTextColor(theme.titleColor());
    theme.setShadowInfo(*myTitleName_);
  }
  if (myPageLabel_) {
    myPageLabel_->setTextColor(theme.labelColor());
    theme.setShadowInfo(*myPageLabel_);
  }
  setTCThemeImages();
}

// ---------------------------------------------------------------- menus

bool CartoonViewController::menusShown() const { return myTopView_ && !myTopView_->isHidden(); }

// Showing unhides the bars, slides them in and starts the auto-hide; hiding slides them out and
// sets them hidden when the slide is over. The page view's hideMenu flag is set before either
// slide and records which of the two was asked for last.
void CartoonViewController::showMenu(bool show) {
  // Drops the reader's pending delayed messages, so an auto-hide left from an earlier show cannot
  // fire into the new state.
  DelayedPerform::cancelPreviousPerformRequests(this);
  if (!isViewLoaded()) return;
  auto weak = weakSelf();
  if (show) {
    if (cartoonPlayView_) cartoonPlayView_->setHideMenu(false);
    // Each show begins with the player controls, even if the brightness slider was open when the
    // bars went away.
    if (myPlayerView_) myPlayerView_->setHidden(false);
    if (myBrightSlider_) myBrightSlider_->setHidden(true);
    if (myBrightBtn_) myBrightBtn_->setSelected(false);
    hideRoastCommentViews();
    if (myTopView_) myTopView_->setHidden(false);
    if (myBtmView_) myBtmView_->setHidden(false);
    setMenuControlClickable();
    UIView::animateWithDuration(kMenuSlideSeconds, [weak] {
      auto self = weak.lock();
      if (!self || !self->myTopView_ || !self->myBtmView_) return;
      const double height = self->view()->frame().size.height;
      CGRect top = self->myTopView_->frame();
      top.origin.y = 0;
      self->myTopView_->setFrame(top);
      CGRect bottom = self->myBtmView_->frame();
      bottom.origin.y = height - bottom.size.height;
      self->myBtmView_->setFrame(bottom);
    });
    performHideMenu();
    return;
  }
  if (cartoonPlayView_) cartoonPlayView_->setHideMenu(true);
  const int type = readType();
  if ((type == ReadTypeDownloaded || type == ReadTypeOnline) && !comicViewCtrl_) showTCControlView(true);
  UIView::animateWithDuration(
      kMenuSlideSeconds,
      [weak] {
        auto self = weak.lock();
        if (!self || !self->myTopView_ || !self->myBtmView_) return;
        CGRect top = self->myTopView_->frame();
        // Each bar ends just outside the view: a 44-point top bar at y -44, the bottom bar at the
        // full screen height, which is 20 points below the view's own edge once
        // relayoutForOrientation has set the frame.
        top.origin.y = -top.size.height;
        self->myTopView_->setFrame(top);
        CGRect bottom = self->myBtmView_->frame();
        bottom.origin.y = self->winSize_.height;
        self->myBtmView_->setFrame(bottom);
      },
      [weak](bool) {
        auto self = weak.lock();
        if (!self || !self->myTopView_ || !self->myBtmView_) return;
        // A show that came while sliding out wins.
        if (self->cartoonPlayView_ && !self->cartoonPlayView_->hideMenu()) return;
        self->myTopView_->setHidden(true);
        self->myBtmView_->setHidden(true);
      });
  // Autoplay goes on once the menus are leaving, provided the play button is still selected and
  // the mode is 1. In any other mode nothing is restarted here.
  if (myPlayBtn_ && myPlayBtn_->isSelected() && cartoonPlayView_ && cartoonPlayView_->autoPlayMode() == 1)
    cartoonPlayView_->delayStartAutoPlay();
}

void CartoonViewController::performHideMenu() {
  // Stored under its own key so that cancelHideMenu can drop this message and leave the reader's
  // other delayed ones in place.
  DelayedPerform::perform(this, kHideMenuPerform, kAutoHideSeconds, [weak = weakSelf()] {
    if (auto self = weak.lock()) self->hideMenu();
  });
}

void CartoonViewController::cancelHideMenu() { DelayedPerform::cancelPreviousPerformRequests(this, kHideMenuPerform); }

void CartoonViewController::hideMenu() {
  DelayedPerform::cancelPreviousPerformRequests(this);
  showMenu(false);
}

bool CartoonViewController::gestureRecognizerShouldReceiveTouch(UIGestureRecognizer& recognizer, const UITouch& touch) {
  (void)recognizer;
  // A touch that lands on a button is refused here and left to the button; otherwise the same tap
  // could also toggle the menus.
  return !std::dynamic_pointer_cast<UIButton>(touch.view());
}

void CartoonViewController::handleReaderTap(UIGestureRecognizer& recognizer) {
  auto root = view();
  const CGPoint p = recognizer.locationInView(root);
  const CGSize size = root->frame().size;
  // The middle half of each side: in a 320 x 460 view, x from 80 to 240 and y from 115 to 345. A
  // tap outside it leaves the menus alone.
  const CGRect centre = CGRectMake(size.width / 4, size.height / 4, size.width / 2, size.height / 2);
  if (!CGRectContainsPoint(centre, p)) return;
  // Asks for the opposite of the top bar's hidden flag. While the bars are sliding out they are
  // not yet hidden, so a tap at that moment asks to hide once more.
  showMenu(myTopView_ && myTopView_->isHidden());
}

void CartoonViewController::setMenuControlClickable() {
  // The page count switches the controls on or off first. The order matters: the two blocks below
  // just disable, and running them earlier would let this loop switch the same buttons on again.
  const bool hasPages = cartoonPlayView_ && cartoonPlayView_->maxPage() > 0;
  for (const UIButton::Ptr& button : {myLockScreenBtn_, myBrightBtn_, myShareBtn_, mySetupBtn_, myCommentBtn_, myPlayBtn_})
    if (button) button->setEnabled(hasPages);
  if (myBrightSlider_) myBrightSlider_->setEnabled(hasPages);
  auto slider = playSlider();
  if (slider) slider->setUserInteractionEnabled(hasPages);
  // The loading view's controller doubles as the loading flag, which is why disappearLoadingView
  // resets it before calling here.
  const bool loading = comicViewCtrl_ != nullptr;
  if (readType() == ReadTypeImported || loading) {
    if (myShareBtn_) myShareBtn_->setEnabled(false);
    if (myCommentBtn_) myCommentBtn_->setEnabled(false);
    hideRoastCommentViews();
  }
  if (loading) {
    // myDirBtn_ and myHelpBtn_ are in none of these lists, so loading does not disable them.
    for (const UIButton::Ptr& button : {mySetupBtn_, myPlayBtn_, myBrightBtn_, myLockScreenBtn_})
      if (button) button->setEnabled(false);
    if (slider) slider->setUserInteractionEnabled(false);
  }
}

// ---------------------------------------------------------------- page label and slider

void CartoonViewController::updatePageLabel(int page, int count) {
  if (!myPageLabel_) return;
  char text[32];
  std::snprintf(text, sizeof text, "%d/%d", page, count);
  myPageLabel_->setText(text);
}

void CartoonViewController::setSliderMaxPage(int count) {
  if (auto slider = playSlider()) {
    slider->setMinValue(1);
    slider->setMaxValue(static_cast<float>(count));
  }
  updatePageLabel(currtPage_ + 1, count);
  // The number of pages decides what can be tapped, so visible menus are refreshed at once; hidden
  // ones are refreshed by the next showMenu(true).
  if (menusShown()) setMenuControlClickable();
}

void CartoonViewController::setCurrPage(int page) {
  currtPage_ = page;
  // Pages 0 and 1 both show as 1, while currtPage_ keeps the number it was given.
  const int shown = page < 2 ? 1 : page;
  auto slider = playSlider();
  if (slider) slider->setValue(static_cast<float>(shown));
  // The total is read back from the slider's maximum, which setSliderMaxPage sets, so that call
  // has to come first for the label to show the chapter's count. With no slider the total is 0.
  updatePageLabel(shown, slider ? static_cast<int>(slider->maxValue()) : 0);
}

void CartoonViewController::myPlaySliderChangeEvent(CustomSlider& slider) {
  // Rounds to the nearest page and no lower than 1: 4.4 gives 4, 4.6 gives 5. During the drag just
  // the label follows; the jump waits for myPlaySliderTouchUpEvent.
  const int rounded = std::max(1, static_cast<int>(slider.value() + 0.5f));
  updatePageLabel(rounded, static_cast<int>(slider.maxValue()));
}

void CartoonViewController::myPlaySliderTouchUpEvent(CustomSlider& slider) {
  currtPage_ = std::max(1, static_cast<int>(slider.value() + 0.5f));
  // Moves the thumb onto the whole page, so a release at 4.6 leaves it at 5, the same number
  // jumpPage is given.
  slider.setValue(static_cast<float>(currtPage_));
  if (cartoonPlayView_) cartoonPlayView_->jumpPage(currtPage_);
  hideRoastCommentViews();
}

void CartoonViewController::downloadCachePage(unsigned int count) {
  if (auto slider = playSlider()) slider->setCacheValue(static_cast<float>(count));
}

void CartoonViewController::disappearLoadingView() {
  // A second call finds no controller and returns, so the menus are not brought up again.
  if (!comicViewCtrl_) return;
  if (readerTap_ && comicViewCtrl_->isViewLoaded()) comicViewCtrl_->view()->removeGestureRecognizer(readerTap_);
  readerTap_.reset();
  if (comicViewCtrl_->isViewLoaded()) comicViewCtrl_->view()->removeFromSuperview();
  comicViewCtrl_.reset();
  setMenuControlClickable();
  const int shown = std::max(currtPage_ + 1, 1);
  auto slider = playSlider();
  if (slider) slider->setValue(static_cast<float>(currtPage_ <= 0 ? 1 : currtPage_ + 1));
  updatePageLabel(shown, slider ? static_cast<int>(slider->maxValue()) : 0);
  const int type = readType();
  if (type == ReadTypeDownloaded || type == ReadTypeOnline) showTCControlView(true);
  // Comes last, when comicViewCtrl_ is gone, so the menus open with the controls of a loaded
  // chapter and the auto-hide countdown starts from here.
  showMenu(true);
}

void CartoonViewController::setHidePageLabel(bool hidden) {
  if (myPageLabel_) myPageLabel_->setHidden(hidden);
}

// ---------------------------------------------------------------- other callbacks

void CartoonViewController::setTitle(const std::string& title) {
  if (myTitleName_) myTitleName_->setText(title);
}

// The comment list and the share sheet are given this id, so both follow the chapter set here.
void CartoonViewController::setParentChapId(const std::string& chapterId) { chapterId_ = chapterId; }

void CartoonViewController::setBgColor(const UIColor::Ptr& color) {
  // Checking isViewLoaded first keeps a colour change from loading the view early; a null colour
  // leaves the present one.
  if (isViewLoaded() && color) view()->setBackgroundColor(color);
}

void CartoonViewController::revertPalyBtn() {
  // Resets the button and nothing else, with no call to the page view. The next press then counts
  // as a start.
  if (myPlayBtn_) myPlayBtn_->setSelected(false);
}

// The end-of-chapter page's hooks are in their own section.
