// PNGs decoded reduced while their rows are read: each pixel the average of
// the block it covers, for every colour type, bit depth and interlacing.

#include <gtest/gtest.h>
#include <png.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "graphics/ImageCodec.h"

namespace {

// One input variant. The colour type and bit depth go to libpng as they are, so they must be a
// pair PNG allows: grey at 1 bit is valid, RGB at 4 is not.
struct PngKind {
  const char* name;
  int colorType;
  int bitDepth;
  bool interlaced;
};

// libpng calls this for successive runs of output. The io pointer is the Data handed to
// png_set_write_fn, so that object has to live until writing ends.
void appendReducedTestBytes(png_structp png, png_bytep bytes, png_size_t length) {
  auto* out = static_cast<Data*>(png_get_io_ptr(png));
  out->insert(out->end(), bytes, bytes + length);
}

// A w x h PNG of the kind, its samples a varied pattern (some alpha where
// the kind has it), written with libpng.
Data reducedTestPng(const PngKind& kind, int w, int h) {
  Data out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng reports errors by jumping back here. A failed write then returns empty Data, which the
  // first test asserts against.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return {};
  }
  png_set_write_fn(png, &out, appendReducedTestBytes, nullptr);
  png_set_IHDR(png, info, png_uint_32(w), png_uint_32(h), kind.bitDepth, kind.colorType,
               kind.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  if (kind.colorType == PNG_COLOR_TYPE_PALETTE) {
    std::vector<png_color> palette(16);
    // The last entry, i = 15, is (240, 75, 105), so every component stays within a byte.
    for (int i = 0; i < 16; ++i) palette[size_t(i)] = {png_byte(i * 16), png_byte(255 - i * 12), png_byte(i * 7)};
    png_set_PLTE(png, info, palette.data(), 16);
  }
  png_write_info(png, info);
  // PNG stores 16-bit samples high byte first, so samples laid down by a little-endian host need
  // their bytes swapped on the way out.
  if (kind.bitDepth == 16) png_set_swap(png);  // rows below hold native 16-bit samples
  const int channels = png_get_channels(png, info);
  const int bytesPerSample = kind.bitDepth == 16 ? 2 : 1;
  // Rows start zeroed, which the packed branch below depends on because it ORs samples into shared
  // bytes.
  std::vector<std::vector<png_byte>> rows(size_t(h), std::vector<png_byte>(png_get_rowbytes(png, info)));
  for (int y = 0; y < h; ++y) {
    auto& row = rows[size_t(y)];
    if (kind.bitDepth < 8) {
      for (int x = 0; x < w; ++x) {
        const int value = (x * 3 + y * 5) % (1 << kind.bitDepth);
        const int bit = x * kind.bitDepth;
        // The leftmost pixel takes the highest bits. At 4 bits, x = 0 shifts by 4 and x = 1 by 0;
        // at 1 bit, x = 9 lands in byte 1 shifted by 6.
        row[size_t(bit / 8)] |= png_byte(value << (8 - kind.bitDepth - bit % 8));
      }
      continue;
    }
    for (int x = 0; x < w; ++x) {
      for (int c = 0; c < channels; ++c) {
        // Palette indices wrap at 16 because only 16 entries are written.
        int value = kind.colorType == PNG_COLOR_TYPE_PALETTE ? (x + y) % 16 : (x * 37 + y * 11 + c * 70) % 256;
        const bool alpha = (kind.colorType & PNG_COLOR_MASK_ALPHA) && c == channels - 1;
        // Every third diagonal is fully transparent and the rest have alpha 128 to 255.
        // Transparent pixels can keep a nonzero colour, so averaging before premultiplying would
        // give different results.
        if (alpha) value = (x + y) % 3 == 0 ? 0 : 128 + (x * y) % 128;
        if (bytesPerSample == 2) {
          // Multiplying by 257 repeats the byte in both halves, spreading 0 to 255 over the full
          // 16-bit range: 128 becomes 0x8080 and 255 becomes 65535.
          auto* sample = reinterpret_cast<uint16_t*>(&row[size_t((x * channels + c) * 2)]);
          *sample = uint16_t(value * 257);
        } else {
          row[size_t(x * channels + c)] = png_byte(value);
        }
      }
    }
  }
  std::vector<png_bytep> pointers;
  for (auto& row : rows) pointers.push_back(row.data());
  // Takes the whole picture at once, so libpng can run the Adam7 passes itself for the interlaced
  // kind.
  png_write_image(png, pointers.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

}  // namespace

// The reference is computed here from the full decode, so a fault shared by both decoders would
// not show; what is checked is that reducing agrees with decoding whole and then averaging.
TEST(PNGReduced, EveryKindAveragesItsBlocksAsTheWholeDecodeWould) {
  const std::vector<PngKind> kinds = {
      {"RGBA 8", PNG_COLOR_TYPE_RGB_ALPHA, 8, false}, {"RGB 8", PNG_COLOR_TYPE_RGB, 8, false},
      {"grey 1", PNG_COLOR_TYPE_GRAY, 1, false},      {"grey 4", PNG_COLOR_TYPE_GRAY, 4, false},
      {"palette 8", PNG_COLOR_TYPE_PALETTE, 8, false}, {"grey+alpha 16", PNG_COLOR_TYPE_GRAY_ALPHA, 16, false},
      {"RGBA 16", PNG_COLOR_TYPE_RGB_ALPHA, 16, false}, {"RGB 16", PNG_COLOR_TYPE_RGB, 16, false}, {"RGBA 8 interlaced", PNG_COLOR_TYPE_RGB_ALPHA, 8, true},
  };
  const int w = 37, h = 23;  // not a multiple of any factor: the last blocks are partial
  for (const auto& kind : kinds) {
    const Data bytes = reducedTestPng(kind, w, h);
    ASSERT_FALSE(bytes.empty()) << kind.name;
    const CGImageRef whole = ImageCodec::decodePNG(bytes);
    ASSERT_TRUE(whole) << kind.name;
    // Factor 1 must reproduce the full size, while 64 exceeds both sides and collapses the picture
    // to a single pixel.
    for (int factor : {1, 2, 3, 8, 64}) {
      SCOPED_TRACE(std::string(kind.name) + ", factor " + std::to_string(factor));
      const CGImageRef reduced = ImageCodec::decodePNGReduced(bytes, factor);
      ASSERT_TRUE(reduced);
      // Sizes round up so that partial blocks keep a pixel: at factor 8, 37 x 23 becomes 5 x 3.
      ASSERT_EQ(reduced->width(), (w + factor - 1) / factor);
      ASSERT_EQ(reduced->height(), (h + factor - 1) / factor);
      EXPECT_EQ(reduced->hasAlpha(), bool(kind.colorType & PNG_COLOR_MASK_ALPHA));
      int worst = 0;
      for (int oy = 0; oy < reduced->height(); ++oy) {
        for (int ox = 0; ox < reduced->width(); ++ox) {
          // The block's average of premultiplied channels of the whole decode.
          long sum[4] = {0, 0, 0, 0}, count = 0;
          // Clipping to the image makes count the number of pixels really covered. At factor 8 the
          // bottom right block spans x 32 to 36 and y 16 to 22, so it divides by 35, not 64.
          for (int y = oy * factor; y < std::min(h, (oy + 1) * factor); ++y) {
            for (int x = ox * factor; x < std::min(w, (ox + 1) * factor); ++x, ++count) {
              const uint32_t p = whole->pixels()[size_t(y) * size_t(w) + size_t(x)];
              for (int c = 0; c < 4; ++c) sum[c] += (p >> (8 * c)) & 0xFF;
            }
          }
          const uint32_t got = reduced->pixels()[size_t(oy) * size_t(reduced->width()) + size_t(ox)];
          for (int c = 0; c < 4; ++c) {
            // Adding half the count rounds to nearest: a sum of 10 over 4 pixels gives 3, not 2.
            const long expected = (sum[c] + count / 2) / count;
            worst = std::max(worst, int(std::labs(long((got >> (8 * c)) & 0xFF) - expected)));
          }
        }
      }
      EXPECT_LE(worst, 2) << "rounding of premultiplied samples differs by a step at most";
    }
  }
}

TEST(PNGReduced, KeepsTheLimitsAndRefusesWhatIsNoPng) {
  const Data png = reducedTestPng({"RGB 8", PNG_COLOR_TYPE_RGB, 8, false}, 64, 64);
  const size_t saved = ImageCodec::maxPixelCount();
  // The file has 4096 pixels and the limit is 4032. The reduced 16 x 16 result would fit easily,
  // so only a check on the source size refuses it.
  ImageCodec::setMaxPixelCount(64 * 63);
  EXPECT_FALSE(ImageCodec::decodePNGReduced(png, 4)) << "the limit counts the file's pixels, not the reduced ones";
  // The limit outlives the call that set it, so it is restored before the decodes below and for
  // later tests.
  ImageCodec::setMaxPixelCount(saved);
  EXPECT_TRUE(ImageCodec::decodePNGReduced(png, 4));
  // Half the bytes still include the intact header, so the refusal has to come from the missing
  // image data; no partial picture is accepted.
  const Data truncated(png.begin(), png.begin() + long(png.size() / 2));
  EXPECT_FALSE(ImageCodec::decodePNGReduced(truncated, 4));
  EXPECT_FALSE(ImageCodec::decodePNGReduced(Data{'n', 'o', 'p', 'e'}, 4));
}

TEST(PNGReduced, DecodingWithinABudgetPicksTheLargestSizeThatFits) {
  const Data png = reducedTestPng({"RGB 8", PNG_COLOR_TYPE_RGB, 8, false}, 1000, 600);
  const Data jpeg = ImageCodec::encodeJPEG(*ImageCodec::decodePNG(png), 80);
  struct Case {
    const char* format;
    size_t budget;
    int width, height;
  };
  // The budget is inclusive. PNG sizes divide by whole factors: 599999 needs factor 2 (150000
  // pixels), and 149999 needs factor 3, whose width rounds up to 334. JPEG sizes step by eighths,
  // so 599999 gives 7/8, or 875 x 525. A budget of 10 still returns the 1/8 size, although its
  // 9375 pixels exceed it.
  const std::vector<Case> cases = {
      {"png", 600000, 1000, 600}, {"png", 599999, 500, 300}, {"png", 150000, 500, 300},
      {"png", 149999, 334, 200},  {"jpeg", 600000, 1000, 600}, {"jpeg", 599999, 875, 525},
      {"jpeg", 10, 125, 75},  // never below an eighth
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.format) + " within " + std::to_string(c.budget));
    const CGImageRef image = ImageCodec::decodeWithinPixels(std::string(c.format) == "png" ? png : jpeg, c.budget);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width(), c.width);
    EXPECT_EQ(image->height(), c.height);
  }
}
