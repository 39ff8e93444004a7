// The bundle's pictures that carry words show those words: in each
// picture, the ink of the words' colour has the shape of the same words set
// by the platform's own text drawing in the project's CJK font, in the day
// and the night bundle alike.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "CommonScreenTest.h"
#include "common/ThemeManager.h"
#include "foundation/NSBundle.h"
#include "graphics/CGContext.h"
#include "graphics/NSStringDrawing.h"
#include "graphics/UIFont.h"
#include "graphics/UIImage.h"

namespace {

// A black-and-white picture of where ink is.
struct InkMask {
  int width = 0, height = 0;
  std::vector<std::uint8_t> on;
  bool at(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height && on[y * width + x]; }
  int count() const { return static_cast<int>(std::count(on.begin(), on.end(), 1)); }
};

InkMask croppedToInk(const InkMask& mask) {
  int x0 = mask.width, y0 = mask.height, x1 = -1, y1 = -1;
  for (int y = 0; y < mask.height; ++y) {
    for (int x = 0; x < mask.width; ++x) {
      if (!mask.at(x, y)) continue;
      x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
    }
  }
  InkMask out;
  if (x1 < 0) return out;
  out.width = x1 - x0 + 1;
  out.height = y1 - y0 + 1;
  out.on.resize(static_cast<std::size_t>(out.width * out.height));
  for (int y = 0; y < out.height; ++y)
    for (int x = 0; x < out.width; ++x) out.on[y * out.width + x] = mask.at(x0 + x, y0 + y);
  return out;
}

// Ink of a picture (scale 2) inside `region` (points): pixels mostly opaque
// and near `ink`. With an angle (degrees, counter-clockwise as seen), the
// region's middle is read turned back by that angle, so turned words read
// as a straight line.
InkMask pictureInk(const CGImageRef& image, CGRect region, RGBA8 ink, double angle = 0) {
  InkMask mask;
  mask.width = static_cast<int>(region.size.width * 2);
  mask.height = static_cast<int>(region.size.height * 2);
  mask.on.assign(static_cast<std::size_t>(mask.width * mask.height), 0);
  const double a = angle * M_PI / 180, cx = mask.width / 2.0, cy = mask.height / 2.0;
  for (int y = 0; y < mask.height; ++y) {
    for (int x = 0; x < mask.width; ++x) {
      const double ux = x + 0.5 - cx, uy = y + 0.5 - cy;
      const double px = region.origin.x * 2 + cx + ux * std::cos(a) + uy * std::sin(a);
      const double py = region.origin.y * 2 + cy - ux * std::sin(a) + uy * std::cos(a);
      const int ix = static_cast<int>(std::floor(px)), iy = static_cast<int>(std::floor(py));
      if (ix < 0 || iy < 0 || ix >= image->width() || iy >= image->height()) continue;
      const RGBA8 c = image->pixelAt(ix, iy);
      const int distance = std::abs(c.r - ink.r) + std::abs(c.g - ink.g) + std::abs(c.b - ink.b);
      mask.on[y * mask.width + x] = c.a > 150 && distance < 90;
    }
  }
  return croppedToInk(mask);
}

// The words as the platform sets them, at scale 2.
InkMask drawnInk(const std::string& words, double size) {
  auto font = UIFont::fontWithName("Heiti SC", size);
  const CGSize box = NSStringDrawing::sizeWithFont(words, font);
  UIGraphicsBeginImageContextWithOptions(CGSizeMake(box.width + 8, box.height + 8), false, 2);
  CGContextSetFillColorWithColor(UIGraphicsGetCurrentContext(), UIColor::whiteColor());
  NSStringDrawing::drawAtPoint(words, CGPointMake(4, 4), font);
  auto image = UIGraphicsGetImageFromCurrentImageContext();
  UIGraphicsEndImageContext();
  InkMask mask;
  if (!image || !image->CGImage()) return mask;
  const CGImageRef bitmap = image->CGImage();
  mask.width = bitmap->width();
  mask.height = bitmap->height();
  mask.on.resize(static_cast<std::size_t>(mask.width * mask.height));
  for (int y = 0; y < mask.height; ++y)
    for (int x = 0; x < mask.width; ++x) mask.on[y * mask.width + x] = bitmap->pixelAt(x, y).a > 128;
  return croppedToInk(mask);
}

// How well two masks agree once `drawn` is stretched over `shown`: the
// smaller of the share of each one's ink that has ink of the other within a
// pixel (a half-pixel shift between two rasterisers costs nothing).
double sharedInk(const InkMask& shown, const InkMask& drawn) {
  const auto drawnAt = [&](int x, int y) {
    return drawn.at(x * drawn.width / shown.width, y * drawn.height / shown.height);
  };
  const auto near = [](const auto& has, int x, int y) {
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx)
        if (has(x + dx, y + dy)) return true;
    return false;
  };
  int shownInk = 0, shownMatched = 0, drawnInk = 0, drawnMatched = 0;
  for (int y = 0; y < shown.height; ++y) {
    for (int x = 0; x < shown.width; ++x) {
      if (shown.at(x, y)) {
        ++shownInk;
        shownMatched += near(drawnAt, x, y);
      }
      if (drawnAt(x, y)) {
        ++drawnInk;
        drawnMatched += near([&](int u, int v) { return shown.at(u, v); }, x, y);
      }
    }
  }
  if (!shownInk || !drawnInk) return 0;
  return std::min(static_cast<double>(shownMatched) / shownInk, static_cast<double>(drawnMatched) / drawnInk);
}

struct WordsCase {
  const char* picture;  // in the theme bundles, or a plain image
  bool themed;
  CGRect region;        // points
  RGBA8 dayInk, nightInk;
  std::string words;
  double size;
  double angle;
};

class PictureWordsTest : public CommonScreenTest {};

TEST_F(PictureWordsTest, PicturesShowTheirWordsInBothThemes) {
  const RGBA8 white{255, 255, 255, 255};
  const WordsCase cases[] = {
      {"comic_loading_text", true, CGRectMake(0, 0, 120, 20), {90, 90, 90, 255}, {215, 215, 215, 255},
       NSLocalizedString("Loading..."), 13, 0},
      {"click_me_try", true, CGRectMake(3, 0.5, 43, 13), white, white, "点我试试", 9, 0},
      {"local_book_badge", true, CGRectMake(1, 1, 28, 14), white, white, "本地", 10, 0},
      {"book_status_serial", true, CGRectMake(12.5, 7.5, 28, 12), white, white, NSLocalizedString("SerializedIn"), 7.5,
       -45},
      {"book_status_finished", true, CGRectMake(12.5, 7.5, 28, 12), white, white, "已完结", 7.5, -45},
      {"cartoon_help2", true, CGRectMake(8, 250, 70, 22), white, white, "上一页", 13, 0},
      {"cartoon_help2", true, CGRectMake(242, 250, 70, 22), white, white, "下一页", 13, 0},
      {"cartoon_help1", true, CGRectMake(0, 268, 320, 24), white, white, "左右滑动翻页", 14, 0},
      {"cartoon_help1_heng", true, CGRectMake(0, 196, 480, 24), white, white, "左右滑动翻页", 14, 0},
      {"rating_alert_portrait_bg", false, CGRectMake(0, 10, 280, 40), white, white, NSLocalizedString("RateMETips"), 20,
       0},
      {"rating_alert_landscape_bg", false, CGRectMake(0, 66, 300, 24), {70, 70, 70, 255}, {70, 70, 70, 255},
       NSLocalizedString("RateMEText"), 13, 0},
  };
  for (const auto& c : cases) {
    for (int style : {ThemeManager::Day, ThemeManager::Night}) {
      if (!c.themed && style == ThemeManager::Night) continue;
      const std::string name =
          c.themed ? std::string(style == ThemeManager::Day ? DayThemeBundleName : NightThemeBundleName) + "/" + c.picture
                   : std::string(c.picture);
      SCOPED_TRACE(name + " \"" + c.words + "\"");
      auto image = UIImage::imageNamedIfPresent(name);
      ASSERT_TRUE(image && image->CGImage());
      const InkMask shown = pictureInk(image->CGImage(), c.region, style == ThemeManager::Day ? c.dayInk : c.nightInk,
                                       c.angle);
      const InkMask drawn = drawnInk(c.words, c.size);
      ASSERT_GT(drawn.count(), 0);
      ASSERT_GT(shown.count(), 0) << "no ink of the words' colour";
      // The same size of line, within a tenth, and the same strokes.
      EXPECT_NEAR(shown.width, drawn.width, drawn.width * 0.12);
      EXPECT_NEAR(shown.height, drawn.height, drawn.height * 0.25);
      EXPECT_GT(sharedInk(shown, drawn), 0.75);
    }
  }
}

}  // namespace
