#pragma once
// Decides whether the window needs a new frame: only when something that is
// drawn changed since the last frame (a layer's drawn properties, the layer
// tree, a view asking to redraw, a layout that moved something, the visible
// windows, the status bar and its clock's minute), or while an animation
// runs. An idle screen then costs a walk over its layers instead of a
// render and a present.

#include <cstdint>

class FrameChangeMonitor {
 public:
  // True when the screen differs from the one drawn last (always before the
  // first frame) or an animation is running.
  bool needsFrame() const;
  // Records the screen as drawn now (call right after rendering).
  void frameDrawn();

  // A fingerprint of everything drawn, as seen now.
  static std::uint64_t screenSignature();

 private:
  bool drawnOnce_ = false;
  std::uint64_t drawn_ = 0;
};
