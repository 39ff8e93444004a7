// The SDL window under Xvfb: opens at 2x, shows the screen, turns mouse,
// keyboard and Escape into touches, text and memory warnings, and closes on
// the window's close button, stopping the main run loop. Skipped when Xvfb
// is not installed.

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "HostTestSupport.h"
#include "foundation/NSNotificationCenter.h"
#include "foundation/NSRunLoop.h"
#include "host/HostRenderer.h"
#include "host/HostWindow.h"
#include "foundation/RunLoopEventSource.h"
#include "graphics/UIImage.h"
#include "ui/CAAnimation.h"
#include "ui/UIAlertView.h"
#include "ui/UIButton.h"
#include "ui/UINavigationController.h"
#include "ui/UITableView.h"
#include "ui/UITextField.h"
#include "ui/UITouch.h"
#include "ui/UIDevice.h"
#include "ui/UIViewController.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

// One Xvfb server for the whole program, on a free display number.
class XvfbServer {
 public:
  static bool installed() { return fs::exists("/usr/bin/Xvfb") || fs::exists("/usr/local/bin/Xvfb"); }

  // Xvfb chooses a free display number itself and writes it to a pipe
  // (-displayfd), so parallel test programs never race for one.
  bool start() {
    const std::string binary = fs::exists("/usr/bin/Xvfb") ? "/usr/bin/Xvfb" : "/usr/local/bin/Xvfb";
    int fds[2];
    if (pipe(fds) != 0) return false;
    const char* argv[] = {binary.c_str(), "-displayfd", "3", "-screen", "0", "800x1100x24", "-nolisten", "tcp", nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The read end may itself be fd 3: close it before the write end goes there.
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const int rc = posix_spawn(&pid_, binary.c_str(), &actions, nullptr, const_cast<char* const*>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (rc != 0) {
      pid_ = -1;
      close(fds[0]);
      return false;
    }
    // The number arrives as a line once the server listens (bounded wait).
    std::string number;
    pollfd readable{fds[0], POLLIN, 0};
    while (number.find('\n') == std::string::npos && poll(&readable, 1, 10000) > 0) {
      char buffer[16];
      const ssize_t n = read(fds[0], buffer, sizeof buffer);
      if (n <= 0) break;
      number.append(buffer, static_cast<std::size_t>(n));
    }
    close(fds[0]);
    while (!number.empty() && (number.back() == '\n' || number.back() == ' ')) number.pop_back();
    if (number.empty()) {
      stop();
      return false;
    }
    display_ = ":" + number;
    return true;
  }
  void stop() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
      pid_ = -1;
    }
  }
  const std::string& display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

XvfbServer* server = nullptr;

class Recorder : public UIView {
 public:
  using UIView::UIView;
  std::vector<std::string> events;
  CGPoint last{};
  void touchesBegan(const UITouchSet& touches, const std::shared_ptr<UIEvent>&) override { note("began", touches); }
  void touchesMoved(const UITouchSet& touches, const std::shared_ptr<UIEvent>&) override { note("moved", touches); }
  void touchesEnded(const UITouchSet& touches, const std::shared_ptr<UIEvent>&) override { note("ended", touches); }
  void touchesCancelled(const UITouchSet& touches, const std::shared_ptr<UIEvent>&) override {
    note("cancelled", touches);
  }

 private:
  void note(const char* phase, const UITouchSet& touches) {
    events.push_back(phase);
    if (!touches.empty()) last = touches.front()->locationInView(sharedView());
  }
};

class HostWindowTest : public HostTest {
 protected:
  static void SetUpTestSuite() {
    if (!XvfbServer::installed()) return;
    server = new XvfbServer();
    if (!server->start()) {
      delete server;
      server = nullptr;
      return;
    }
    setenv("DISPLAY", server->display().c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    unsetenv("WAYLAND_DISPLAY");
  }
  static void TearDownTestSuite() {
    HostWindow::shutdownVideo();
    if (server) server->stop();
    delete server;
    server = nullptr;
  }
  void SetUp() override {
    HostTest::SetUp();
    // xvfb is a required package: without it the set-up is broken, and the
    // window tests fail rather than pass unseen.
    ASSERT_TRUE(XvfbServer::installed()) << "Xvfb is not installed (scripts/setup.sh installs it)";
    ASSERT_NE(server, nullptr) << "Xvfb did not start";
    auto opened = HostWindow::open("KoluLumeta test");
    ASSERT_TRUE(opened.ok()) << opened.error().message;
    window = std::move(opened.value());
  }
  void TearDown() override {
    window.reset();
    HostTest::TearDown();
  }

  std::unique_ptr<HostWindow> window;
};

TEST_F(HostWindowTest, OpensAtTwiceTheScreenAndClosesOnTheCloseButton) {
  EXPECT_TRUE(HostWindow::displayAvailable());
  EXPECT_TRUE(window->isOpen());
  EXPECT_EQ(window->pixelWidth(), 640);
  EXPECT_EQ(window->pixelHeight(), 960);
  EXPECT_GT(window->framesDrawn(), 0);
  EXPECT_TRUE(window->pumpOnce());

  // Closing stops the main run loop the window is attached to.
  window->attachToMainRunLoop();
  window->postCloseRequest();
  // A watchdog ends the run if the close never stops it, so a fault fails
  // the test instead of hanging it.
  std::mutex mutex;
  std::condition_variable returned;
  bool finished = false;
  bool rescued = false;
  std::thread watchdog([&] {
    std::unique_lock lock(mutex);
    if (!returned.wait_for(lock, std::chrono::seconds(20), [&] { return finished; })) {
      rescued = true;
      NSRunLoop::main().post([] { NSRunLoop::main().stop(); });
    }
  });
  NSRunLoop::main().post([this] { window->pumpOnce(); });
  NSRunLoop::main().run();
  {
    std::lock_guard lock(mutex);
    finished = true;
  }
  returned.notify_all();
  watchdog.join();
  EXPECT_FALSE(rescued);
  EXPECT_FALSE(window->isOpen());
  EXPECT_FALSE(window->pumpOnce());
}

TEST_F(HostWindowTest, TheMouseIsAFingerOnTheViewUnderIt) {
  auto root = showWindow();
  auto target = UIView::makeView<Recorder>(CGRectMake(50, 100, 100, 100));
  root->addSubview(target);

  window->postMouse(HostWindow::MouseAction::Down, 200, 300);  // point (100, 150)
  window->postMouse(HostWindow::MouseAction::Move, 220, 320);
  window->postMouse(HostWindow::MouseAction::Up, 220, 320);
  ASSERT_TRUE(window->pumpOnce());
  EXPECT_EQ(target->events, (std::vector<std::string>{"began", "moved", "ended"}));
  EXPECT_DOUBLE_EQ(target->last.x, 60);
  EXPECT_DOUBLE_EQ(target->last.y, 60);
  EXPECT_TRUE(UITouchDispatcher::shared().activeTouches().empty());

  // Closing the window with the button down cancels the touch.
  window->postMouse(HostWindow::MouseAction::Down, 200, 300);
  ASSERT_TRUE(window->pumpOnce());
  window->close();
  EXPECT_EQ(target->events.back(), "cancelled");
}

TEST_F(HostWindowTest, QuarterTurnsWalkTheFourOrientations) {
  struct Case {
    UIDeviceOrientation from;
    bool left;
    UIDeviceOrientation to;
  };
  const Case cases[] = {
      {UIDeviceOrientationPortrait, true, UIDeviceOrientationLandscapeLeft},
      {UIDeviceOrientationLandscapeLeft, true, UIDeviceOrientationPortraitUpsideDown},
      {UIDeviceOrientationPortraitUpsideDown, true, UIDeviceOrientationLandscapeRight},
      {UIDeviceOrientationLandscapeRight, true, UIDeviceOrientationPortrait},
      {UIDeviceOrientationPortrait, false, UIDeviceOrientationLandscapeRight},
      {UIDeviceOrientationLandscapeLeft, false, UIDeviceOrientationPortrait},
      {UIDeviceOrientationFaceUp, true, UIDeviceOrientationLandscapeLeft},
  };
  for (const auto& c : cases)
    EXPECT_EQ(HostWindow::quarterTurn(c.from, c.left), c.to) << c.from << (c.left ? " left" : " right");
}

TEST_F(HostWindowTest, TurningTheDeviceTurnsTheWindowWithTheInterfaceAndMapsTouches) {
  auto root = showWindow();
  auto screen = std::make_shared<UIViewController>();
  root->setRootViewController(screen);
  auto target = UIView::makeView<Recorder>(CGRectMake(400, 100, 50, 50));
  screen->view()->addSubview(target);
  auto& device = UIDevice::currentDevice();
  auto app = UIApplication::sharedApplication();

  // Ctrl+Left: the top of the device goes left, the interface follows and
  // the window takes the landscape size.
  window->postKey(HostWindow::Key::Left, /*ctrl=*/true);
  ASSERT_TRUE(window->pumpOnce());
  EXPECT_EQ(device.orientation(), UIDeviceOrientationLandscapeLeft);
  EXPECT_EQ(app->statusBarOrientation(), UIInterfaceOrientationLandscapeRight);
  EXPECT_EQ(window->pixelWidth(), 960);
  EXPECT_EQ(window->pixelHeight(), 640);
  ASSERT_EQ(screen->view()->frame(), CGRectMake(0, 20, 480, 300));

  // A window pixel is a point of the upright interface, twice over, on
  // either landscape side; the device upside down leaves the interface as it was.
  const std::pair<UIDeviceOrientation, UIInterfaceOrientation> turns[] = {
      {UIDeviceOrientationLandscapeLeft, UIInterfaceOrientationLandscapeRight},
      {UIDeviceOrientationPortraitUpsideDown, UIInterfaceOrientationLandscapeRight},
      {UIDeviceOrientationLandscapeRight, UIInterfaceOrientationLandscapeLeft},
  };
  for (const auto& [turn, interface] : turns) {
    SCOPED_TRACE(turn);
    HostWindow::turnDevice(turn);  // what the control request does
    EXPECT_EQ(device.orientation(), turn);
    EXPECT_EQ(app->statusBarOrientation(), interface);
    EXPECT_EQ(window->pixelWidth(), 960);
    target->events.clear();
    window->postMouse(HostWindow::MouseAction::Down, 2 * 410, 2 * 130);
    window->postMouse(HostWindow::MouseAction::Up, 2 * 410, 2 * 130);
    ASSERT_TRUE(window->pumpOnce());
    EXPECT_EQ(target->events, (std::vector<std::string>{"began", "ended"}));
    EXPECT_DOUBLE_EQ(target->last.x, 10);
    EXPECT_DOUBLE_EQ(target->last.y, 10);
  }

  // Ctrl+Left from landscape right: upright again, and so is the window.
  window->postKey(HostWindow::Key::Left, /*ctrl=*/true);
  ASSERT_TRUE(window->pumpOnce());
  EXPECT_EQ(device.orientation(), UIDeviceOrientationPortrait);
  EXPECT_EQ(app->statusBarOrientation(), UIInterfaceOrientationPortrait);
  EXPECT_EQ(window->pixelWidth(), 640);
  EXPECT_EQ(window->pixelHeight(), 960);
}

TEST_F(HostWindowTest, TheKeyboardTypesIntoTheFirstResponderAndEscapeWarnsOfMemory) {
  auto root = showWindow();
  auto field = UITextField::create(CGRectMake(10, 40, 200, 30));
  root->addSubview(field);
  ASSERT_TRUE(field->becomeFirstResponder());

  window->postText("ab");
  window->postText("中");
  window->postKey(HostWindow::Key::Backspace);
  window->postText("c");
  ASSERT_TRUE(window->pumpOnce());
  EXPECT_EQ(field->text(), "abc");

  int warnings = 0;
  auto token = NSNotificationCenter::defaultCenter().addObserver(UIApplicationDidReceiveMemoryWarningNotification,
                                                                  [&warnings](const NSNotification&) { ++warnings; });
  window->postKey(HostWindow::Key::Escape);
  ASSERT_TRUE(window->pumpOnce());
  EXPECT_EQ(warnings, 1);
}

// ---- A list, a pushed screen and an alert, driven by injected SDL events ----

class Rows : public UITableViewDataSource, public UITableViewDelegate {
 public:
  long numberOfRowsInSection(UITableView&, long) override { return 50; }
  std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView& table, const NSIndexPath& path) override {
    auto cell = table.dequeueReusableCellWithIdentifier("row");
    if (!cell) cell = UITableViewCell::create(UITableViewCellStyleDefault, "row");
    cell->textLabel()->setText("row " + std::to_string(path.row));
    return cell;
  }
  void didSelectRowAtIndexPath(UITableView&, const NSIndexPath& path) override {
    selected.push_back(path.row);
    if (onSelect) onSelect();
  }
  std::vector<long> selected;
  std::function<void()> onSelect;
};

class AlertAnswers : public UIAlertViewDelegate {
 public:
  void clickedButtonAtIndex(UIAlertView&, int index) override { clicked.push_back(index); }
  std::vector<int> clicked;
};

class ZoomHost : public UIScrollViewDelegate {
 public:
  std::shared_ptr<UIView> viewForZoomingInScrollView(UIScrollView&) override { return content; }
  std::shared_ptr<UIView> content;
};

// Window pixels of a view's point.
std::pair<int, int> pixelOf(const UIView::Ptr& view, CGPoint p) {
  const CGPoint w = view->convertPointToView(p, nullptr);
  return {static_cast<int>(w.x * 2), static_cast<int>(w.y * 2)};
}

void finishAnimations() {
  for (int i = 0; i < 8 && CAAnimation::runningAnimationCount() > 0; ++i) {
    CAAnimation::finishAllAnimations();
    NSRunLoop::main().drain();
  }
}

TEST_F(HostWindowTest, DragScrollsATapPushesAndAnAlertButtonDismisses) {
  auto root = showWindow();
  auto rows = std::make_shared<Rows>();
  auto list = std::make_shared<UIViewController>();
  auto table = UITableView::create(CGRectMake(0, 0, 320, 416), UITableViewStylePlain);
  table->setDataSource(rows);
  table->setDelegate(rows);
  list->setView(table);
  auto nav = UINavigationController::create(list);
  root->setRootViewController(nav);
  root->layoutIfNeeded();
  finishAnimations();

  auto answers = std::make_shared<AlertAnswers>();
  auto detail = std::make_shared<UIViewController>();
  auto ask = UIButton::buttonWithType(UIButtonTypeRoundedRect);
  ask->setFrame(CGRectMake(60, 100, 200, 44));
  ask->setTitle("Ask", UIControlStateNormal);
  ask->addTarget(nullptr, [answers] { UIAlertView::create("Sure?", "", answers, "No", {"Yes"})->show(); },
                 UIControlEventTouchUpInside);
  detail->view()->addSubview(ask);
  rows->onSelect = [nav, detail] { nav->pushViewController(detail, true); };

  // A drag of 300 points scrolls 300 points less the slop and selects nothing.
  const auto [x, y] = pixelOf(table, {160, 380});
  window->postMouse(HostWindow::MouseAction::Down, x, y);
  ASSERT_TRUE(window->pumpOnce());
  for (int step = 1; step <= 10; ++step) {
    clock.advance(0.02);
    window->postMouse(HostWindow::MouseAction::Move, x, y - 60 * step);
    ASSERT_TRUE(window->pumpOnce());
  }
  clock.advance(0.3);  // the finger rests, then lifts
  window->postMouse(HostWindow::MouseAction::Up, x, y - 600);
  ASSERT_TRUE(window->pumpOnce());
  EXPECT_DOUBLE_EQ(table->contentOffset().y, 290);
  EXPECT_TRUE(rows->selected.empty());

  // A tap on a row pushes the next screen.
  auto cell = table->cellForRowAtIndexPath({0, 10});
  ASSERT_TRUE(cell);
  const auto [cx, cy] = pixelOf(cell, {cell->bounds().size.width / 2, cell->bounds().size.height / 2});
  window->postMouse(HostWindow::MouseAction::Down, cx, cy);
  window->postMouse(HostWindow::MouseAction::Up, cx, cy);
  ASSERT_TRUE(window->pumpOnce());
  finishAnimations();
  EXPECT_EQ(rows->selected, (std::vector<long>{10}));
  EXPECT_EQ(nav->topViewController(), detail);

  // The button shows an alert; its second button, tapped where drawn, dismisses it.
  const auto [bx, by] = pixelOf(ask, {100, 22});
  window->postMouse(HostWindow::MouseAction::Down, bx, by);
  window->postMouse(HostWindow::MouseAction::Up, bx, by);
  ASSERT_TRUE(window->pumpOnce());
  finishAnimations();
  auto alert = UIAlertView::topVisibleAlert();
  ASSERT_TRUE(alert);
  auto yes = alert->buttonViewAtIndex(1);
  ASSERT_TRUE(yes);
  const auto [ax, ay] = pixelOf(yes, {yes->bounds().size.width / 2, yes->bounds().size.height / 2});
  window->postMouse(HostWindow::MouseAction::Down, ax, ay);
  window->postMouse(HostWindow::MouseAction::Up, ax, ay);
  ASSERT_TRUE(window->pumpOnce());
  finishAnimations();
  EXPECT_EQ(answers->clicked, (std::vector<int>{1}));
  EXPECT_FALSE(UIAlertView::topVisibleAlert());
}

TEST_F(HostWindowTest, TheWheelScrollsTheListUnderThePointerAndCtrlWheelPinchesAboutIt) {
  auto root = showWindow();
  auto rows = std::make_shared<Rows>();
  auto table = UITableView::create(CGRectMake(0, 0, 320, 240), UITableViewStylePlain);
  table->setDataSource(rows);
  table->setDelegate(rows);
  root->addSubview(table);
  auto zoomHost = std::make_shared<ZoomHost>();
  auto zoom = UIScrollView::create(CGRectMake(0, 240, 320, 240));
  zoomHost->content = UIView::create(CGRectMake(0, 0, 320, 240));
  zoom->addSubview(zoomHost->content);
  zoom->setContentSize({320, 240});
  zoom->setMaximumZoomScale(4);
  zoom->setDelegate(zoomHost);
  root->addSubview(zoom);
  root->layoutIfNeeded();

  // Three steps toward the user scroll the list down; none selects a row.
  window->postWheel(320, 200, 0, -3);
  ASSERT_TRUE(window->pumpOnce());
  EXPECT_DOUBLE_EQ(table->contentOffset().y, 3 * HostWindow::kWheelStep);
  window->postWheel(320, 200, 0, 1);
  ASSERT_TRUE(window->pumpOnce());
  EXPECT_DOUBLE_EQ(table->contentOffset().y, 2 * HostWindow::kWheelStep);
  window->postWheel(320, 200, 0, 10);  // never past the top
  ASSERT_TRUE(window->pumpOnce());
  EXPECT_DOUBLE_EQ(table->contentOffset().y, 0);
  EXPECT_TRUE(rows->selected.empty());
  EXPECT_EQ(zoom->zoomScale(), 1);

  // Ctrl+wheel over the zooming view pinches it open about the pointer.
  const CGPoint pointer{100, 60};  // in the zoom view
  const CGPoint under = zoomHost->content->convertPointFromView(pointer, zoom);
  const auto [px, py] = pixelOf(zoom, pointer);
  window->postWheel(px, py, 0, 3, true);
  ASSERT_TRUE(window->pumpOnce());
  finishAnimations();
  clock.advance(1);
  EXPECT_NEAR(zoom->zoomScale(), std::pow(HostWindow::kPinchStep, 3), 1e-6);
  const CGPoint nowAtPointer = zoomHost->content->convertPointFromView(
      {pointer.x + zoom->contentOffset().x, pointer.y + zoom->contentOffset().y}, zoom);
  EXPECT_NEAR(nowAtPointer.x, under.x, 0.5);
  EXPECT_NEAR(nowAtPointer.y, under.y, 0.5);
  EXPECT_DOUBLE_EQ(table->contentOffset().y, 0);
  window->postWheel(0, 0, 0, 0, false);  // the Ctrl key up again
  window->pumpOnce();
}

TEST_F(HostWindowTest, AnIdleWindowDrawsNoFrameUntilSomethingChanges) {
  auto root = showWindow();
  auto box = UIView::create(CGRectMake(10, 40, 50, 50));
  root->addSubview(box);
  // Start just after a minute turns, so the status-bar clock stays.
  clock.advance(60 - std::fmod(clock.now(), 60) + 0.1);
  window->attachToMainRunLoop();
  clock.advance(0.1);
  const long settled = window->framesDrawn();
  clock.advance(1);
  EXPECT_EQ(window->framesDrawn(), settled);

  box->setBackgroundColor(UIColor::redColor());
  clock.advance(0.05);
  EXPECT_EQ(window->framesDrawn(), settled + 1);
  clock.advance(1);
  EXPECT_EQ(window->framesDrawn(), settled + 1);

  // The clock's minute turning draws one frame.
  clock.advance(60);
  EXPECT_EQ(window->framesDrawn(), settled + 2);
}

}  // namespace

namespace {
// Passes the loop's calls to the window's own source and tells when the loop
// has gone to sleep in it. The sleep itself is SDL's, at most 60 s.
class SleepWatch : public RunLoopEventSource {
 public:
  explicit SleepWatch(std::shared_ptr<RunLoopEventSource> inner) : inner_(std::move(inner)) {}
  std::atomic<bool> sleeping{false};
  double prepareToWait() override { return inner_->prepareToWait(); }
  void afterSource() override { inner_->afterSource(); }
  void wait(double) override {
    sleeping = true;
    inner_->wait(60);
    sleeping = false;
  }
  void wake() override { inner_->wake(); }

 private:
  std::shared_ptr<RunLoopEventSource> inner_;
};

TEST_F(HostWindowTest, TheLoopSleepsOnTheWindowUntilABlockComesFromAnotherThread) {
  auto program = showWindow();
  window->attachToMainRunLoop();
  auto own = NSRunLoop::main().eventSource();
  ASSERT_TRUE(own);
  auto watch = std::make_shared<SleepWatch>(own);
  NSRunLoop::main().setEventSource(watch);

  bool ran = false;
  std::atomic<bool> done{false};
  std::thread other([&] {
    while (!watch->sleeping.load() && !done.load()) std::this_thread::yield();
    NSRunLoop::main().post([&] { ran = true; });
  });
  EXPECT_TRUE(NSRunLoop::main().runOnce(120));
  done = true;
  other.join();
  EXPECT_TRUE(ran);
  NSRunLoop::main().setEventSource(own);
}

TEST_F(HostWindowTest, TheLaunchImageShowsUntilTheProgramShowsAWindow) {
  // The window opened before any program window existed: its first frame is
  // the bundle's launch image, drawn at the screen's scale.
  auto launch = UIImage::imageNamedIfPresent(HostRenderer::launchImageName());
  ASSERT_TRUE(launch);
  auto context = CGContext::createImageContext(HostRenderer::screenSize(), false, HostRenderer::screenScale());
  HostRenderer::renderLaunchScreenInContext(context);
  auto shown = context->makeImage();
  ASSERT_TRUE(shown);
  // Below the status bar the frame is the launch image, pixel for pixel.
  const auto bitmap = launch->CGImage();
  ASSERT_EQ(bitmap->width(), shown->width());
  for (const auto& [x, y] : {std::pair{320, 480}, std::pair{100, 900}, std::pair{600, 60}}) {
    SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
    const RGBA8 expected = bitmap->pixelAt(x, y), actual = shown->pixelAt(x, y);
    EXPECT_NEAR(actual.r, expected.r, 2);
    EXPECT_NEAR(actual.g, expected.g, 2);
    EXPECT_NEAR(actual.b, expected.b, 2);
  }

  const long before = window->framesDrawn();
  window->attachToMainRunLoop();
  auto program = showWindow();
  clock.advance(0.05);
  EXPECT_EQ(window->framesDrawn(), before + 1);
}
}  // namespace
