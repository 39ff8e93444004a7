#include "host/HostRenderer.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <optional>
#include <system_error>

#include "foundation/NSDate.h"
#include "graphics/ImageCodec.h"
#include "graphics/NSStringDrawing.h"
#include "graphics/UIFont.h"
#include "graphics/UIImage.h"
#include "ui/UIApplication.h"
#include "ui/UIOrientation.h"
#include "ui/UIScreen.h"
#include "ui/UIViewController.h"
#include "ui/UIWindow.h"

namespace {

// In landscape the controllers' views on a window are laid out in landscape
// points (the status bar's strip along their top), while views added
// straight to a window keep the screen's portrait points and turn
// themselves. This maps landscape points onto the portrait screen, as the
// turned device shows them; none in portrait.
std::optional<CGAffineTransform> landscapeToScreen() { return HostRenderer::interfaceToScreen(); }
}  // namespace

std::optional<CGAffineTransform> HostRenderer::interfaceToScreen() {
  const int orientation = UIApplication::sharedApplication()->statusBarOrientation();
  if (!UIInterfaceOrientationIsLandscape(orientation)) return std::nullopt;
  const CGSize screen = UIScreen::mainScreen().bounds().size;
  // Landscape right: the interface's top at the screen's right edge.
  if (orientation == UIInterfaceOrientationLandscapeRight) return CGAffineTransformMake(0, 1, -1, 0, screen.width, 0);
  return CGAffineTransformMake(0, -1, 1, 0, 0, screen.height);
}

namespace {

// A plain status bar: the clock in the middle of a dark strip, along the
// top of the interface however the device is turned.
void drawStatusBar(const CGContextRef& context) {
  auto app = UIApplication::sharedApplication();
  if (app->isStatusBarHidden()) return;
  CGRect bar = app->statusBarFrame();
  if (bar.size.width <= 0 || bar.size.height <= 0) return;
  CGContextSaveGState(context);
  if (const auto turn = landscapeToScreen()) {
    CGContextConcatCTM(context, *turn);
    bar = CGRectMake(0, 0, bar.size.height, bar.size.width);
  }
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

// Moves the context from a layer's superlayer into the layer.
void enterLayer(const CGContextRef& context, const CALayerProperties& p) {
  CGContextTranslateCTM(context, p.position.x, p.position.y);
  CGContextConcatCTM(context, CATransform3DGetAffineTransform(p.transform));
  CGContextTranslateCTM(context, -p.anchorPoint.x * p.bounds.size.width - p.bounds.origin.x,
                        -p.anchorPoint.y * p.bounds.size.height - p.bounds.origin.y);
}

// The layers of the controllers' views that sit straight on the window
// (the root's and those presented over it) and were laid out in landscape;
// a screen that stays upright keeps its portrait points.
std::vector<CALayer*> controllerLayers(const UIWindow::Ptr& window) {
  std::vector<CALayer*> layers;
  for (auto c = window->rootViewController(); c; c = c->presentedViewController()) {
    if (c->isViewLoaded() && c->view()->superview() == window) {
      const CGSize size = c->view()->bounds().size;
      if (size.width > size.height) layers.push_back(c->view()->layer().get());
    }
    if (c->presentedViewController() == c) break;
  }
  return layers;
}

void renderWindow(const CGContextRef& context, const UIWindow::Ptr& window) {
  window->layoutIfNeeded();
  const auto layer = window->layer()->presentationLayer();
  const CALayerProperties& p = layer->properties();
  if (p.hidden) return;
  CGContextSaveGState(context);
  // The window's layer sits in screen space as any layer sits in its superlayer.
  enterLayer(context, p);
  const auto turn = landscapeToScreen();
  if (!turn) {
    window->layer()->renderInContext(context);
    CGContextRestoreGState(context);
    return;
  }
  // Turned: the window's own fill, then each sublayer, the controllers'
  // views turned onto the screen.
  if (p.backgroundColor && p.opacity > 0) {
    CGContextSetFillColorWithColor(context, p.backgroundColor->colorWithAlphaComponent(p.backgroundColor->alpha() * p.opacity));
    CGContextFillRect(context, p.bounds);
  }
  const auto turned = controllerLayers(window);
  std::vector<CALayer::Ptr> subs = window->layer()->sublayers();
  std::stable_sort(subs.begin(), subs.end(),
                   [](const CALayer::Ptr& a, const CALayer::Ptr& b) { return a->zPosition() < b->zPosition(); });
  for (const auto& sub : subs) {
    const auto presented = sub->presentationLayer();  // kept: `s` refers into it
    const CALayerProperties& s = presented->properties();
    if (s.hidden) continue;
    CGContextSaveGState(context);
    if (std::find(turned.begin(), turned.end(), sub.get()) != turned.end()) CGContextConcatCTM(context, *turn);
    enterLayer(context, s);
    sub->renderInContext(context);
    CGContextRestoreGState(context);
  }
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
