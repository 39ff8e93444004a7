#pragma once
// The tab bar controllers of the program run only the plain view-controller
// step in viewDidLoad, in place of the tab bar controller's own. The
// platform's tab bar controller does all of its set-up when its view is made
// and when screens are given, so its viewDidLoad already is that plain step;
// this names it for the program's subclasses.

class UITabBarController;

namespace UITabBarControllerPrivate {

// The plain view-controller step of viewDidLoad.
void viewDidLoad(UITabBarController& controller);

}  // namespace UITabBarControllerPrivate
