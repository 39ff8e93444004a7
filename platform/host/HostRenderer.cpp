#include "host/HostRenderer.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "foundation/NSDate.h"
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

CGImageRef HostRenderer::renderScreen() {
  auto context = CGContext::createImageContext(screenSize(), true, screenScale());
  if (!context) return nullptr;
  renderScreenInContext(context);
  return context->makeImage();
}

Status HostRenderer::renderKeyWindowToPNG(const std::string& path) {
  auto bitmap = renderScreen();
  if (!bitmap) return Error::make("host", 1, "the screen could not be rendered");
  const Data png = UIImagePNGRepresentation(UIImage::imageWithCGImage(bitmap, screenScale()));
  if (png.empty()) return Error::make("host", 2, "the screenshot could not be encoded");

  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path target(path);
  if (target.has_parent_path()) fs::create_directories(target.parent_path(), ec);
  const std::string temporary = path + ".part";
  std::FILE* file = std::fopen(temporary.c_str(), "wb");
  if (!file) return Error::make("host", 3, "cannot write " + temporary);
  const bool written = std::fwrite(png.data(), 1, png.size(), file) == png.size();
  const bool closed = std::fclose(file) == 0;
  if (!written || !closed) {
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
