/*
 * The qualified call bypasses virtual dispatch, so a subclass's viewDidLoad can call this without
 * recursing.
 */
#include "common/UITabBarController+private.h"

#include "ui/UITabBarController.h"

namespace UITabBarControllerPrivate {

void viewDidLoad(UITabBarController& controller) { controller.UIViewController::viewDidLoad(); }

}  // namespace UITabBarControllerPrivate
