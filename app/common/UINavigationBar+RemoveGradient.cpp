/*
 * Routes two events of every navigation bar, moving to a superview and drawing, to the theme's
 * image through one process-wide hook. The image is looked up at each event, so repeating them
 * after a theme change is enough.
 */
#include "common/UINavigationBar+RemoveGradient.h"

#include "common/ThemeManager.h"
#include "graphics/CGContext.h"
#include "ui/UINavigationBar.h"

namespace UINavigationBarRemoveGradient {

UIImage::Ptr barBackground(const UINavigationBar&) {
  return ThemeManager::sharedInstance().imageNamed(NavigationBarImageName);
}

void didMoveToSuperview(UINavigationBar& bar) { bar.setBackgroundImage(barBackground(bar), UIBarMetricsDefault); }

void drawRect(UINavigationBar& bar, CGRect rect) {
  if (auto image = barBackground(bar)) image->drawInRect(rect);
}

void install() {
  static bool installed = false;
  if (installed) return;
  // Later calls return early and leave the hook in place.
  installed = true;
  UINavigationBar::ProcessHook hook;
  hook.didMoveToSuperview = [](UINavigationBar& bar) { didMoveToSuperview(bar); };
  hook.drawRect = [](UINavigationBar& bar, CGRect rect) {
    drawRect(bar, rect);
    return true;
  };
  UINavigationBar::setProcessHook(std::move(hook));
}

}  // namespace UINavigationBarRemoveGradient
