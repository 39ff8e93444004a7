// The web view draws pages as laid out by their HTML and CSS, checked by
// rendered pixels at scale 2; links and forms work through real touches and
// typing; hostile pages are bounded. Sheets, pictures and form targets come
// from the demo service over real HTTP.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "CoreTestSupport.h"
#include "DemoServiceTest.h"
#include "UIDriver.h"
#include "foundation/Dispatch.h"
#include "foundation/NSURL.h"
#include "graphics/CGContext.h"
#include "ui/UIScrollView.h"
#include "ui/UIWebView.h"
#include "ui/UIWindow.h"
#include "ui/WebPage.h"
#include "ui/WebPageView.h"

namespace {

// Pixels per point in each direction. The 320 x 480 window becomes a 640 x 960 image, and render,
// at and count must share this factor or the samples land in the wrong place.
constexpr double kWebPageScale = 2;

// A raw "&" or "#" in a style sheet would end the query value early, so the text is escaped before
// it goes into a URL.
std::string escaped(const std::string& text) { return NSURL::percentEscape(text, NSURL::reservedForQueryValue()); }

// Each navigation is recorded before it is answered, so refused ones appear in asked too. Pages
// given as HTML strings are offered here like all others, which is why tests clear asked after
// show().
class Navigations : public UIWebViewDelegate {
 public:
  struct Ask {
    std::string url;
    std::string method;
    std::string body;
    UIWebViewNavigationType type;
  };
  std::vector<Ask> asked;
  int finished = 0;
  std::vector<std::string> failures;
  // Refuses tapped links only. Page loads and form submissions still pass, so show() works
  // whatever this is set to.
  bool refuseLinks = false;

  bool shouldStartLoadWithRequest(UIWebView&, const NSURLRequest& request, UIWebViewNavigationType type) override {
    asked.push_back({request.URL(), request.HTTPMethod(),
                     std::string(request.HTTPBody().begin(), request.HTTPBody().end()), type});
    return !(refuseLinks && type == UIWebViewNavigationTypeLinkClicked);
  }
  void webViewDidFinishLoad(UIWebView&) override { ++finished; }
  void didFailLoadWithError(UIWebView&, const Error& error) override {
    failures.push_back(error.domain + " " + std::to_string(error.code));
  }
};

// Compares each colour channel on its own and ignores alpha. The tolerance leaves room for
// rounding and blending: with 6, a red of 249 still counts as 255.
bool near(const RGBA8& p, int r, int g, int b, int tolerance = 6) {
  return std::abs(p.r - r) <= tolerance && std::abs(p.g - g) <= tolerance && std::abs(p.b - b) <= tolerance;
}

class WebPageTest : public DemoServiceTest<CoreUITest> {
 protected:
  // The base fixture comes first because url() needs its service. The window is made key and
  // visible before the tests send touches and typing through it.
  void SetUp() override {
    DemoServiceTest::SetUp();
    window = UIWindow::create(CGRectMake(0, 0, 320, 480));
    window->makeKeyAndVisible();
    webView = UIWebView::create(CGRectMake(0, 0, 320, 480));
    webView->setBackgroundColor(UIColor::whiteColor());
    navigations = std::make_shared<Navigations>();
    webView->setDelegate(navigations);
    window->addSubview(webView);
  }
  // The view and its window go before the base fixture is torn down, so no web view is left when
  // the service's turn comes.
  void TearDown() override {
    webView.reset();
    window.reset();
    DemoServiceTest::TearDown();
  }

  std::string url(const std::string& path) const { return service->url(DemoRole::Web, path); }
  // Gives the URL at which the service answers with this CSS as text/css, so a test can write a
  // linked sheet inline and still have it fetched over HTTP.
  std::string sheet(const std::string& css) const { return url("/test/raw?type=text%2Fcss&body=" + escaped(css)); }

  // Waits until the load running now ended and the page's sheets and
  // pictures arrived (up to `seconds` of real time).
  void settle(double seconds = 10) {
    // A failed assertion leaves only this helper, not the test that called it. A page with a
    // resource that never arrives cannot use settle, because the pending count would stay above 0
    // until the time is up.
    ASSERT_TRUE(
        clock.runUntil([&] { return !webView->isLoading() && webView->pendingResourceCount() == 0; }, seconds));
    clock.drain();
  }
  // The base URL lies on the demo service, so a form action such as "/test/echo" resolves to it.
  void show(const std::string& html) {
    webView->loadHTMLString(html, url("/pages/"));
    settle();
  }
  // Layout runs first because the layers are drawn with the frames they have at that moment. The
  // image is a snapshot, so a test renders again after every change it wants to see.
  CGImageRef render() {
    window->layoutIfNeeded();
    auto context = CGContext::createImageContext(window->bounds().size, false, kWebPageScale);
    window->layer()->renderInContext(context);
    return context->makeImage();
  }
  // Takes points and truncates to a pixel: (45, 50) reads pixel (90, 100).
  static RGBA8 at(const CGImageRef& image, double x, double y) {
    return image->pixelAt(int(x * kWebPageScale), int(y * kWebPageScale));
  }
  // Pixels of a rect (points) that pass a test.
  template <typename Test>
  static int count(const CGImageRef& image, CGRect r, Test test) {
    // The right and bottom edges are exclusive, so neighbouring rects share no pixel. A 64 x 48
    // rect on whole points covers 128 x 96 = 12288 pixels.
    int n = 0;
    for (int y = int(r.origin.y * kWebPageScale); y < int(CGRectGetMaxY(r) * kWebPageScale); ++y)
      for (int x = int(r.origin.x * kWebPageScale); x < int(CGRectGetMaxX(r) * kWebPageScale); ++x) n += test(image->pixelAt(x, y));
    return n;
  }
  static CGPoint mid(CGRect r) { return CGPointMake(CGRectGetMidX(r), CGRectGetMidY(r)); }
  // A selector without a match fails the test by name but does not end it. The caller goes on with
  // the zero rect, and a tap at its middle would land at (0, 0).
  CGRect frame(const std::string& selector) {
    auto found = webView->frameOfElement(selector);
    EXPECT_TRUE(found) << selector;
    return found.value_or(CGRectZero);
  }

  UIWindow::Ptr window;
  // Edges that touch count as inside.
  static bool inside(CGRect outer, CGRect inner) {
    return inner.origin.x >= outer.origin.x && inner.origin.y >= outer.origin.y &&
           CGRectGetMaxX(inner) <= CGRectGetMaxX(outer) && CGRectGetMaxY(inner) <= CGRectGetMaxY(outer);
  }

  UIWebView::Ptr webView;
  std::shared_ptr<Navigations> navigations;
};

TEST_F(WebPageTest, BlocksTextAndPicturesAreDrawnWhereTheStyleSheetsPutThem) {
  show("<html><head><style>body { margin: 0; background: #ffffff }"
       "#a { position: absolute; left: 20px; top: 30px; width: 50px; height: 40px; background: #ff0000 }"
       "p { color: #00aa00; font-size: 40px; margin: 0 }</style>"
       "<link rel=\"stylesheet\" href=\"" + sheet("#b { margin: 100px 0 0 100px; width: 60px; height: 20px; background: rgb(0, 0, 255) }") + "\">"
       "</head><body><div id=a></div><div id=b></div><p>MMMM</p>"
       "<img src=\"" + url("/test/image?seed=3") + "\" style=\"display: block; margin-left: 200px\"></body></html>");
  const auto image = render();
  // The positioned block.
  EXPECT_TRUE(near(at(image, 45, 50), 255, 0, 0));
  // The block spans x 20 to 70 and y 30 to 70. This point lies one point inside its top left
  // corner, while the next two lie 5 points beyond its left and right edges.
  EXPECT_TRUE(near(at(image, 21, 31), 255, 0, 0));
  EXPECT_TRUE(near(at(image, 15, 50), 255, 255, 255));
  EXPECT_TRUE(near(at(image, 75, 50), 255, 255, 255));
  // The block styled by the linked sheet, in the flow.
  EXPECT_TRUE(near(at(image, 130, 110), 0, 0, 255));
  // The margins put this block at x 100 to 160 and y 100 to 120; the positioned block is out of
  // the flow and does not push it down. x = 95 is just left of it, and y = 125 just below.
  EXPECT_TRUE(near(at(image, 95, 110), 255, 255, 255));
  EXPECT_TRUE(near(at(image, 130, 125), 255, 255, 255));
  // The text in its colour, and nothing else in its box.
  const CGRect text = frame("p");
  // The paragraph follows the second block in the flow, which ends at 100 + 20 = 120.
  EXPECT_GE(text.origin.y, 120);
  // Green must lead both other channels by more than 60, so white and the palest blended glyph
  // edges are not counted, while the full text colour (0, 170, 0) is.
  const int green = count(image, text, [](RGBA8 p) { return p.g > 100 && p.g > p.r + 60 && p.g > p.b + 60; });
  // White has equal channels and does not count, so this finds only pixels where red outweighs
  // green, such as a stray part of the red block.
  const int other = count(image, text, [](RGBA8 p) { return p.r > 100 && p.r > p.g; });
  EXPECT_GT(green, 200);
  EXPECT_EQ(other, 0);
  // The picture at its own size, drawn.
  const CGRect picture = frame("img");
  // The style sets no width or height, so the size must come from the picture data, which is known
  // only once it has arrived.
  EXPECT_EQ(picture.size.width, 64);
  EXPECT_EQ(picture.size.height, 48);
  EXPECT_EQ(picture.origin.x, 200);
  const int painted = count(image, picture, [](RGBA8 p) { return !near(p, 255, 255, 255, 3); });
  // At least 80 percent of the picture's 12288 pixels, that is more than 9830, must differ from
  // white. The slack allows for light pixels within the picture itself.
  EXPECT_GT(painted, int(64 * 48 * kWebPageScale * kWebPageScale * 0.8));
}

TEST_F(WebPageTest, ATallPageScrollsWithADragAndShowsItsLowerPart) {
  show("<body style=\"margin: 0\"><div style=\"height: 600px; background: #ff0000\"></div>"
       "<div style=\"height: 1400px; background: #0000ff\"></div></body>");
  auto scroll = webView->scrollView();
  EXPECT_EQ(scroll->contentSize().height, 2000);
  EXPECT_TRUE(near(at(render(), 160, 400), 255, 0, 0));

  UIDriver::drag(webView, {CGPointMake(160, 420)}, {CGPointMake(160, 60)}, 12, 0.3, 0.2);
  UIDriver::wait(1);
  EXPECT_GT(scroll->contentOffset().y, 250);
  // Where the two colours meet, in view coordinates: an offset of 360 would put it at 240. Working
  // from the real offset keeps the test independent of how far the drag carried.
  const double firstBlue = 600 - scroll->contentOffset().y;
  const auto image = render();
  EXPECT_TRUE(near(at(image, 160, firstBlue - 5), 255, 0, 0));
  EXPECT_TRUE(near(at(image, 160, firstBlue + 5), 0, 0, 255));
  EXPECT_TRUE(near(at(image, 160, 470), 0, 0, 255));
}

TEST_F(WebPageTest, ATappedLinkLoadsOnlyWhenTheDelegateAllowsIt) {
  const std::string target = url("/test/page?title=Target&text=t");
  for (const bool refuse : {false, true}) {
    show("<body><a href=\"" + target + "\" style=\"display: block; height: 40px\">go</a></body>");
    // show() was offered to the delegate as well. Clearing here leaves the tapped link as the
    // single entry expected below.
    navigations->asked.clear();
    navigations->refuseLinks = refuse;
    // finished has already counted the page just shown, so only the difference tells whether the
    // link loaded.
    const int finishedBefore = navigations->finished;

    UIDriver::tap(webView, mid(frame("a")));
    settle();
    ASSERT_EQ(navigations->asked.size(), 1u) << refuse;
    EXPECT_EQ(navigations->asked[0].url, target);
    EXPECT_EQ(navigations->asked[0].type, UIWebViewNavigationTypeLinkClicked);
    // The page with the link has no title, so an empty answer means that it is still the one
    // shown.
    EXPECT_EQ(webView->stringByEvaluatingJavaScriptFromString("document.title"), refuse ? "" : "Target") << refuse;
    EXPECT_EQ(navigations->finished, finishedBefore + (refuse ? 0 : 1)) << refuse;
    EXPECT_EQ(webView->request().URL() == target, !refuse);
  }
}

TEST_F(WebPageTest, APressedLinkShowsItsHighlightUntilTheFingerLifts) {
  show("<body style=\"margin: 0; background: #ffffff\"><a href=\"/x\" style=\"display: block; height: 40px\">"
       "&nbsp;</a></body>");
  const CGRect link = frame("a");
  // Sampled near the right end of the block link, whose only content is a space, so no glyph can
  // colour the pixel.
  auto highlighted = [&](const CGImageRef& image) { return near(at(image, 300, CGRectGetMidY(link)), 0xb4, 0xd2, 0xf0); };
  EXPECT_FALSE(highlighted(render()));
  // Touches are given in window coordinates, while frame() and mid() work in those of the web
  // view.
  auto touches = UIDriver::touchDown(window, {UIDriver::toWindow(webView, mid(link))});
  UIDriver::wait(0.3);
  EXPECT_TRUE(highlighted(render()));
  UIDriver::touchUp(touches, true);  // taken away (a scroll began): no navigation
  EXPECT_FALSE(highlighted(render()));
  EXPECT_TRUE(navigations->asked.size() == 1u);  // only the page itself
}

TEST_F(WebPageTest, FormsAreFilledByTouchAndKeyboardAndSubmitTheirFieldsInOrder) {
  struct Case {
    const char* method;
  } cases[] = {{"post"}, {"get"}};
  for (const auto& c : cases) {
    // The action already carries a query. A post keeps it beside the body, while a get replaces it
    // with the fields, as the two branches at the end check.
    show(std::string("<body><form method=\"") + c.method + "\" action=\"/test/echo?from=form\">"
         "<input type=hidden name=h value=\"1 2\"><input name=user id=user><br>"
         "<input type=password name=pw id=pw><br><input type=checkbox name=off>"
         "<input type=submit name=go value=\"Send\"><input type=submit name=other value=\"No\"></form></body>");
    navigations->asked.clear();
    UIDriver::tap(webView, mid(frame("#user")));
    EXPECT_TRUE(webView->pageView()->isFirstResponder());
    EXPECT_TRUE(UIKeyboard::shared().isVisible());
    UIDriver::typeText("amy & co");
    UIDriver::tap(webView, mid(frame("#pw")));
    UIDriver::typeText("s3crx");
    // Takes back the "x", so "s3crx" becomes "s3cr" and then "s3cret": six characters, hence six
    // bullets.
    UIKeyboard::shared().pressDelete();
    UIDriver::typeText("et");

    // The password shows as bullets only.
    auto page = webView->pageView()->page();
    std::string shown;
    // Controls are kept in document order with hidden ones included: h is 0, user is 1 and pw is
    // 2.
    page->form().controls()[2].element->get_text(shown);
    EXPECT_EQ(shown, "••••••");
    EXPECT_EQ(page->form().controls()[2].value, "s3cret");

    // The selector fits both buttons and the first, "Send", is the one tapped. Only the pressed
    // button may add its name and value.
    UIDriver::tap(webView, mid(frame("input[type=\"submit\"]")));
    EXPECT_FALSE(webView->pageView()->isFirstResponder());
    settle();
    ASSERT_EQ(navigations->asked.size(), 1u) << c.method;
    EXPECT_EQ(navigations->asked[0].type, UIWebViewNavigationTypeFormSubmitted);
    // What the service received, in document order.
    const Json echo = Json::parse(webView->document().text);
    // The unticked checkbox and the button not pressed are absent. The space and the "&" in the
    // values must survive the encoding of both methods.
    const Json fields = Json::parse(R"([["h","1 2"],["user","amy & co"],["pw","s3cret"],["go","Send"]])");
    if (std::string(c.method) == "post") {
      EXPECT_EQ(echo["method"], "POST");
      EXPECT_EQ(echo["form"], fields);
      EXPECT_EQ(echo["query"], Json::parse(R"([["from","form"]])"));
    } else {
      EXPECT_EQ(echo["method"], "GET");
      EXPECT_EQ(echo["query"], fields);
    }
  }
}

TEST_F(WebPageTest, AFocusedFieldShowsItsCaretAfterWhatWasTyped) {
  show("<body style=\"margin: 0; background: #ffffff\"><form action=\"/test/echo\">"
       "<input name=user id=user style=\"width: 200px\"><br><input name=other id=other></form></body>");
  const CGRect field = frame("#user");
  auto caretPixels = [&](const CGImageRef& image) {
    // Counts the caret's colour within the first field only, so the same call also shows when the
    // caret has left it.
    return count(image, field, [](RGBA8 p) { return near(p, 0x42, 0x6b, 0xf2, 12); });
  };
  auto page = webView->pageView()->page();
  EXPECT_FALSE(page->caretRect());
  EXPECT_EQ(caretPixels(render()), 0);

  UIDriver::tap(webView, mid(field));
  auto caret = page->caretRect();
  ASSERT_TRUE(caret);
  EXPECT_TRUE(inside(field, *caret));
  EXPECT_GT(caretPixels(render()), 10);

  UIDriver::typeText("amy");
  const auto typed = page->caretRect();
  ASSERT_TRUE(typed);
  // Three typed letters must move the caret by more than 10 points; a caret drawn at the start of
  // the field would fail here.
  EXPECT_GT(typed->origin.x, caret->origin.x + 10);
  EXPECT_TRUE(inside(field, *typed));
  const auto image = render();
  EXPECT_GT(caretPixels(image), 10);
  EXPECT_TRUE(near(at(image, CGRectGetMidX(*typed), CGRectGetMidY(*typed)), 0x42, 0x6b, 0xf2, 12));

  // Focus moves: the caret with it.
  UIDriver::tap(webView, mid(frame("#other")));
  // The count still looks at the first field, so 0 means that no caret was left behind there.
  EXPECT_EQ(caretPixels(render()), 0);
}

TEST_F(WebPageTest, ReturnInAFieldSubmitsItsFormWithTheFirstButton) {
  show("<body><form action=\"/test/echo\"><input name=q id=q><input type=submit name=s value=Find></form></body>");
  UIDriver::tap(webView, mid(frame("#q")));
  // Text outside ASCII has to survive typing, the encoding of the query and the service's answer.
  UIDriver::typeText("漫画");
  UIDriver::pressReturn();
  settle();
  EXPECT_FALSE(UIKeyboard::shared().isVisible());
  EXPECT_EQ(Json::parse(webView->document().text)["query"], Json::parse(R"([["q","漫画"],["s","Find"]])"));
}

TEST_F(WebPageTest, HostilePagesAreBoundedAndTheMainThreadKeepsRunning) {
  // Deep nesting: far more levels than the layout engine could recurse.
  std::string deep = "<body>";
  // Each round opens two elements and none is ever closed, which makes 200000 levels above the
  // text.
  for (int i = 0; i < 100000; ++i) deep += "<div><span>";
  deep += "bottom</body>";
  show(deep);
  EXPECT_NE(webView->document().text.find("bottom"), std::string::npos);
  EXPECT_GT(webView->scrollView()->contentSize().height, 0);
  // Drawing walks the page as well, so it has to cope with the same page that layout did.
  render();

  // A body of 50 MB is cut at the limit.
  // (Laying out what is kept takes seconds on an instrumented build.)
  webView->loadRequest(NSURLRequest(url("/test/big-page?mb=50")));
  settle(60);
  EXPECT_TRUE(webView->isPageCut());
  EXPECT_EQ(webView->stringByEvaluatingJavaScriptFromString("document.title"), "big");
  EXPECT_GT(webView->scrollView()->contentSize().height, 10000);
  render();

  // A picture announcing 20000 x 20000 pixels is never decoded; a sheet on
  // another host that never answers leaves the page shown and usable.
  const std::string never = service->url(DemoRole::Analytics, "/test/hold?key=web-never");
  webView->loadHTMLString("<html><head><link rel=stylesheet href=\"" + never + "\"></head><body>"
                          "<img id=huge src=\"" + url("/test/huge-image") + "\"><p>still here</p></body></html>",
                          url("/pages/"));
  // settle() would wait in vain here. One pending resource is the held sheet, so the picture has
  // already been dealt with when this becomes true.
  ASSERT_TRUE(clock.runUntil([&] { return !webView->isLoading() && webView->pendingResourceCount() == 1; }));
  EXPECT_NE(webView->document().text.find("still here"), std::string::npos);
  bool ran = false;
  // The block runs only if the main queue still turns while the sheet is held. It captures a local
  // by reference, so it must be drained before the test ends.
  Dispatch::asyncMain([&] { ran = true; });
  clock.drain();
  EXPECT_TRUE(ran);
  // The announced 20000 pixels must not become the layout width either.
  EXPECT_LT(frame("#huge").size.width, 100);
  render();
  webView->loadHTMLString("<p>next</p>", "");  // leaves the held sheet behind
  // This would run into its time limit if the held sheet of the page left behind still counted as
  // pending.
  settle();
  EXPECT_EQ(webView->pendingResourceCount(), 0u);
}

}  // namespace
