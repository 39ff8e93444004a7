/*
 * Decides whether the screen must be drawn again by reducing the visible layer trees and
 * status-bar state to one hash. frameDrawn() stores the hash of what was just shown, and
 * needsFrame() compares a fresh one with it. Nothing has to report its changes, at the price of
 * walking the layers on each check.
 */
#include "host/FrameChangeMonitor.h"

#include <cmath>
#include <cstring>

#include "foundation/NSDate.h"
#include "ui/CAAnimation.h"
#include "ui/CALayer.h"
#include "ui/UIApplication.h"
#include "ui/UIWindow.h"

namespace {

// FNV-1a over the bytes of each value.
class Hasher {
 public:
  template <class T>
  void add(const T& value) {
    unsigned char bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    for (unsigned char b : bytes) {
      hash_ ^= b;
      hash_ *= 1099511628211ull;
    }
  }
  void add(const void* pointer) { add(reinterpret_cast<std::uintptr_t>(pointer)); }
  std::uint64_t value() const { return hash_; }

 private:
  std::uint64_t hash_ = 14695981039346656037ull;
};

// Objects such as colours and contents count by address, so replacing one changes the hash. Order
// counts too, so swapping two sublayers is noticed.
void addLayer(Hasher& h, const CALayer& layer) {
  h.add(static_cast<const void*>(&layer));
  h.add(layer.bounds());
  h.add(layer.position());
  h.add(layer.anchorPoint());
  h.add(layer.transform());
  h.add(layer.opacity());
  h.add(layer.isHidden());
  h.add(layer.masksToBounds());
  h.add(static_cast<const void*>(layer.backgroundColor().get()));
  h.add(static_cast<const void*>(layer.borderColor().get()));
  h.add(layer.borderWidth());
  h.add(layer.cornerRadius());
  h.add(layer.shadowOpacity());
  h.add(static_cast<const void*>(layer.contents().get()));
  h.add(layer.contentsRect());
  h.add(layer.needsDisplay());
  // A hidden layer's subtree is not drawn, so changes inside it ask for no frame.
  if (layer.isHidden()) return;
  h.add(layer.sublayers().size());
  for (const auto& sub : layer.sublayers())
    if (sub) addLayer(h, *sub);
}

}  // namespace

std::uint64_t FrameChangeMonitor::screenSignature() {
  Hasher h;
  auto app = UIApplication::sharedApplication();
  h.add(app->isStatusBarHidden());
  h.add(app->statusBarStyle());
  h.add(app->statusBarOrientation());
  // The status-bar clock shows minutes.
  h.add(static_cast<long long>(std::floor(NSDate::date().timeIntervalSince1970() / 60)));
  for (const auto& window : app->windows()) {
    if (!window) continue;
    h.add(static_cast<const void*>(window.get()));
    addLayer(h, *window->layer());
  }
  return h.value();
}

bool FrameChangeMonitor::needsFrame() const {
  // Running animations need frames even while the layers' own values stand still.
  if (!drawnOnce_ || CAAnimation::runningAnimationCount() > 0) return true;
  return screenSignature() != drawn_;
}

void FrameChangeMonitor::frameDrawn() {
  drawnOnce_ = true;
  drawn_ = screenSignature();
}
