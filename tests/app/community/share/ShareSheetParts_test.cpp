// The parts of a share message: the thumbnail's shrink factors and bounded
// loop, and the share-page URL with its escaping.

#include <gtest/gtest.h>

#include "community/share/SharePageURL.h"
#include "community/share/ShareThumbnail.h"
#include "graphics/UIImage.h"
#include "graphics/CGContext.h"
#include "graphics/UIColor.h"

namespace {

// The rows agree with one rule: a first encoding of up to 65536 bytes starts at 0.6, a longer one
// at 65536 divided by its length, and each further pass multiplies by 0.6. So 131072 bytes give
// 0.5, then 0.3, and 262144 bytes on pass 3 give 0.25 * 0.6 * 0.6 = 0.09.
TEST(ShareThumbnailTest, ShrinkFactorsFollowTheFirstEncodingsLength) {
  struct Case {
    std::size_t firstLength;
    int pass;
    double factor;
  };
  const Case cases[] = {
      {40000, 1, 0.6}, {40000, 2, 0.36}, {131072, 1, 0.5}, {131072, 2, 0.3}, {65536, 1, 0.6}, {262144, 3, 0.09},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.firstLength) + " pass " + std::to_string(c.pass));
    EXPECT_NEAR(ShareThumbnail::shrinkFactor(c.firstLength, c.pass), c.factor, 1e-9);
  }
}

// An image whose JPEG is large: a noisy picture of the given size.
std::shared_ptr<UIImage> noisyImage(double width, double height) {
  // Scale 1 makes one point one pixel, so a 400 x 400 image has 160,000 pixels whatever the
  // screen's scale.
  UIGraphicsBeginImageContextWithOptions(CGSize{width, height}, true, 1);
  unsigned seed = 7;
  for (int y = 0; y < static_cast<int>(height); y += 2) {
    for (int x = 0; x < static_cast<int>(width); x += 2) {
      // The fixed seed and the defined wraparound of unsigned arithmetic give the same picture on
      // every run. The colours use bits 8 and up, because the lowest bits of such a generator
      // repeat quickly.
      seed = seed * 1103515245u + 12345u;
      UIColor::colorWithRGBA(((seed >> 8) & 255) / 255.0, ((seed >> 16) & 255) / 255.0, ((seed >> 24) & 255) / 255.0, 1)
          ->setFill();
      UIRectFill(CGRect{{double(x), double(y)}, {2, 2}});
    }
  }
  // The image is taken while its context is still current, so this has to come before the context
  // is ended.
  auto image = UIGraphicsGetImageFromCurrentImageContext();
  UIGraphicsEndImageContext();
  return image;
}

TEST(ShareThumbnailTest, ALargeImageShrinksUntilItFitsAndNoImageGivesNoData) {
  auto image = noisyImage(400, 400);
  ASSERT_NE(image, nullptr);
  // Guards the test itself: if the picture already fitted at this quality, the size check below
  // would pass without any shrinking.
  ASSERT_GT(UIImageJPEGRepresentation(image, ShareThumbnail::kQuality).size(), ShareThumbnail::kMaxBytes);
  const Data data = ShareThumbnail::thumbnailData(image);
  ASSERT_FALSE(data.empty());
  EXPECT_LE(data.size(), ShareThumbnail::kMaxBytes);
  EXPECT_NE(UIImage::imageWithData(data), nullptr);
  EXPECT_TRUE(ShareThumbnail::thumbnailData(nullptr).empty());
}

// A post id switches the path to /c/wxShare and drops the comic and chapter ids. The user id's key
// is left out when the id is absent or empty, while deviceid stays even when empty.
TEST(SharePageURLTest, IdsAreSegmentsAndValuesAreValues) {
  struct Case {
    const char* what;
    // Filled by position: host, comic id, chapter id, post id, device id, user id, day theme (true
    // gives skin=1, false skin=2) and version.
    SharePageParams params;
    std::string url;
  };
  const Case cases[] = {
      {"a comic, logged in",
       {"web.example:8080", "1001", "100102", std::nullopt, "AA:BB:CC:DD:EE:FF", "2001", true, "3.1"},
       "http://web.example:8080/mb/iphone/1001/100102?deviceid=AA%3ABB%3ACC%3ADD%3AEE%3AFF&userid=2001&skin=1"
       "&appversion=3.1&app-platform=iPhone"},
      {"logged out, night",
       {"web.example", "1001", "100102", std::nullopt, "", std::nullopt, false, "3.1"},
       "http://web.example/mb/iphone/1001/100102?deviceid=&skin=2&appversion=3.1&app-platform=iPhone"},
      {"a post",
       {"web.example", "1001", "100102", "3551", "d", "", true, "3.1"},
       "http://web.example/c/wxShare?dravoid=3551&deviceid=d&skin=1&appversion=3.1&app-platform=iPhone"},
      {"ids that try to add segments and keys",
       {"web.example", "../x", "1/2?a=b", "1&userid=9", "d&skin=3", "u#f", true, "3.1"},
       "http://web.example/c/wxShare?dravoid=1%26userid%3D9&deviceid=d%26skin%3D3&userid=u%23f&skin=1"
       "&appversion=3.1&app-platform=iPhone"},
      {"a comic id with a slash and UTF-8",
       {"web.example", "a/b", "章", std::nullopt, "d", std::nullopt, true, "3.1"},
       "http://web.example/mb/iphone/a%2Fb/%E7%AB%A0?deviceid=d&skin=1&appversion=3.1&app-platform=iPhone"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(SharePageURL::make(c.params), c.url);
  }
}

}  // namespace
