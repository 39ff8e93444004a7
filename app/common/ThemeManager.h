#pragma once
// The day and night themes: which one is active, its images and the
// program's named colours. The active theme lives in the user default
// "theme_style" (the theme folder's name; absent means day), which is the
// one source of truth: ThemeState and every ThemeManager call read it, so a
// fresh sandbox home starts in the day theme.
//
// setTheme posts "ThemeChangedEventKey" synchronously; observers re-read
// their images and colours in their own handlers.

#include <memory>
#include <string>

#include "graphics/UIColor.h"
#include "graphics/UIImage.h"

class UILabel;

inline constexpr char ThemeChangedEventKey[] = "ThemeChangedEventKey";
inline constexpr char ThemeStyleDefaultsKey[] = "theme_style";
inline constexpr char DayThemeBundleName[] = "day_theme.bundle";
inline constexpr char NightThemeBundleName[] = "night_theme.bundle";

class ThemeManager {
 public:
  enum Style : int { Day = 0, Night = 1 };

  // One shared instance, never released (main thread only).
  static ThemeManager& sharedInstance();

  // Style 1 is night, 0 day; other values change nothing. Stores the choice
  // under "theme_style", writes the defaults to disk and posts
  // "ThemeChangedEventKey" (also when the theme was already active).
  void setTheme(int style);
  bool isDayTheme() const;

  // 0 when the active folder is the day folder, else 1 (an unknown stored
  // folder name counts as night, with every image from the bundle's top).
  int themeStyle() const;
  void setThemeStyle(int style);  // as setTheme, without the notification
  std::string bundleName() const;
  void setBundleName(const std::string& name);  // stored, not yet synchronized

  // The active theme's image "<bundleName>/<name>", else the plain image
  // "<name>"; missing from both, the platform's placeholder image.
  UIImage::Ptr imageNamed(const std::string& name) const;
  // The same for an explicit style (1 night, any other value day).
  UIImage::Ptr imageNamed(const std::string& name, int style) const;

  UIColor::Ptr labelColor() const;
  UIColor::Ptr titleColor() const;
  UIColor::Ptr buttonColor() const;
  UIColor::Ptr highlightColor() const;
  UIColor::Ptr progressBgColor() const;
  UIColor::Ptr progressTipTextColor() const;
  UIColor::Ptr refreshViewTextColor() const;
  UIColor::Ptr selectedBlockTextColor() const;
  UIColor::Ptr classifyBgColor() const;
  UIColor::Ptr tableSeparatorColor() const;
  UIColor::Ptr tableViewCellBgColor() const;
  UIColor::Ptr bookCoverTitleBgColor() const;
  UIColor::Ptr bookTitleTextColor() const;
  UIColor::Ptr badgeTextColor() const;
  UIColor::Ptr readBtnTextColor() const;
  UIColor::Ptr pageIndicatorTintColor() const;
  UIColor::Ptr currentPageIndicatorTintColor() const;
  UIColor::Ptr pageControlBgColor() const;
  UIColor::Ptr borderColor() const;
  UIColor::Ptr selectedButtonTextColor() const;

  // The theme's text shadow: offset (0, -1); grey 0.82 at alpha 0.75 by
  // day, black at alpha 0.45 by night.
  void setShadowInfo(UILabel& label) const;
  // A navigation bar's title: `text` centred in the theme's title colour and
  // label shadow on a clear background, 100 x 44.
  std::shared_ptr<UILabel> navigationTitleLabel(const std::string& text) const;

 private:
  ThemeManager() = default;
  bool day() const { return themeStyle() == Day; }
};
