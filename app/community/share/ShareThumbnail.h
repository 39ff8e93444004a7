#pragma once
// The thumbnail of a message to the messaging app: JPEG at quality 0.75,
// shrunk until it fits the app's limit of 32768 bytes. The first factor is
// 65536 / (the first encoding's length) when that is below 1, else 0.6;
// each further pass multiplies the factor by 0.6 and scales the previous
// pass's image by it. The loop is bounded: it ends after kMaxPasses or when
// the image cannot shrink further, and then there is no thumbnail at all.

#include <cstddef>
#include <memory>

#include "foundation/Types.h"

class UIImage;

class ShareThumbnail {
 public:
  static constexpr std::size_t kMaxBytes = 32768;
  static constexpr double kQuality = 0.75;
  static constexpr int kMaxPasses = 12;

  // The factor of shrink pass `pass` (from 1) for a first JPEG of `firstLength` bytes.
  static double shrinkFactor(std::size_t firstLength, int pass);
  // The JPEG data to send; empty for no image or one that would not fit.
  static Data thumbnailData(const std::shared_ptr<UIImage>& image);
};
