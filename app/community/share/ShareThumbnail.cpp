/*
 * Turns an image into JPEG bytes small enough to send by encoding ever smaller copies, or into
 * empty data when no copy fits.
 */
#include "community/share/ShareThumbnail.h"

#include "common/Utils.h"
#include "graphics/UIImage.h"

// A first JPEG of 131072 bytes gives 0.5 for pass 1 and 0.3 for pass 2; one of 40000 bytes gives
// 0.6, then 0.36.
double ShareThumbnail::shrinkFactor(std::size_t firstLength, int pass) {
  const double ratio = firstLength > 0 ? 65536.0 / static_cast<double>(firstLength) : 1;
  double factor = ratio < 1 ? ratio : 0.6;
  for (int i = 1; i < pass; ++i) factor *= 0.6;
  return factor;
}

Data ShareThumbnail::thumbnailData(const std::shared_ptr<UIImage>& image) {
  if (!image) return {};
  Data data = UIImageJPEGRepresentation(image, kQuality);
  const std::size_t firstLength = data.size();
  auto current = image;
  for (int pass = 1; data.size() > kMaxBytes; ++pass) {
    if (pass > kMaxPasses) return {};
    auto smaller = Utils::shrinkImage(current, shrinkFactor(firstLength, pass));
    // Too small to draw, or no smaller than before: it cannot fit.
    if (!smaller || (smaller->size().width >= current->size().width && smaller->size().height >= current->size().height))
      return {};
    current = smaller;
    data = UIImageJPEGRepresentation(current, kQuality);
  }
  return data;
}
