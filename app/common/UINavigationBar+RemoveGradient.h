#pragma once
// Gives every navigation bar in the process the theme's bar image
// "navbar_bg.jpg": set as the bar's background image whenever a bar moves to
// a superview, and drawn into the bar whenever it draws. Installed through
// the bar's process-wide hook; the navigation controller re-applies it on a
// theme change by sending didMoveToSuperview to its bar and redrawing it.

#include <memory>

#include "graphics/Geometry.h"
#include "graphics/UIImage.h"

class UINavigationBar;

namespace UINavigationBarRemoveGradient {

inline constexpr char NavigationBarImageName[] = "navbar_bg.jpg";

// The active theme's bar image.
UIImage::Ptr barBackground(const UINavigationBar& bar);
// Sets barBackground as the background image for the default metrics.
void didMoveToSuperview(UINavigationBar& bar);
// Draws barBackground into the rectangle of the current context.
void drawRect(UINavigationBar& bar, CGRect rect);
// Installs both on every bar of the process (idempotent).
void install();

}  // namespace UINavigationBarRemoveGradient
