// Screen rendering: a representative 320 x 480 screen (navigation bar with a
// back button, Chinese and Latin labels at several sizes and alignments,
// truncation and wrapping, a button with a background image, a 1600 x 2400
// page in aspect-fit and aspect-fill, a rounded bordered layer at alpha 0.5, a
// view turned 30 degrees, a table of 10 rows scrolled 100 points with one
// selected, a switch, a slider, a spinning indicator and a hidden view)
// rendered at scale 2, and written as a PNG screenshot.
//
//   bench_host [--write-png=PATH] [benchmark flags]
// --write-png renders the screen once, writes it to PATH and exits.

#include <benchmark/benchmark.h>
#include <png.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <random>

#include "graphics/CGContext.h"
#include "graphics/ImageCodec.h"
#include "graphics/ScaledImageCache.h"
#include "graphics/UIImage.h"
#include "host/HostRenderer.h"
#include "ui/UIActivityIndicatorView.h"
#include "ui/UIApplication.h"
#include "ui/UIButton.h"
#include "ui/UIImageView.h"
#include "ui/UILabel.h"
#include "ui/UINavigationBar.h"
#include "ui/UINavigationItem.h"
#include "ui/UISlider.h"
#include "ui/UISwitch.h"
#include "ui/UITableView.h"
#include "ui/UIWindow.h"

namespace {

// A noisy 1600 x 2400 page, like a scanned comic page.
UIImage::Ptr pageImage() {
  constexpr int w = 1600, h = 2400;
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> noise(-30, 30);
  std::vector<uint32_t> px(size_t(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      auto c = [](int v) { return uint32_t(std::clamp(v, 0, 255)); };
      const int base = ((x / 100 + y / 150) % 2) ? 210 : 50;
      px[size_t(y) * w + x] =
          0xFF000000u | (c(base + noise(rng)) << 16) | (c(base + noise(rng)) << 8) | c(base + noise(rng));
    }
  return UIImage::imageWithCGImage(CGImage::create(w, h, std::move(px), false));
}

// A small stretchable button background drawn here.
UIImage::Ptr buttonBackground() {
  UIGraphicsBeginImageContextWithOptions({20, 30}, false, 2);
  auto c = UIGraphicsGetCurrentContext();
  CGContextSetFillColorWithColor(c, UIColor::colorWithRGBA(0.85, 0.3, 0.2, 1));
  CGContextFillRect(c, CGRectMake(0, 0, 20, 30));
  CGContextSetFillColorWithColor(c, UIColor::colorWithRGBA(0.6, 0.15, 0.1, 1));
  CGContextFillRect(c, CGRectMake(0, 27, 20, 3));
  auto image = UIGraphicsGetImageFromCurrentImageContext();
  UIGraphicsEndImageContext();
  return image->stretchableImageWithLeftCapWidth(8, 8);
}

class Rows : public UITableViewDataSource {
 public:
  long numberOfRowsInSection(UITableView&, long) override { return 10; }
  std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView& table, const NSIndexPath& path) override {
    auto cell = table.dequeueReusableCellWithIdentifier("row");
    if (!cell) cell = UITableViewCell::create(UITableViewCellStyleSubtitle, "row");
    cell->textLabel()->setText(path.row % 2 ? "第" + std::to_string(path.row + 1) + "话 夜之城" : "Chapter " + std::to_string(path.row + 1));
    cell->detailTextLabel()->setText("更新于 2026-12-17");
    cell->setAccessoryType(path.row % 3 == 0   ? UITableViewCellAccessoryCheckmark
                           : path.row % 3 == 1 ? UITableViewCellAccessoryDisclosureIndicator
                                               : UITableViewCellAccessoryNone);
    return cell;
  }
};

UILabel::Ptr label(CGRect frame, const std::string& text, double size, NSTextAlignment alignment) {
  auto l = UILabel::create(frame);
  l->setText(text);
  l->setFont(UIFont::systemFontOfSize(size));
  l->setTextAlignment(alignment);
  return l;
}

// Builds the screen once and keeps it on show.
struct ProbeScreen {
  UIWindow::Ptr window;
  std::shared_ptr<Rows> rows = std::make_shared<Rows>();

  ProbeScreen() {
    window = UIWindow::create(CGRectMake(0, 0, 320, 480));
    window->setBackgroundColor(UIColor::colorWithWhite(0.93, 1));

    auto bar = UINavigationBar::create(CGRectMake(0, 20, 320, 44));
    bar->setItems({UINavigationItem::create("书架"), UINavigationItem::create("漫画详情 Details")}, false);
    window->addSubview(bar);

    window->addSubview(label(CGRectMake(10, 70, 145, 20), "左对齐 Left aligned", 14, NSTextAlignmentLeft));
    window->addSubview(label(CGRectMake(165, 70, 145, 20), "Right 右对齐", 12, NSTextAlignmentRight));
    auto truncated = label(CGRectMake(10, 92, 145, 22), "一个很长很长的标题会被截断 A very long title", 17,
                           NSTextAlignmentCenter);
    truncated->setLineBreakMode(NSLineBreakByTruncatingTail);
    window->addSubview(truncated);
    auto wrapped = label(CGRectMake(165, 92, 145, 50),
                         "Wrapped text over several lines 文字换行显示在多行之中", 11, NSTextAlignmentLeft);
    wrapped->setNumberOfLines(0);
    window->addSubview(wrapped);

    auto button = UIButton::buttonWithType(UIButtonTypeCustom);
    button->setFrame(CGRectMake(10, 118, 145, 30));
    button->setBackgroundImage(buttonBackground(), UIControlStateNormal);
    button->setTitle("开始阅读", UIControlStateNormal);
    window->addSubview(button);

    const auto page = pageImage();
    auto fit = UIImageView::create(CGRectMake(10, 150, 90, 100));
    fit->setImage(page);
    fit->setContentMode(UIViewContentModeScaleAspectFit);
    fit->setBackgroundColor(UIColor::blackColor());
    window->addSubview(fit);
    auto fill = UIImageView::create(CGRectMake(110, 150, 90, 100));
    fill->setImage(page);
    fill->setContentMode(UIViewContentModeScaleAspectFill);
    fill->setClipsToBounds(true);
    window->addSubview(fill);

    auto rounded = UIView::create(CGRectMake(210, 150, 100, 45));
    rounded->setBackgroundColor(UIColor::colorWithRGBA(0.2, 0.5, 0.9, 1));
    rounded->layer()->setCornerRadius(10);
    rounded->layer()->setBorderWidth(3);
    rounded->layer()->setBorderColor(UIColor::colorWithRGBA(0.1, 0.2, 0.4, 1));
    rounded->setAlpha(0.5);
    window->addSubview(rounded);

    auto turned = label(CGRectMake(205, 205, 110, 24), "旋转 Rotated", 15, NSTextAlignmentCenter);
    turned->setBackgroundColor(UIColor::colorWithRGBA(1, 0.95, 0.7, 1));
    turned->setTransform(CGAffineTransformMakeRotation(M_PI / 6));
    window->addSubview(turned);

    auto table = UITableView::create(CGRectMake(0, 255, 320, 180));
    table->setDataSource(rows);
    window->addSubview(table);
    table->reloadData();
    table->setContentOffset({0, 100});
    table->selectRowAtIndexPath(NSIndexPath::indexPathForRow(3, 0), false, UITableViewScrollPositionNone);

    auto toggle = UISwitch::create(CGRectMake(10, 443, 79, 27));
    toggle->setOn(true);
    window->addSubview(toggle);
    auto slider = UISlider::create(CGRectMake(100, 445, 150, 23));
    slider->setValue(0.4f);
    window->addSubview(slider);
    auto spinner = UIActivityIndicatorView::create(UIActivityIndicatorViewStyleGray);
    spinner->setCenter({285, 456});
    spinner->startAnimating();
    window->addSubview(spinner);

    auto hidden = UIView::create(CGRectMake(0, 0, 320, 480));
    hidden->setBackgroundColor(UIColor::redColor());
    hidden->setHidden(true);
    window->addSubview(hidden);

    window->makeKeyAndVisible();
    window->layoutIfNeeded();
  }
};

ProbeScreen& probe() {
  static ProbeScreen* screen = new ProbeScreen();
  return *screen;
}

// The screen once its images are scaled for their views (the first render
// scales them).
void BM_RenderProbeScreen(benchmark::State& state) {
  probe();
  benchmark::DoNotOptimize(HostRenderer::renderScreen());
  for (auto _ : state) benchmark::DoNotOptimize(HostRenderer::renderScreen());
}
BENCHMARK(BM_RenderProbeScreen)->Unit(benchmark::kMillisecond);

// For comparison: the same screen with no shrunk copies kept, so each page
// image is filtered down from its full size on every frame.
void BM_RenderProbeScreenUncached(benchmark::State& state) {
  probe();
  auto& cache = ScaledImageCache::shared();
  const size_t limit = cache.byteLimit();
  cache.setByteLimit(0);
  for (auto _ : state) benchmark::DoNotOptimize(HostRenderer::renderScreen());
  cache.setByteLimit(limit);
}
BENCHMARK(BM_RenderProbeScreenUncached)->Unit(benchmark::kMillisecond);

// Render and write the screenshot, as the headless driver does for each screen.
void BM_WriteProbeScreenPNG(benchmark::State& state) {
  probe();
  const auto path = std::filesystem::temp_directory_path() / ("bench-host-" + std::to_string(::getpid()) + ".png");
  benchmark::DoNotOptimize(HostRenderer::renderScreen());
  for (auto _ : state) {
    if (!HostRenderer::renderKeyWindowToPNG(path.string())) state.SkipWithError("the screenshot was not written");
  }
  std::filesystem::remove(path);
}
BENCHMARK(BM_WriteProbeScreenPNG)->Unit(benchmark::kMillisecond);

// The PNG encoding alone, of the rendered screen.
void BM_EncodeProbeScreenPNG(benchmark::State& state) {
  probe();
  const auto screen = HostRenderer::renderScreen();
  for (auto _ : state) benchmark::DoNotOptimize(ImageCodec::encodePNG(*screen));
}
BENCHMARK(BM_EncodeProbeScreenPNG)->Unit(benchmark::kMillisecond);

// For comparison: libpng's simplified writer at its default settings, run
// twice (once to learn the size, once to write), straight RGBA.
void BM_EncodeProbeScreenPNGSimplifiedTwice(benchmark::State& state) {
  probe();
  const auto screen = HostRenderer::renderScreen();
  for (auto _ : state) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(screen->width());
    image.height = png_uint_32(screen->height());
    image.format = PNG_FORMAT_BGRA;
    png_alloc_size_t size = 0;
    png_image_write_to_memory(&image, nullptr, &size, 0, screen->pixels(), screen->bytesPerRow(), nullptr);
    Data out(size);
    png_image_write_to_memory(&image, out.data(), &size, 0, screen->pixels(), screen->bytesPerRow(), nullptr);
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_EncodeProbeScreenPNGSimplifiedTwice)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--write-png=", 12) == 0) {
      probe();
      return HostRenderer::renderKeyWindowToPNG(argv[i] + 12) ? 0 : 1;
    }
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
