// A page draws the same pixels whatever part of it is asked for and on
// whichever thread it was made: a draw of a strip leaves out what lies
// wholly outside it, yet every element reaching into the strip (past its
// box, from a parent elsewhere, or inside a table) is drawn there.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>

#include "graphics/CGContext.h"
#include "ui/WebPage.h"

namespace {

class NoPageResources : public WebPageResources {
 public:
  const std::string* styleSheet(const std::string&) const override { return nullptr; }
  UIImage::Ptr image(const std::string&) const override { return nullptr; }
  void want(const std::string&, bool) override {}
};

constexpr double kDrawScale = 2;
constexpr double kPageWidth = 320;

// The page drawn into an image of `height` points whose top is the page's `top`.
CGImageRef drawn(WebPage& page, double top, double height) {
  const auto context = CGContext::createImageContext(CGSizeMake(kPageWidth, height), true, kDrawScale);
  CGContextSetFillColorWithColor(context, UIColor::whiteColor());
  CGContextFillRect(context, CGRectMake(0, 0, kPageWidth, height));
  CGContextTranslateCTM(context, 0, -top);
  page.draw(context, CGRectMake(0, top, kPageWidth, height));
  return context->makeImage();
}

// Rows of pixels of `strip` that differ from the same rows of `whole`.
int differingRows(const CGImageRef& whole, const CGImageRef& strip, double top) {
  int rows = 0;
  const int offset = int(top * kDrawScale);
  for (int y = 0; y < strip->height(); ++y) {
    for (int x = 0; x < strip->width(); ++x) {
      if (!(strip->pixelAt(x, y) == whole->pixelAt(x, y + offset))) {
        ++rows;
        break;
      }
    }
  }
  return rows;
}

std::string filler(int paragraphs) {
  std::string out;
  for (int i = 0; i < paragraphs; ++i) out += "<p>第" + std::to_string(i) + "段：书架会在所有设备之间同步。The shelf syncs.</p>";
  return out;
}

TEST(WebPageDrawTest, AStripDrawsWhatTheWholePageDrawsThere) {
  struct Case {
    const char* name;
    std::string body;
  } cases[] = {
      {"text past its boxes",
       filler(6) + "<p style=\"font-size: 60px; line-height: 10px\"><i><u>漫画Ågÿ</u></i></p>" +
           "<ul><li>一</li><li>二</li></ul><ol style=\"font-size: 40px\"><li>三</li><li>四</li></ol>" + filler(10)},
      {"boxes outside their parents",
       filler(4) + "<div style=\"height: 10px\"><div style=\"margin-top: 200px; background: #c33\">下移</div></div>" +
           "<div style=\"position: relative; height: 10px\"><div style=\"position: absolute; top: 260px; left: 40px;"
           " width: 100px; height: 50px; background: #36c\">远</div></div>" +
           "<div style=\"height: 10px\"><div style=\"float: left; width: 80px; height: 300px; background: #3a3\">浮</div></div>" +
           filler(8) + "<div style=\"margin-top: -250px; background: #fc0; height: 30px\">上移</div>" +
           "<div style=\"position: relative; top: -180px; background: #c0f\">相对</div>" + filler(8)},
      {"tables and inline boxes",
       filler(3) + "<table style=\"border: 2px solid #000\"><caption>表</caption><tbody>" +
           "<tr><td style=\"background: #eee\">甲<br>乙<br>丙</td><td>" + filler(3) + "</td></tr>" +
           "<tr><td><table><tr><td style=\"background: #9cf\">内</td></tr></table></td><td>" + filler(4) +
           "</td></tr></tbody></table><p><a href=\"/x\" style=\"background: #fcc; padding: 20px 4px\">" +
           "很长的链接文字跨过好几行很长的链接文字跨过好几行很长的链接文字跨过好几行</a></p>" + filler(12)},
  };
  NoPageResources resources;
  for (const auto& c : cases) {
    WebPage page("<html><body>" + c.body + "</body></html>", "", resources);
    const double height = page.layout(int(kPageWidth), 480);
    ASSERT_GT(height, 900) << c.name;
    const auto whole = drawn(page, 0, height);
    for (double top = 0; top + 60 <= height; top += 37) {
      EXPECT_EQ(differingRows(whole, drawn(page, top, 60), top), 0) << c.name << " strip at " << top;
    }
  }
}

TEST(WebPageDrawTest, APageMadeOnAnotherThreadDrawsAsOneMadeHere) {
  NoPageResources resources;
  const std::string html = "<html><body><h2>帮助</h2>" + filler(20) + "</body></html>";
  WebPage here(html, "", resources);
  here.layout(int(kPageWidth), 480);
  std::unique_ptr<WebPage> made;
  std::thread([&] {
    made = std::make_unique<WebPage>(html, "", resources);
    made->layout(int(kPageWidth), 480);
  }).join();
  EXPECT_EQ(differingRows(drawn(here, 0, 480), drawn(*made, 0, 480), 0), 0);
}

}  // namespace
