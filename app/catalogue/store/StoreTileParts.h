#pragma once
// Pieces the banner and the tiles share: the caption bar that waits just
// below its view until its page slides it up, and the fade a picture gets
// when it arrives from the network rather than from the image cache.

#include <memory>

#include "graphics/Geometry.h"

class UIView;
class UILabel;
class UIImage;

namespace StoreTileParts {

inline constexpr double kCaptionHeight = 19;
inline constexpr int kCaptionLabelTag = 100;
inline constexpr char kOpacityAnimationKey[] = "opacityAnimation";

// A bar of `width` at y `top`, `height` high (19 unless given), the theme's cover-title colour at
// 0.7, taking no touches, with a label (tag 100) at `labelX` of
// `labelWidth`: system font 13, left aligned, clear background.
std::shared_ptr<UIView> makeCaptionBar(double top, double width, double labelX, double labelWidth,
                                      double height = kCaptionHeight);
std::shared_ptr<UILabel> captionLabel(const std::shared_ptr<UIView>& bar);
// The bar's colour of the active theme.
void applyCaptionBarTheme(UIView& bar);
// Opacity 0.3 to 1.0 over 0.6 s under "opacityAnimation".
void fadeIn(UIView& view);
// A picture with width and height above 0.
bool hasArea(const std::shared_ptr<UIImage>& image);

}  // namespace StoreTileParts
