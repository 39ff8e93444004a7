// The SDL window under Xvfb: opens at 2x, shows the screen, turns mouse,
// keyboard and Escape into touches, text and memory warnings, and closes on
// the window's close button, stopping the main run loop. Skipped when Xvfb
// is not installed.

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <chrono>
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
#include "host/HostWindow.h"
#include "ui/UITextField.h"
#include "ui/UITouch.h"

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

}  // namespace
