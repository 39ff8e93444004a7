/*
 * Shows an image looked up by name in the current theme, and looks it up again at each theme
 * change. Setting a name stores it, shows the image and starts the observer, after which
 * themeChanged() works from the stored name and caps alone. Views made by the layout loader go
 * through the same methods.
 */
#include "common/ThemeImageView.h"

#include "common/ThemeManager.h"
#include "ui/LayoutLoader.h"

ThemeImageView::ThemeImageView(CGRect frame) : UIImageView(frame) {}

ThemeImageView::Ptr ThemeImageView::initWithNamed(const std::string& name) {
  if (name.empty()) return nullptr;
  auto image = ThemeManager::sharedInstance().imageNamed(name);
  // Without an image the view is still made, with a zero frame, and keeps the name for later
  // themes.
  CGRect frame = CGRectZero;
  if (image) frame.size = image->size();
  auto view = create(frame);
  view->setImageName(name);
  return view;
}

void ThemeImageView::setImageName(const std::string& name) {
  if (name.empty()) return;
  imageName_ = name;
  setImage(ThemeManager::sharedInstance().imageNamed(name));
  observeTheme();
}

void ThemeImageView::setImageName(const std::string& name, int leftCapWidth, int topCapWidth) {
  if (name.empty()) return;
  imageName_ = name;
  leftCapWidth_ = leftCapWidth;
  topCapWidth_ = topCapWidth;
  auto image = ThemeManager::sharedInstance().imageNamed(name);
  setImage(image ? image->stretchableImageWithLeftCapWidth(leftCapWidth, topCapWidth) : nullptr);
  observeTheme();
}

void ThemeImageView::setThemeFixed() { themeObserver_.reset(); }

void ThemeImageView::themeChanged() {
  if (imageName_.empty()) return;
  auto image = ThemeManager::sharedInstance().imageNamed(imageName_);
  if (image && (leftCapWidth_ > 0 || topCapWidth_ > 0)) {
    image = image->stretchableImageWithLeftCapWidth(leftCapWidth_, topCapWidth_);
  }
  setImage(image);
}

void ThemeImageView::observeTheme() {
  // One observer serves all later names, because it reads the stored name when it is called. After
  // setThemeFixed(), setting a name starts it again.
  if (themeObserver_.active()) return;
  std::weak_ptr<ThemeImageView> weakSelf = std::static_pointer_cast<ThemeImageView>(sharedView());
  themeObserver_ = NSNotificationCenter::defaultCenter().addObserver(ThemeChangedEventKey, [weakSelf](const NSNotification&) {
    if (auto self = weakSelf.lock()) self->themeChanged();
  });
}

void ThemeImageView::registerWithLayoutLoader() {
  LayoutLoader::registerClass(
      "ThemeImageView", [] { return std::static_pointer_cast<UIView>(ThemeImageView::create()); },
      [](UIView& view, const std::string& key, const Json& value) {
        auto* themed = dynamic_cast<ThemeImageView*>(&view);
        if (!themed) return false;
        if (key == "imageName" && value.is_string()) {
          // Name and caps may come in either order: a name uses the caps already set, and a cap
          // set later shows the image again through themeChanged(), which does nothing while there
          // is no name.
          themed->setImageName(value.get<std::string>(), themed->leftCapWidth(), themed->topCapWidth());
          return true;
        }
        if ((key == "leftCapWidth" || key == "topCapWidth") && value.is_number()) {
          int amount = value.get<int>();
          if (key == "leftCapWidth") themed->setLeftCapWidth(amount);
          else themed->setTopCapWidth(amount);
          themed->themeChanged();
          return true;
        }
        return false;
      },
      "UIImageView");
}
