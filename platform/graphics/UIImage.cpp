/*
 * Loads, caches, derives and draws images, each a bitmap with a scale and an orientation, some
 * with a list of frames. File bytes are sniffed, decoded and wrapped; named lookups add a search
 * over candidate paths and a cache. Resizing, cropping and setting caps return a new image and
 * leave the old one as it is, so a cached image can be shared. One mutex guards the resources
 * folder, the cache and the record of reported names, and is not held while an image file is read
 * or decoded.
 */
#include "graphics/UIImage.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <set>

#include "foundation/Log.h"
#include "foundation/NSBundle.h"
#include "graphics/CGContext.h"
#include "graphics/ImageCodec.h"

namespace fs = std::filesystem;

namespace {

// Not recursive: resourcesRoot() takes it, so call that before locking.
std::mutex namedMutex;
std::string configuredRoot;
std::map<std::string, UIImage::Ptr>& namedCache() {
  static auto* cache = new std::map<std::string, UIImage::Ptr>();
  return *cache;
}

std::optional<Data> readFile(const std::string& path) {
  std::error_code ec;
  // The error_code overload gives false for a missing path in place of throwing. An empty file
  // still counts as read.
  if (!fs::is_regular_file(path, ec)) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  Data data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return data;
}

// Candidate files for a name, best first: "@2x" before plain at scale 2; a
// name without extension tries .png, then .jpg and .gif.
std::vector<std::string> candidatePaths(const std::string& root, const std::string& name) {
  const fs::path p(name);
  std::string stem = p.stem().string(), ext = p.extension().string();
  const std::string dir = p.parent_path().string();
  std::vector<std::string> extensions = ext.empty() ? std::vector<std::string>{".png", ".jpg", ".gif"}
                                                    : std::vector<std::string>{ext};
  // A suffix in the name is cut off here and put back below, so "star@2x" does not become
  // "star@2x@2x"; it tries the @2x file first even at scale 1.
  const bool given2x = stem.size() > 3 && stem.ends_with("@2x");
  if (given2x) stem.resize(stem.size() - 3);
  const bool prefer2x = UIGraphicsGetMainScreenScale() >= 2;
  std::vector<std::string> out;
  for (const auto& e : extensions) {
    const fs::path base = fs::path(root) / dir;
    if (prefer2x || given2x) out.push_back((base / (stem + "@2x" + e)).string());
    out.push_back((base / (stem + e)).string());
    if (!prefer2x && !given2x) out.push_back((base / (stem + "@2x" + e)).string());
  }
  return out;
}

// Turns away names whose spelling leaves the resources folder: joining an absolute path would
// replace the root, and ".." would climb out of it. Whole path parts are compared, so "a..b.png"
// passes.
bool isUnsafeName(const std::string& name) {
  if (name.empty() || name.find('\0') != std::string::npos || name.front() == '/') return true;
  for (const auto& part : fs::path(name))
    if (part == "..") return true;
  return false;
}

}  // namespace

// A zero, negative or NaN scale becomes 1, since size() divides by it.
UIImage::UIImage(CGImageRef bitmap, double scale, UIImageOrientation orientation)
    : bitmap_(std::move(bitmap)), scale_(scale > 0 ? scale : 1), orientation_(orientation) {}

UIImage::Ptr UIImage::imageWithCGImage(CGImageRef image, double scale, UIImageOrientation orientation) {
  if (!image) return nullptr;
  return std::make_shared<UIImage>(std::move(image), scale, orientation);
}

UIImage::Ptr UIImage::imageWithData(const Data& data, double scale) {
  return imageWithCGImage(ImageCodec::decode(data), scale);
}

UIImage::Ptr UIImage::imageWithContentsOfFile(const std::string& path) {
  auto data = readFile(path);
  if (!data) return nullptr;
  const bool is2x = fs::path(path).stem().string().ends_with("@2x");
  // A GIF that yields no frames falls through to the plain decoder; imageNamedIfPresent() moves on
  // to its next candidate instead.
  if (ImageCodec::sniffFormat(*data) == ImageCodec::ImageFormat::GIF) {
    if (auto animated = animatedImageWithGIFData(*data, is2x ? 2 : 1)) return animated;
  }
  return imageWithData(*data, is2x ? 2 : 1);
}

void UIImage::setResourcesRoot(const std::string& path) {
  std::lock_guard lock(namedMutex);
  configuredRoot = path;
  namedCache().clear();
}

std::string UIImage::resourcesRoot() {
  std::lock_guard lock(namedMutex);
  if (!configuredRoot.empty()) return configuredRoot;
  return NSBundle::mainBundle().resourcePath();
}

void UIImage::clearNamedImageCache() {
  std::lock_guard lock(namedMutex);
  namedCache().clear();
}

void UIImage::removeUnusedNamedImages() {
  std::lock_guard lock(namedMutex);
  // A count of 1 means that only the cache holds the image. Lookups copy the pointer under the
  // same mutex, so none can take it between the test and the erase.
  std::erase_if(namedCache(), [](const auto& entry) { return entry.second.use_count() == 1; });
}

UIImage::Ptr UIImage::imageNamedIfPresent(const std::string& name) {
  if (isUnsafeName(name)) return nullptr;
  const std::string root = resourcesRoot();
  // Keyed by folder too, so pointing the bundle elsewhere never serves old images.
  const std::string key = root + '\n' + name;
  {
    std::lock_guard lock(namedMutex);
    auto it = namedCache().find(key);
    if (it != namedCache().end()) return it->second;
  }
  // Runs unlocked, so a slow file does not hold up other names. Misses are not stored: an absent
  // name searches the disk at each call.
  for (const auto& path : candidatePaths(root, name)) {
    auto data = readFile(path);
    if (!data) continue;
    const double scale = fs::path(path).stem().string().ends_with("@2x") ? 2 : 1;
    Ptr image = ImageCodec::sniffFormat(*data) == ImageCodec::ImageFormat::GIF ? animatedImageWithGIFData(*data, scale)
                                                                                 : imageWithData(*data, scale);
    if (!image) continue;
    // Another thread may have read the same name meanwhile: the first one
    // stored stays, so a name always gives one image.
    std::lock_guard lock(namedMutex);
    return namedCache().try_emplace(key, image).first->second;
  }
  return nullptr;
}

UIImage::Ptr UIImage::imageNamed(const std::string& name) {
  if (auto image = imageNamedIfPresent(name)) return image;
  static std::set<std::string>* reported = new std::set<std::string>();
  const std::string root = resourcesRoot();
  {
    // Said once per name and folder: screens redraw often.
    std::lock_guard lock(namedMutex);
    if (reported->insert(root + '\n' + name).second)
      Log::warn() << "image \"" << name << "\" not found in " << root << "; drawing a placeholder";
  }
  return placeholderImage();
}

UIImage::Ptr UIImage::placeholderImage(CGSize size) {
  const double scale = 2;
  // A 20 by 10 point box becomes 40 by 20 pixels. The minimum keeps a zero or negative size from
  // giving an empty bitmap.
  const int w = std::max(2, int(std::ceil(size.width * scale))), h = std::max(2, int(std::ceil(size.height * scale)));
  std::vector<uint32_t> pixels(size_t(w) * size_t(h), 0xFFC8C8C8u);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (x < 2 || y < 2 || x >= w - 2 || y >= h - 2) pixels[size_t(y) * size_t(w) + size_t(x)] = 0xFFA0A0A0u;
  auto image = std::make_shared<UIImage>(CGImage::create(w, h, std::move(pixels), false), scale, UIImageOrientationUp);
  // Caps on the one-point frame so the box stretches to any size with a crisp edge.
  if (w > 4 && h > 4) {
    image->capInsets_ = UIEdgeInsetsMake(1, 1, 1, 1);
    image->resizingMode_ = UIImageResizingModeStretch;
  }
  image->placeholder_ = true;
  return image;
}

UIImage::Ptr UIImage::animatedImageWithGIFData(const Data& data, double scale) {
  auto decoded = ImageCodec::decodeGIF(data);
  if (!decoded || decoded->frames.empty()) return nullptr;
  // A single frame gives a still image, with no frame list and no duration.
  if (decoded->frames.size() == 1) return imageWithCGImage(decoded->frames.front(), scale);
  auto image = std::make_shared<UIImage>(decoded->frames.front(), scale, UIImageOrientationUp);
  for (size_t i = 0; i < decoded->frames.size(); ++i) {
    image->frames_.push_back(imageWithCGImage(decoded->frames[i], scale));
    image->frameDurations_.push_back(decoded->delays[i]);
    image->duration_ += decoded->delays[i];
  }
  return image;
}

UIImage::Ptr UIImage::animatedImageWithImages(std::vector<Ptr> images, double duration) {
  std::erase(images, nullptr);
  if (images.empty()) return nullptr;
  const size_t n = images.size();
  // Negated so that NaN also takes the default of 30 images a second: 15 images last 0.5 seconds.
  if (!(duration > 0)) duration = double(n) / 30.0;
  // The first image must be read before the list is moved away below.
  auto image = std::make_shared<UIImage>(images.front()->bitmap_, images.front()->scale_, images.front()->orientation_);
  image->frames_ = std::move(images);
  image->frameDurations_.assign(n, duration / double(n));
  image->duration_ = duration;
  return image;
}

CGSize UIImage::size() const {
  const double w = pixelWidth() / scale_, h = pixelHeight() / scale_;
  // Quarter turns swap the sides: 200 by 100 pixels at scale 2 measure 100 by 50 points upright,
  // 50 by 100 turned.
  const bool turned = orientation_ == UIImageOrientationLeft || orientation_ == UIImageOrientationRight ||
                      orientation_ == UIImageOrientationLeftMirrored || orientation_ == UIImageOrientationRightMirrored;
  return turned ? CGSizeMake(h, w) : CGSizeMake(w, h);
}

UIImage::Ptr UIImage::resizableImageWithCapInsets(UIEdgeInsets capInsets) const {
  return resizableImageWithCapInsets(capInsets, UIImageResizingModeTile);
}

UIImage::Ptr UIImage::resizableImageWithCapInsets(UIEdgeInsets capInsets, UIImageResizingMode mode) const {
  // Works on a copy, so the original, which the cache may share, keeps its own caps.
  auto image = std::make_shared<UIImage>(*this);
  auto nonNegative = [](double v) { return std::max(0.0, v); };
  image->capInsets_ = {nonNegative(capInsets.top), nonNegative(capInsets.left), nonNegative(capInsets.bottom),
                       nonNegative(capInsets.right)};
  image->resizingMode_ = mode;
  return image;
}

UIImage::Ptr UIImage::stretchableImageWithLeftCapWidth(int leftCapWidth, int topCapHeight) const {
  const CGSize s = size();
  const double left = std::max(0, leftCapWidth), top = std::max(0, topCapHeight);
  // Leaves one point to stretch: a width of 21 with a left cap of 10 gives a right cap of 21 - 10
  // - 1 = 10. Without a left cap the whole width stretches.
  const double right = left > 0 ? std::max(0.0, s.width - left - 1) : 0;
  const double bottom = top > 0 ? std::max(0.0, s.height - top - 1) : 0;
  return resizableImageWithCapInsets(UIEdgeInsetsMake(top, left, bottom, right), UIImageResizingModeStretch);
}

// Width and height are those of the stored bitmap, before orientation applies. The scale is kept,
// so half the pixels give half the size in points; caps and frames are not carried over.
UIImage::Ptr UIImage::resizedToPixelSize(int width, int height) const {
  if (!bitmap_ || width < 1 || height < 1) return nullptr;
  auto context = CGContext::createBitmapContext(width, height, !bitmap_->hasAlpha());
  if (!context) return nullptr;
  cairo_t* cr = context->cairo();
  cairo_identity_matrix(cr);  // y down, in pixels
  // Must precede cairo_set_source_surface(), which ties the source to the transform in force at
  // that moment.
  cairo_scale(cr, double(width) / bitmap_->width(), double(height) / bitmap_->height());
  // Wraps the pixels without copying, so bitmap_ must outlive the surface. The const_cast holds
  // because cairo only reads a source.
  cairo_surface_t* s = cairo_image_surface_create_for_data(
      reinterpret_cast<unsigned char*>(const_cast<uint32_t*>(bitmap_->pixels())), CAIRO_FORMAT_ARGB32,
      bitmap_->width(), bitmap_->height(), bitmap_->bytesPerRow());
  cairo_set_source_surface(cr, s, 0, 0);
  // Repeats the edge pixels outward, so filtering at the border does not blend in transparency.
  cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
  // Replaces the target's pixels, alpha included, in place of blending over them.
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_paint(cr);
  cairo_surface_destroy(s);
  auto bitmap = context->makeImage();
  if (!bitmap) return nullptr;
  auto image = std::make_shared<UIImage>(std::move(bitmap), scale_, orientation_);
  return image;
}

// The rectangle counts pixels of the stored bitmap, not points, and takes no account of
// orientation.
UIImage::Ptr UIImage::croppedToPixelRect(CGRect rect) const {
  auto bitmap = CGImageCreateWithImageInRect(bitmap_, rect);
  if (!bitmap) return nullptr;
  return std::make_shared<UIImage>(std::move(bitmap), scale_, orientation_);
}

void UIImage::drawInRect(CGRect rect) const { drawInRect(rect, kCGBlendModeNormal, 1); }

void UIImage::drawInRect(CGRect rect, CGBlendMode blendMode, double alpha) const {
  CGContextDrawUIImage(UIGraphicsGetCurrentContext(), *this, rect, alpha, blendMode);
}

void UIImage::drawAtPoint(CGPoint point) const {
  const CGSize s = size();
  drawInRect(CGRectMake(point.x, point.y, s.width, s.height));
}

void UIImage::drawAsPatternInRect(CGRect rect) const {
  CGContextDrawTiledUIImage(UIGraphicsGetCurrentContext(), *this, rect);
}

Data UIImageJPEGRepresentation(const std::shared_ptr<UIImage>& image, double compressionQuality) {
  if (!image || !image->CGImage()) return {};
  // NaN would pass through std::clamp, so it is replaced first. Quality 0 reaches the encoder as
  // 1, and 0.756 as 76.
  const double q = std::isnan(compressionQuality) ? 0.75 : std::clamp(compressionQuality, 0.0, 1.0);
  return ImageCodec::encodeJPEG(*image->CGImage(), std::max(1, int(std::lround(q * 100))));
}

Data UIImagePNGRepresentation(const std::shared_ptr<UIImage>& image) {
  if (!image || !image->CGImage()) return {};
  // Only the bitmap is handed over, so scale, orientation and further frames are not.
  return ImageCodec::encodePNG(*image->CGImage());
}
