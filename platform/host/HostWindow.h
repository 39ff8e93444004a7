#pragma once
// The SDL2 window of a run with a display: shows the rendered screen at 2x
// (one window pixel per screen pixel), turns the mouse into a finger for
// the window under it (touch events through UIApplication::sendEvent), the
// wheel into scrolling of the scroll view under the pointer, Ctrl+wheel (and
// a touchpad pinch) into a two-finger pinch centred on the pointer, the
// keyboard into text for the first responder (typed text, Backspace, Return),
// Escape into a memory warning and Ctrl+Left / Ctrl+Right into turning the
// device a quarter to the left or right. Closing the window stops the main
// run loop.
//
// The window follows the interface's orientation: when the interface turns
// to landscape (the device turned and the screen shown allows it), the
// window takes the landscape size and shows the interface upright, and
// window pixels map back onto the interface's points for touches.
//
// attachToMainRunLoop() makes the window the main run loop's event source:
// whenever the loop runs out of work it handles the pending SDL events and
// draws a frame when the screen changed (FrameChangeMonitor), straight into
// the window's plain framebuffer, then sleeps on SDL's event queue until an
// event arrives, the next timer is due or a block is posted. At rest the
// process wakes only for its timers and for the status-bar clock's minute;
// while an animation runs, frames come at most every 1/60 s.

#include <memory>
#include <string>

#include "foundation/Result.h"
#include "graphics/Geometry.h"
#include "foundation/NSNotificationCenter.h"
#include "host/FrameChangeMonitor.h"
#include "ui/UIOrientation.h"
#include "ui/UIResponder.h"

struct SDL_Window;
class UIWindow;
union SDL_Event;

class HostWindow {
 public:
  // Whether an X11 or Wayland display is named in the environment.
  static bool displayAvailable();
  // Opens the window (SDL's video subsystem is started on first use). The
  // error carries SDL's reason.
  static Result<std::unique_ptr<HostWindow>> open(const std::string& title = "KoluLumeta");
  // Stops SDL's video subsystem once no window is open (tests that change
  // the display between runs).
  static void shutdownVideo();
  ~HostWindow();
  HostWindow(const HostWindow&) = delete;
  HostWindow& operator=(const HostWindow&) = delete;

  // Handles every pending SDL event, then redraws; false once closed.
  bool pumpOnce();
  // Serves the main run loop as its event source until closed.
  void attachToMainRunLoop();
  // Closes the window (idempotent) and stops the main run loop when attached.
  void close();
  bool isOpen() const { return window_ != nullptr; }
  // Brings the window to the front (another start in the same home).
  void raise();

  // The window's own id and size in pixels (tests and events).
  unsigned windowID() const;
  int pixelWidth() const { return width_; }
  int pixelHeight() const { return height_; }
  // Redraws now.
  void redraw();
  // Frames drawn so far.
  long framesDrawn() const { return frames_; }
  // The shortest time between two frames (seconds).
  static constexpr double kFrameInterval = 1.0 / 60.0;
  // Points the content moves per wheel step.
  static constexpr double kWheelStep = 40;
  // Finger spread change per Ctrl+wheel step (a factor).
  static constexpr double kPinchStep = 1.1;

  // Input put into SDL's event queue as the desktop would put it (tests and
  // scripted runs); the next pumpOnce handles it. Points are window pixels.
  enum class MouseAction { Down, Move, Up };
  enum class Key { Escape, Backspace, Return, Left, Right };
  void postMouse(MouseAction action, int x, int y);
  void postText(const std::string& text);
  // With `ctrl` the desktop reports the Ctrl key held.
  void postKey(Key key, bool ctrl = false);
  // Wheel steps at window pixel (x, y): +dy away from the user, +dx to the
  // right; with `ctrl` the desktop reports the Ctrl key held.
  void postWheel(int x, int y, float dx, float dy, bool ctrl = false);
  // The window manager's close button.
  void postCloseRequest();

  // The device's orientation after a quarter turn to the left (the top
  // going left: portrait, landscape left, upside down, landscape right) or
  // to the right (the other way round).
  static UIDeviceOrientation quarterTurn(UIDeviceOrientation from, bool left);
  // Turns the device (the platform's orientation notification); the
  // interface turns when the screen shown allows it, and the window with it.
  static void turnDevice(UIDeviceOrientation orientation);

 private:
  class LoopSource;
  HostWindow() = default;
  // The run loop's idle work: events, then a frame when one is due. Answers
  // how long the loop may sleep before the next frame or clock minute.
  double serveLoop();
  void detachFromMainRunLoop();
  void handleEvent(const SDL_Event& event);
  void mouseDown(double x, double y);
  void mouseMoved(double x, double y);
  void mouseUp(bool cancelled);
  void keyDown(int keycode);
  void wheel(double x, double y, double dx, double dy, bool ctrl);
  // A two-finger pinch about a point of `window`, the fingers' distance changing by `factor`.
  void pinchAt(const std::shared_ptr<UIWindow>& window, CGPoint point, double factor);
  // Takes the size of the interface's orientation (landscape: the screen's
  // sides swapped).
  void followInterfaceOrientation();
  // A window pixel as a point of the interface (what touches use) and as a
  // point of the portrait screen (where the windows sit).
  CGPoint interfacePoint(double x, double y) const;
  CGPoint screenPoint(double x, double y) const;

  SDL_Window* window_ = nullptr;
  int width_ = 0, height_ = 0;
  double scale_ = 2;
  long frames_ = 0;
  FrameChangeMonitor frameMonitor_;
  bool attached_ = false;
  bool firstFrameLogged_ = false;
  UITouchSet finger_;
  bool fingerInInterface_ = false;
  std::shared_ptr<LoopSource> source_;
  bool pumping_ = false;
  double lastFrameTime_ = 0;
  double lastServeTime_ = 0;
  std::shared_ptr<HostWindow*> self_;
  ObserverToken orientationToken_;
};
