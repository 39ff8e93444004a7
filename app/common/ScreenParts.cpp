/*
 * Fits a list screen with its back button, themed title and background, and closes modal screens.
 * The functions keep no state of their own, so applyListBarTheme can run again on the same screen
 * after each theme change.
 */
#include "common/ScreenParts.h"

#include "common/Utils.h"
#include "graphics/UIColor.h"
#include "ui/UIBarButtonItem.h"
#include "ui/UIButton.h"
#include "ui/UINavigationController.h"
#include "ui/UINavigationItem.h"

namespace ScreenParts {

void setListBackButton(UIViewController& screen, const std::shared_ptr<UIButton>& button) {
  if (!button) return;
  screen.navigationItem()->setLeftBarButtonItem(UIBarButtonItem::createWithCustomView(button));
  // The transform moves only how the layer is drawn, and leaves the position and bounds that the
  // bar's layout gives it.
  button->layer()->setAffineTransform(CGAffineTransformMakeTranslation(kListBackButtonShift, 0));
}

void applyListBarTheme(UIViewController& screen, const std::string& title, const std::shared_ptr<UIButton>& back) {
  auto& theme = ThemeManager::sharedInstance();
  screen.navigationItem()->setTitleView(theme.navigationTitleLabel(title));
  if (back) back->setImage(theme.imageNamed("navitem_back_btn_icon"), UIControlStateNormal);
  screen.view()->setBackgroundColor(UIColor::colorWithPatternImage(Utils::backgroundImage()));
}

void closeModalScreen(UIViewController& screen) {
  if (auto nav = screen.navigationController()) nav->dismissModalViewControllerAnimated(true);
  else if (auto presenter = screen.presentingViewController()) presenter->dismissModalViewControllerAnimated(true);
}

}  // namespace ScreenParts
