// Writing a roast comment through the reader's controls, by the UI
// driver's touches: the login gate, the input panel and its limits, the
// placement layer, and the post checked at the demo service.

#include <cmath>

#include "RoastScreenTest.h"
#include "widgets/PopTipView.h"

namespace {

class RoastWritingTest : public RoastScreenTest {
 protected:
  // Opens the panel through the write button, logging in at the gate.
  void openPanel(const CartoonViewController::Ptr& reader) {
    ASSERT_FALSE(reader->myTCMenuView()->isHidden());
    tap(reader->myTCBtn());
    if (!reader->tcInputPanel()) {
      ASSERT_EQ(loginPagesShown, 1) << "the gate asks for the login";
      finishLogin();
      UIDriver::finishAnimations();
    }
    ASSERT_NE(reader->tcInputPanel(), nullptr);
    ASSERT_NE(reader->myTCTextField(), nullptr);
  }
  PopTipView::Ptr shownTip(const CartoonViewController::Ptr& reader) {
    auto box = reader->tcInputPanel() ? reader->tcInputPanel()->viewWithTag(CartoonViewController::kTCInputBoxTag) : nullptr;
    if (!box) return nullptr;
    for (const auto& child : box->subviews()) {
      if (auto tip = std::dynamic_pointer_cast<PopTipView>(child)) return tip;
    }
    return nullptr;
  }
};

TEST_F(RoastWritingTest, TheGateThePanelsLimitsAndAPostLandingOnThePageEdge) {
  auto reader = openWithControls();
  ASSERT_TRUE(reader);
  EXPECT_FALSE(reader->myTCMenuControlView()->isHidden());
  EXPECT_EQ(reader->myTCLabel()->text(), "25");
  auto page = reader->cartoonPlayView();
  const std::size_t fetched = page->textArray().size();

  // Logged out, the gate asks for the login; a cancelled login opens nothing.
  tap(reader->myTCBtn());
  EXPECT_EQ(loginPagesShown, 1);
  auto context = AppContext::sharedContext();
  context->koludravoLogInDidCancel(*context->koludravo());
  EXPECT_EQ(reader->tcInputPanel(), nullptr);
  loginPagesShown = 0;
  openPanel(reader);
  EXPECT_TRUE(reader->myTCTextField()->isFirstResponder());
  const CGRect box = reader->tcInputPanel()->viewWithTag(CartoonViewController::kTCInputBoxTag)->frame();
  EXPECT_DOUBLE_EQ(box.origin.y, 70);
  EXPECT_DOUBLE_EQ(box.origin.x, (320 - box.size.width) / 2);

  // The hundred-and-first character is refused, and so is a paste past
  // the limit; characters outside the BMP count two units.
  for (int i = 0; i < 99; ++i) UIDriver::typeText("a");
  UIDriver::typeText("\xF0\x9F\x98\x80");
  EXPECT_EQ(reader->myTCTextField()->text(), std::string(99, 'a'));
  UIDriver::typeText("b");
  UIDriver::typeText("c");
  EXPECT_EQ(reader->myTCTextField()->text(), std::string(99, 'a') + "b");
  reader->myTCTextField()->setText("");
  UIDriver::typeText(std::string(101, 'p'));
  EXPECT_EQ(reader->myTCTextField()->text(), "");

  // Blank text keeps the panel and shows the tip.
  UIDriver::typeText("  ");
  tap(reader->myTCTextField()->superview()->subviews().back());  // confirm
  ASSERT_NE(reader->tcInputPanel(), nullptr);
  auto tip = shownTip(reader);
  ASSERT_NE(tip, nullptr);
  EXPECT_EQ(tip->message(), "吐槽内容不能为空。");
  UIDriver::wait(2.1);
  UIDriver::finishAnimations();
  EXPECT_EQ(shownTip(reader), nullptr) << "the tip goes after 2 s";

  reader->myTCTextField()->setText("");
  UIDriver::typeText("这页太好笑了");
  UIDriver::pressReturn();
  EXPECT_EQ(reader->tcInputPanel(), nullptr);
  ASSERT_NE(reader->tcBgview(), nullptr);
  EXPECT_NE(reader->tcBgview()->viewWithTag(CartoonViewController::kTCTipImageTag), nullptr);

  // A tap left of the painted page lands on its left edge.
  const CGRect painted = page->tmpRect();
  const double left = (320 - painted.size.width) / 2;
  const double y = 200;
  // Raw touches: the answer must not be handled before the checks below.
  UIDriver::tap(reader->tcBgview(), CGPointMake(1, y));
  EXPECT_EQ(reader->tcBgview(), nullptr);
  ASSERT_NE(reader->myTCView(), nullptr);
  const auto item = reader->myTCView()->myItem();
  const CGRect image = page->myImgView()->frame();
  EXPECT_NEAR(item->xPercent, (left - image.origin.x) / image.size.width, 1e-5);
  EXPECT_NEAR(item->yPercent, (y - image.origin.y) / image.size.height, 1e-5);
  EXPECT_EQ(BottomStatusBar::shared()->text(), "正在发送吐槽...");
  ASSERT_TRUE(waitForStatus(BottomStatusBarSuccess));
  EXPECT_EQ(BottomStatusBar::shared()->text(), "吐槽发送成功");

  const auto posts = roastRequests("/qz/post_tc");
  ASSERT_EQ(posts.size(), 1u);
  EXPECT_EQ(posts[0]["referer"], service->host(DemoRole::Api));
  EXPECT_EQ(fieldNames(posts[0]), (std::vector<std::string>{"phone_mark", "source", "uid", "txtStr", "imgId", "x", "y",
                                                            "pageDir", "needleDir"}));
  EXPECT_EQ(field(posts[0], "uid"), "2001000001");
  EXPECT_EQ(field(posts[0], "txtStr"), "这页太好笑了");
  EXPECT_EQ(field(posts[0], "imgId"), "101001");
  const TCPoint sent = page->caculateTCPosition(item->xPercent, item->yPercent);
  char x[64];
  std::snprintf(x, sizeof x, "%f", static_cast<double>(sent.x));
  EXPECT_EQ(field(posts[0], "x"), x);
  EXPECT_EQ(field(posts[0], "pageDir"), "left");
  EXPECT_EQ(field(posts[0], "needleDir"), "upLeft");

  // Drawn on the page it belongs to, the count one higher.
  EXPECT_EQ(reader->myTCView(), nullptr);
  EXPECT_FALSE(item->itmeId.empty());
  EXPECT_EQ(page->textArray().size(), fetched + 1);
  const auto bubbles = page->tcViews();
  EXPECT_TRUE(std::any_of(bubbles.begin(), bubbles.end(), [&](const TCView::Ptr& b) { return b->myItem() == item; }));
  EXPECT_EQ(reader->myTCLabel()->text(), "26");
  EXPECT_EQ(page->totalTcCount(), 26);

  // Fetched again, the comment lands on the same point.
  page->showTCView(false);
  page->nextGroupTC(true);
  page->nextGroupTC(true);
  ASSERT_TRUE(waitFor([&] { return !page->tcReq(); }));
  page->showTCView(true);
  ASSERT_TRUE(waitFor([&] { return !page->tcReq(); }));
  ASSERT_TRUE(waitFor([&] {
    if (page->tcReq()) return false;
    if (page->currGroupNum() < 2) page->nextGroupTC(true);
    return page->currGroupNum() == 2 && !page->tcReq();
  }));
  const auto& again = page->textArray();
  const auto found = std::find_if(again.begin(), again.end(), [&](const TCItem::Ptr& i) { return i->itmeId == item->itmeId; });
  ASSERT_NE(found, again.end());
  EXPECT_NEAR((*found)->xPercent, item->xPercent, 0.002);
  EXPECT_NEAR((*found)->yPercent, item->yPercent, 0.002);
  EXPECT_TRUE((*found)->isMyTC);
}

TEST_F(RoastWritingTest, FailedAnswersAddNothingAndPostsForAnotherPageAreNotDrawn) {
  logIn();
  auto reader = openWithControls();
  ASSERT_TRUE(reader);
  auto page = reader->cartoonPlayView();
  const auto post = [&](const std::string& text) {
    openPanel(reader);
    UIDriver::typeText(text);
    UIDriver::pressReturn();
    tap(reader->tcBgview(), CGPointMake(160, 200));
  };
  for (const char* mode : {"fail", "empty", "error", "garbage"}) {
    SCOPED_TRACE(mode);
    setSwitch("tc_post_mode", mode);
    const std::size_t bubbles = page->tcViews().size();
    post(std::string("失败的吐槽 ") + mode);
    ASSERT_TRUE(waitForStatus(BottomStatusBarError));
    EXPECT_EQ(BottomStatusBar::shared()->text(), "吐槽发送失败");
    EXPECT_EQ(page->tcViews().size(), bubbles);
    EXPECT_EQ(reader->myTCLabel()->text(), "25");
    BottomStatusBar::shared()->dismiss();
  }

  // Answered after the reader turned the page: kept in the list, not drawn.
  setSwitch("tc_post_mode", "");
  openPanel(reader);
  UIDriver::typeText("翻页以后才到");
  UIDriver::pressReturn();
  // The comment is placed when the finger lifts, and its answer cannot land
  // before the run loop turns again; tap() would also run the animations out,
  // during which a quick answer lands and the bubble is gone.
  UIDriver::tap(reader->tcBgview(), CGPointMake(160, 200));
  ASSERT_NE(reader->myTCView(), nullptr);
  auto item = reader->myTCView()->myItem();
  page->moveNext();
  ASSERT_TRUE(waitForStatus(BottomStatusBarSuccess));
  for (const auto& bubble : page->tcViews()) EXPECT_NE(bubble->myItem(), item);
  EXPECT_FALSE(item->itmeId.empty());
}

TEST_F(RoastWritingTest, CancelClosesThePanelAndTheSwitchHidesTheMenu) {
  logIn();
  auto reader = openWithControls();
  ASSERT_TRUE(reader);
  openPanel(reader);
  tap(reader->myTCTextField()->superview()->subviews()[2]);  // cancel
  EXPECT_EQ(reader->tcInputPanel(), nullptr);
  EXPECT_EQ(reader->tcBgview(), nullptr);
  EXPECT_TRUE(roastRequests("/qz/post_tc").empty());

  EXPECT_TRUE(reader->myTCLabel()->isHighlighted());
  tap(reader->myTCMenuControlBtn());
  EXPECT_FALSE(reader->tcSwitchOn());
  EXPECT_TRUE(reader->myTCMenuView()->isHidden());
  EXPECT_FALSE(reader->myTCLabel()->isHighlighted());
  EXPECT_TRUE(reader->cartoonPlayView()->tcViews().empty());
  tap(reader->myTCMenuControlBtn());
  EXPECT_TRUE(reader->tcSwitchOn());
  EXPECT_FALSE(reader->myTCMenuView()->isHidden());
}

}  // namespace
