/*
 * Turns the stored theme folder name into images, colours and styled labels. Nothing is cached
 * here: lookups that depend on the theme ask ThemeState for the folder name again on each call, so
 * a change shows at the next call. Objects already handed out keep their old look, which is why
 * setTheme stores the choice first and posts the notification last.
 */
#include "common/ThemeManager.h"

#include "common/ThemeState.h"
#include "foundation/Log.h"
#include "foundation/NSNotificationCenter.h"
#include "foundation/NSUserDefaults.h"
#include "ui/UILabel.h"

namespace {

// Takes components from 0 to 255. The divisor must stay a floating-point number: 50 / 255.0 gives
// about 0.196, while integer division would give 0 for every level below 255.
UIColor::Ptr rgb(int red, int green, int blue) {
  return UIColor::colorWithRGBA(red / 255.0, green / 255.0, blue / 255.0, 1);
}

UIColor::Ptr grey(int level) { return rgb(level, level, level); }

// Any value but Night gives the day folder, so callers that must refuse unknown styles have to
// check before they call.
std::string bundleNameForStyle(int style) { return style == ThemeManager::Night ? NightThemeBundleName : DayThemeBundleName; }

UIImage::Ptr themeImage(const std::string& bundleName, const std::string& name) {
  if (name.empty()) return nullptr;
  // The lookup that can report a miss comes first, so that a theme folder need only hold the
  // images that differ. For "bg" by day it tries "day_theme.bundle/bg", then "bg".
  if (auto image = UIImage::imageNamedIfPresent(bundleName + "/" + name)) return image;
  return UIImage::imageNamed(name);
}

}  // namespace

ThemeManager& ThemeManager::sharedInstance() {
  static ThemeManager* instance = new ThemeManager();  // never released
  return *instance;
}

std::string ThemeManager::bundleName() const { return ThemeState::activeBundleName(); }

// The name is stored as given, without a check against the two known folders.
void ThemeManager::setBundleName(const std::string& name) {
  NSUserDefaults::standardUserDefaults().setString(name, ThemeStyleDefaultsKey);
}

int ThemeManager::themeStyle() const { return bundleName() == DayThemeBundleName ? Day : Night; }

void ThemeManager::setThemeStyle(int style) {
  // Without this check a style such as 7 would be stored as the day folder, because
  // bundleNameForStyle has no answer for unknown values.
  if (style != Day && style != Night) return;
  setBundleName(bundleNameForStyle(style));
}

// Goes by the stored folder alone. A provider installed in ThemeState changes
// ThemeState::isDayTheme but not this answer.
bool ThemeManager::isDayTheme() const { return bundleName() == DayThemeBundleName; }

void ThemeManager::setTheme(int style) {
  // Any other style would leave colours and images of different themes.
  if (style != Day && style != Night) {
    Log::warn() << "theme: ignoring unknown style " << style;
    return;
  }
  // Must come before the notification: observers read the theme again inside their handlers and
  // would otherwise get the old one.
  setThemeStyle(style);
  auto status = NSUserDefaults::standardUserDefaults().synchronize();
  // A failed write is only logged; the observers are still told of the change.
  if (!status) Log::warn() << "theme: could not write the user defaults";
  NSNotificationCenter::defaultCenter().postNotificationName(ThemeChangedEventKey);
}

UIImage::Ptr ThemeManager::imageNamed(const std::string& name) const { return themeImage(bundleName(), name); }

// Leaves the stored theme unread and unchanged, so either theme's image can be had at any time.
UIImage::Ptr ThemeManager::imageNamed(const std::string& name, int style) const {
  return themeImage(bundleNameForStyle(style), name);
}

// The colours with two values choose at the moment of the call. A view that keeps one must ask
// again after a theme change.
UIColor::Ptr ThemeManager::labelColor() const { return day() ? grey(50) : grey(241); }
UIColor::Ptr ThemeManager::titleColor() const { return day() ? grey(50) : grey(230); }
UIColor::Ptr ThemeManager::buttonColor() const { return day() ? grey(50) : grey(230); }
UIColor::Ptr ThemeManager::highlightColor() const { return rgb(255, 67, 0); }
UIColor::Ptr ThemeManager::progressBgColor() const { return day() ? grey(200) : grey(55); }
UIColor::Ptr ThemeManager::progressTipTextColor() const { return day() ? grey(50) : grey(241); }
UIColor::Ptr ThemeManager::refreshViewTextColor() const { return day() ? grey(80) : grey(241); }
// The selected column title on the store's top bar. The night colour is a
// light red of the same hue as (165, 0, 0), which sank into the dark bar
// (1.6:1); the day colour stays as the theme table gives it.
UIColor::Ptr ThemeManager::selectedBlockTextColor() const { return day() ? rgb(241, 90, 36) : rgb(255, 110, 110); }
UIColor::Ptr ThemeManager::classifyBgColor() const { return day() ? grey(220) : UIColor::blackColor(); }
UIColor::Ptr ThemeManager::tableSeparatorColor() const { return day() ? grey(200) : grey(15); }
UIColor::Ptr ThemeManager::tableViewCellBgColor() const { return day() ? grey(240) : grey(30); }
UIColor::Ptr ThemeManager::bookCoverTitleBgColor() const { return day() ? rgb(241, 90, 36) : grey(22); }
UIColor::Ptr ThemeManager::bookTitleTextColor() const { return UIColor::whiteColor(); }
UIColor::Ptr ThemeManager::badgeTextColor() const { return UIColor::whiteColor(); }
UIColor::Ptr ThemeManager::readBtnTextColor() const { return day() ? rgb(125, 75, 0) : grey(230); }
UIColor::Ptr ThemeManager::pageIndicatorTintColor() const { return day() ? rgb(254, 192, 8) : grey(230); }
UIColor::Ptr ThemeManager::currentPageIndicatorTintColor() const {
  return day() ? rgb(241, 90, 36) : rgb(241, 29, 4);
}
UIColor::Ptr ThemeManager::pageControlBgColor() const { return day() ? UIColor::whiteColor() : UIColor::blackColor(); }
UIColor::Ptr ThemeManager::borderColor() const { return day() ? grey(175) : UIColor::blackColor(); }
UIColor::Ptr ThemeManager::selectedButtonTextColor() const {
  return day() ? rgb(241, 90, 36) : UIColor::whiteColor();
}

void ThemeManager::setShadowInfo(UILabel& label) const {
  label.setShadowOffset(CGSizeMake(0, -1));
  // These components already run from 0 to 1, unlike the arguments of rgb.
  label.setShadowColor(day() ? UIColor::colorWithRGBA(0.82, 0.82, 0.82, 0.75) : UIColor::colorWithRGBA(0, 0, 0, 0.45));
}

std::shared_ptr<UILabel> ThemeManager::navigationTitleLabel(const std::string& text) const {
  auto label = UILabel::create(CGRectMake(0, 0, 100, 44));
  label->setText(text);
  // Colour and shadow are fixed when the label is built; the label does not follow a later theme
  // change by itself.
  label->setTextColor(titleColor());
  setShadowInfo(*label);
  label->setTextAlignment(NSTextAlignmentCenter);
  label->setBackgroundColor(UIColor::clearColor());
  return label;
}
