/*
 * Passes each call to the one shared AnimationEngine; the driver keeps no state itself.
 */
#include "ui/UIAnimationDriver.h"

#include "ui/AnimationEngine.h"

void UIAnimationDriver::finishAll() { AnimationEngine::shared().finishAll(); }
std::size_t UIAnimationDriver::runningCount() { return AnimationEngine::shared().runningCount(); }
void UIAnimationDriver::reset() { AnimationEngine::shared().reset(); }
