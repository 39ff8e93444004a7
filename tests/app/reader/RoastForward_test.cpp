// Forwarding someone else's roast comment from the reader, by the UI
// driver's touches: the login gate first, then the post with a snapshot of
// the page and a thumbnail around the bubble, both PNGs in Base64.

#include "RoastScreenTest.h"
#include "foundation/Crypto.h"
#include "graphics/ImageCodec.h"

namespace {

// Checks the forwarding of a selected roast comment from the tap to the posted form. The first
// test goes through the bubble, its menu button and the login, then decodes both pictures from the
// request. The second calls forwardTCView directly to reach a failed answer and a missing
// selection. Both first let the virtual clock run until all three bubbles are out, and the status
// bar tells them when the post has ended.
class RoastForwardTest : public RoastScreenTest {};

TEST_F(RoastForwardTest, ALoggedOutForwardAsksForTheLoginThenSendsBothPictures) {
  auto reader = openWithControls(2);  // three comments
  ASSERT_TRUE(reader);
  auto page = reader->cartoonPlayView();
  // The first bubble comes after 2.5 s and the others a second apart, so the third is due at 4.5
  // s, just inside the 4.6 s waited.
  UIDriver::wait(2.5 + 2.1);
  ASSERT_EQ(page->tcViews().size(), 3u);
  // The controls stay out of the way of the bubble's tap.
  reader->myTCMenuView()->setHidden(true);
  reader->myTCMenuControlView()->setHidden(true);
  auto chosen = page->tcViews()[1];
  ASSERT_FALSE(chosen->isSelfTC());
  // A tap selects the topmost bubble under it, so without this an overlapping neighbour could take
  // the tap.
  page->bringSubviewToFront(chosen);
  tap(page, CGPointMake(CGRectGetMidX(chosen->frame()), CGRectGetMidY(chosen->frame())));
  // A single tap counts only once a double tap is ruled out, so the selection comes with a delay.
  UIDriver::wait(0.5);
  ASSERT_TRUE(chosen->isSelect());
  auto menu = page->tcMenuButton();
  ASSERT_NE(menu, nullptr);

  tap(menu);
  // The button goes at once, but nothing is posted until the login is finished.
  EXPECT_EQ(page->tcMenuButton(), nullptr);
  EXPECT_EQ(loginPagesShown, 1);
  EXPECT_TRUE(roastRequests("/qz/share_tc").empty());
  finishLogin();
  EXPECT_EQ(BottomStatusBar::shared()->text(), "正在转发吐槽...");
  // While the post runs only the forwarded bubble is visible.
  for (const auto& bubble : page->tcViews()) EXPECT_EQ(bubble->isHidden(), bubble != chosen);
  ASSERT_TRUE(waitFor([] { return BottomStatusBar::shared()->text() != "正在转发吐槽..."; }));
  EXPECT_EQ(BottomStatusBar::shared()->text(), "吐槽转发成功");
  // Afterwards the bubbles are not all simply shown: one whose arrow point lies off the image
  // stays hidden.
  for (const auto& bubble : page->tcViews()) EXPECT_EQ(bubble->isHidden(), !bubble->arrowInside(page->myImgView()->frame()));

  const auto shares = roastRequests("/qz/share_tc");
  ASSERT_EQ(shares.size(), 1u);
  EXPECT_EQ(fieldNames(shares[0]), (std::vector<std::string>{"phone_mark", "source", "uid", "txtStr", "imgId", "itemId",
                                                             "thumNailImg", "token", "shareImg", "isRuntime"}));
  const TCItem& item = *chosen->myItem();
  EXPECT_EQ(field(shares[0], "uid"), "2001000001");
  EXPECT_EQ(field(shares[0], "token"), "tok-2001000001");
  EXPECT_EQ(field(shares[0], "txtStr"), item.textStr);
  EXPECT_EQ(field(shares[0], "itemId"), item.itmeId);
  EXPECT_EQ(field(shares[0], "imgId"), "101002");
  EXPECT_EQ(field(shares[0], "isRuntime"), "1");
  struct Picture {
    const char* name;
    int width, height;
  };
  const CGSize pageSize = page->bounds().size;
  // The page picture has one pixel for each point of the page's bounds, while the thumbnail is 310
  // by 150 whatever the page size.
  for (const Picture& picture : {Picture{"shareImg", static_cast<int>(pageSize.width), static_cast<int>(pageSize.height)},
                                 Picture{"thumNailImg", 310, 150}}) {
    SCOPED_TRACE(picture.name);
    const auto bytes = Crypto::base64Decode(field(shares[0], picture.name));
    ASSERT_TRUE(bytes.has_value());
    ASSERT_EQ(ImageCodec::sniffFormat(*bytes), ImageCodec::ImageFormat::PNG);
    auto image = ImageCodec::decode(*bytes);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->width(), picture.width);
    EXPECT_EQ(image->height(), picture.height);
  }
}

TEST_F(RoastForwardTest, AFailedAnswerAndALostSelectionBothRestoreTheBubbles) {
  logIn();
  auto reader = openWithControls(2);
  ASSERT_TRUE(reader);
  auto page = reader->cartoonPlayView();
  UIDriver::wait(2.5 + 2.1);
  ASSERT_EQ(page->tcViews().size(), 3u);
  auto chosen = page->tcViews()[2];
  // Selected directly, without a tap; with the login already made, forwardTCView can post straight
  // away.
  chosen->setIsSelect(true);
  setSwitch("tc_share_mode", "fail");
  page->forwardTCView();
  ASSERT_TRUE(waitForStatus(BottomStatusBarError));
  EXPECT_EQ(BottomStatusBar::shared()->text(), "吐槽转发失败");
  EXPECT_FALSE(page->tcViews()[0]->isHidden());

  // No bubble selected any more: nothing is sent, nothing stays hidden.
  chosen->setIsSelect(false);
  // Clears the failure message, so the hidden state checked at the end proves that the second call
  // showed no status.
  BottomStatusBar::shared()->dismiss();
  page->forwardTCView();
  clock.runUntil([] { return false; }, 0.3);
  // The one request is the failed post from before.
  EXPECT_EQ(roastRequests("/qz/share_tc").size(), 1u);
  EXPECT_EQ(BottomStatusBar::shared()->state(), BottomStatusBarHidden);
  EXPECT_FALSE(page->tcViews()[0]->isHidden());
}

}  // namespace
