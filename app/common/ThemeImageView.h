#pragma once
// An image view that shows a theme image by name and follows theme changes
// by itself: once given a name it observes "ThemeChangedEventKey" until
// setThemeFixed() or its end (the observation is an ObserverToken member, so
// a destroyed view is never called).

#include <memory>
#include <optional>
#include <string>

#include "foundation/NSNotificationCenter.h"
#include "ui/UIImageView.h"

class ThemeImageView : public UIImageView {
 public:
  using Ptr = std::shared_ptr<ThemeImageView>;

  static Ptr create(CGRect frame = CGRectZero) { return makeView<ThemeImageView>(frame); }
  // A view sized to the theme image "name"; nullptr for an empty name.
  static Ptr initWithNamed(const std::string& name);
  // Registers "ThemeImageView" with the layout loader (property "imageName",
  // optionally with "leftCapWidth" and "topCapWidth"). Safe to call again.
  static void registerWithLayoutLoader();

  explicit ThemeImageView(CGRect frame = CGRectZero);

  // An empty name is ignored. Shows the theme image unstretched.
  void setImageName(const std::string& name);
  // An empty name is ignored. Keeps both caps and shows the theme image
  // stretched with them.
  void setImageName(const std::string& name, int leftCapWidth, int topCapWidth);
  // Stops following theme changes; the image shown stays.
  void setThemeFixed();
  // Shows the theme image again: stretched when either cap is above 0.
  void themeChanged();

  const std::string& imageName() const { return imageName_; }
  int leftCapWidth() const { return leftCapWidth_; }
  void setLeftCapWidth(int width) { leftCapWidth_ = width; }
  int topCapWidth() const { return topCapWidth_; }
  void setTopCapWidth(int height) { topCapWidth_ = height; }
  bool isFollowingTheme() const { return themeObserver_.active(); }

 private:
  void observeTheme();

  std::string imageName_;
  int leftCapWidth_ = 0;
  int topCapWidth_ = 0;
  ObserverToken themeObserver_;
};
