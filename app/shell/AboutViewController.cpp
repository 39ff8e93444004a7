/*
 * Runs the about screen, with its version text, themed artwork and two links to web pages. Loading
 * the view registers for theme changes and fills in what stays fixed; each appearance rebuilds the
 * links for the current bounds and then applies the theme. Logo, version label and links are found
 * by view tag, so the tags must match the layout and stay distinct. Callbacks hold the controller
 * weakly and do nothing once it is gone. A tapped link's tag selects the build setting that holds
 * its address.
 */
#include "shell/AboutViewController.h"

#include "QuoralSDK/Additions/UIApplication+Additions.h"
#include "QuoralSDK/UnderlinedButton.h"
#include "common/ThemeManager.h"
#include "common/Utils.h"
#include "foundation/NSBundle.h"
#include "graphics/NSStringDrawing.h"
#include "shell/AppDelegate.h"
#include "shell/OpenWebURL.h"
#include "widgets/BottomStatusBar.h"
#include "ui/UIBarButtonItem.h"
#include "ui/UIImageView.h"
#include "ui/UILabel.h"
#include "ui/UINavigationController.h"
#include "ui/UINavigationItem.h"

AboutViewController::AboutViewController() : StatisticsViewController("AboutViewController") {}

// The observation is let go before the members and the base class are destroyed.
AboutViewController::~AboutViewController() { themeObserver_.reset(); }

// Closures stored in buttons and observers capture this weak pointer; a strong one could form a
// cycle that keeps the controller alive.
std::weak_ptr<AboutViewController> AboutViewController::weakSelf() {
  return std::static_pointer_cast<AboutViewController>(sharedController());
}

std::map<std::string, LayoutOwner::OutletSetter> AboutViewController::outletBindings() {
  // Starting from the base class's map keeps its outlets connected; only the back button is added.
  auto bindings = StatisticsViewController::outletBindings();
  bindings["backBtn"] = bind(backBtn_);
  return bindings;
}

std::map<std::string, LayoutOwner::ActionCallback> AboutViewController::actionBindings() {
  auto weak = weakSelf();
  return {{"onBackBtnTap:", [weak](const std::shared_ptr<UIView>&, const std::shared_ptr<UIEvent>&) {
             if (auto self = weak.lock()) self->onBackBtnTap();
           }}};
}

void AboutViewController::viewDidLoad() {
  auto weak = weakSelf();
  themeObserver_ = NSNotificationCenter::defaultCenter().addObserver(ThemeChangedEventKey, [weak](const NSNotification&) {
    if (auto self = weak.lock()) self->setThemeInfo();
  });
  // The button comes from the layout and is moved into the navigation bar as a custom view, so it
  // keeps its image and its tap action.
  if (backBtn_) navigationItem()->setLeftBarButtonItem(UIBarButtonItem::createWithCustomView(backBtn_));
  if (auto label = std::dynamic_pointer_cast<UILabel>(view()->viewWithTag(kVersionTag)))
    label->setText("KoluLumeta v" + Utils::getAppVersion());
}

void AboutViewController::viewWillAppear(bool animated) {
  StatisticsViewController::viewWillAppear(animated);
  const CGFloat w = view()->bounds().size.width;
  const CGFloat h = view()->bounds().size.height;
  auto weak = weakSelf();
  constexpr const char* kWebsiteTitle = "官方网站";
  constexpr const char* kDravoTitle = "官方Dravo";
  constexpr CGFloat kLinkWidth = 60;
  // "官方Dravo" is wider than 60 points at size 14 in any common face: both
  // links take the largest size at which every title fits its button, so
  // that they stand side by side in one size.
  CGFloat fontSize = 14;
  // The size carries over from one title to the next and only goes down, so the result fits both.
  // It falls in half-point steps and stops at the minimum even if a title is still too wide.
  for (const char* title : {kWebsiteTitle, kDravoTitle}) {
    while (fontSize > kLinkMinimumFontSize &&
           NSStringDrawing::sizeWithFont(title, UIFont::systemFontOfSize(fontSize)).width > kLinkWidth)
      fontSize -= 0.5;
  }
  auto addLink = [&](int tag, const char* title, CGFloat x) {
    // The view can appear many times, so the earlier button with this tag is removed first;
    // otherwise the links would pile up on each other.
    if (auto old = view()->viewWithTag(tag)) old->removeFromSuperview();
    auto button = UnderlinedButton::underlinedButton();
    button->setFrame(CGRectMake(x, h - 60, kLinkWidth, 25));
    button->setTag(tag);
    button->setTitle(title, UIControlStateNormal);
    button->titleLabel()->setFont(UIFont::systemFontOfSize(fontSize));
    // Should a face still be wider, the title shrinks rather than losing letters.
    button->titleLabel()->setAdjustsFontSizeToFitWidth(true);
    button->titleLabel()->setMinimumFontSize(kLinkMinimumFontSize);
    button->setTitleColor(UIColor::colorWithRGBA(1, 0, 0, 1), UIControlStateNormal);
    button->setShowsTouchWhenHighlighted(true);
    // The outer lambda captures by reference and is used only within this method, but this handler
    // outlives it and so copies the weak pointer.
    button->addTarget(this, [weak](UIControl& sender, const std::shared_ptr<UIEvent>&) {
      if (auto self = weak.lock()) self->underlineButtonAction(sender);
    }, UIControlEventTouchUpInside);
    view()->addSubview(button);
  };
  // 132 is two links of 60 plus a gap of 12, centred as a group. At a width of 320 the links start
  // at 94 and 166, and the first ends at 154.
  addLink(kWebsiteTag, kWebsiteTitle, (w - 132) / 2);
  addLink(kDravoTag, kDravoTitle, w - (w - 132) / 2 - kLinkWidth);
  setThemeInfo();
}

// Runs on each appearance and again on each theme change, so everything here must bear repeating.
// Images and colours are fetched anew each time instead of being kept, and a view missing from the
// layout is skipped.
void AboutViewController::setThemeInfo() {
  auto& theme = ThemeManager::sharedInstance();
  auto title = ThemeManager::sharedInstance().navigationTitleLabel(NSLocalizedString("About"));
  navigationItem()->setTitleView(title);
  view()->setBackgroundColor(UIColor::colorWithPatternImage(Utils::backgroundImage()));
  if (backBtn_) backBtn_->setImage(theme.imageNamed("navitem_back_btn_icon"), UIControlStateNormal);
  if (auto logo = std::dynamic_pointer_cast<UIImageView>(view()->viewWithTag(kLogoTag)))
    logo->setImage(theme.imageNamed("about_logo"));
  if (auto label = std::dynamic_pointer_cast<UILabel>(view()->viewWithTag(kVersionTag))) {
    label->setTextColor(theme.labelColor());
    theme.setShadowInfo(*label);
  }
}

void AboutViewController::onBackBtnTap() {
  // Dismisses the whole navigation controller instead of popping one screen; without one the tap
  // has no effect.
  if (auto nav = navigationController()) nav->dismissViewControllerAnimated(true);
}

void AboutViewController::underlineButtonAction(const UIView& button) {
  // A tag belonging to neither link gives no key, and the tap is ignored.
  const char* key = button.tag() == kWebsiteTag ? "KLAboutWebsiteURL" : button.tag() == kDravoTag ? "KLAboutDravoURL" : nullptr;
  if (!key) return;
  // Only http and https addresses leave the program; when no browser opens
  // them, the user is told.
  auto notice = [] {
    if (auto bar = BottomStatusBar::shared()) bar->showError(NSLocalizedString("OpenWebURLFailed"), kLinkNoticeSeconds);
  };
  // The notice is passed to the opener and also run here when the call itself returns false.
  if (!openWebURLExternally(NSBundle::mainBundle().buildSetting(key), notice)) notice();
}
