#pragma once
// The drawn parts shared by alerts and action sheets: a wrapped label and a
// titled button that reports its index when tapped.

#include <functional>
#include <string>

#include "ui/UIButton.h"
#include "ui/UILabel.h"

namespace AlertButtonViews {

// A centred, wrapping label `width` wide at `y`; answers its height.
UILabel::Ptr makeLabel(const std::string& text, const UIFont::Ptr& font, UIColor::Ptr color, CGFloat x, CGFloat y,
                       CGFloat width);

// A button titled `title` in `frame`; `onTap` runs on a tap inside it.
UIButton::Ptr makeButton(const std::string& title, CGRect frame, bool bold, UIColor::Ptr titleColor,
                         UIColor::Ptr background, std::function<void()> onTap);

// A one-point line (separators between the buttons).
UIView::Ptr makeLine(CGRect frame);

}  // namespace AlertButtonViews
