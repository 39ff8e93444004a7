#pragma once
// Bar button items around image-backed custom buttons: a white title in the
// system font of size 14, sized to fit, running a block on touch-up-inside.

#include <functional>
#include <string>

#include "graphics/Geometry.h"
#include "graphics/UIImage.h"
#include "ui/UIBarButtonItem.h"

namespace UIBarButtonItemButtonMaker {

using TapCallback = std::function<void()>;

UIBarButtonItem::Ptr generateButtonWithTitle(const std::string& title, const UIImage::Ptr& backgroundImage,
                                             UIEdgeInsets titleEdgeInsets, TapCallback tap);
UIBarButtonItem::Ptr generateButtonWithImage(const UIImage::Ptr& image, const UIImage::Ptr& backgroundImage,
                                             UIEdgeInsets titleEdgeInsets, TapCallback tap);
// Background "t_btn_left.png", title insets (0, 5, 0, 0).
UIBarButtonItem::Ptr generateBackStyleButtonWithTitle(const std::string& title, TapCallback tap);
// Background "t_btn_right.png", no insets.
UIBarButtonItem::Ptr generateNormalStyleButtonWithTitle(const std::string& title, TapCallback tap);

}  // namespace UIBarButtonItemButtonMaker
