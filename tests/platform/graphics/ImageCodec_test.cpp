// Decoding real files (progressive, CMYK, palette PNG with alpha, animated
// GIF), refusing bad bytes, DCT-scaled decoding and encode round trips.
#include "graphics/ImageCodec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "GraphicsTestSupport.h"

using namespace ImageCodec;

struct FixtureCase {
  const char* file;
  ImageFormat format;
  int width, height;
  bool hasAlpha;
};
void PrintTo(const FixtureCase& c, std::ostream* os) { *os << c.file; }

class DecodeFixture : public ::testing::TestWithParam<FixtureCase> {};

TEST_P(DecodeFixture, DecodesToItsHeaderSize) {
  const auto& c = GetParam();
  const Data data = readFixture(c.file);
  ASSERT_FALSE(data.empty()) << c.file;
  EXPECT_EQ(sniffFormat(data), c.format);
  const auto header = readHeader(data);
  ASSERT_TRUE(header);
  EXPECT_EQ(header->width, c.width);
  EXPECT_EQ(header->height, c.height);
  const auto image = decode(data);
  ASSERT_TRUE(image) << c.file;
  EXPECT_EQ(image->width(), c.width);
  EXPECT_EQ(image->height(), c.height);
  EXPECT_EQ(image->hasAlpha(), c.hasAlpha);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, DecodeFixture,
                         ::testing::Values(FixtureCase{"progressive.jpg", ImageFormat::JPEG, 800, 1200, false},
                                           FixtureCase{"cmyk.jpg", ImageFormat::JPEG, 200, 300, false},
                                           FixtureCase{"alpha.png", ImageFormat::PNG, 300, 300, true},
                                           FixtureCase{"animated.gif", ImageFormat::GIF, 120, 80, false}),
                         [](const auto& info) {
                           std::string name = info.param.file;
                           std::replace(name.begin(), name.end(), '.', '_');
                           return name;
                         });

TEST(ImageCodec, CmykJpegComesOutInColourNotBlack) {
  const auto image = decodeJPEG(readFixture("cmyk.jpg"));
  ASSERT_TRUE(image);
  // An inverted-CMYK mistake turns the picture into its negative or black;
  // a real picture has pixels that are neither all dark nor all the same.
  int bright = 0;
  for (int y = 0; y < image->height(); y += 10)
    for (int x = 0; x < image->width(); x += 10) {
      const auto p = image->pixelAt(x, y);
      if (p.r + p.g + p.b > 200) ++bright;
    }
  EXPECT_GT(bright, 0);
}

TEST(ImageCodec, PngKeepsTransparencyPremultiplied) {
  const auto image = decodePNG(readFixture("alpha.png"));
  ASSERT_TRUE(image);
  int transparent = 0, opaque = 0;
  for (uint32_t p : image->pixelVector()) {
    const uint32_t a = p >> 24;
    if (a == 0) ++transparent;
    if (a == 255) ++opaque;
    // Premultiplied: no channel exceeds alpha.
    ASSERT_LE((p >> 16) & 0xFF, a);
    ASSERT_LE((p >> 8) & 0xFF, a);
    ASSERT_LE(p & 0xFF, a);
  }
  EXPECT_GT(transparent + opaque, 0);
  EXPECT_LT(opaque, image->width() * image->height());
}

TEST(ImageCodec, AnimatedGifHasEveryFrameWithItsDelay) {
  const auto gif = decodeGIF(readFixture("animated.gif"));
  ASSERT_TRUE(gif);
  ASSERT_EQ(gif->frames.size(), 3u);
  ASSERT_EQ(gif->delays.size(), 3u);
  EXPECT_NEAR(gif->delays[0], 0.1, 1e-9);
  EXPECT_NEAR(gif->delays[1], 0.2, 1e-9);
  EXPECT_NEAR(gif->delays[2], 0.3, 1e-9);
  for (const auto& f : gif->frames) {
    EXPECT_EQ(f->width(), 120);
    EXPECT_EQ(f->height(), 80);
  }
  // The frames differ from one another (each is its own picture, not frame 0 again).
  EXPECT_NE(gif->frames[0]->pixelVector(), gif->frames[1]->pixelVector());
  EXPECT_NE(gif->frames[1]->pixelVector(), gif->frames[2]->pixelVector());
}

TEST(ImageCodec, GarbageAndEmptyBytesGiveNoImage) {
  for (const Data& bad : {readFixture("garbage.jpg"), Data{}, Data{0xFF, 0xD8, 0xFF}, Data{0x89, 'P', 'N', 'G'},
                          Data{'G', 'I', 'F', '8', '9', 'a'}}) {
    EXPECT_FALSE(decode(bad));
    EXPECT_FALSE(decodeJPEG(bad));
    EXPECT_FALSE(decodePNG(bad));
    EXPECT_FALSE(decodeGIF(bad));
  }
}

TEST(ImageCodec, TruncatedProgressiveJpegDoesNotCrashAndKeepsItsSize) {
  const auto image = decodeJPEG(readFixture("truncated.jpg"));
  // Whether a partial picture comes back is the decoder's call; if it does, it has the header's size.
  if (image) {
    EXPECT_EQ(image->width(), 800);
    EXPECT_EQ(image->height(), 1200);
  }
}

// Every prefix of every fixture must decode to nothing or to a sane image: no
// crash, no read past the end (run under ASan to see the latter).
TEST(ImageCodec, EveryTruncationOfEveryFixtureIsSafe) {
  for (const char* file : {"alpha.png", "animated.gif", "cmyk.jpg"}) {
    const Data full = readFixture(file);
    for (size_t len = 0; len < full.size(); len += std::max<size_t>(1, full.size() / 97)) {
      const Data prefix(full.begin(), full.begin() + std::ptrdiff_t(len));
      if (auto image = decode(prefix)) {
        EXPECT_GT(image->width(), 0);
        EXPECT_EQ(image->pixelVector().size(), size_t(image->width()) * size_t(image->height()));
      }
    }
  }
}

TEST(ImageCodec, RefusesImagesAboveThePixelLimit) {
  const size_t saved = maxPixelCount();
  setMaxPixelCount(800 * 1200 - 1);
  EXPECT_FALSE(decodeJPEG(readFixture("progressive.jpg")));
  setMaxPixelCount(saved);
  EXPECT_TRUE(decodeJPEG(readFixture("progressive.jpg")));
}

struct ScaleCase {
  int imageWidth, target, num, denom;
};

TEST(ImageCodec, ScalingFactorIsTheSmallestThatStaysAtLeastTheTarget) {
  for (const auto& c : {ScaleCase{1600, 640, 1, 2}, ScaleCase{800, 640, 7, 8}, ScaleCase{800, 400, 1, 2},
                        ScaleCase{800, 100, 1, 8}, ScaleCase{800, 50, 1, 8}, ScaleCase{640, 640, 1, 1},
                        ScaleCase{300, 640, 1, 1}, ScaleCase{1600, 1000, 5, 8}}) {
    const auto f = jpegScalingFactorToFit(c.imageWidth, c.target);
    EXPECT_EQ(f.num * c.denom, c.num * f.denom) << c.imageWidth << " -> " << c.target << ": got " << f.num << "/"
                                                << f.denom;
  }
}

TEST(ImageCodec, DctScaledDecodeGivesTheScaledSize) {
  const Data data = readFixture("progressive.jpg");
  const auto half = decodeJPEGScaled(data, 1, 2);
  ASSERT_TRUE(half);
  EXPECT_EQ(half->width(), 400);
  EXPECT_EQ(half->height(), 600);
  EXPECT_FALSE(decodeJPEGScaled(data, 1, 3));  // not a DCT factor

  const auto fit = decodeJPEGScaledToFit(data, 300);  // 3/8 gives 300 exactly
  ASSERT_TRUE(fit);
  EXPECT_EQ(fit->width(), 300);
  EXPECT_EQ(fit->height(), 450);
  const auto cmyk = decodeJPEGScaledToFit(readFixture("cmyk.jpg"), 100);
  ASSERT_TRUE(cmyk);
  EXPECT_EQ(cmyk->width(), 100);
  EXPECT_EQ(cmyk->height(), 150);
}

TEST(ImageCodec, JpegRoundTripKeepsSizeAndColour) {
  const auto source = makeGradient(64, 48);
  const Data jpeg = encodeJPEG(*source, 90);
  ASSERT_FALSE(jpeg.empty());
  EXPECT_EQ(sniffFormat(jpeg), ImageFormat::JPEG);
  const auto back = decodeJPEG(jpeg);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->width(), 64);
  EXPECT_EQ(back->height(), 48);
  const auto a = source->pixelAt(32, 24), b = back->pixelAt(32, 24);
  EXPECT_TRUE(near(a, b.r, b.g, b.b, b.a, 16));
  // Lower quality makes a smaller file.
  EXPECT_LT(encodeJPEG(*source, 20).size(), jpeg.size());
}

TEST(ImageCodec, PngRoundTripIsExactIncludingAlpha) {
  const auto source = decodePNG(readFixture("alpha.png"));
  ASSERT_TRUE(source);
  const Data png = encodePNG(*source);
  ASSERT_FALSE(png.empty());
  const auto back = decodePNG(png);
  ASSERT_TRUE(back);
  ASSERT_EQ(back->width(), source->width());
  // Premultiplying after unpremultiplying is exact only to rounding; compare unpremultiplied where opaque enough.
  int mismatches = 0;
  for (int y = 0; y < source->height(); y += 3)
    for (int x = 0; x < source->width(); x += 3) {
      const auto p = source->pixelAt(x, y), q = back->pixelAt(x, y);
      if (p.a != q.a || (p.a > 32 && !near(p, q.r, q.g, q.b, q.a, 4))) ++mismatches;
    }
  EXPECT_EQ(mismatches, 0);
}

TEST(ImageCodec, PngWrittenToAFileFromPaddedRowsIsTheSameAsTheEncodedBytes) {
  // Rows lie further apart than their pixels, as in a drawing surface; the
  // padding holds a colour that must not reach the file.
  for (const bool hasAlpha : {false, true}) {
    SCOPED_TRACE(hasAlpha ? "translucent" : "opaque");
    const auto source = hasAlpha ? decodePNG(readFixture("alpha.png")) : makeGradient(37, 23);
    ASSERT_TRUE(source);
    const int w = source->width(), h = source->height(), rowWords = w + 3;
    std::vector<uint32_t> padded(size_t(rowWords) * size_t(h), 0xFFFF00FFu);
    for (int y = 0; y < h; ++y) {
      std::copy_n(source->pixels() + size_t(y) * size_t(w), w, padded.begin() + size_t(y) * size_t(rowWords));
    }
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    ASSERT_TRUE(writePNG(padded.data(), w, h, size_t(rowWords) * 4, source->hasAlpha(), file));
    std::fflush(file);
    Data written(size_t(std::ftell(file)));
    std::rewind(file);
    ASSERT_EQ(std::fread(written.data(), 1, written.size(), file), written.size());
    std::fclose(file);
    EXPECT_EQ(written, encodePNG(*source));
  }
  // A full device fails the write; rows closer than their pixels are refused.
  const auto image = makeGradient(64, 64);
  if (std::FILE* full = std::fopen("/dev/full", "wb")) {
    EXPECT_FALSE(writePNG(image->pixels(), 64, 64, 256, false, full));
    std::fclose(full);
  }
  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  EXPECT_FALSE(writePNG(image->pixels(), 64, 64, 255, false, file));
  EXPECT_FALSE(writePNG(nullptr, 64, 64, 256, false, file));
  std::fclose(file);
}

namespace {

void put16(Data& out, int value) {
  out.push_back(std::uint8_t(value & 0xFF));
  out.push_back(std::uint8_t((value >> 8) & 0xFF));
}

struct GifFrame {
  int width, height;
  int left = 0, top = 0;
  bool interlaced = false;
};

// A GIF with the given logical screen and one all-zero frame per entry. The
// pixels are stored as 8-bit literal codes with a clear code every 100, so
// every frame really decodes.
Data craftGif(int screenWidth, int screenHeight, const std::vector<GifFrame>& frames) {
  Data out = {'G', 'I', 'F', '8', '9', 'a'};
  put16(out, screenWidth);
  put16(out, screenHeight);
  out.insert(out.end(), {0xF6, 0, 0});  // global palette of 128 colours
  out.insert(out.end(), 128 * 3, 0x80);
  for (const auto& frame : frames) {
    out.push_back(0x2C);
    put16(out, frame.left);
    put16(out, frame.top);
    put16(out, frame.width);
    put16(out, frame.height);
    out.push_back(frame.interlaced ? 0x40 : 0);
    out.push_back(7);  // LZW minimum code size: 8-bit codes, clear = 128, end = 129
    Data codes;
    for (long i = 0; i < long(frame.width) * frame.height; ++i) {
      if (i % 100 == 0) codes.push_back(128);
      codes.push_back(0);
    }
    codes.push_back(129);
    for (size_t at = 0; at < codes.size(); at += 255) {
      const size_t n = std::min<size_t>(255, codes.size() - at);
      out.push_back(std::uint8_t(n));
      out.insert(out.end(), codes.begin() + std::ptrdiff_t(at), codes.begin() + std::ptrdiff_t(at + n));
    }
    out.push_back(0);
  }
  out.push_back(0x3B);
  return out;
}

// A PNG whose header announces the size and whose image data is cut short:
// only a decoder that reads rows before checking the size gets anywhere.
Data craftPng(int width, int height) {
  Data out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  auto chunk = [&out](const char* type, const Data& body) {
    for (int shift : {24, 16, 8, 0}) out.push_back(std::uint8_t((body.size() >> shift) & 0xFF));
    Data crcInput(type, type + 4);
    crcInput.insert(crcInput.end(), body.begin(), body.end());
    out.insert(out.end(), crcInput.begin(), crcInput.end());
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::uint8_t byte : crcInput) {
      crc ^= byte;
      for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    crc ^= 0xFFFFFFFFu;
    for (int shift : {24, 16, 8, 0}) out.push_back(std::uint8_t((crc >> shift) & 0xFF));
  };
  Data header;
  for (int value : {width, height})
    for (int shift : {24, 16, 8, 0}) header.push_back(std::uint8_t((value >> shift) & 0xFF));
  header.insert(header.end(), {8, 0, 0, 0, 0});  // 8-bit grey
  chunk("IHDR", header);
  chunk("IDAT", Data{0x78, 0x9C});
  chunk("IEND", {});
  return out;
}

}  // namespace

TEST(ImageCodec, FramesAndHeadersOverThePixelLimitAreRefusedBeforeDecoding) {
  const size_t saved = maxPixelCount();
  setMaxPixelCount(10000);
  struct Case {
    const char* name;
    Data bytes;
    size_t frames;  // 0: refused
  };
  const Case cases[] = {
      {"frames within the screen and the limit", craftGif(100, 100, {{100, 100}, {50, 50}}), 1},
      {"a small screen with a frame over the limit", craftGif(10, 10, {{10, 10}, {200, 200}, {10, 10}}), 0},
      {"a first frame over the limit", craftGif(10, 10, {{120, 100}}), 0},
      {"a screen over the limit", craftGif(200, 200, {{10, 10}}), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto decoded = decodeGIF(c.bytes);
    EXPECT_EQ(decoded ? decoded->frames.size() : 0u, c.frames);
  }
  // Composed frames together stay under the limit: the later ones are dropped.
  auto many = decodeGIF(craftGif(50, 50, {{50, 50}, {50, 50}, {50, 50}, {50, 50}, {50, 50}}));
  ASSERT_TRUE(many);
  EXPECT_EQ(many->frames.size(), 4u);
  EXPECT_FALSE(decodePNG(craftPng(200, 200)));
  setMaxPixelCount(saved);
  auto whole = decodeGIF(craftGif(10, 10, {{10, 10}, {200, 200}}));
  ASSERT_TRUE(whole);
  EXPECT_EQ(whole->frames.size(), 2u);
}

// Only the part of a frame on the canvas is decoded (an interlaced frame up
// to its last visible row), and the pixels decoded over all frames have a
// limit past which the image is refused like an undecodable one.
TEST(ImageCodec, GifFramesAreClippedToTheCanvasAndDecodedPixelsAreBounded) {
  const size_t savedLimit = maxDecodedGIFPixelCount();
  struct Case {
    const char* name;
    Data bytes;
    size_t decodeLimit;
    size_t frames;  // 0: refused
    size_t decodedPixels;
  };
  const Case cases[] = {
      {"frames within the canvas", craftGif(100, 100, {{100, 100}, {50, 50}}), 1u << 20, 2, 12500},
      {"a frame reaching past the canvas", craftGif(10, 10, {{200, 200}}), 1u << 20, 1, 10 * 200},
      // Passes 1 to 3 hold 100 rows; pass 4 reaches row 9 on its fifth row.
      {"an interlaced frame past the canvas", craftGif(10, 10, {GifFrame{200, 200, 0, 0, true}}), 1u << 20, 1,
       105 * 200},
      {"a frame wholly off the canvas", craftGif(10, 10, {{10, 10}, GifFrame{50, 50, 10, 0}}), 1u << 20, 2, 100},
      {"an offset frame", craftGif(10, 10, {GifFrame{10, 10, 5, 5}}), 1u << 20, 1, 5 * 10},
      {"many frames past the canvas, clipped under the limit", craftGif(10, 10, std::vector<GifFrame>(20, GifFrame{200, 200})),
       20 * 2000, 20, 20 * 2000},
      {"frames at the decode limit", craftGif(100, 100, {{100, 100}, {100, 100}, {100, 100}}), 30000, 3, 30000},
      {"frames over the decode limit", craftGif(100, 100, {{100, 100}, {100, 100}, {100, 100}, {100, 100}}), 30000, 0,
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    setMaxDecodedGIFPixelCount(c.decodeLimit);
    const auto decoded = decodeGIF(c.bytes);
    EXPECT_EQ(decoded ? decoded->frames.size() : 0u, c.frames);
    EXPECT_EQ(decoded ? decoded->decodedPixels : 0u, c.decodedPixels);
  }
  setMaxDecodedGIFPixelCount(savedLimit);

  // The clipped part lands where the frame lies: an offset frame covers only
  // the canvas's lower right quarter.
  const auto offset = decodeGIF(craftGif(10, 10, {GifFrame{10, 10, 5, 5}}));
  ASSERT_TRUE(offset);
  const CGImage& canvas = *offset->frames.front();
  EXPECT_EQ(canvas.pixels()[4 * 10 + 4] >> 24, 0u);
  EXPECT_EQ(canvas.pixels()[5 * 10 + 5], 0xFF808080u);
  EXPECT_EQ(canvas.pixels()[9 * 10 + 9], 0xFF808080u);
}
