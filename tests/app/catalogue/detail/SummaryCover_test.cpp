// The detail page's cover against the demo service: the fade-in of a cover
// from the network and none from the image cache, the failure picture for
// covers that go wrong, and the cover viewer: its opening over the main
// window, dismissal, saving to the album with its alerts, sharing through
// the share sheet, reuse, and its going away with the page.

#include <filesystem>
#include <fstream>

#include "../../ScreenshotSupport.h"
#include "SummaryPageSupport.h"
#include "catalogue/detail/SurfaceViewController.h"
#include "community/share/SharePlatformListViewController.h"
#include "foundation/NSBundle.h"
#include "net/RemoteImageLoader.h"
#include "services/PhotoAlbum.h"
#include "ui/UIAlertView.h"

namespace {

// Drives a comic's detail page with simulated taps, and checks its cover picture and the viewer
// that opens from it. Each test begins with openWithCover, which puts a new page into a navigation
// controller, makes that the window's root and waits for the cover load to end; openViewer then
// taps the cover and returns the page's viewer. The helpers share the inherited page, nav and
// window, so cover() is of use only once the page has its data. What a tap leaves on disk is read
// back by events, from the analytics log, and by photoCount, from the album folder.
class SummaryCoverTest : public SummaryPageTest {
 protected:
  void SetUp() override {
    SummaryPageTest::SetUp();
    // A fatal failure in the base SetUp only returns from that function, so it has to be asked for
    // here before going on.
    if (HasFatalFailure()) return;
    // The loader is shared between tests. A cover left in memory or on disk by an earlier one
    // would appear without the network load that the fade-in depends on.
    RemoteImageLoader::shared().clearMemory();
    RemoteImageLoader::shared().clearDisk();
  }
  void TearDown() override {
    // The viewer's view hangs on the window rather than inside the page, so it is closed before
    // the base takes things down. The page is null when a test has released it itself.
    if (page && page->surfaceVC()) page->surfaceVC()->dismiss();
    service_->applySettings();
    SummaryPageTest::TearDown();
  }

  // Looked up anew through the current page on each call, so the result follows when a test opens
  // another page.
  UIImageView::Ptr cover() { return in<UIImageView>(row(SummaryViewController::kBasicSection, 0), SummaryViewController::kCoverTag); }
  // Opens the page and waits until its cover load has ended (in either
  // way), then lets running animations end unless told to keep them.
  void openWithCover(const std::string& comicId, bool keepAnimations = false) {
    page = SummaryViewController::initWithBookName("名字", comicId);
    nav = UIBGNavigationController::initWithRootViewController(page);
    window->setRootViewController(nav);
    // No animation ends on its own while the run loop only waits.
    ASSERT_TRUE(until([&] {
      // The cover is asked for only when the page has data. Any image other than the loading
      // picture ends the wait, the failure picture included, so callers must check for themselves
      // which one they got.
      auto shown = page->isHaveData() ? cover() : nullptr;
      return shown && shown->image() && shown->image() != theme("summary_loading");
    }));
    if (!keepAnimations) settle();
  }
  // Opens the viewer by a tap on the cover.
  SurfaceViewController::Ptr openViewer() {
    UIDriver::tap(cover());
    auto viewer = page->surfaceVC();
    // Only an expectation, since a fatal assertion cannot be used in a function that returns a
    // value; callers assert on the result before they use it.
    EXPECT_NE(viewer, nullptr);
    return viewer;
  }
  // Settings on top of the service's.
  void setSettings(const Json& extra) {
    // Starts from a copy of the service's settings, and a key in `extra` wins where both have it.
    Json all = service_->settings();
    for (const auto& [key, value] : extra.items()) all[key] = value;
    NSBundle::mainBundle().setSettingsOverrides(all);
  }
  // Gives an (id, label) pair for each log entry with this id, in file order. A log that does not
  // exist yet gives an empty list.
  static std::vector<std::pair<std::string, std::string>> events(const std::string& id) {
    std::vector<std::pair<std::string, std::string>> out;
    std::ifstream log(Analytics::logPath());
    std::string line;
    while (std::getline(log, line)) {
      // Parsing without exceptions turns a malformed line into a discarded value, which is no
      // object and is therefore skipped.
      const Json entry = Json::parse(line, nullptr, false);
      if (entry.is_object() && entry.value("id", "") == id) out.emplace_back(id, entry.value("label", ""));
    }
    return out;
  }
  static std::size_t photoCount() {
    std::error_code ignored;
    // An album that is missing, or whose path is taken by a plain file, counts as zero photos; the
    // blocked case of the saving test relies on this.
    if (!std::filesystem::is_directory(PhotoAlbum::albumPath(), ignored)) return 0;
    std::size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(PhotoAlbum::albumPath(), ignored)) {
      if (entry.is_regular_file()) ++count;
    }
    return count;
  }
  template <class T>
  static std::shared_ptr<T> part(const SurfaceViewController::Ptr& viewer, int tag) {
    return in<T>(viewer->view(), tag);
  }
};

TEST_F(SummaryCoverTest, ACoverFromTheNetworkFadesInAndOneFromTheImageCacheShowsAtOnce) {
  // The animations are kept because settling would end the fade before it can be examined.
  openWithCover("2001", true);
  EXPECT_TRUE(page->isShowCoverImage());
  ASSERT_NE(cover()->image(), theme("summary_loading_fail"));
  EXPECT_GT(cover()->image()->size().width, 0);
  auto fade = std::dynamic_pointer_cast<CABasicAnimation>(cover()->layer()->animationForKey("opacityAnimation"));
  ASSERT_NE(fade, nullptr);
  EXPECT_EQ(fade->keyPath(), "opacity");
  EXPECT_EQ(std::get<double>(fade->fromValue()), 0.3);
  EXPECT_EQ(std::get<double>(fade->toValue()), 1.0);
  EXPECT_DOUBLE_EQ(fade->duration(), 0.6);
  EXPECT_TRUE(cover()->isUserInteractionEnabled());
  settle();

  // The same comic again: the cover is in the image cache.
  const auto first = cover()->image();
  openPage("2001");
  EXPECT_TRUE(page->isShowCoverImage());
  EXPECT_NE(cover()->image(), theme("summary_loading"));
  EXPECT_EQ(cover()->layer()->animationForKey("opacityAnimation"), nullptr);
}

TEST_F(SummaryCoverTest, CoversThatGoWrongShowTheFailurePictureAndOpenNothing) {
  struct Case {
    const char* what;
    const char* comicId;
  };
  const Case cases[] = {
      {"no cover URL", "2032"},
      {"an empty image", "2030"},
      {"a failed load", "2031"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    openWithCover(c.comicId);
    EXPECT_EQ(cover()->image(), theme("summary_loading_fail"));
    EXPECT_FALSE(page->isShowCoverImage());
    const std::string url = page->manager()->cover();
    // The case without a cover URL has nothing to look up. For the others, a bad result must not
    // enter the cache, or a later opening could take it for a real cover.
    if (!url.empty()) {
      EXPECT_EQ(RemoteImageLoader::shared().imageFromCache(url), nullptr);
    }
    UIDriver::tap(cover());
    settle();
    EXPECT_EQ(page->surfaceVC(), nullptr);
    EXPECT_EQ(window->subviews().back(), nav->view());
  }
}

TEST_F(SummaryCoverTest, ATapOnTheLoadedCoverShowsTheViewerOverTheMainWindow) {
  openWithCover("2001");
  auto viewer = openViewer();
  ASSERT_NE(viewer, nullptr);
  auto own = viewer->view();
  EXPECT_EQ(own->superview(), std::static_pointer_cast<UIView>(window));
  EXPECT_EQ(window->subviews().back(), own);
  EXPECT_EQ(own->frame(), window->bounds());
  auto background = own->backgroundColor();
  ASSERT_NE(background, nullptr);
  EXPECT_NEAR(background->alpha(), 0.5, 1e-6);
  auto image = part<UIImageView>(viewer, SurfaceViewController::kImageTag);
  auto frameView = part<UIView>(viewer, SurfaceViewController::kFrameTag);
  ASSERT_NE(image, nullptr);
  ASSERT_NE(frameView, nullptr);
  EXPECT_EQ(image->image(), cover()->image());

  // Both grow from an eighth of the image view's size, centred on it.
  const CGRect small = CGRectMake(0, 0, image->frame().size.width / 8, image->frame().size.height / 8);
  // Both views start from the same small rectangle, taken from the image view: if that is 240 by
  // 320, each grows from 30 by 40 to its own full bounds. This is read before finishAnimations,
  // while the animations are still on the layers.
  for (const auto& grown : {std::static_pointer_cast<UIView>(image), frameView}) {
    auto grow = std::dynamic_pointer_cast<CABasicAnimation>(grown->layer()->animationForKey(SurfaceViewController::kShowAnimationKey));
    ASSERT_NE(grow, nullptr);
    EXPECT_EQ(grow->keyPath(), "bounds");
    EXPECT_EQ(std::get<CGRect>(grow->fromValue()), small);
    EXPECT_EQ(std::get<CGRect>(grow->toValue()), grown->bounds());
    EXPECT_DOUBLE_EQ(grow->duration(), SurfaceViewController::kShowSeconds);
    EXPECT_EQ(grown->center(), image->center());
  }
  // The buttons stand against the frame's right edge, share at its bottom,
  // save just above.
  auto save = part<UIButton>(viewer, SurfaceViewController::kSaveTag);
  auto share = part<UIButton>(viewer, SurfaceViewController::kShareTag);
  const CGRect frame = frameView->frame();
  EXPECT_DOUBLE_EQ(save->frame().origin.x, CGRectGetMaxX(frame));
  EXPECT_DOUBLE_EQ(share->frame().origin.x, CGRectGetMaxX(frame));
  EXPECT_DOUBLE_EQ(CGRectGetMaxY(share->frame()), CGRectGetMaxY(frame));
  // With a frame bottom of 400 and buttons 30 high, share covers 370 to 400 and save starts at 400
  // - 60 - 1 = 339, which leaves a gap of one point between them.
  EXPECT_DOUBLE_EQ(save->frame().origin.y, CGRectGetMaxY(frame) - 2 * save->frame().size.height - 1);

  // What the viewer will share: the reply's author id, not the name.
  const auto summary = page->manager();
  EXPECT_EQ(viewer->bookId(), "2001");
  EXPECT_EQ(viewer->bookName(), summary->bookName());
  EXPECT_EQ(viewer->chapterId(), summary->firstId().value_or("?"));
  EXPECT_EQ(viewer->authorId(), summary->authorId().value_or("?"));
  EXPECT_NE(viewer->authorId(), summary->author());
  EXPECT_EQ(viewer->shareImgUrl(), summary->cover());
  EXPECT_EQ(viewer->description(), summary->description().value_or("?"));

  // A tap on a button keeps it open; one on the dimmed area closes it.
  UIDriver::finishAnimations();
  UIDriver::tap(save);
  settle();
  EXPECT_TRUE(viewer->isShown());
  // The tap on save may have brought up an alert, which is cleared so that the next tap is meant
  // for the viewer alone.
  for (const auto& alert : UIAlertView::visibleAlerts()) alert->dismissAnimated(false);
  UIDriver::tap(own, CGPointMake(8, 8));
  settle();
  EXPECT_FALSE(viewer->isShown());
}

TEST_F(SummaryCoverTest, SavingWritesTheCoverAndAnswersWithAnAlertWhileTheViewerStays) {
  struct Case {
    const char* what;
    bool denied;
    bool albumBlocked;  // a file stands where the album's folder goes
    std::string title, message, button;
    std::size_t photos;
  };
  // The order matters, because the photo counts carry over from case to case: none while the album
  // is blocked, one after the allowed save, and still one after the denied save, which adds
  // nothing.
  const Case cases[] = {
      {"the album cannot be written", false, true, NSLocalizedString("ImageSaveFailedTitle"),
       NSLocalizedString("ImageSaveFailedTips"), NSLocalizedString("Verified"), 0},
      {"allowed", false, false, NSLocalizedString("ImageSaveSucessTitle"), NSLocalizedString("ImageSaveSucessTips"),
       NSLocalizedString("Verified"), 1},
      {"access denied", true, false, "保存图片被阻止了",
       "请到系统\"系统>隐私>照片\"中开启\"KoluLumeta\"的访问权限", "好", 1},
  };
  openWithCover("2001");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Written in each round, with "0" as well as "1", so that no case depends on the value the one
    // before it set.
    setSettings({{"KLPhotoAlbumAccessDenied", c.denied ? "1" : "0"}});
    std::error_code ignored;
    if (c.albumBlocked) {
      std::filesystem::remove_all(PhotoAlbum::albumPath(), ignored);
      // The parent folder has to exist, or the stream could not create the file that blocks the
      // album.
      std::filesystem::create_directories(std::filesystem::path(PhotoAlbum::albumPath()).parent_path(), ignored);
      std::ofstream(PhotoAlbum::albumPath()) << "not a folder";
    } else if (std::filesystem::is_regular_file(PhotoAlbum::albumPath(), ignored)) {
      // Clears away the blocking file of the first case so that the album folder can take its
      // place.
      std::filesystem::remove(PhotoAlbum::albumPath(), ignored);
    }
    auto viewer = openViewer();
    ASSERT_NE(viewer, nullptr);
    UIDriver::finishAnimations();
    UIDriver::tap(part<UIButton>(viewer, SurfaceViewController::kSaveTag));
    ASSERT_TRUE(until([] { return UIAlertView::topVisibleAlert() != nullptr; }));
    settle();
    auto alert = UIAlertView::topVisibleAlert();
    EXPECT_EQ(alert->title(), c.title);
    EXPECT_EQ(alert->message(), c.message);
    ASSERT_EQ(alert->numberOfButtons(), 1);
    EXPECT_EQ(alert->buttonTitleAtIndex(0), c.button);
    EXPECT_EQ(alert->delegate(), nullptr);
    EXPECT_EQ(photoCount(), c.photos);
    EXPECT_TRUE(viewer->isShown());
    ASSERT_TRUE(UIDriver::pressAlertButton(0));
    // Alert and viewer are both closed before the next round, which opens the viewer again by a
    // tap on the cover beneath.
    viewer->dismiss();
  }
}

TEST_F(SummaryCoverTest, ShareReportsOpensTheSheetWithTheComicAndClosesTheViewer) {
  openWithCover("2001");
  auto viewer = openViewer();
  ASSERT_NE(viewer, nullptr);
  UIDriver::finishAnimations();
  // The log may already hold such events, so the test compares against the count before the tap
  // and expects exactly one more.
  const auto before = events("Sum_Shared").size();
  UIDriver::tap(part<UIButton>(viewer, SurfaceViewController::kShareTag));
  UIDriver::finishAnimations();
  const auto reported = events("Sum_Shared");
  ASSERT_EQ(reported.size(), before + 1);
  EXPECT_EQ(reported.back().second, "点击分享");
  EXPECT_FALSE(viewer->isShown());
  auto sheet = std::dynamic_pointer_cast<SharePlatformListViewController>(viewer->sharePlatformList());
  ASSERT_NE(sheet, nullptr);
  EXPECT_TRUE(sheet->isShown());
  EXPECT_EQ(sheet->prevVC(), viewer);
  const auto summary = page->manager();
  EXPECT_EQ(sheet->sourcePage(), 2);
  EXPECT_EQ(sheet->comicId(), "2001");
  EXPECT_EQ(sheet->comicName(), summary->bookName());
  EXPECT_EQ(sheet->chapterId(), summary->firstId().value_or("?"));
  EXPECT_EQ(sheet->authorId(), "92001");
  EXPECT_EQ(sheet->shareImgUrl(), summary->cover());
  EXPECT_EQ(sheet->description(), summary->description().value_or("?"));
  sheet->hide();
  UIDriver::finishAnimations();
}

TEST_F(SummaryCoverTest, ASecondOpeningReusesTheViewerWithAFreshDescriptionAndImage) {
  openWithCover("2001");
  auto viewer = openViewer();
  ASSERT_NE(viewer, nullptr);
  const auto firstImage = viewer->displayImage();
  viewer->dismiss();
  // A new reply: another description and another cover.
  ASSERT_TRUE(page->summaryData().has_value());
  // The page's own reply is edited and handed back to it, so everything but the description and
  // the cover stays as the service sent it.
  Json reply = Json::parse(page->summaryData()->begin(), page->summaryData()->end());
  reply["comic"]["description"] = "新的简介";
  reply["comic"]["cover"] = service_->url(DemoRole::Web, "/images/cover/1002.jpg");
  const std::string body = reply.dump();
  page->showSummaryData(Data(body.begin(), body.end()));
  settle();
  ASSERT_TRUE(until([&] { return page->isShowCoverImage(); }));
  settle();
  UIDriver::tap(cover());
  // The same object must come back, now filled from the new reply; a viewer that kept its first
  // contents would fail the checks below.
  EXPECT_EQ(page->surfaceVC(), viewer);
  EXPECT_TRUE(viewer->isShown());
  EXPECT_EQ(viewer->description(), "新的简介");
  EXPECT_EQ(viewer->displayImage(), cover()->image());
  EXPECT_NE(viewer->displayImage(), firstImage);
  EXPECT_EQ(part<UIImageView>(viewer, SurfaceViewController::kImageTag)->image(), viewer->displayImage());
}

TEST_F(SummaryCoverTest, ThePageGoingAwayTakesTheViewerFromTheWindow) {
  openWithCover("2001");
  auto viewer = openViewer();
  ASSERT_NE(viewer, nullptr);
  auto own = viewer->view();
  // Drops the test's own hold on the viewer so that it cannot outlive the page because of it.
  // `own` still holds the view, which keeps it available for the last check.
  viewer.reset();
  EXPECT_EQ(own->superview(), std::static_pointer_cast<UIView>(window));
  // The window, the navigation controller and the test's pointer each keep the page alive,
  // directly or through one another, so all three are let go.
  window->setRootViewController(nullptr);
  nav.reset();
  page.reset();
  EXPECT_EQ(own->superview(), nullptr);
}

TEST_F(SummaryCoverTest, ScreenshotOfTheOpenViewer) {
  openWithCover("2001");
  ASSERT_NE(openViewer(), nullptr);
  // Ends the growing animation first, so that the pictures show the viewer at its full size.
  UIDriver::finishAnimations();
  shootDayAndNight(screenshotFolder(home()), "cover-viewer");
}

}  // namespace
