/*
 * Runs the picture animation of a loading screen and keeps its caption and indicator placed and
 * themed. The views come in through outlets bound by name; viewDidLoad then builds the frames,
 * starts them, lays the screen out and applies the theme. One layout method serves both the first
 * showing and rotation. Theme changes arrive through an observer that holds the controller weakly.
 * The frames are dropped on a memory warning that leaves the view unloaded, and viewDidLoad builds
 * them again.
 */
#include "reader/ComicLoadingViewController.h"

#include <vector>

#include "common/ThemeManager.h"
#include "common/Utils.h"
#include "ui/UIScreen.h"

ComicLoadingViewController::Ptr ComicLoadingViewController::create() {
  return std::make_shared<ComicLoadingViewController>();
}

ComicLoadingViewController::ComicLoadingViewController() : StatisticsViewController("ComicLoadingViewController") {}

ComicLoadingViewController::~ComicLoadingViewController() {
  themeObserver_.reset();
  if (loadingImage_) loadingImage_->stopAnimating();
}

std::map<std::string, LayoutOwner::OutletSetter> ComicLoadingViewController::outletBindings() {
  auto bindings = StatisticsViewController::outletBindings();
  bindings["loadingImage"] = bind(loadingImage_);
  bindings["loadingText"] = bind(loadingText_);
  bindings["loadingIndicator"] = bind(loadingIndicator_);
  return bindings;
}

void ComicLoadingViewController::viewDidLoad() {
  // A weak pointer keeps the observer, which the controller owns, from holding the controller
  // alive in turn.
  std::weak_ptr<ComicLoadingViewController> weak =
      std::static_pointer_cast<ComicLoadingViewController>(sharedController());
  themeObserver_ = NSNotificationCenter::defaultCenter().addObserver(ThemeChangedEventKey, [weak](const NSNotification&) {
    if (auto self = weak.lock()) self->applyTheme();
  });
  CGRect frame = view()->frame();
  frame.size.height = UIScreen::mainScreen().bounds().size.height - 20;
  view()->setFrame(frame);
  if (loadingImage_) {
    std::vector<UIImage::Ptr> frames;
    auto& theme = ThemeManager::sharedInstance();
    for (int i = 0; i < kFrameCount; ++i) frames.push_back(theme.imageNamed("comic_loading_icon" + std::to_string(i)));
    loadingImage_->setAnimationImages(std::move(frames));
    // 15 frames of 0.07 s make a cycle of 1.05 s; the repeat count of 0 below means endless in
    // UIKit.
    loadingImage_->setAnimationDuration(kFrameCount * kFrameSeconds);
    loadingImage_->setAnimationRepeatCount(0);
    loadingImage_->startAnimating();
  }
  preLayoutWithWidth(view()->frame().size.width, view()->frame().size.height);
  applyTheme();
}

void ComicLoadingViewController::applyTheme() {
  auto& theme = ThemeManager::sharedInstance();
  view()->setBackgroundColor(UIColor::colorWithPatternImage(Utils::backgroundImage()));
  if (loadingText_) loadingText_->setImage(theme.imageNamed("comic_loading_text"));
  if (loadingIndicator_) {
    loadingIndicator_->setActivityIndicatorViewStyle(theme.isDayTheme() ? UIActivityIndicatorViewStyleGray
                                                                         : UIActivityIndicatorViewStyleWhite);
  }
}

void ComicLoadingViewController::preLayoutWithWidth(double width, double height) {
  if (!loadingImage_ || !loadingText_) return;
  CGRect picture = loadingImage_->frame();
  CGRect caption = loadingText_->frame();
  // With a height of 460, a picture 100 high and a caption 20 high, the picture's top is (460 -
  // 140) / 2 - 20 = 140 and the caption's is 140 + 100 + 20 = 260.
  picture.origin.y = (height - (picture.size.height + 2 * caption.size.height)) / 2 - 20;
  caption.origin.y = picture.origin.y + picture.size.height + caption.size.height;
  picture.origin.x = (width - picture.size.width) / 2;
  caption.origin.x = (width - caption.size.width) / 2;
  loadingImage_->setFrame(picture);
  loadingText_->setFrame(caption);
  if (loadingIndicator_) {
    // Just left of the caption, on its line.
    CGRect spinner = loadingIndicator_->frame();
    spinner.origin.y = caption.origin.y;
    spinner.origin.x = caption.origin.x - spinner.size.width - 4;
    loadingIndicator_->setFrame(spinner);
  }
}

void ComicLoadingViewController::viewRotationFromInterfaceOrientation(int orientation) {
  const CGSize screen = UIScreen::mainScreen().bounds().size;
  if (UIInterfaceOrientationIsPortrait(orientation)) {
    preLayoutWithWidth(screen.width, screen.height - 20);
  } else {
    // The screen bounds are taken as portrait, so landscape swaps them: 320 by 480 is laid out as
    // 480 by 300.
    preLayoutWithWidth(screen.height, screen.width - 20);
  }
}

void ComicLoadingViewController::didReceiveMemoryWarning() {
  StatisticsViewController::didReceiveMemoryWarning();
  // Checked after the base class has handled the warning, since it may have unloaded the view. A
  // view still loaded keeps its animation.
  if (isViewLoaded() || !loadingImage_) return;
  loadingImage_->stopAnimating();
  loadingImage_->setAnimationImages({});
}
