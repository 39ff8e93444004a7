// The reader: brightness, the orientation lock and rotation layout,
// autoplay, the comment button and the screens the bars open (comment list,
// share sheet, settings, help).
#include <cstdlib>

#include "QuoralSDK/Additions/UIApplication+Additions.h"
#include "catalogue/detail/CommunityScreens.h"
#include "common/ThemeManager.h"
#include "foundation/DelayedPerform.h"
#include "foundation/NSBundle.h"
#include "foundation/NSUserDefaults.h"
#include "graphics/NSStringDrawing.h"
#include "reader/CartoonViewController.h"
#include "reader/EndRecommendViewController.h"
#include "services/Analytics.h"
#include "shell/UIBGNavigationController.h"
#include "ui/UIScreen.h"
#include "ui/UIWindow.h"
#include "widgets/BottomStatusBar.h"
#include "widgets/ProgressHUD.h"

namespace {

constexpr char kSlideInPerform[] = "slideInComment";

// Treats the screen's bounds as portrait and swaps the sides for a landscape orientation: 320 x
// 480 stays as it is upright and becomes 480 x 320 on its side.
CGSize sizeForOrientation(int orientation) {
  CGSize size = UIScreen::mainScreen().bounds().size;
  if (!UIInterfaceOrientationIsPortrait(orientation)) std::swap(size.width, size.height);
  return size;
}

}  // namespace

// ---------------------------------------------------------------- brightness

void CartoonViewController::myBrightBtnPress() {
  Analytics::sharedInstance().event("Comic_Light");
  if (!myBrightBtn_) return;
  // The button's selected flag is the whole state: selected shows the brightness slider,
  // unselected shows the player controls, so the two take turns. showMenu(true) goes back to the
  // player controls.
  myBrightBtn_->setSelected(!myBrightBtn_->isSelected());
  const bool brightness = myBrightBtn_->isSelected();
  if (myPlayerView_) myPlayerView_->setHidden(brightness);
  if (myBrightSlider_) myBrightSlider_->setHidden(!brightness);
}

void CartoonViewController::myBrightSliderChangeEvent() {
  // Stops the auto-hide while the thumb is being dragged; myBrightSliderTouchOut starts the
  // countdown again.
  cancelHideMenu();
  if (!myBrightSlider_) return;
  // The slider gives brightness while the overlay needs darkness, so 0.7 on the slider makes a
  // black layer with alpha 0.3. The alpha is what gets stored, and viewDidLoad turns it back with
  // 1 - alpha; both places have to keep the same meaning.
  const double alpha = 1.0 - myBrightSlider_->value();
  if (auto overlay = brightnessOverlay()) overlay->setAlpha(alpha);
  auto& defaults = NSUserDefaults::standardUserDefaults();
  defaults.setDouble(alpha, CartoonBrightValueDefaultsKey);
  (void)defaults.synchronize();
}

void CartoonViewController::myBrightSliderTouchOut() { performHideMenu(); }

// ---------------------------------------------------------------- orientation

void CartoonViewController::myLockScreenBtnPress() {
  // Logged before the flag flips, so the label names the action this press performs: unlock when
  // the screen is locked, lock when it is not.
  Analytics::sharedInstance().event("Comic_Lock", lockScreen_ ? "解锁" : "锁定");
  lockScreen_ = !lockScreen_;
  if (!myLockScreenBtn_) return;
  myLockScreenBtn_->setSelected(lockScreen_);
  myLockScreenBtn_->setHighlighted(lockScreen_);
}

// Upside down is refused whether locked or not. While locked, the orientation recorded in
// myInterFaceOrientation_ is the one still accepted; without the lock the others are too.
bool CartoonViewController::shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) {
  if (orientation == UIInterfaceOrientationPortraitUpsideDown) return false;
  return !lockScreen_ || static_cast<int>(orientation) == myInterFaceOrientation_;
}

unsigned CartoonViewController::supportedInterfaceOrientations() { return UIInterfaceOrientationMaskAllButUpsideDown; }

bool CartoonViewController::shouldAutorotate() { return !lockScreen_; }

void CartoonViewController::willRotateToInterfaceOrientation(UIInterfaceOrientation to, double duration) {
  (void)duration;
  if (comicViewCtrl_) comicViewCtrl_->viewRotationFromInterfaceOrientation(to);
  if (cartoonPlayView_) cartoonPlayView_->viewRotationFromInterfaceOrientation(to);
  // Takes the size from the target orientation, since the overlay has to cover the new shape
  // before the turn is over. myInterFaceOrientation_ keeps its old value until
  // didRotateFromInterfaceOrientation.
  winSize_ = sizeForOrientation(to);
  if (auto overlay = brightnessOverlay()) overlay->setFrame(CGRectMake(0, 0, winSize_.width, winSize_.height));
}

void CartoonViewController::didRotateFromInterfaceOrientation(UIInterfaceOrientation from) {
  (void)from;
  myInterFaceOrientation_ = interfaceOrientation();
  relayoutForOrientation(myInterFaceOrientation_);
}

void CartoonViewController::relayoutForOrientation(int orientation) {
  winSize_ = sizeForOrientation(orientation);
  // Makes the reader 20 points shorter than the screen: for a 320 x 480 screen, 320 x 460 upright
  // and 480 x 300 on its side. This comes before placeEndView, which reads the view's width to
  // park the unshown end page just outside the right edge.
  view()->setFrame(CGRectMake(0, 0, winSize_.width, winSize_.height - 20));
  if (helpViewController_) helpViewController_->interfaceOrientation(orientation);
  relayoutTCPanels();
  if (endControl_) {
    endControl_->interfaceOrientation(orientation);
    placeEndView(cartoonPlayView_ && cartoonPlayView_->isEndRecommend());
  }
}

// ---------------------------------------------------------------- autoplay

void CartoonViewController::myPlayBtnPress() {
  if (!myPlayBtn_) return;
  myPlayBtn_->setSelected(!myPlayBtn_->isSelected());
  if (!cartoonPlayView_) return;
  if (myPlayBtn_->isSelected()) {
    cartoonPlayView_->autoPlay();
  } else {
    cartoonPlayView_->stopAutoPlay();
  }
}

void CartoonViewController::pauseAutoPlayIfPlaying() {
  // Acts on mode 2 alone; myHelpBtnPress pauses in mode 1 as well.
  if (cartoonPlayView_ && cartoonPlayView_->autoPlayMode() == 2) cartoonPlayView_->pauseAutoPlay();
}

// ---------------------------------------------------------------- comment count

namespace {
// Where the comment button stands for its current title: as wide as the
// title plus 4 points, its right edge 14 points from the top bar's.
CGRect commentButtonPlace(const UIButton::Ptr& button, const UIView::Ptr& topView) {
  const std::string title = button->titleForState(UIControlStateNormal).value_or("");
  const double width = NSStringDrawing::sizeWithFont(title, button->titleLabel()->font()).width + 4;
  CGRect frame = button->frame();
  frame.size.width = width;
  // With a top bar 320 points wide and a title measuring 50, the width is 54 and x is 320 - 54 -
  // 14 = 252, which leaves the right edge at 306.
  frame.origin.x = topView->frame().size.width - width - 14;
  return frame;
}
}  // namespace

void CartoonViewController::showCommentButtonWithCount(int count) {
  if (!isViewLoaded() || !myCommentBtn_ || !myTopView_) return;
  auto button = myCommentBtn_;
  // Two other methods read this title back: onCommentCountNotification takes the number at its
  // start, and myCommentBtnPress compares it with the empty title. Keep the count first and the
  // empty text the same localized string.
  const std::string title = count > 0 ? std::to_string(count) + "书评" : NSLocalizedString("CommentButtonEmptyTitle");
  button->setTitle(title, UIControlStateNormal);
  button->setTitleColor(UIColor::whiteColor(), UIControlStateNormal);
  const CGRect frame = commentButtonPlace(button, myTopView_);
  button->setFrame(frame);
  if (myTitleName_ && myDirBtn_) {
    const CGRect titleFrame = myTitleName_->frame();
    // The title label gives way when it ends less than 10 points before the button. Its new width
    // is the room between myDirBtn_ and that gap: with myDirBtn_ ending at 50 and the comment
    // button at 252, it is 192.
    if (CGRectGetMaxX(titleFrame) > frame.origin.x - 10) {
      CGRect narrowed = titleFrame;
      narrowed.size.width = frame.origin.x - CGRectGetMaxX(myDirBtn_->frame()) - 10;
      myTitleName_->setFrame(narrowed);
    }
  }
  // Lays the button out now, because the background below is sized from the title label's frame,
  // which could otherwise still belong to the earlier title.
  button->layoutIfNeeded();
  auto background = std::dynamic_pointer_cast<UIImageView>(button->viewWithTag(kCommentBackgroundTag));
  if (!background) {
    background = UIImageView::create(CGRectZero);
    background->setTag(kCommentBackgroundTag);
    background->setUserInteractionEnabled(false);
    button->insertSubviewAtIndex(background, 0);
  }
  if (auto image = ThemeManager::sharedInstance().imageNamed("summary_comment"))
    background->setImage(image->stretchableImageWithLeftCapWidth(10, 8));
  const CGRect label = button->titleLabel()->frame();
  background->setFrame(CGRectMake(label.origin.x - 5, label.origin.y - 3, label.size.width + 12, label.size.height + 6));
  // A button already on show is done here, with its title and frame updated in place. The slide-in
  // is for a hidden button, as viewDidLoad leaves it.
  if (!button->isHidden()) return;
  button->setHidden(false);
  CGRect start = button->frame();
  // Starts one view width to the right: from 252 to 572 in a 320-point view. The first move then
  // runs 10 points past the target, to 242, and the second settles at 252.
  start.origin.x += view()->frame().size.width;
  button->setFrame(start);
  // Keyed to the button, not the reader: showing or hiding the menus cancels
  // the reader's delayed messages, and the button must not stay off screen.
  // Each move aims at the place of the title shown then: a count that
  // arrives during the slide-in (a wider title) is not squeezed back into
  // the first title's width.
  DelayedPerform::perform(myCommentBtn_.get(), kSlideInPerform, 0.2, [weak = weakSelf()] {
    auto self = weak.lock();
    if (!self || !self->myCommentBtn_ || !self->myTopView_) return;
    auto moving = self->myCommentBtn_;
    CGRect past = commentButtonPlace(moving, self->myTopView_);
    past.origin.x -= 10;
    UIView::animateWithDuration(
        0.3, [moving, past] { moving->setFrame(past); },
        [weak](bool) {
          auto again = weak.lock();
          if (!again || !again->myCommentBtn_ || !again->myTopView_) return;
          auto settling = again->myCommentBtn_;
          const CGRect place = commentButtonPlace(settling, again->myTopView_);
          UIView::animateWithDuration(0.2, [settling, place] { settling->setFrame(place); });
        });
  });
}

void CartoonViewController::onCommentCountNotification(const NSNotification& note) {
  const Json& info = note.userInfo;
  if (!info.is_object()) return;
  const auto id = info.find("bookId");
  std::string comic;
  if (id != info.end() && id->is_string()) comic = id->get<std::string>();
  if (id != info.end() && id->is_number_integer()) comic = std::to_string(id->get<long long>());
  if (comic != bookId_) return;
  const auto toInt = [](const Json& value) {
    if (value.is_number()) return static_cast<int>(value.get<double>());
    if (value.is_string()) return std::atoi(value.get<std::string>().c_str());
    return 0;
  };
  int count = 0;
  if (auto fresh = info.find("newCount"); fresh != info.end()) {
    count = toInt(*fresh);
  } else {
    const std::string title = myCommentBtn_ ? myCommentBtn_->titleForState(UIControlStateNormal).value_or("") : "";
    const auto added = info.find("addCount");
    // Without newCount the running total is read from the button: atoi stops at the first
    // non-digit, so "12书评" gives 12, and an addCount of -1 makes 11. A title with no leading
    // number counts as 0.
    count = std::atoi(title.c_str()) + (added != info.end() ? toInt(*added) : 0);
    if (count <= 0) count = 0;
  }
  showCommentButtonWithCount(count);
}

// ---------------------------------------------------------------- screens

void CartoonViewController::myCommentBtnPress(const std::shared_ptr<UIView>& sender) {
  Analytics::sharedInstance().event("Comic_RComment");
  if (cartoonPlayView_) cartoonPlayView_->hideWaitingView();
  if (bookId_.empty()) return;
  // Stays true unless the press came from the comment button and its title is not the empty one.
  bool empty = true;
  if (sender && sender == myCommentBtn_)
    empty = myCommentBtn_->titleForState(UIControlStateNormal).value_or("") == NSLocalizedString("CommentButtonEmptyTitle");
  auto community = CommunityScreens::shared();
  auto comments = community ? community->commentViewController(
                                  {bookId_, bookName_, chapterId_, empty, authorId_, shareImgUrl_, description_})
                            : nullptr;
  if (!comments) return;
  auto nav = UIBGNavigationController::initWithRootViewController(comments);
  if (auto own = navigationController()) {
    own->presentModalViewController(nav, true);
  } else {
    presentModalViewController(nav, true);
  }
}

void CartoonViewController::myShareBtnPress(const std::shared_ptr<UIView>& sender) {
  (void)sender;
  Analytics::sharedInstance().event("Comic_Shared", "点击分享");
  if (cartoonPlayView_) cartoonPlayView_->hideWaitingView();
  pauseAutoPlayIfPlaying();
  // The sheet is made once and kept, so the fields below are set again before each show;
  // chapterId_ and description_ can change between two presses.
  if (!sharePlatformList_) {
    if (auto community = CommunityScreens::shared()) sharePlatformList_ = community->sharePlatformList(self());
  }
  if (!sharePlatformList_) return;
  sharePlatformList_->setSourcePage(3);
  sharePlatformList_->setComicId(bookId_);
  sharePlatformList_->setAuthorId(authorId_);
  sharePlatformList_->setChapterId(chapterId_);
  sharePlatformList_->setShareImgUrl(shareImgUrl_);
  sharePlatformList_->setDescription(description_);
  sharePlatformList_->setComicName(bookName_);
  sharePlatformList_->show();
}

void CartoonViewController::myHelpBtnPress() {
  cancelHideMenu();
  if (cartoonPlayView_ && (cartoonPlayView_->autoPlayMode() == 1 || cartoonPlayView_->autoPlayMode() == 2))
    cartoonPlayView_->pauseAutoPlay();
  if (helpViewController_) return;
  helpViewController_ = HelpViewController::create();
  helpViewController_->setMyDelegate(weakSelf());
  auto overlay = helpViewController_->view();
  helpViewController_->interfaceOrientation(interfaceOrientation());
  if (readType() == ReadTypeImported) {
    helpViewController_->showSinglePage();
    hideRoastCommentViews();
  }
  // Hides the bars where they stand, without a slide. removeHelpView makes them visible again so
  // that showMenu(false) has something to slide out.
  if (myTopView_) myTopView_->setHidden(true);
  if (myBtmView_) myBtmView_->setHidden(true);
  view()->addSubview(overlay);
}

void CartoonViewController::removeHelpView() {
  if (myTopView_) myTopView_->setHidden(false);
  if (myBtmView_) myBtmView_->setHidden(false);
  if (helpViewController_) {
    if (helpViewController_->isViewLoaded()) helpViewController_->view()->removeFromSuperview();
    helpViewController_.reset();
  }
  // Besides sliding the bars out, this lets autoplay go on after the pause: showMenu(false) calls
  // delayStartAutoPlay when the play button is still selected and the mode is 1.
  showMenu(false);
}
