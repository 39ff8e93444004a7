// The boutique feed holding 100 posts (texts of several lengths, pictures
// of several sizes from the picture folder, reposts with and without a
// picture, avatars in the image cache), its list scrolled from top to
// bottom in steps of half a screen, each step laid out:
//
//   BoutiqueScroll/FirstPass   the feed answer handled (parse, reload) and
//                              the first pass: every row measured and its
//                              heights stored in the records
//   BoutiqueScroll/SecondPass  the list reloaded and scrolled again: the
//                              heights are read from the records
//   BoutiqueRowHeights         the heights of the 100 fresh records alone
//
// The ratio SecondPass / FirstPass is what a second scroll costs: the
// heights come from the records and the cells (with the pictures they
// already show) are reused; BoutiqueRowHeights isolates the heights' part.
// The argument is 1 for the feed with its pictures, 0 for the same posts
// without any.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "common/ThemeManager.h"
#include "community/microblog/DravoBoutiqueViewController.h"
#include "foundation/NSBundle.h"
#include "foundation/NSRunLoop.h"
#include "foundation/Sandbox.h"
#include "graphics/CGContext.h"
#include "graphics/UIImage.h"
#include "net/RemoteImageLoader.h"
#include "shell/UIBGNavigationController.h"

namespace {

constexpr int kItems = 100;

void writeFile(const std::string& path, const Data& bytes) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

Data jpeg(int width, int height, double shade) {
  UIGraphicsBeginImageContextWithOptions(CGSizeMake(width, height), true, 1);
  auto c = UIGraphicsGetCurrentContext();
  CGContextSetFillColorWithColor(c, UIColor::colorWithRGBA(shade, 0.6, 1 - shade, 1));
  CGContextFillRect(c, CGRectMake(0, 0, width, height));
  auto image = UIGraphicsGetImageFromCurrentImageContext();
  UIGraphicsEndImageContext();
  return UIImageJPEGRepresentation(image, 0.8);
}

// The feed answer, with every picture it names in the picture folder and
// every avatar in the image cache.
const std::string& pictureFeedAnswer() {
  static const std::string body = [] {
    std::string home = (std::filesystem::temp_directory_path() / "kl-bench-boutique-XXXXXX").string();
    if (!mkdtemp(home.data())) std::abort();
    (void)Sandbox::setHome(home);
    NSBundle::setMainBundlePath(KL_SOURCE_DIR "/resources");
    // Nothing may leave the machine: the service's hosts are a closed port.
    NSBundle::mainBundle().setSettingsOverrides(
        Json{{"KLApiHost", "127.0.0.1:9"}, {"KLStatisticsHost", "127.0.0.1:9"}, {"KLWebHost", "127.0.0.1:9"}});
    NSRunLoop::main().bindToCurrentThread();

    struct Picture {
      const char* name;
      int w, h;
    };
    const Picture pictures[] = {{"wide", 640, 480}, {"narrow", 200, 150}, {"tall", 300, 600}, {"strip", 640, 160}};
    const std::string folder = DravoContentImageView::dravoImageCachePath();
    for (const auto& p : pictures) {
      const std::string url = std::string("http://127.0.0.1:9/pic/") + p.name + ".jpg";
      writeFile(folder + "/" + DravoContentImageView::pictureKey(url), jpeg(p.w, p.h, p.w / 700.0));
    }
    auto& loader = RemoteImageLoader::shared();
    const Data avatar = jpeg(80, 80, 0.3);
    for (int u = 0; u < 5; ++u) {
      const std::string url = "http://127.0.0.1:9/avatar/" + std::to_string(u) + ".jpg";
      writeFile(loader.cachePathForURL(url), avatar);
      if (!loader.imageFromDiskNow(url)) std::abort();
    }

    const std::string line = "今天的更新太精彩了，画风越来越好，强烈推荐给大家！";
    Json data = Json::array();
    for (int i = 0; i < kItems; ++i) {
      const std::string uid = std::to_string(i % 5);
      Json user = {{"id", 2001000200 + i % 5}, {"name", "作者 &amp; " + uid}, {"screen_name", "作者" + uid},
                   {"profile_image_url", "http://127.0.0.1:9/avatar/" + uid + ".jpg"}, {"verified", i % 3 == 0},
                   {"verified_type", i % 2}};
      std::string text = "第" + std::to_string(i) + "条：";
      for (int k = 0; k <= i % 4; ++k) text += line;
      Json post = {{"idstr", std::to_string(3552000000000000LL + i)}, {"text", text}, {"user", user},
                   {"source", "<a href=\"x\">KoluLumeta</a>"}, {"comments_count", i}};
      Json item = {{"id", std::to_string(900000 - i)}, {"share_content", "分享"}};
      const Picture& picture = pictures[i % 4];
      const std::string url = std::string("http://127.0.0.1:9/pic/") + picture.name + ".jpg";
      if (i % 2 == 0) {
        post["bmiddle_pic"] = url;
        item["bmiddle_pic_width"] = picture.w;
        item["bmiddle_pic_height"] = picture.h;
      }
      if (i % 5 == 1) {
        Json original = {{"user", {{"name", "原作者"}}}, {"text", line + line}};
        if (i % 10 == 1) {
          original["bmiddle_pic"] = url;
          original["bmiddle_pic_width"] = picture.w;
          original["bmiddle_pic_height"] = picture.h;
        }
        post["retweeted_status"] = original;
      }
      item["content"] = post;
      data.push_back(item);
    }
    return Json{{"code", 1}, {"data", data}, {"total", kItems}}.dump();
  }();
  return body;
}

// The same posts without any picture.
const std::string& feedAnswer(bool withPictures) {
  if (withPictures) return pictureFeedAnswer();
  static const std::string plain = [] {
    Json answer = Json::parse(pictureFeedAnswer());
    for (auto& item : answer["data"]) {
      item["content"].erase("bmiddle_pic");
      if (item["content"].contains("retweeted_status")) item["content"]["retweeted_status"].erase("bmiddle_pic");
    }
    return answer.dump();
  }();
  return plain;
}

// A feed screen with its view loaded at the channel's size, its own first
// request (to the closed port) failed and handled, so that no earlier
// screen is left waiting with its refresh button spinning.
DravoBoutiqueViewController::Ptr makeFeed() {
  auto feed = std::make_shared<DravoBoutiqueViewController>();
  feed->view()->setFrame(CGRectMake(0, 0, 320, 368));
  if (!NSRunLoop::main().runUntil([&] { return !feed->isRequesting(); }, 10)) std::abort();
  return feed;
}

// Top to bottom in steps of half a screen; the rows laid out at each step.
long scrollThrough(const DravoBoutiqueViewController& feed) {
  auto table = feed.tableView();
  const double height = table->bounds().size.height;
  const double end = table->contentSize().height - height;
  long cells = 0;
  for (double y = 0;; y = std::min(end, y + height / 2)) {
    table->setContentOffset(CGPointMake(0, y));
    table->layoutIfNeeded();
    cells += static_cast<long>(table->visibleCells().size());
    if (y >= end) break;
  }
  return cells;
}

void BM_BoutiqueScroll_FirstPass(benchmark::State& state) {
  const std::string& body = feedAnswer(state.range(0) != 0);
  for (auto _ : state) {
    state.PauseTiming();
    auto feed = makeFeed();
    state.ResumeTiming();
    feed->handleFeedAnswer(body, true);
    benchmark::DoNotOptimize(scrollThrough(*feed));
    state.PauseTiming();
    if (feed->feedItems().size() != kItems) std::abort();
    feed.reset();
    state.ResumeTiming();
  }
}

void BM_BoutiqueScroll_SecondPass(benchmark::State& state) {
  const std::string& body = feedAnswer(state.range(0) != 0);
  auto feed = makeFeed();
  feed->handleFeedAnswer(body, true);
  scrollThrough(*feed);
  const int measured = DravoBoutiqueViewController::measureCount();
  for (auto _ : state) {
    feed->tableView()->setContentOffset(CGPointMake(0, 0));
    feed->tableView()->reloadData();
    benchmark::DoNotOptimize(scrollThrough(*feed));
  }
  if (DravoBoutiqueViewController::measureCount() != measured) std::abort();  // nothing measured again
}

// The row heights of the 100 fresh records alone: what the second pass
// no longer does.
void BM_BoutiqueRowHeights(benchmark::State& state) {
  const Json answer = Json::parse(feedAnswer(state.range(0) != 0));
  for (auto _ : state) {
    state.PauseTiming();
    Json data = answer["data"];
    state.ResumeTiming();
    double total = 0;
    for (auto& item : data) total += DravoBoutiqueViewController::calculateCellHeight(item);
    benchmark::DoNotOptimize(total);
  }
}

BENCHMARK(BM_BoutiqueRowHeights)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BoutiqueScroll_FirstPass)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BoutiqueScroll_SecondPass)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
