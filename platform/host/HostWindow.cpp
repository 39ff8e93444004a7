#include "host/HostWindow.h"

#include <SDL.h>
#include <cairo.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include <limits>
#include <thread>

#include "foundation/Clock.h"
#include "foundation/Log.h"
#include "foundation/NSDate.h"
#include "foundation/NSRunLoop.h"
#include "graphics/NSStringDrawing.h"
#include "graphics/UIFont.h"
#include "graphics/UIImage.h"
#include "host/HostRenderer.h"
#include "ui/CAAnimation.h"
#include "ui/UIApplication.h"
#include "ui/UIDevice.h"
#include "ui/UIScreen.h"
#include "ui/UIScrollView.h"
#include "ui/UITextInput.h"
#include "ui/UITouch.h"
#include "ui/UITouchDispatcher.h"
#include "ui/UIViewController.h"
#include "ui/UIWindow.h"

namespace {

bool sdlVideoStarted = false;
// The event type that wakes a thread sleeping on SDL's queue (no payload).
Uint32 wakeEventType = 0;

Status startVideo() {
  if (sdlVideoStarted) return Status::success();
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");  // SIGINT and SIGTERM belong to the host
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  // Frames go to the window's own framebuffer, not through a renderer and a
  // texture (SDL's software renderer cost most of an idle core).
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
#ifdef SDL_HINT_POLL_SENTINEL
  // Polling takes everything queued, including events posted since the last pump.
  SDL_SetHint(SDL_HINT_POLL_SENTINEL, "0");
#endif
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return Error::make("host", 10, std::string("SDL: ") + SDL_GetError());
  sdlVideoStarted = true;
  if (!wakeEventType) {
    const Uint32 registered = SDL_RegisterEvents(1);
    if (registered != static_cast<Uint32>(-1)) wakeEventType = registered;
  }
  return Status::success();
}

// The window under a screen point: the front-most visible window containing it.
UIWindow::Ptr windowAt(CGPoint screenPoint) {
  auto windows = UIApplication::sharedApplication()->windows();
  UIWindow::Ptr best;
  for (const auto& window : windows) {
    if (!window || !window->isVisible() || window->isHidden() || !window->isUserInteractionEnabled()) continue;
    if (!CGRectContainsPoint(window->frame(), screenPoint)) continue;
    if (!best || window->windowLevel() >= best->windowLevel()) best = window;
  }
  return best ? best : UIApplication::sharedApplication()->keyWindow();
}

bool showsProgramWindow() {
  for (const auto& window : UIApplication::sharedApplication()->windows())
    if (window && window->isVisible() && !window->isHidden()) return true;
  return false;
}

// In landscape the controllers' views on a window take the interface's
// (landscape) points, while views added straight to the window keep the
// screen's portrait points and turn themselves: a finger uses the points of
// the front-most of them under it.
bool isTurnedControllerView(const UIWindow::Ptr& window, const UIView::Ptr& view) {
  for (auto c = window->rootViewController(); c; c = c->presentedViewController()) {
    if (c->isViewLoaded() && c->view() == view) {
      const CGSize size = view->bounds().size;
      return size.width > size.height;
    }
    if (c->presentedViewController() == c) break;
  }
  return false;
}

CGPoint fingerPointIn(const UIWindow::Ptr& window, CGPoint interfacePoint, CGPoint screenPoint) {
  const CGPoint inWindow = window->convertPointFromWindow(screenPoint, nullptr);
  if (!HostRenderer::interfaceToScreen()) return inWindow;
  const auto subs = window->subviews();
  for (auto it = subs.rbegin(); it != subs.rend(); ++it) {
    const CGPoint p = isTurnedControllerView(window, *it) ? interfacePoint : inWindow;
    if ((*it)->hitTest((*it)->convertPointFromView(p, window), nullptr)) return p;
  }
  return interfacePoint;
}

// Seconds from now until the wall clock's next minute, when the status bar's
// clock changes.
double secondsToNextMinute() {
  const double now = NSDate::date().timeIntervalSince1970();
  return 60 - std::fmod(now, 60) + 0.01;
}

}  // namespace

// The window as the main run loop's event source. Holds the window weakly:
// the loop may still call it once after the window is gone.
class HostWindow::LoopSource : public RunLoopEventSource {
 public:
  explicit LoopSource(std::weak_ptr<HostWindow*> window) : window_(std::move(window)) {}

  double prepareToWait() override {
    auto window = window_.lock();
    return window ? (*window)->serveLoop() : std::numeric_limits<double>::infinity();
  }
  void afterSource() override {
    // A loop busy with one block after another still takes events and shows
    // changes, at most once a frame.
    auto window = window_.lock();
    if (window && Clock::now() - (*window)->lastServeTime_ >= kFrameInterval) (*window)->serveLoop();
  }
  void wait(double seconds) override {
    if (seconds <= 0) return;
    auto window = window_.lock();
    if (window && (*window)->pumping_) {
      // A nested loop inside an event's handling: the queue still holds the
      // events after it, so it cannot be slept on.
      SDL_Delay(static_cast<Uint32>(std::ceil(std::min(seconds, kFrameInterval) * 1000)));
      return;
    }
    // Whole milliseconds, rounded up so that a wait never ends just before
    // its timer is due.
    if (seconds >= std::numeric_limits<int>::max() / 1000.0) {
      SDL_WaitEvent(nullptr);
    } else {
      SDL_WaitEventTimeout(nullptr, static_cast<int>(std::ceil(seconds * 1000)));
    }
  }
  void wake() override {
    if (!wakeEventType) return;
    SDL_Event event{};
    event.type = wakeEventType;
    SDL_PushEvent(&event);
  }

 private:
  std::weak_ptr<HostWindow*> window_;
};

bool HostWindow::displayAvailable() {
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x11 && *x11) || (wayland && *wayland);
}

void HostWindow::shutdownVideo() {
  if (!sdlVideoStarted) return;
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  sdlVideoStarted = false;
}

Result<std::unique_ptr<HostWindow>> HostWindow::open(const std::string& title) {
  // The first frame needs the launch image decoded and the fonts loaded (its
  // status bar shows the clock): that happens while SDL connects to the
  // display, and is done before the frame is drawn.
  std::jthread prepareFirstFrame([] {
    (void)UIImage::imageNamedIfPresent(HostRenderer::launchImageName());
    (void)NSStringDrawing::sizeWithFont("00:00", UIFont::boldSystemFontOfSize(12));
  });
  if (auto status = startVideo(); !status) return status.error();
  std::unique_ptr<HostWindow> host(new HostWindow());
  host->self_ = std::make_shared<HostWindow*>(host.get());
  host->scale_ = HostRenderer::screenScale();
  const CGSize size = HostRenderer::screenSize();
  host->width_ = static_cast<int>(std::lround(size.width * host->scale_));
  host->height_ = static_cast<int>(std::lround(size.height * host->scale_));
  host->window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, host->width_,
                                   host->height_, SDL_WINDOW_SHOWN);
  if (!host->window_) return Error::make("host", 11, std::string("SDL window: ") + SDL_GetError());
  SDL_StartTextInput();
  prepareFirstFrame.join();
  host->orientationToken_ = NSNotificationCenter::defaultCenter().addObserver(
      UIApplicationDidChangeStatusBarOrientationNotification,
      [weak = std::weak_ptr<HostWindow*>(host->self_)](const NSNotification&) {
        if (auto window = weak.lock()) (*window)->followInterfaceOrientation();
      });
  host->followInterfaceOrientation();
  host->redraw();
  return host;
}

HostWindow::~HostWindow() {
  orientationToken_.reset();
  detachFromMainRunLoop();
  if (!finger_.empty()) mouseUp(true);
  if (window_) {
    SDL_StopTextInput();
    SDL_DestroyWindow(window_);
    window_ = nullptr;
  }
}

void HostWindow::raise() {
  if (window_) SDL_RaiseWindow(window_);
}

unsigned HostWindow::windowID() const { return window_ ? SDL_GetWindowID(window_) : 0; }

void HostWindow::attachToMainRunLoop() {
  if (source_ || !window_) return;
  attached_ = true;
  source_ = std::make_shared<LoopSource>(self_);
  NSRunLoop::main().setEventSource(source_);
}

void HostWindow::detachFromMainRunLoop() {
  if (!source_) return;
  if (NSRunLoop::main().eventSource() == source_) NSRunLoop::main().setEventSource(nullptr);
  source_.reset();
}

bool HostWindow::pumpOnce() {
  if (!window_) return false;
  // Every pending event is taken, also after a close, so that none is left
  // for the next window.
  pumping_ = true;
  SDL_Event event;
  while (SDL_PollEvent(&event)) handleEvent(event);
  pumping_ = false;
  if (!window_) return false;
  if (frameMonitor_.needsFrame()) redraw();
  return true;
}

double HostWindow::serveLoop() {
  constexpr double kNoLimit = std::numeric_limits<double>::infinity();
  if (!window_) return kNoLimit;
  // Re-entered from a nested loop inside an event's handling: the outer
  // pump carries on once the handler returns.
  if (pumping_) return kFrameInterval;
  lastServeTime_ = Clock::now();
  pumping_ = true;
  SDL_Event event;
  while (SDL_PollEvent(&event)) handleEvent(event);
  pumping_ = false;
  if (!window_) return kNoLimit;
  if (!frameMonitor_.needsFrame()) return secondsToNextMinute();
  const double sinceFrame = Clock::now() - lastFrameTime_;
  if (sinceFrame >= 0 && sinceFrame < kFrameInterval) return kFrameInterval - sinceFrame;
  redraw();
  return CAAnimation::runningAnimationCount() > 0 ? kFrameInterval : secondsToNextMinute();
}

void HostWindow::close() {
  if (!window_) return;
  if (!finger_.empty()) mouseUp(true);
  detachFromMainRunLoop();
  SDL_StopTextInput();
  SDL_DestroyWindow(window_);
  window_ = nullptr;
  if (attached_) NSRunLoop::main().stop();
}

void HostWindow::handleEvent(const SDL_Event& event) {
  if (!window_) return;
  switch (event.type) {
    case SDL_QUIT:
      close();
      break;
    case SDL_WINDOWEVENT:
      if (event.window.windowID != windowID()) break;
      if (event.window.event == SDL_WINDOWEVENT_CLOSE) close();
      if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST && !finger_.empty()) mouseUp(true);
      // A new size (a turn) needs a new frame in the new framebuffer.
      if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || event.window.event == SDL_WINDOWEVENT_EXPOSED) redraw();
      break;
    case SDL_MOUSEBUTTONDOWN:
      if (event.button.button == SDL_BUTTON_LEFT && event.button.windowID == windowID()) {
        mouseDown(event.button.x, event.button.y);
      }
      break;
    case SDL_MOUSEMOTION:
      // Only a drag moves the finger; a hovering pointer is no touch.
      if (event.motion.windowID == windowID() && (event.motion.state & SDL_BUTTON_LMASK)) {
        mouseMoved(event.motion.x, event.motion.y);
      }
      break;
    case SDL_MOUSEBUTTONUP:
      if (event.button.button == SDL_BUTTON_LEFT) mouseUp(false);
      break;
    case SDL_MOUSEWHEEL:
      if (event.wheel.windowID == windowID()) {
        const double flip = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1 : 1;
        wheel(event.wheel.mouseX, event.wheel.mouseY, flip * event.wheel.preciseX, flip * event.wheel.preciseY,
              (SDL_GetModState() & KMOD_CTRL) != 0);
      }
      break;
    case SDL_MULTIGESTURE:
      // A touchpad's two-finger pinch, where the driver reports one.
      if (event.mgesture.numFingers == 2 && std::fabs(event.mgesture.dDist) > 0.002) {
        int x = 0, y = 0;
        SDL_GetMouseState(&x, &y);
        const CGPoint onScreen = screenPoint(x, y);
        if (auto window = windowAt(onScreen))
          pinchAt(window, fingerPointIn(window, interfacePoint(x, y), onScreen), 1 + event.mgesture.dDist * 2);
      }
      break;
    case SDL_TEXTINPUT:
      UIKeyboard::shared().typeText(event.text.text);
      break;
    case SDL_KEYDOWN:
      if ((event.key.keysym.mod & KMOD_CTRL) &&
          (event.key.keysym.sym == SDLK_LEFT || event.key.keysym.sym == SDLK_RIGHT)) {
        turnDevice(quarterTurn(UIDevice::currentDevice().orientation(), event.key.keysym.sym == SDLK_LEFT));
        break;
      }
      keyDown(event.key.keysym.sym);
      break;
    default:
      break;
  }
}

CGPoint HostWindow::interfacePoint(double x, double y) const { return {x / scale_, y / scale_}; }

CGPoint HostWindow::screenPoint(double x, double y) const {
  const CGPoint p = interfacePoint(x, y);
  const auto turn = HostRenderer::interfaceToScreen();
  return turn ? CGPointApplyAffineTransform(p, *turn) : p;
}

void HostWindow::mouseDown(double x, double y) {
  if (!finger_.empty()) mouseUp(true);
  const CGPoint onScreen = screenPoint(x, y);
  auto window = windowAt(onScreen);
  if (!window || UIApplication::sharedApplication()->isIgnoringInteractionEvents()) return;
  const CGPoint inInterface = interfacePoint(x, y);
  const CGPoint p = fingerPointIn(window, inInterface, onScreen);
  // The finger keeps the points it began in while it moves.
  fingerInInterface_ = HostRenderer::interfaceToScreen() && p == inInterface;
  finger_ = UITouchDispatcher::shared().touchesBegan(window, {p});
}

void HostWindow::mouseMoved(double x, double y) {
  if (finger_.empty()) return;
  auto window = finger_.front()->window();
  if (!window) return;
  const CGPoint p =
      fingerInInterface_ ? interfacePoint(x, y) : window->convertPointFromWindow(screenPoint(x, y), nullptr);
  UITouchDispatcher::shared().touchesMoved(finger_, {p});
}

void HostWindow::mouseUp(bool cancelled) {
  if (finger_.empty()) return;
  const UITouchSet touches = std::move(finger_);
  finger_.clear();
  if (cancelled) {
    UITouchDispatcher::shared().touchesCancelled(touches);
  } else {
    UITouchDispatcher::shared().touchesEnded(touches);
  }
}

void HostWindow::wheel(double x, double y, double dx, double dy, bool ctrl) {
  if (!finger_.empty() || UIApplication::sharedApplication()->isIgnoringInteractionEvents()) return;
  const CGPoint onScreen = screenPoint(x, y);
  auto window = windowAt(onScreen);
  if (!window) return;
  const CGPoint p = fingerPointIn(window, interfacePoint(x, y), onScreen);
  if (ctrl) {
    if (dy != 0) pinchAt(window, p, std::pow(kPinchStep, dy));
    return;
  }
  // The nearest scroll view under the pointer that scrolls along the wheel's axis.
  auto hit = window->hitTest(p, nullptr);
  for (auto v = hit; v; v = v->superview()) {
    auto scroll = std::dynamic_pointer_cast<UIScrollView>(v);
    if (!scroll) continue;
    const CGPoint delta{scroll->canScrollHorizontally() ? dx * kWheelStep : 0,
                        scroll->canScrollVertically() ? -dy * kWheelStep : 0};
    if (delta == CGPointZero) continue;
    scroll->scrollByWheel(delta);
    return;
  }
}

void HostWindow::pinchAt(const std::shared_ptr<UIWindow>& window, CGPoint c, double factor) {
  if (!finger_.empty() || factor <= 0 || !window) return;
  constexpr double kSpread = 100;
  auto fingersAt = [&](double distance) {
    return std::vector<CGPoint>{{c.x - distance / 2, c.y}, {c.x + distance / 2, c.y}};
  };
  auto& dispatcher = UITouchDispatcher::shared();
  auto touches = dispatcher.touchesBegan(window, fingersAt(kSpread));
  constexpr int kMoves = 4;
  for (int i = 1; i <= kMoves; ++i) dispatcher.touchesMoved(touches, fingersAt(kSpread * (1 + (factor - 1) * i / kMoves)));
  dispatcher.touchesEnded(touches);
}

void HostWindow::keyDown(int keycode) {
  switch (keycode) {
    case SDLK_ESCAPE:
      Log::info() << "memory warning";
      UIApplication::sharedApplication()->receiveMemoryWarning();
      break;
    case SDLK_BACKSPACE:
      UIKeyboard::shared().pressDelete();
      break;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      UIKeyboard::shared().pressReturn();
      break;
    default:
      break;
  }
}

void HostWindow::postMouse(MouseAction action, int x, int y) {
  SDL_Event event{};
  if (action == MouseAction::Move) {
    event.type = SDL_MOUSEMOTION;
    event.motion.windowID = windowID();
    event.motion.x = x;
    event.motion.y = y;
    event.motion.state = SDL_BUTTON_LMASK;
  } else {
    event.type = action == MouseAction::Down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    event.button.windowID = windowID();
    event.button.button = SDL_BUTTON_LEFT;
    event.button.state = action == MouseAction::Down ? SDL_PRESSED : SDL_RELEASED;
    event.button.clicks = 1;
    event.button.x = x;
    event.button.y = y;
  }
  SDL_PushEvent(&event);
}

void HostWindow::postText(const std::string& text) {
  SDL_Event event{};
  event.type = SDL_TEXTINPUT;
  event.text.windowID = windowID();
  SDL_strlcpy(event.text.text, text.c_str(), sizeof event.text.text);
  SDL_PushEvent(&event);
}

void HostWindow::postKey(Key key, bool ctrl) {
  SDL_Event event{};
  event.type = SDL_KEYDOWN;
  event.key.windowID = windowID();
  event.key.state = SDL_PRESSED;
  switch (key) {
    case Key::Escape: event.key.keysym.sym = SDLK_ESCAPE; break;
    case Key::Backspace: event.key.keysym.sym = SDLK_BACKSPACE; break;
    case Key::Return: event.key.keysym.sym = SDLK_RETURN; break;
    case Key::Left: event.key.keysym.sym = SDLK_LEFT; break;
    case Key::Right: event.key.keysym.sym = SDLK_RIGHT; break;
  }
  event.key.keysym.mod = ctrl ? KMOD_LCTRL : KMOD_NONE;
  SDL_PushEvent(&event);
}

UIDeviceOrientation HostWindow::quarterTurn(UIDeviceOrientation from, bool left) {
  // The device's orientations in the order a turn to the left passes them.
  static constexpr UIDeviceOrientation kLeftwards[] = {UIDeviceOrientationPortrait, UIDeviceOrientationLandscapeLeft,
                                                       UIDeviceOrientationPortraitUpsideDown,
                                                       UIDeviceOrientationLandscapeRight};
  int at = 0;  // face up or down, or unknown: from portrait
  for (int i = 0; i < 4; ++i)
    if (kLeftwards[i] == from) at = i;
  return kLeftwards[(at + (left ? 1 : 3)) % 4];
}

void HostWindow::turnDevice(UIDeviceOrientation orientation) {
  Log::info() << "device turned to orientation " << static_cast<int>(orientation);
  UIDevice::currentDevice().setOrientation(orientation);
}

void HostWindow::followInterfaceOrientation() {
  if (!window_) return;
  CGSize size = HostRenderer::screenSize();
  if (HostRenderer::interfaceToScreen()) std::swap(size.width, size.height);
  const int width = static_cast<int>(std::lround(size.width * scale_));
  const int height = static_cast<int>(std::lround(size.height * scale_));
  if (width == width_ && height == height_) return;
  // A finger down across a turn is lifted as cancelled.
  if (!finger_.empty()) mouseUp(true);
  width_ = width;
  height_ = height;
  SDL_SetWindowSize(window_, width_, height_);
  redraw();
}

void HostWindow::postWheel(int x, int y, float dx, float dy, bool ctrl) {
  SDL_SetModState(ctrl ? KMOD_LCTRL : KMOD_NONE);
  SDL_Event event{};
  event.type = SDL_MOUSEWHEEL;
  event.wheel.windowID = windowID();
  event.wheel.x = static_cast<Sint32>(dx);
  event.wheel.y = static_cast<Sint32>(dy);
  event.wheel.preciseX = dx;
  event.wheel.preciseY = dy;
  event.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
  event.wheel.mouseX = x;
  event.wheel.mouseY = y;
  SDL_PushEvent(&event);
}

void HostWindow::postCloseRequest() {
  SDL_Event event{};
  event.type = SDL_WINDOWEVENT;
  event.window.windowID = windowID();
  event.window.event = SDL_WINDOWEVENT_CLOSE;
  SDL_PushEvent(&event);
}

void HostWindow::redraw() {
  if (!window_) return;
  SDL_Surface* target = SDL_GetWindowSurface(window_);
  if (!target) return;
  // Cairo's RGB24 is a native-endian 0x00RRGGBB word per pixel: SDL's RGB888.
  // When the window's framebuffer has that form, draw straight into it.
  const bool direct = target->format->format == SDL_PIXELFORMAT_RGB888 && target->w == width_ && target->h == height_;
  if (direct && SDL_MUSTLOCK(target)) SDL_LockSurface(target);
  cairo_surface_t* surface =
      direct ? cairo_image_surface_create_for_data(static_cast<unsigned char*>(target->pixels), CAIRO_FORMAT_RGB24,
                                                   width_, height_, target->pitch)
             : cairo_image_surface_create(CAIRO_FORMAT_RGB24, width_, height_);
  if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) {
    {
      auto context = CGContext::createForSurface(surface, scale_);
      // Turned: the portrait screen's points onto the upright interface.
      if (const auto turn = HostRenderer::interfaceToScreen(); turn && showsProgramWindow())
        CGContextConcatCTM(context, CGAffineTransformInvert(*turn));
      // Until the program shows a window, the launch image stands in for it.
      if (showsProgramWindow()) {
        HostRenderer::renderScreenInContext(context);
      } else {
        HostRenderer::renderLaunchScreenInContext(context);
      }
    }
    cairo_surface_flush(surface);
    if (!direct) {
      SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(cairo_image_surface_get_data(surface), width_, height_,
                                                               32, cairo_image_surface_get_stride(surface),
                                                               SDL_PIXELFORMAT_RGB888);
      if (source) {
        SDL_BlitSurface(source, nullptr, target, nullptr);
        SDL_FreeSurface(source);
      }
    }
  }
  cairo_surface_destroy(surface);
  if (direct && SDL_MUSTLOCK(target)) SDL_UnlockSurface(target);
  SDL_UpdateWindowSurface(window_);
  frameMonitor_.frameDrawn();
  lastFrameTime_ = Clock::now();
  ++frames_;
  if (!firstFrameLogged_) {
    // The first frame (the launch image), stamped with the wall clock so that
    // a script timing the start can read it.
    firstFrameLogged_ = true;
    const double wall = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%.6f", wall);
    Log::info() << "first frame drawn at " << stamp;
  }
}
