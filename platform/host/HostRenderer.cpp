#include "host/HostRenderer.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <system_error>

#include "foundation/NSDate.h"
#include "graphics/ImageCodec.h"
#include "graphics/NSStringDrawing.h"
#include "graphics/UIFont.h"
#include "graphics/UIImage.h"
#include "ui/UIApplication.h"
#include "ui/UIScreen.h"
#include "ui/UIWindow.h"

namespace {

// A plain status bar: the clock in the middle of a dark strip.
void drawStatusBar(const CGContextRef& context) {
  auto app = UIApplication::sharedApplication();
  if (app->isStatusBarHidden()) return;
  const CGRect bar = app->statusBarFrame();
  if (bar.size.width <= 0 || bar.size.height <= 0) return;
  CGContextSaveGState(context);
  CGContextSetFillColorWithColor(context, UIColor::colorWithWhite(0.08, 1));
  CGContextFillRect(context, bar);
  const std::time_t now = static_cast<std::time_t>(NSDate::date().timeIntervalSince1970());
  std::tm local{};
  localtime_r(&now, &local);
  char clock[8];
  std::snprintf(clock, sizeof clock, "%02d:%02d", local.tm_hour, local.tm_min);
  auto font = UIFont::boldSystemFontOfSize(12);
  const CGSize size = NSStringDrawing::sizeWithFont(clock, font);
  CGContextSetFillColorWithColor(context, UIColor::whiteColor());
  UIGraphicsPushContext(context);
  NSStringDrawing::drawAtPoint(clock,
                               {bar.origin.x + (bar.size.width - size.width) / 2,
                                bar.origin.y + (bar.size.height - size.height) / 2},
                               font);
  UIGraphicsPopContext();
  CGContextRestoreGState(context);
}

void renderWindow(const CGContextRef& context, const UIWindow::Ptr& window) {
  window->layoutIfNeeded();
  const auto layer = window->layer()->presentationLayer();
  const CALayerProperties& p = layer->properties();
  if (p.hidden) return;
  CGContextSaveGState(context);
  // The window's layer sits in screen space as any layer sits in its superlayer.
  CGContextTranslateCTM(context, p.position.x, p.position.y);
  CGContextConcatCTM(context, CATransform3DGetAffineTransform(p.transform));
  CGContextTranslateCTM(context, -p.anchorPoint.x * p.bounds.size.width - p.bounds.origin.x,
                        -p.anchorPoint.y * p.bounds.size.height - p.bounds.origin.y);
  window->layer()->renderInContext(context);
  CGContextRestoreGState(context);
}

}  // namespace

CGSize HostRenderer::screenSize() { return UIScreen::mainScreen().bounds().size; }

double HostRenderer::screenScale() { return UIScreen::mainScreen().scale(); }

void HostRenderer::renderScreenInContext(const CGContextRef& context) {
  if (!context) return;
  const CGSize size = screenSize();
  CGContextSaveGState(context);
  CGContextSetFillColorWithColor(context, UIColor::blackColor());
  CGContextFillRect(context, CGRectMake(0, 0, size.width, size.height));
  CGContextRestoreGState(context);

  auto windows = UIApplication::sharedApplication()->windows();
  std::stable_sort(windows.begin(), windows.end(),
                   [](const UIWindow::Ptr& a, const UIWindow::Ptr& b) { return a->windowLevel() < b->windowLevel(); });
  for (const auto& window : windows) {
    if (window && window->isVisible() && !window->isHidden()) renderWindow(context, window);
  }
  drawStatusBar(context);
}

std::string HostRenderer::launchImageName() {
  return screenSize().height >= 568 ? "Default-568h@2x.png" : "Default.png";
}

void HostRenderer::renderLaunchScreenInContext(const CGContextRef& context) {
  if (!context) return;
  const CGSize size = screenSize();
  CGContextSaveGState(context);
  CGContextSetFillColorWithColor(context, UIColor::blackColor());
  CGContextFillRect(context, CGRectMake(0, 0, size.width, size.height));
  if (auto image = UIImage::imageNamedIfPresent(launchImageName())) {
    UIGraphicsPushContext(context);
    image->drawInRect(CGRectMake(0, 0, size.width, size.height));
    UIGraphicsPopContext();
  }
  CGContextRestoreGState(context);
  drawStatusBar(context);
}

namespace {

// The screen's pixels, kept from one render to the next. A fresh surface for
// every render costs a page fault for each 4 KiB of it, which on a busy host
// outweighs the drawing many times over.
struct ScreenSurface {
  std::mutex mutex;
  cairo_surface_t* surface = nullptr;
};

ScreenSurface& screenSurface() {
  static auto* kept = new ScreenSurface();
  return *kept;
}

// An opaque context over the kept surface, cleared to black as a new opaque
// image context starts; nullptr for an empty or huge screen. The caller holds
// the surface's lock while it draws and reads.
CGContextRef openScreenContext(ScreenSurface& kept, CGSize size, double scale) {
  if (!(scale > 0) || !(size.width > 0) || !(size.height > 0)) return nullptr;
  const double w = std::ceil(size.width * scale - 1e-9), h = std::ceil(size.height * scale - 1e-9);
  if (w * h > double(ImageCodec::maxPixelCount()) || w > 32767 || h > 32767) return nullptr;
  if (!kept.surface || cairo_image_surface_get_width(kept.surface) != int(w) ||
      cairo_image_surface_get_height(kept.surface) != int(h)) {
    if (kept.surface) cairo_surface_destroy(kept.surface);
    kept.surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(w), int(h));
    if (cairo_surface_status(kept.surface) != CAIRO_STATUS_SUCCESS) {
      cairo_surface_destroy(kept.surface);
      kept.surface = nullptr;
      return nullptr;
    }
  }
  cairo_t* cr = cairo_create(kept.surface);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_paint(cr);
  cairo_destroy(cr);
  return CGContext::createForSurface(kept.surface, scale, true);
}

}  // namespace

CGImageRef HostRenderer::renderScreen() {
  auto& kept = screenSurface();
  std::lock_guard lock(kept.mutex);
  auto context = openScreenContext(kept, screenSize(), screenScale());
  if (!context) return nullptr;
  renderScreenInContext(context);
  return context->makeImage();
}

// Encodes straight from the rendered surface into the file: no copy of the
// pixels and no buffer of encoded bytes is made for a screenshot.
Status HostRenderer::renderKeyWindowToPNG(const std::string& path) {
  auto& kept = screenSurface();
  std::lock_guard lock(kept.mutex);
  auto context = openScreenContext(kept, screenSize(), screenScale());
  if (!context) return Error::make("host", 1, "the screen could not be rendered");
  renderScreenInContext(context);
  cairo_surface_t* surface = context->surface();
  cairo_surface_flush(surface);
  const auto* pixels = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(surface));
  const int width = cairo_image_surface_get_width(surface), height = cairo_image_surface_get_height(surface);
  const auto bytesPerRow = static_cast<size_t>(cairo_image_surface_get_stride(surface));
  if (!pixels) return Error::make("host", 1, "the screen could not be rendered");

  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path target(path);
  if (target.has_parent_path()) fs::create_directories(target.parent_path(), ec);
  const std::string temporary = path + ".part";
  std::FILE* file = std::fopen(temporary.c_str(), "wb");
  if (!file) return Error::make("host", 3, "cannot write " + temporary);
  const bool encoded = ImageCodec::writePNG(pixels, width, height, bytesPerRow, false, file);
  const bool closed = std::fclose(file) == 0;
  if (!encoded || !closed) {
    fs::remove(temporary, ec);
    return Error::make("host", 3, "cannot write " + temporary);
  }
  fs::rename(temporary, target, ec);
  if (ec) {
    fs::remove(temporary, ec);
    return Error::make("host", 3, "cannot move the screenshot to " + path);
  }
  return Status::success();
}
