// The web view's page work for a 100 KB page with a linked style sheet:
// parsing (litehtml's DOM with the default and page styles), layout for the
// screen's width, and the first draw of the screen's worth at scale 2 - each
// step alone, then the whole first draw. Medians of 15 runs.
// Goal: the whole first draw under 30 ms.

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "foundation/Dispatch.h"
#include "foundation/NSRunLoop.h"
#include "graphics/CGContext.h"
#include "ui/UIWebView.h"
#include "ui/WebPage.h"
#include "ui/WebPageView.h"

namespace {

constexpr std::size_t kPageBytes = 100 * 1024;
constexpr char kBase[] = "http://web.example/help/";
constexpr char kSheetURL[] = "http://web.example/help/site.css";

class Resources : public WebPageResources {
 public:
  std::map<std::string, std::string> sheets{{kSheetURL,
                                             "body { margin: 0; font-size: 15px; color: #333; background: #fafafa }"
                                             ".card { margin: 8px; padding: 8px 10px; background: #fff;"
                                             "  border: 1px solid #ddd; border-radius: 6px }"
                                             ".card h2 { font-size: 17px; color: #c33; margin: 0 0 4px 0 }"
                                             ".card p { line-height: 1.5; margin: 4px 0 }"
                                             "a { color: #06c } .meta { color: #999; font-size: 12px }"
                                             "ul.tags li { display: inline-block; margin-right: 6px; padding: 1px 4px;"
                                             "  background: #eef }"}};
  const std::string* styleSheet(const std::string& url) const override {
    auto found = sheets.find(url);
    return found == sheets.end() ? nullptr : &found->second;
  }
  UIImage::Ptr image(const std::string&) const override { return nullptr; }
  void want(const std::string&, bool) override {}
};

// A help page of cards: headings, paragraphs of Chinese and Latin text,
// links and inline lists.
std::string page() {
  std::string body;
  for (int n = 0; body.size() < kPageBytes; ++n) {
    body += "<div class=\"card\"><h2>第" + std::to_string(n) + "个问题：如何把漫画加入书架？</h2>"
            "<p>打开漫画的详情页，点击<b>加入书架</b>按钮。书架会在所有设备之间同步，"
            "离线时也能阅读已经下载的章节。If the shelf does not update, pull down to refresh it.</p>"
            "<p class=\"meta\">更新于 2013-05-0" + std::to_string(n % 9 + 1) + " · <a href=\"/help/" +
            std::to_string(n) + "\">查看详情</a></p><ul class=\"tags\"><li>书架</li><li>同步</li><li>下载</li></ul></div>\n";
  }
  return std::string("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>帮助</title>"
                     "<link rel=\"stylesheet\" href=\"site.css\"><style>.card p b { color: #e60 }</style>"
                     "</head><body>\n") + body + "</body></html>";
}

const std::string& thePage() {
  static const std::string text = page();
  return text;
}

// The screen's worth into a surface at scale 2 that exists already, as the
// window's does.
void draw(WebPage& webPage) {
  static const auto context = CGContext::createImageContext(CGSizeMake(320, 480), true, 2);
  CGContextSetFillColorWithColor(context, UIColor::whiteColor());
  CGContextFillRect(context, CGRectMake(0, 0, 320, 480));
  webPage.draw(context, CGRectMake(0, 0, 320, 480));
}

// Each run's page is dropped outside the timed part: freeing the DOM is no
// part of showing it.
void BM_Parse(benchmark::State& state) {
  Resources resources;
  std::unique_ptr<WebPage> webPage;
  for (auto _ : state) {
    state.PauseTiming();
    webPage.reset();
    state.ResumeTiming();
    webPage = std::make_unique<WebPage>(thePage(), kBase, resources);
  }
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(thePage().size()));
}

void BM_Layout(benchmark::State& state) {
  Resources resources;
  std::unique_ptr<WebPage> webPage;
  for (auto _ : state) {
    state.PauseTiming();
    webPage.reset();
    webPage = std::make_unique<WebPage>(thePage(), kBase, resources);
    state.ResumeTiming();
    benchmark::DoNotOptimize(webPage->layout(320, 480));
  }
}

void BM_FirstDraw(benchmark::State& state) {
  Resources resources;
  std::unique_ptr<WebPage> webPage;
  for (auto _ : state) {
    state.PauseTiming();
    webPage.reset();
    webPage = std::make_unique<WebPage>(thePage(), kBase, resources);
    webPage->layout(320, 480);
    state.ResumeTiming();
    draw(*webPage);
  }
}

void BM_WholeFirstDraw(benchmark::State& state) {
  Resources resources;
  std::unique_ptr<WebPage> webPage;
  for (auto _ : state) {
    state.PauseTiming();
    webPage.reset();
    state.ResumeTiming();
    webPage = std::make_unique<WebPage>(thePage(), kBase, resources);
    webPage->layout(320, 480);
    draw(*webPage);
  }
}

// A page opened in a web view as the application does it, the run loop
// turned by hand: the longest the main thread was held by one block (parse,
// layout or the first draw, wherever they run) and the time until the page's
// first screen was drawn. The page's sheet is inline: nothing is fetched.
std::string inlinePage(std::size_t bytes) {
  std::string html = page();
  const Resources resources;
  const std::string sheet = "<style>" + resources.sheets.begin()->second + "</style>";
  html.replace(html.find("<link"), html.find('>', html.find("<link")) + 1 - html.find("<link"), sheet);
  if (bytes > html.size()) {
    const std::size_t body = html.find("<body>") + 6, end = html.rfind("</body>");
    const std::string cards = html.substr(body, end - body);
    std::string more;
    while (html.size() + more.size() < bytes) more += cards;
    html.insert(end, more);
  }
  return html;
}

void BM_OpenLongestMainStretch(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  const std::string html = inlinePage(std::size_t(state.range(0)) * 1024);
  const auto context = CGContext::createImageContext(CGSizeMake(320, 480), true, 2);
  std::vector<double> longests, draws, closes;
  for (auto _ : state) {
    double longest = 0;
    state.PauseTiming();
    auto webView = UIWebView::create(CGRectMake(0, 0, 320, 480));
    webView->scrollView();
    NSRunLoop::main().drain();
    state.ResumeTiming();
    auto stretch = [&](auto&& work) {
      const auto start = Clock::now();
      const bool ran = work();
      if (ran) longest = std::max(longest, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    };
    stretch([&] {
      webView->loadHTMLString(html, kBase);
      return true;
    });
    while (webView->isLoading()) stretch([] { return NSRunLoop::main().runOnce(0); });
    const double turns = longest;
    stretch([&] {
      webView->pageView()->page()->draw(context, CGRectMake(0, 0, 320, 480));
      return true;
    });
    draws.push_back(longest > turns ? longest : 0);
    state.PauseTiming();
    longests.push_back(longest);
    const auto closing = Clock::now();
    webView.reset();
    closes.push_back(std::chrono::duration<double, std::milli>(Clock::now() - closing).count());
    NSRunLoop::main().drain();
    Dispatch::waitGlobalIdle();
    state.ResumeTiming();
  }
  // The median run's longest stretch (the first run also loads fonts).
  std::sort(longests.begin(), longests.end());
  state.counters["longest_main_ms"] = longests.empty() ? 0 : longests[longests.size() / 2];
  std::sort(draws.begin(), draws.end());
  state.counters["draw_if_longest_ms"] = draws.empty() ? 0 : draws[draws.size() / 2];
  // Closing the web view on the main thread (its page is freed), and the
  // process's peak resident memory so far.
  std::sort(closes.begin(), closes.end());
  state.counters["close_main_ms"] = closes.empty() ? 0 : closes[closes.size() / 2];
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["peak_rss_mb"] = double(usage.ru_maxrss) / 1024;
}

// The first draw of a page parsed and laid out on another thread, as the
// web view hands a long page from a worker to the main thread.
void BM_HandedOverFirstDraw(benchmark::State& state) {
  const std::string html = inlinePage(std::size_t(state.range(0)) * 1024);
  Resources resources;
  std::unique_ptr<WebPage> webPage;
  for (auto _ : state) {
    state.PauseTiming();
    webPage.reset();
    std::thread([&] {
      webPage = std::make_unique<WebPage>(html, kBase, resources);
      webPage->layout(320, 480);
    }).join();
    state.ResumeTiming();
    draw(*webPage);
  }
}
BENCHMARK(BM_HandedOverFirstDraw)->Arg(100)->Arg(1024)->Unit(benchmark::kMillisecond)->Iterations(9);

BENCHMARK(BM_OpenLongestMainStretch)->Arg(100)->Arg(1024)->Unit(benchmark::kMillisecond)->Iterations(9);

// Hostile pages, each opened (parsed and laid out) once per run.
std::string repeat(const std::string& piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}
std::string nestedTables(int depth) {
  return "<body>" + repeat("<table><tr><td>", depth) + "x" + repeat("</td></tr></table>", depth) + "</body>";
}
std::string mixedNesting(int levels) {
  return "<body>" +
         repeat("<div style=\"float:left\"><table><tr><td><span style=\"display:inline-block\">", levels) +
         "x" + repeat("</span></td></tr></table></div>", levels) + "</body>";
}
std::string descendantSelector(int depth) {
  return "<html><head><style>.none" + repeat(" div", depth) + " { color: red }</style></head><body>" +
         repeat("<div>a", depth) + repeat("</div>", depth) + "</body></html>";
}
std::string floats(int count) {
  return "<html><head><style>.f { float: left; width: 10px; height: 10px }</style></head><body>" +
         repeat("<div class=f></div>", count) + "</body></html>";
}
std::string attributes(int count) {
  std::string tag = "<body><div";
  for (int i = 0; i < count; ++i) tag += " a" + std::to_string(i) + "=1";
  return tag + ">x</div></body>";
}
std::string tableCells(int count) {
  return "<body><table>" + repeat("<tr>" + repeat("<td>1</td>", 10) + "</tr>", count / 10) + "</table></body>";
}

void BM_Hostile(benchmark::State& state, const std::string& html) {
  Resources resources;
  for (auto _ : state) {
    WebPage webPage(html, kBase, resources);
    benchmark::DoNotOptimize(webPage.layout(320, 480));
  }
}

BENCHMARK_CAPTURE(BM_Hostile, tables_17_deep, nestedTables(17))->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_Hostile, mixed_nesting_80x3, mixedNesting(80))->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_Hostile, selector_30_divs, descendantSelector(30))->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_Hostile, floats_4000, floats(4000))->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_Hostile, floats_20000, floats(20000))->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_Hostile, attributes_100000, attributes(100000))->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_Hostile, words_2mb, "<body><p>" + repeat("a ", 1 << 20) + "</p></body>")->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_Hostile, cjk_2mb, "<body><p>" + repeat("漫画", 1 << 18) + "</p></body>")->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_Hostile, cells_50000, tableCells(50000))->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK(BM_Parse)->Unit(benchmark::kMillisecond)->Repetitions(15)->ReportAggregatesOnly(true);
BENCHMARK(BM_Layout)->Unit(benchmark::kMillisecond)->Repetitions(15)->ReportAggregatesOnly(true);
BENCHMARK(BM_FirstDraw)->Unit(benchmark::kMillisecond)->Repetitions(15)->ReportAggregatesOnly(true);
BENCHMARK(BM_WholeFirstDraw)->Unit(benchmark::kMillisecond)->Repetitions(15)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
