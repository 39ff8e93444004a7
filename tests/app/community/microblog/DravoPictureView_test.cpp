// The post-picture view against the demo service's Dravo pictures: where a
// picture is stored and how it shows, resuming, the progress entry and its
// throttled redraws, failures with their bounded retries, GIFs and fitting.

#include <sys/xattr.h>

#include <cmath>
#include <filesystem>

#include "DravoPictureSupport.h"
#include "QuoralSDK/Additions/NSString+Additions.h"
#include "community/microblog/DravoContentImageView.h"
#include "foundation/Clock.h"
#include "widgets/AnimatedGIFView.h"

namespace fs = std::filesystem;

namespace {

// Each test points a view at a picture of the demo service, runs the clock until the request is
// gone or a picture shows, and then compares three traces: the files in the picture cache, the
// progress object shared with the view, and the service's request log. Files and progress entries
// are both keyed by the MD5 of the picture's URL. Fetching expected bytes with pictureBytes clears
// the service's log and switches, so it has to come before a switch is set and after the log is
// read.
class DravoPictureViewTest : public DravoPictureTest {
 protected:
  void SetUp() override {
    DravoPictureTest::SetUp();
    // A new object for each test keeps fractions from carrying over. The view receives the same
    // pointer, so the test can plant entries for it and read back what it writes.
    progress = std::make_shared<Json>(Json::object());
  }
  // The width of 286 is what the expected sizes are worked out from: a 640x480 picture becomes 286
  // * 480 / 640 = 214.5 high.
  DravoContentImageView::Ptr makeView(double height = 400) {
    auto view = DravoContentImageView::create(CGRectMake(17, 10, 286, height), progress);
    window->addSubview(view);
    return view;
  }
  static fs::path fileOf(const std::string& url) {
    return fs::path(DravoContentImageView::dravoImageCachePath()) / NSStringAdditions::md5Hash(url);
  }
  static fs::path partialOf(const std::string& url) { return fileOf(url).string() + ".cache"; }
  // A missing entry comes back as null, which equals neither 0 nor 1, so the comparisons fail
  // instead of throwing.
  Json entryOf(const std::string& url) const { return progress->value(NSStringAdditions::md5Hash(url), Json()); }
  // Waits until the running download has ended (shown, or failed).
  void waitForDownload(const DravoContentImageView::Ptr& view) {
    // A null request says only that the download is over, not that it worked. A failed assertion
    // here leaves just this helper, so callers still check the outcome themselves.
    ASSERT_TRUE(clock.runUntil([&] { return view->imageRequest() == nullptr; }));
  }
  // Returns -1 when there is no bar or no fill, which keeps a missing bar apart from an empty one
  // of width 0.
  static double fillWidth(const DravoContentImageView::Ptr& view) {
    auto fill = view->progressView() ? view->progressView()->viewWithTag(DravoContentImageView::kProgressFillTag) : nullptr;
    return fill ? fill->frame().size.width : -1;
  }

  std::shared_ptr<Json> progress;
};

TEST_F(DravoPictureViewTest, APictureIsStoredUnderItsKeyMarkedAndFadesInWithoutAccountHeaders) {
  // A logged-in user is needed for the header checks at the end: without an account, missing uid
  // and token headers would prove nothing.
  LoginState::setProvider(std::make_shared<FixedLoginState>("1001", "secret-token"));
  const std::string url = pictureUrl("wide.jpg");
  auto view = makeView();
  view->requestImageWithUrl(url);
  ASSERT_NE(view->imageRequest(), nullptr);
  EXPECT_EQ(view->imageRequest()->queuePriority(), HttpPriorityVeryLow);
  ASSERT_NE(view->progressView(), nullptr);
  EXPECT_EQ(fillWidth(view), 0);
  waitForDownload(view);
  const Json log = pictureLog();  // before pictureBytes, which clears it

  EXPECT_EQ(readFile(fileOf(url)), pictureBytes("wide.jpg"));
  EXPECT_FALSE(fs::exists(partialOf(url)));
  // getxattr returns the value's length, or -1 when the attribute is absent or its value does not
  // fit the buffer, so an empty value also counts as marked.
  char mark[8];
  EXPECT_GE(getxattr(fileOf(url).c_str(), "user.com.apple.MobileBackup", mark, sizeof mark), 0) << "do-not-back-up mark";
  // The type is checked apart from the value because a JSON 1.0 would also compare equal to 1.
  ASSERT_TRUE(entryOf(url).is_number_integer());
  EXPECT_EQ(entryOf(url).get<int>(), 1);

  auto shown = view->shownImageView();
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(view->subviews().size(), 1u) << "only the picture is left";
  EXPECT_FALSE(std::dynamic_pointer_cast<AnimatedGIFView>(shown));
  EXPECT_TRUE(shown->layer()->animationForKey("opacityAnimation")) << "a fresh picture fades in";
  EXPECT_DOUBLE_EQ(view->frame().size.height, 286.0 * 480 / 640);
  EXPECT_EQ(shown->frame(), CGRectMake(0, 0, 286, 286.0 * 480 / 640));
  ASSERT_NE(view->image(), nullptr);
  EXPECT_EQ(view->image()->size(), CGSizeMake(640, 480));

  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0]["range"], "");
  EXPECT_TRUE(hasHeader(log[0], "app-version")) << "the common headers go out";
  for (const char* name : {"client-uid", "client-token", "Cookie"}) EXPECT_FALSE(hasHeader(log[0], name)) << name;
}

TEST_F(DravoPictureViewTest, AnExistingFileShowsAtOnceWithoutARequestOrAFade) {
  const std::string url = pictureUrl("narrow.jpg");
  // Seeding through pictureBytes also clears the log of that fetch, so the empty log at the end
  // speaks for the view alone.
  writeFile(fileOf(url), pictureBytes("narrow.jpg"));
  auto view = makeView();
  view->requestImageWithUrl(url);
  auto shown = view->shownImageView();
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(view->imageRequest(), nullptr);
  EXPECT_FALSE(shown->layer()->animationForKey("opacityAnimation"));
  // The condition never holds, so the loop runs to its limit and a stray request would have time
  // to reach the log.
  clock.runUntil([] { return false; }, 0.2);
  EXPECT_TRUE(pictureLog().empty());
}

TEST_F(DravoPictureViewTest, ABrokenOffDownloadResumesFromThePartialFileWithARange) {
  const std::string url = pictureUrl("wide.jpg");
  // Fetched before the switch is set, because pictureBytes ends by clearing the switches and would
  // undo the cut.
  const Data whole = pictureBytes("wide.jpg");
  setSwitch("wide.jpg", "cutAfter=20000");
  auto view = makeView();
  view->requestImageWithUrl(url);
  waitForDownload(view);
  EXPECT_FALSE(fs::exists(fileOf(url)));
  EXPECT_EQ(fs::file_size(partialOf(url)), 20000u);
  // The entry falls back to 0 although 20000 bytes are kept. The range asked for later therefore
  // follows the partial file's size, not the entry.
  EXPECT_EQ(entryOf(url), 0);
  ASSERT_TRUE(view->isRetryPending());

  clock.advance(DravoContentImageView::kFirstRetryDelay);
  ASSERT_NE(view->imageRequest(), nullptr);
  waitForDownload(view);
  ASSERT_NE(view->shownImageView(), nullptr);
  EXPECT_EQ(readFile(fileOf(url)), whole);
  const Json log = pictureLog();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[1]["range"], "bytes=20000-");
}

TEST_F(DravoPictureViewTest, TheBarStartsAtTheStoredFractionAndAnEntryOfOneWithoutAFileStartsOver) {
  const Data whole = pictureBytes("wide.jpg");
  struct Case {
    std::string name;
    Json entry;
    std::size_t partial;
    double startFraction;
    std::string range;
  };
  // The first case starts the bar at 0.4 * 186 = 74.4 points and asks for the bytes from 24000 on.
  // In the second, an entry of 1 without a file counts as 0 and the whole picture is asked for.
  const std::vector<Case> cases = {
      {"a download broken off at 40 %", 0.4, 24000, 0.4, "bytes=24000-"},
      {"finished once, file gone", 1, 0, 0, ""},
  };
  for (const auto& item : cases) {
    SCOPED_TRACE(item.name);
    ASSERT_TRUE(service().get(DemoRole::DravoOpenApi, "/test/pictures/clear").ok());
    const std::string url = pictureUrl("wide.jpg");
    // The first case leaves a finished file behind. If it stayed, the second would show it at once
    // and send no request. Removing a file that does not exist is no error.
    fs::remove(fileOf(url));
    fs::remove(partialOf(url));
    if (item.partial > 0) writeFile(partialOf(url), Data(whole.begin(), whole.begin() + item.partial));
    (*progress)[NSStringAdditions::md5Hash(url)] = item.entry;
    auto view = makeView();
    view->requestImageWithUrl(url);
    // These starting values hold only until bytes arrive, so they are checked before the clock
    // runs on.
    EXPECT_DOUBLE_EQ(view->cacheProgress(), item.startFraction);
    EXPECT_DOUBLE_EQ(entryOf(url).get<double>(), item.startFraction);
    EXPECT_DOUBLE_EQ(fillWidth(view), 186 * item.startFraction);
    waitForDownload(view);
    EXPECT_EQ(readFile(fileOf(url)), whole);
    const Json log = pictureLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0]["range"], item.range);
    view->removeFromSuperview();
  }
}

TEST_F(DravoPictureViewTest, ProgressRedrawsAtMostOncePerTenthOfASecond) {
  const std::string url = pictureUrl("wide.jpg");
  // A slow answer spreads the download over many clock steps, so there are several redraws to
  // measure.
  setSwitch("wide.jpg", "paceMs=80");
  auto view = makeView();
  view->requestImageWithUrl(url);
  std::vector<double> redraws;
  double shownFraction = 0;
  // Each turn moves the clock by 0.03 s and then lets the loop deliver data. The cap of 400 turns
  // ends a stuck download, which the assertion after the loop then reports.
  for (int i = 0; i < 400 && view->imageRequest(); ++i) {
    clock.advance(0.03);
    clock.runUntil([] { return false; }, 0.01);
    // A changed fraction counts as a redraw; the bar's width and the stored entry must have moved
    // with it.
    if (view->imageRequest() && view->cacheProgress() != shownFraction) {
      shownFraction = view->cacheProgress();
      redraws.push_back(Clock::now());
      EXPECT_DOUBLE_EQ(fillWidth(view), 186 * shownFraction);
      EXPECT_DOUBLE_EQ(entryOf(url).get<double>(), shownFraction);
    }
  }
  ASSERT_EQ(view->imageRequest(), nullptr);
  ASSERT_GE(redraws.size(), 2u);
  // The small tolerance absorbs rounding in clock times that are sums of 0.03 steps.
  for (std::size_t i = 1; i < redraws.size(); ++i) EXPECT_GE(redraws[i] - redraws[i - 1], 0.1 - 1e-9);
}

TEST_F(DravoPictureViewTest, FailuresLeaveNoFileAndStopAfterBoundedRetriesWithGrowingDelays) {
  struct Case {
    std::string name;
    std::string query;
    std::int64_t limit;
  };
  // A limit of 0 leaves the setting alone. The 5000 bytes of the second case are well below the
  // picture's size, since other tests keep more than 20000 bytes of it as a mere part.
  const std::vector<Case> cases = {
      {"404", "status=404", 0},
      {"an answer over the limit", "", 5000},
      {"bytes that are no image", "junk=1", 0},
  };
  for (const auto& item : cases) {
    SCOPED_TRACE(item.name);
    ASSERT_TRUE(service().get(DemoRole::DravoOpenApi, "/test/pictures/clear").ok());
    if (!item.query.empty()) setSwitch("wide.jpg", item.query);
    if (item.limit > 0) overrideSetting("KLPictureMaxBytes", item.limit);
    const std::string url = pictureUrl("wide.jpg");
    fs::remove(fileOf(url));
    fs::remove(partialOf(url));
    auto view = makeView();
    view->requestImageWithUrl(url);
    double delay = DravoContentImageView::kFirstRetryDelay;
    // Attempt 0 is the first request, so the loop sees kMaxRetries + 1 downloads, the same number
    // the log must hold afterwards.
    for (int attempt = 0; attempt <= DravoContentImageView::kMaxRetries; ++attempt) {
      waitForDownload(view);
      EXPECT_FALSE(fs::exists(fileOf(url)));
      // Unlike a connection that breaks off, these failures keep no partial file, so a retry has
      // nothing to resume from.
      EXPECT_FALSE(fs::exists(partialOf(url)));
      EXPECT_EQ(entryOf(url), 0);
      EXPECT_EQ(view->shownImageView(), nullptr);
      ASSERT_NE(view->progressView(), nullptr);
      EXPECT_EQ(view->progressView()->superview(), view);
      if (attempt == DravoContentImageView::kMaxRetries) break;
      ASSERT_TRUE(view->isRetryPending());
      // Stopping 0.05 s short and then stepping the rest pins the start of the retry to its delay.
      // The delay doubles each round: d, 2d, 4d.
      clock.advance(delay - 0.05);
      EXPECT_EQ(view->imageRequest(), nullptr) << "not before its delay";
      clock.advance(0.05);
      // The retry has started: it is under way, or a quick failure already
      // ended it (and set the next retry, or none after the last).
      const bool retried = view->imageRequest() != nullptr || !view->isRetryPending() || view->retryCount() > attempt + 1;
      EXPECT_TRUE(retried) << "the retry starts after its delay";
      delay *= 2;
    }
    EXPECT_FALSE(view->isRetryPending());
    // A minute more on the clock would bring out a retry beyond the last allowed one.
    clock.advance(60);
    EXPECT_EQ(view->imageRequest(), nullptr);
    EXPECT_EQ(pictureLog().size(), static_cast<std::size_t>(DravoContentImageView::kMaxRetries + 1));
    view->removeFromSuperview();
    // Puts the service's own settings back, so that the 5000-byte limit does not decide the next
    // case.
    if (item.limit > 0) service().applySettings();
  }
}

TEST_F(DravoPictureViewTest, NoURLMeansNoRequestAndNoRetry) {
  auto view = makeView();
  view->requestImageWithUrl("");
  EXPECT_EQ(view->imageRequest(), nullptr);
  EXPECT_FALSE(view->isRetryPending());
  // A width of 0, not -1, means that the empty bar is there even without a URL.
  EXPECT_EQ(fillWidth(view), 0);
  EXPECT_EQ(view->image(), nullptr);
  EXPECT_TRUE(progress->empty());
}

TEST_F(DravoPictureViewTest, AnotherPictureCancelsTheRunningDownload) {
  // The pacing keeps the first download running when the second picture is asked for.
  setSwitch("wide.jpg", "paceMs=50");
  auto view = makeView();
  view->requestImageWithUrl(pictureUrl("wide.jpg"));
  view->requestImageWithUrl(pictureUrl("narrow.jpg"));
  ASSERT_TRUE(clock.runUntil([&] { return view->shownImageView() != nullptr; }));
  // Extra time for late data of the first picture, which must not replace the second. The sizes
  // tell them apart: 200x150 against 640x480.
  clock.runUntil([] { return false; }, 0.3);
  EXPECT_EQ(view->imageUrl(), pictureUrl("narrow.jpg"));
  EXPECT_EQ(view->image()->size(), CGSizeMake(200, 150));
}

TEST_F(DravoPictureViewTest, GIFsAreToldByTheirExtensionInAnyCase) {
  // The whole extension has to match, so "gifs" is refused, and a bare ".gif" is a name without an
  // extension.
  const std::vector<std::pair<std::string, bool>> cases = {
      {"http://h/p/a.gif", true}, {"http://h/p/a.GIF", true}, {"http://h/p/a.Gif", true}, {"a.gif", true},
      {".gif", false},            {"http://h/a.jpg", false},  {"http://h/a.gifs", false}, {"", false},
  };
  for (const auto& [url, gif] : cases) EXPECT_EQ(DravoContentImageView::isGIFUrl(url), gif) << url;
}

TEST_F(DravoPictureViewTest, FittedHeightsNeverDivideByZero) {
  struct Case {
    CGSize picture;
    double width;
    double height;
  };
  // A picture no wider than the view keeps its own height; a wider one is scaled, 640x480 to
  // 214.5. A zero picture side or view width gives 0, where 286 * 100 / 0 would be infinite.
  const std::vector<Case> cases = {
      {{200, 150}, 286, 150},          {{286, 100}, 286, 100}, {{640, 480}, 286, 286.0 * 480 / 640},
      {{0, 100}, 286, 0},              {{100, 0}, 286, 0},     {{100, 50}, 0, 0},
  };
  for (const auto& item : cases) {
    const double fitted = DravoContentImageView::fittedHeight(item.picture, item.width);
    EXPECT_TRUE(std::isfinite(fitted));
    EXPECT_DOUBLE_EQ(fitted, item.height) << item.picture.width << "x" << item.picture.height << " in " << item.width;
  }
}

TEST_F(DravoPictureViewTest, TheViewOnlyShrinksToItsPicture) {
  struct Case {
    std::string picture;
    double startHeight;
    double endHeight;
  };
  const std::vector<Case> cases = {
      {"narrow.jpg", 400, 150},  // narrower: its own height
      {"wide.jpg", 400, 286.0 * 480 / 640},
      {"narrow.jpg", 100, 100},  // never grows
  };
  for (const auto& item : cases) {
    SCOPED_TRACE(item.picture + " from " + std::to_string(item.startHeight));
    auto view = makeView(item.startHeight);
    view->requestImageWithUrl(pictureUrl(item.picture));
    // Waits for the picture rather than for a request to end: the third case finds the file stored
    // by the first and needs no download.
    ASSERT_TRUE(clock.runUntil([&] { return view->shownImageView() != nullptr; }));
    EXPECT_DOUBLE_EQ(view->frame().size.height, item.endHeight);
    // The image view takes the full width even for a 200-wide picture, and aspect fit keeps the
    // proportions: in 286x100, the 200x150 picture is drawn about 133x100.
    EXPECT_EQ(view->shownImageView()->bounds().size, CGSizeMake(286, item.endHeight));
    EXPECT_EQ(view->shownImageView()->contentMode(), UIViewContentModeScaleAspectFit);
    view->removeFromSuperview();
  }
}

TEST_F(DravoPictureViewTest, AGIFPlaysAndHidingTheViewStopsIt) {
  auto view = makeView();
  view->requestImageWithUrl(pictureUrl("anim.GIF"));
  ASSERT_TRUE(clock.runUntil([&] { return view->shownImageView() != nullptr; }));
  auto gif = std::dynamic_pointer_cast<AnimatedGIFView>(view->shownImageView());
  ASSERT_NE(gif, nullptr);
  EXPECT_EQ(gif->frameCount(), 6u);
  EXPECT_TRUE(gif->isPlaying());
  const auto first = view->image();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->size(), CGSizeMake(120, 90));
  // Long enough to leave frame 0, so the next check can tell the first frame from the current one.
  clock.advance(0.15);
  EXPECT_NE(gif->currentFrame(), 0u);
  EXPECT_EQ(view->image(), first) << "the first frame, whichever is on screen";

  view->setHidden(true);
  EXPECT_FALSE(gif->isPlaying());
  const auto frame = gif->currentFrame();
  // The frame must stand still for a whole second while hidden, which shows that playback has
  // really stopped and not just the flag changed.
  clock.advance(1);
  EXPECT_EQ(gif->currentFrame(), frame);
  view->setHidden(false);
  EXPECT_TRUE(gif->isPlaying());
}

}  // namespace
