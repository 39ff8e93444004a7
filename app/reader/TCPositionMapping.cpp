/*
 * Converts a comment's point between service coordinates and image fractions, in both directions.
 * Each direction first asks one helper whether the editor canvas applies, so both choose the same
 * origin and the same scale. The two formulas are inverses and have to be changed together, or a
 * posted comment would come back at another place.
 */
#include "reader/TCPositionMapping.h"

#include <algorithm>

namespace {

struct Canvas {
  bool used = false;
  float width = 0;   // W
  float height = 0;  // H
  float shown = 1;   // k: the image's size over the canvas's when larger
};

Canvas canvasFor(const TCImageGeometry& image) {
  Canvas canvas;
  if (image.displayStyle == 0 || (image.pageStyle != 0 && image.pageStyle != 1)) return canvas;
  canvas.used = true;
  canvas.width = image.pageStyle == 0 ? 800.0f : 1600.0f;
  canvas.height = image.pageStyle == 0 ? 1086.0f : 2172.0f;
  if (image.imgWidth > canvas.width || image.imgHeight > canvas.height)
    canvas.shown = std::min(image.imgWidth / canvas.width, image.imgHeight / canvas.height);
  return canvas;
}

}  // namespace

namespace TCPositionMapping {

TCPoint fractionsFromService(const TCImageGeometry& image, std::int32_t x, std::int32_t y) {
  const Canvas canvas = canvasFor(image);
  const float fx = static_cast<float>(x), fy = static_cast<float>(y);
  if (canvas.used) {
    const float W = canvas.width, H = canvas.height;
    const float w = image.imgWidth * canvas.shown, h = image.imgHeight * canvas.shown;
    // Written as a negated comparison so that NaN is caught along with zero and negative sizes,
    // before the divisions.
    if (!(w > 0) || !(h > 0)) return {kOffImage, kOffImage};
    // (W - w) / 2 is the margin beside the centred image. For a 600-wide image on the 800 canvas
    // it is 100, so x = -700 gives (-700 + 800 - 100) / 600 = 0, the left edge.
    return {(fx + W - (W - w) / 2) / w, (fy + H / 2 - (H - h) / 2) / h};
  }
  const float w = image.imgWidth, h = image.imgHeight;
  if (!(w > 0) || !(h > 0)) return {kOffImage, kOffImage};
  return {(fx + w / 2) / w, (fy + h / 2) / h};
}

TCPoint serviceFromFractions(const TCImageGeometry& image, float xPercent, float yPercent) {
  const Canvas canvas = canvasFor(image);
  if (canvas.used) {
    const float W = canvas.width, H = canvas.height;
    const float w = image.imgWidth * canvas.shown, h = image.imgHeight * canvas.shown;
    return {w * xPercent + (W - w) / 2 - W, h * yPercent + (H - h) / 2 - H / 2};
  }
  const float w = image.imgWidth, h = image.imgHeight;
  // No size check is needed here, since nothing is divided.
  return {w * xPercent - w / 2, h * yPercent - h / 2};
}

}  // namespace TCPositionMapping
