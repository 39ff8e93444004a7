/*
 * Builds the HTML pages and the style sheet that the web host serves itself. A route handler joins
 * cards into body HTML and hands it to page, which escapes the title but inserts the body as it
 * stands. The skin travels in the links: page writes it into the sheet's address, and the sheet
 * route reads it there again to pick one of two colour sets. Nothing is kept between requests.
 */
#include "WebPages.h"

namespace WebPages {

// Works in one pass over the bytes, so the "&" that starts an entity just written is not escaped a
// second time. Bytes of multi-byte UTF-8 characters never equal these ASCII marks and pass through
// unchanged.
std::string htmlEscape(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '&': out += "&amp;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string page(const httplib::Request& req, const std::string& title, const std::string& bodyHtml) {
  // Reduces the query to one of two fixed values before it enters the links: "2" stays, while a
  // missing value or "abc" gives "1".
  const std::string skin = req.get_param_value("skin") == "2" ? "2" : "1";
  return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>" + htmlEscape(title) +
         "</title><link rel=\"stylesheet\" href=\"/css/site.css?skin=" + skin + "\"></head><body>"
         "<div class=\"banner\"><img src=\"/images/banner/web.jpg\" width=\"288\" height=\"138\" alt=\"\"></div>"
         "<h1>" + htmlEscape(title) + "</h1>" + bodyHtml +
         "<p class=\"more\"><a href=\"/help?skin=" + skin + "\">帮助中心</a></p></body></html>";
}

}  // namespace WebPages

namespace {

// The selectors match the classes that page and card write, and both sheets carry the same set, so
// a new class needs a rule in each.
const char* kDaySheet =
    "body { margin: 0; padding: 12px 16px; background: #f7f4ef; color: #2b2b2b; font-size: 15px; line-height: 1.5 }"
    "h1 { font-size: 20px; color: #c0392b; margin: 8px 0 }"
    ".banner { text-align: center; margin-bottom: 8px }"
    ".card { background: #ffffff; border: 1px solid #e0d8cc; border-radius: 6px; padding: 8px 12px; margin: 8px 0 }"
    ".card h2 { font-size: 16px; margin: 0 0 4px 0; color: #333333 }"
    "a { color: #1565c0 } .more { margin-top: 16px; text-align: center }";
const char* kNightSheet =
    "body { margin: 0; padding: 12px 16px; background: #1e1f24; color: #d8d8d8; font-size: 15px; line-height: 1.5 }"
    "h1 { font-size: 20px; color: #ff8a65; margin: 8px 0 }"
    ".banner { text-align: center; margin-bottom: 8px }"
    ".card { background: #2a2c33; border: 1px solid #3a3d46; border-radius: 6px; padding: 8px 12px; margin: 8px 0 }"
    ".card h2 { font-size: 16px; margin: 0 0 4px 0; color: #eeeeee }"
    "a { color: #82b1ff } .more { margin-top: 16px; text-align: center }";

// Both arguments go in unescaped, so they must already be HTML.
std::string card(const std::string& heading, const std::string& text) {
  return "<div class=\"card\"><h2>" + heading + "</h2><p>" + text + "</p></div>";
}

}  // namespace

void addWebPageRoutes(RecordingServer& server, ServiceContext&) {
  server.Get("/css/site.css", [](const httplib::Request& req, httplib::Response& res) {
    // The same test as in page, so a page and its sheet agree on the skin.
    res.set_content(req.get_param_value("skin") == "2" ? kNightSheet : kDaySheet, "text/css; charset=utf-8");
  });
  server.Get("/help", [](const httplib::Request& req, httplib::Response& res) {
    res.set_content(WebPages::page(req, "帮助",
                                   card("如何把漫画加入书架？", "打开漫画的详情页，点击“加入书架”。登录后书架会在设备之间同步。") +
                                       card("如何导入本地漫画？", "把 .zip 或 .rar 漫画复制到应用的文稿目录，然后在书架上点击导入。") +
                                       card("夜间模式", "在设置中切换皮肤，网页也会随之变暗。")),
                    "text/html; charset=utf-8");
  });
  server.Get("/vip", [](const httplib::Request& req, httplib::Response& res) {
    res.set_content(WebPages::page(req, "会员中心",
                                   card("会员专享", "开通会员即可阅读全部会员章节，每月赠送月票。") +
                                       card("如何开通", "会员在演示服务中无需付费。")),
                    "text/html; charset=utf-8");
  });
}
