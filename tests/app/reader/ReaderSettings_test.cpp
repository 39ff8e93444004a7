// The reader settings screen opened by the reader's settings button: what
// it shows for the stored preferences, what closing hands back, the switch
// of imported comics, and the roast-comment setting applied at once.

#include "RoastScreenTest.h"
#include "reader/CartoonSettingViewController.h"

namespace {

// Records what the screen hands back, in order.
class RecordingSettingsDelegate : public CartoonSettingViewDelegate {
 public:
  std::vector<std::string> calls;
  void alwaysShowTCBtn(bool show) override { calls.push_back(std::string("alwaysShow:") + (show ? "YES" : "NO")); }
  void setReadMode(int mode) override { calls.push_back("readMode:" + std::to_string(mode)); }
  void setAutoPlayIntervalTime(float seconds) override {
    // The cast drops the fraction, so 8.0 is recorded as "interval:8".
    calls.push_back("interval:" + std::to_string(static_cast<int>(seconds)));
  }
};

// The table the helpers address has the always-show switch in section 0, the read modes in section
// 1 and the auto-play intervals in section 2.
class ReaderSettingsTest : public RoastScreenTest {
 protected:
  // Has to follow the base SetUp, which stores a comicReadMode of 0. With the three keys removed,
  // a test starts from the screen's defaults.
  void SetUp() override {
    RoastScreenTest::SetUp();
    auto& defaults = NSUserDefaults::standardUserDefaults();
    for (const char* key : {"comicReadMode", "autoPlayInterval", "alwaysShow"}) defaults.removeObjectForKey(key);
  }
  // Taps the reader's settings button and answers the screen it presents.
  CartoonSettingViewController::Ptr openSettings(const CartoonViewController::Ptr& reader) {
    // The settings button belongs to the reader's menu, so the menu must be up and at rest before
    // the tap.
    reader->showMenu(true);
    UIDriver::finishAnimations();
    tap(reader->mySetupBtn());
    auto presented = std::dynamic_pointer_cast<UINavigationController>(nav->presentedViewController());
    if (!presented) return nullptr;
    auto settings = std::dynamic_pointer_cast<CartoonSettingViewController>(presented->topViewController());
    // Asking for the view makes the controller load it, so the table and the switch exist before a
    // test reads them.
    if (settings) settings->view();
    UIDriver::finishAnimations();
    return settings;
  }
  // Counts the roast fetches in the service's log. The number covers the earlier ones too, so a
  // test compares it with a count taken before.
  std::size_t readerRequestsOfRoast() {
    std::size_t count = 0;
    for (const auto& entry : logOf("/test/roast_requests")) count += entry["path"] == "/qz/get_tc" ? 1 : 0;
    return count;
  }
  // A row without a cell counts as unchecked, so a false answer alone does not prove that the row
  // exists.
  static bool checked(const CartoonSettingViewController::Ptr& settings, long section, long row) {
    auto cell = settings->myTable()->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(row, section));
    return cell && cell->accessoryType() == UITableViewCellAccessoryCheckmark;
  }
  // A failed ASSERT here returns from this helper only; the calling test is marked as failed but
  // carries on.
  void tapRow(const CartoonSettingViewController::Ptr& settings, long section, long row) {
    auto cell = settings->myTable()->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(row, section));
    ASSERT_NE(cell, nullptr);
    tap(cell);
  }
};

TEST_F(ReaderSettingsTest, StoredPreferencesChooseTheRowsAndClosingSendsAllThree) {
  struct Case {
    const char* name;
    // An empty value leaves the stored key as it is. The case with nothing stored therefore has to
    // come first; the later ones set both keys.
    std::optional<double> interval;
    std::optional<int> mode;
    // The rows expected to carry the checkmark, in sections 1 and 2.
    long modeRow, intervalRow;
  };
  // The second case stores 4 s, which no row offers: the 3 s row is checked, and closing hands
  // back "interval:3", not 4.
  const Case cases[] = {
      {"nothing stored: frame row, 3 s", std::nullopt, std::nullopt, 1, 0},
      {"a stored 4 s shows the 3 s row", 4.0, 0, 0, 0},
      {"8 s and mixed", 8.0, 2, 2, 2},
  };
  auto reader = openWithControls();
  ASSERT_TRUE(reader);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto& defaults = NSUserDefaults::standardUserDefaults();
    if (c.interval) defaults.setDouble(*c.interval, "autoPlayInterval");
    if (c.mode) defaults.setInteger(*c.mode, "comicReadMode");
    auto settings = openSettings(reader);
    ASSERT_NE(settings, nullptr);
    EXPECT_TRUE(settings->alwaysShowSwitch()->isOn());
    EXPECT_TRUE(settings->alwaysShowSwitch()->isEnabled());
    // Going through all three rows also proves that no second row is checked.
    for (long row = 0; row < 3; ++row) {
      EXPECT_EQ(checked(settings, 1, row), row == c.modeRow) << row;
      EXPECT_EQ(checked(settings, 2, row), row == c.intervalRow) << row;
    }
    auto recorder = std::make_shared<RecordingSettingsDelegate>();
    // The recorder takes over as delegate, so what closing hands back goes to it and not to the
    // reader.
    settings->setDelegate(recorder);
    tap(settings->backBtn());
    // The seconds behind each interval row; a read mode, by contrast, equals its row number.
    const int seconds[] = {3, 5, 8};
    // The whole list is compared, so the order counts, and all three values are sent although no
    // row was touched.
    EXPECT_EQ(recorder->calls, (std::vector<std::string>{"alwaysShow:YES", "readMode:" + std::to_string(c.modeRow),
                                                         "interval:" + std::to_string(seconds[c.intervalRow])}));
    EXPECT_EQ(nav->presentedViewController(), nullptr);
  }
}

TEST_F(ReaderSettingsTest, RowsMoveTheCheckmarksAndTheReaderStoresTheChoices) {
  auto reader = openWithControls();
  ASSERT_TRUE(reader);
  auto settings = openSettings(reader);
  ASSERT_NE(settings, nullptr);
  // With nothing stored, the checkmarks start at mode row 1 and interval row 0, so both taps move
  // one.
  tapRow(settings, 1, 0);
  tapRow(settings, 2, 2);
  tapRow(settings, 2, 2);  // the current row: nothing
  EXPECT_TRUE(checked(settings, 1, 0));
  EXPECT_FALSE(checked(settings, 1, 1));
  EXPECT_TRUE(checked(settings, 2, 2));
  EXPECT_FALSE(checked(settings, 2, 0));
  // Tapping the switch's row flips it: off here, on again with the second tap, so the value stored
  // on closing is YES.
  tapRow(settings, 0, 0);
  EXPECT_FALSE(settings->alwaysShow());
  EXPECT_FALSE(settings->alwaysShowSwitch()->isOn());
  tapRow(settings, 0, 0);
  EXPECT_TRUE(settings->alwaysShow());
  tap(settings->backBtn());
  auto& defaults = NSUserDefaults::standardUserDefaults();
  EXPECT_EQ(defaults.integerForKey("comicReadMode"), 0);
  EXPECT_DOUBLE_EQ(defaults.doubleForKey("autoPlayInterval"), 8.0);
  EXPECT_TRUE(defaults.boolForKey("alwaysShow"));
  // The choices reach the page already open as well as the defaults.
  EXPECT_EQ(reader->cartoonPlayView()->myReadMode(), CartoonReadModePage);
  EXPECT_DOUBLE_EQ(reader->cartoonPlayView()->intervalTime(), 8.0);
}

TEST_F(ReaderSettingsTest, AlwaysShowNoHidesTheControlsAndYesRebuildsTheOverlayAtOnce) {
  auto reader = openWithControls();
  ASSERT_TRUE(reader);
  auto page = reader->cartoonPlayView();
  // Opening the reader may already have fetched roasts, so the later check asks for more than this
  // number.
  const std::size_t fetches = readerRequestsOfRoast();
  auto settings = openSettings(reader);
  ASSERT_NE(settings, nullptr);
  settings->alwaysShowSwitch()->setOn(false);
  // Setting a switch from code does not report a change as a finger would, so its handler is
  // called directly.
  settings->switchBtnPress();
  tap(settings->backBtn());
  reader->hideMenu();
  UIDriver::finishAnimations();
  EXPECT_TRUE(reader->myTCMenuControlView()->isHidden());
  EXPECT_TRUE(reader->myTCMenuView()->isHidden());
  EXPECT_TRUE(page->tcViews().empty());

  settings = openSettings(reader);
  ASSERT_NE(settings, nullptr);
  EXPECT_FALSE(settings->alwaysShowSwitch()->isOn());
  tapRow(settings, 0, 0);
  tap(settings->backBtn());
  // Shown again at once, the overlay asked for anew and its first bubble at once.
  EXPECT_FALSE(reader->myTCMenuControlView()->isHidden());
  EXPECT_FALSE(reader->myTCMenuView()->isHidden());
  EXPECT_FALSE(reader->needReloadTCView());
  ASSERT_TRUE(waitFor([&] { return !page->tcReq(); }));
  EXPECT_GT(readerRequestsOfRoast(), fetches);
  // One bubble straight away; further ones come with time.
  EXPECT_EQ(page->tcViews().size(), 1u);
}

// Two separate controls are at play: the roast button on the reader, which is turned off, and the
// always-show setting, which is on. Closing the settings must not let the second undo the first.
TEST_F(ReaderSettingsTest, TheRoastSwitchOffHoldsWhenTheSettingsClose) {
  struct Case {
    const char* name;
    std::optional<bool> stored;  // "alwaysShow" before the settings open
  };
  const Case cases[] = {{"nothing stored: closing stores YES and rebuilds", std::nullopt},
                        {"YES stored: closing changes nothing", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto& defaults = NSUserDefaults::standardUserDefaults();
    // Clears what the case before left behind, since closing the settings there stores YES.
    defaults.removeObjectForKey("alwaysShow");
    if (c.stored) defaults.setBool(*c.stored, "alwaysShow");
    auto reader = openWithControls();
    ASSERT_TRUE(reader);
    auto page = reader->cartoonPlayView();
    tap(reader->myTCMenuControlBtn());
    ASSERT_FALSE(reader->tcSwitchOn());
    ASSERT_TRUE(page->tcViews().empty());

    auto settings = openSettings(reader);
    ASSERT_NE(settings, nullptr);
    tap(settings->backBtn());
    reader->hideMenu();
    UIDriver::finishAnimations();
    // Waits out a fetch that closing may have started; checked earlier, the page could be empty
    // only because the reply was still on its way.
    ASSERT_TRUE(waitFor([&] { return !page->tcReq(); }));
    UIDriver::wait(5);  // long enough for bubbles to come one after another
    EXPECT_FALSE(reader->tcSwitchOn());
    EXPECT_FALSE(reader->myTCMenuControlBtn()->isSelected());
    EXPECT_TRUE(reader->myTCMenuView()->isHidden());
    EXPECT_TRUE(page->tcViews().empty()) << "bubbles drawn with the switch off";
    // These pointers would keep the old screens alive through the close, and the next case needs a
    // reader of its own.
    reader.reset();
    page.reset();
    settings.reset();
    closeEverything();
    resetNavigation();
  }
}

TEST_F(ReaderSettingsTest, ImportedComicsShowTheSwitchDisabled) {
  const auto image = home() / "imported" / "1.png";
  writeFile(image, pagePng(300, 400));
  auto reader = CartoonViewController::create();
  ASSERT_TRUE(reader);
  reader->setBookId("local-1");
  reader->showImportComic({image.string()}, 1);
  UIDriver::finishAnimations();
  ASSERT_TRUE(waitFor([&] { return reader->cartoonPlayView()->currtImage() != nullptr; }));
  UIDriver::finishAnimations();
  // An imported comic's reader is itself presented on nav, not pushed. The settings then sit on
  // the reader's own navigation controller, where openSettings does not look, so the steps are
  // repeated by hand.
  auto presentedReader = std::dynamic_pointer_cast<UINavigationController>(nav->presentedViewController());
  ASSERT_NE(presentedReader, nullptr);
  reader->showMenu(true);
  UIDriver::finishAnimations();
  tap(reader->mySetupBtn());
  auto holder = std::dynamic_pointer_cast<UINavigationController>(presentedReader->presentedViewController());
  ASSERT_NE(holder, nullptr);
  auto settings = std::dynamic_pointer_cast<CartoonSettingViewController>(holder->topViewController());
  ASSERT_NE(settings, nullptr);
  EXPECT_FALSE(settings->alwaysShowSwitch()->isEnabled());
  // The same tap that flips the switch for an online chapter must change nothing here.
  tapRow(settings, 0, 0);
  EXPECT_TRUE(settings->alwaysShow());
  EXPECT_TRUE(settings->alwaysShowSwitch()->isOn());
  tap(settings->backBtn());
  // The setting still reads YES, yet an imported comic shows no roast controls.
  EXPECT_TRUE(reader->myTCMenuControlView()->isHidden());
  reader.reset();
}

}  // namespace
