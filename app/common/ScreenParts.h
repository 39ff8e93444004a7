#pragma once
// Wiring that screens repeat: layout actions and theme observers that call
// the screen only while it lives, and the bar of the modal list screens
// (the back button drawn 4 points left, the themed title, back image and
// background, and closing).

#include <memory>
#include <string>

#include "common/ThemeManager.h"
#include "foundation/NSNotificationCenter.h"
#include "ui/LayoutOwner.h"

class UIButton;
class UIViewController;

namespace ScreenParts {

// A layout action that calls `method` on the screen while it lives.
template <class Screen, class Owner>
LayoutOwner::ActionCallback action(const std::weak_ptr<Screen>& screen, void (Owner::*method)()) {
  return [screen, method](const std::shared_ptr<UIView>&, const std::shared_ptr<UIEvent>&) {
    if (auto self = screen.lock()) ((*self).*method)();
  };
}

// Calls `method` on the screen at each theme change while it lives, until
// the token goes.
template <class Screen, class Owner>
[[nodiscard]] ObserverToken observeTheme(const std::weak_ptr<Screen>& screen, void (Owner::*method)()) {
  return NSNotificationCenter::defaultCenter().addObserver(ThemeChangedEventKey, [screen, method](const NSNotification&) {
    if (auto self = screen.lock()) ((*self).*method)();
  });
}

// The modal list screens' back button drawn left of its place in the bar.
inline constexpr double kListBackButtonShift = -4;

// `button` as the left item of the screen's bar, drawn kListBackButtonShift
// points aside; nothing without a button.
void setListBackButton(UIViewController& screen, const std::shared_ptr<UIButton>& button);
// The theme on a list screen's bar and view: the title label of `title`,
// "navitem_back_btn_icon" on the back button, the background pattern.
void applyListBarTheme(UIViewController& screen, const std::string& title, const std::shared_ptr<UIButton>& back);
// Closes a modal screen, animated: its navigation controller when it has
// one, else the screen its presenter showed.
void closeModalScreen(UIViewController& screen);

}  // namespace ScreenParts
