/*
 * Runs a two-page picture overlay on top of a host view. Loading wires a tap, a one-finger pan and
 * a theme observer to it. A pan swaps which page is visible and records the matching indicator
 * image, which a later theme change reloads. A tap only asks the delegate to take the overlay
 * away; the seen state is written to the user defaults when the controller is destroyed, so it
 * must really be released.
 */
#include "reader/HelpViewController.h"

#include <cmath>

#include "common/ThemeManager.h"
#include "foundation/NSUserDefaults.h"
#include "ui/UIPanGestureRecognizer.h"
#include "ui/UIScreen.h"
#include "ui/UITapGestureRecognizer.h"

HelpViewController::Ptr HelpViewController::create() { return std::make_shared<HelpViewController>(); }

HelpViewController::HelpViewController() : StatisticsViewController("HelpViewController") {}

HelpViewController::~HelpViewController() {
  themeObserver_.reset();
  auto& defaults = NSUserDefaults::standardUserDefaults();
  defaults.setString("yes", ShowHelpViewDefaultsKey);
  defaults.setInteger(kSeenHelpType, HelpTypeDefaultsKey);
  (void)defaults.synchronize();
}

// Either default can suppress the overlay: the mere presence of the first key, whatever its value,
// or a stored type of at least 2. With the first key absent, a stored type of 1 still shows it.
bool HelpViewController::shouldShowAutomatically() {
  auto& defaults = NSUserDefaults::standardUserDefaults();
  if (defaults.hasKey(ShowHelpViewDefaultsKey)) return false;
  return !defaults.hasKey(HelpTypeDefaultsKey) || defaults.integerForKey(HelpTypeDefaultsKey) < kSeenHelpType;
}

UIImageView::Ptr HelpViewController::firstPage() {
  return std::dynamic_pointer_cast<UIImageView>(view()->viewWithTag(kFirstPageTag));
}
UIImageView::Ptr HelpViewController::secondPage() {
  return std::dynamic_pointer_cast<UIImageView>(view()->viewWithTag(kSecondPageTag));
}
UIImageView::Ptr HelpViewController::indicator() {
  return std::dynamic_pointer_cast<UIImageView>(view()->viewWithTag(kIndicatorTag));
}

void HelpViewController::viewDidLoad() {
  // The controller owns the recognizers and the observer token, so their callbacks capture it
  // weakly; a strong capture would form a cycle and the destructor would not run.
  std::weak_ptr<HelpViewController> weak = std::static_pointer_cast<HelpViewController>(sharedController());
  auto tap = UITapGestureRecognizer::create(this, [weak](UIGestureRecognizer&) {
    if (auto self = weak.lock()) self->handleTap();
  });
  auto pan = UIPanGestureRecognizer::create(this, [weak](UIGestureRecognizer& recognizer) {
    if (auto self = weak.lock()) self->handlePan(recognizer);
  });
  pan->setMaximumNumberOfTouches(1);
  tapGestureReg_ = tap;
  panGestureReg_ = pan;
  for (const auto& recognizer : {tapGestureReg_, panGestureReg_}) {
    recognizer->setDelegate(weak);
    view()->addGestureRecognizer(recognizer);
  }
  themeObserver_ = NSNotificationCenter::defaultCenter().addObserver(ThemeChangedEventKey, [weak](const NSNotification&) {
    if (auto self = weak.lock()) self->applyTheme();
  });
  applyTheme();
}

void HelpViewController::applyTheme() {
  view()->setBackgroundColor(UIColor::clearColor());
  if (auto mark = indicator()) mark->setImage(ThemeManager::sharedInstance().imageNamed(indicatorImage_));
}

void HelpViewController::interfaceOrientation(int orientation) {
  auto& theme = ThemeManager::sharedInstance();
  const CGSize screen = UIScreen::mainScreen().bounds().size;
  const bool portrait = UIInterfaceOrientationIsPortrait(orientation);
  const char* suffix = portrait ? "" : "_heng";
  if (auto page = firstPage()) page->setImage(theme.imageNamed(std::string("cartoon_help1") + suffix));
  if (auto page = secondPage()) page->setImage(theme.imageNamed(std::string("cartoon_help2") + suffix));
  if (auto mark = indicator()) {
    // Landscape takes the screen's height as its width, which relies on bounds staying in portrait
    // terms. For 320 by 480 the mark's x is 270 in portrait and 430 in landscape.
    mark->setFrame(portrait ? CGRectMake(screen.width - 50, 40, 22, 9) : CGRectMake(screen.height - 50, 65, 22, 9));
  }
  // Until this key is stored the view keeps its current frame. Afterwards a 320 by 480 screen
  // gives 320 by 460 upright and 480 by 300 sideways.
  if (NSUserDefaults::standardUserDefaults().hasKey(ShowHelpViewDefaultsKey)) {
    const double w = portrait ? screen.width : screen.height;
    const double h = portrait ? screen.height : screen.width;
    view()->setFrame(CGRectMake(0, 0, w, h - 20));
  }
}

void HelpViewController::showSinglePage() {
  // Without the pan no swipe can bring the first page back. It exists only after viewDidLoad, so
  // call this once the view has loaded.
  if (panGestureReg_) view()->removeGestureRecognizer(panGestureReg_);
  if (auto page = firstPage()) page->setHidden(true);
  if (auto mark = indicator()) mark->setHidden(true);
  if (auto page = secondPage()) page->setHidden(false);
}

void HelpViewController::handleTap() {
  // Holds the controller until the handler returns, even if the delegate drops its own reference
  // during the call.
  auto keepAlive = sharedController();
  if (auto owner = myDelegate()) owner->removeHelpView();
}

void HelpViewController::handlePan(UIGestureRecognizer& recognizer) {
  if (recognizer.state() != UIGestureRecognizerStateEnded) return;
  auto pan = dynamic_cast<UIPanGestureRecognizer*>(&recognizer);
  // Either direction counts, and the distance must exceed the limit: 41 or -41 switches, exactly
  // 40 does not.
  if (!pan || std::abs(pan->translationInView(view()).x) <= kSwitchDistance) return;
  auto first = firstPage();
  auto second = secondPage();
  if (!first || !second) return;
  const bool firstInFront = !first->isHidden();
  auto front = firstInFront ? second : first;
  auto back = firstInFront ? first : second;
  front->setHidden(false);
  view()->bringSubviewToFront(front);
  back->setHidden(true);
  indicatorImage_ = firstInFront ? "cartoon_help_tip2" : "cartoon_help_tip1";
  if (auto mark = indicator()) {
    mark->setImage(ThemeManager::sharedInstance().imageNamed(indicatorImage_));
    // The page just raised would otherwise cover the indicator.
    view()->bringSubviewToFront(mark);
  }
}
