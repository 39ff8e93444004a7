#pragma once
// The two mappings between the comic service's coordinates of a roast
// comment and fractions of the page image.
//
// When the chapter's coordinate style is not 0 and the page's style is 0 or
// 1, the service's coordinates refer to a fixed editor canvas (800 x 1086
// for style 0, 1600 x 2172 for style 1) on which the page image is centred;
// x is then measured from the canvas's right edge and y from its vertical
// middle. In every other case they are centre-relative: (0, 0) is the
// image's centre, in the image's own pixels.
//
// All arithmetic is in 32-bit floats. An image without size cannot be
// mapped: its comments land off the image (fractions -1) rather than
// dividing by zero.

#include <cstdint>

struct TCImageGeometry {
  std::int32_t displayStyle = 0;  // the chapter's coordinate style
  std::int32_t pageStyle = 0;     // the page's style
  float imgWidth = 0;             // the page image's own size, in pixels
  float imgHeight = 0;
};

struct TCPoint {
  float x = 0;
  float y = 0;
};

namespace TCPositionMapping {

// Fractions outside 0..1 mean "off the image".
inline constexpr float kOffImage = -1.0f;

// Service coordinates to fractions of the image.
TCPoint fractionsFromService(const TCImageGeometry& image, std::int32_t x, std::int32_t y);
// Fractions of the image to service coordinates.
TCPoint serviceFromFractions(const TCImageGeometry& image, float xPercent, float yPercent);

}  // namespace TCPositionMapping
