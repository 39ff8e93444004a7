/*
 * Keeps the model values of one layer node, places it in a tree and maps points and rects between
 * layers. Setters store the new value in props_ first and then offer the change to
 * implicitAnimation, which may add an animation for it. Animations never write to the model here:
 * presentationLayer copies props_ into a fresh layer and applies the running list to that copy. A
 * parent owns its sublayers through shared pointers and a sublayer points back weakly, so both
 * ends must change together. Layers that join a tree or are animated must be owned by a
 * shared_ptr, because the code takes shared_from_this.
 */
#include "ui/CALayer.h"

#include <algorithm>
#include <cmath>

#include "foundation/Clock.h"
#include "foundation/ObjectLifetime.h"
#include "ui/AnimationEngine.h"
#include "ui/CATransaction.h"
#include "ui/TransformParts.h"

CALayer::~CALayer() {
  // Animations of a layer that goes away end as removed, so transaction
  // completions waiting for them still run.
  auto animations = std::move(animations_);
  // The list was moved to a local first, so a detachRunningAnimation call made while stopping can
  // not disturb this loop.
  for (auto& r : animations) {
    // The link is cleared before stop, so whoever reads the record from here on finds no layer
    // behind it.
    r->layer.reset();
    AnimationEngine::shared().stop(r, false);
  }
  // Side tables keyed by layer (tags) let go of what they kept for it.
  ObjectLifetime::objectDidEnd(this);
}

// ---- Geometry ----------------------------------------------------------------

void CALayer::setBounds(CGRect bounds) {
  const CGRect old = props_.bounds;
  // An equal value returns early, so setting the same bounds again neither marks the layer for
  // display nor replaces a running "bounds" animation.
  if (old == bounds) return;
  props_.bounds = bounds;
  // Only a change of size asks for a redraw; moving the bounds origin, as scrolling does, leaves
  // the flag as it was.
  if (needsDisplayOnBoundsChange_ && old.size != bounds.size) needsDisplay_ = true;
  implicitAnimation("bounds", old, bounds);
}

void CALayer::setPosition(CGPoint position) {
  const CGPoint old = props_.position;
  if (old == position) return;
  props_.position = position;
  implicitAnimation("position", old, position);
}

// Position stays put, so the layer shifts in its superlayer: at width 100 without a transform,
// going from anchor x 0.5 to 0 moves the frame 50 to the right. Neither this setter nor
// setZPosition starts an animation.
void CALayer::setAnchorPoint(CGPoint anchor) { props_.anchorPoint = anchor; }
void CALayer::setZPosition(CGFloat z) { props_.zPosition = z; }

void CALayer::setTransform(const CATransform3D& t) {
  const CATransform3D old = props_.transform;
  if (old == t) return;
  props_.transform = t;
  implicitAnimation("transform", old, t);
}

void CALayer::setOpacity(float opacity) {
  const float old = props_.opacity;
  if (old == opacity) return;
  props_.opacity = opacity;
  // Opacity is stored as float but travels as double, the scalar type that setValueForKeyPath
  // accepts.
  implicitAnimation("opacity", static_cast<double>(old), static_cast<double>(opacity));
}

void CALayer::setBackgroundColor(UIColor::Ptr color) {
  // Holds a reference to the old colour, which is still needed as the start value after the
  // property is overwritten. Either end of the animation may be null.
  UIColor::Ptr old = props_.backgroundColor;
  props_.backgroundColor = std::move(color);
  if (!UIColor::isEqual(old, props_.backgroundColor)) implicitAnimation("backgroundColor", old, props_.backgroundColor);
}

namespace {
// The layer's rect with the anchor point at the origin, so that a transform applied to it turns
// and scales about the anchor. A 100 by 40 layer with the default anchor gives (-50, -20, 100,
// 40). The bounds origin is left out, since it moves the content and not the layer.
CGRect localRect(const CALayerProperties& p) {
  const CGSize s = p.bounds.size;
  return CGRectMake(-p.anchorPoint.x * s.width, -p.anchorPoint.y * s.height, s.width, s.height);
}
}  // namespace

CGRect CALayer::frame() const {
  const CGRect r = CGRectApplyAffineTransform(localRect(props_), affineTransform());
  return CGRectOffset(r, props_.position.x, props_.position.y);
}

// Derives bounds size and position from a wanted frame, keeping the bounds origin, anchor and
// transform. Both changes go through the setters, so each can animate implicitly.
void CALayer::setFrame(CGRect frame) {
  frame = CGRectStandardize(frame);
  const CGAffineTransform t = affineTransform();
  CGRect b = props_.bounds;
  // The size can be divided out only for a pure scale without a zero factor: a frame 200 wide
  // under scale 2 gives bounds 100 wide. With rotation or skew the size is kept and only the
  // centre is moved.
  if (t.b == 0 && t.c == 0 && t.a != 0 && t.d != 0) {
    b.size = {frame.size.width / std::fabs(t.a), frame.size.height / std::fabs(t.d)};
    // Keep the size exact when the transform is the identity.
    if (t.a == 1 && t.d == 1) b.size = frame.size;
  }
  // Must come before frame() is read below, because the correction is measured from the frame with
  // the new size.
  setBounds(b);
  // Move the position so the new frame's centre is where asked.
  const CGRect now = this->frame();
  // Shifting by the difference of the centres works for any anchor. With anchor 0.5, position (0,
  // 0) and no transform, a wanted frame of (10, 20, 100, 40) has its centre at (60, 40), the
  // present one is at (0, 0), so the position becomes (60, 40).
  setPosition({props_.position.x + CGRectGetMidX(frame) - CGRectGetMidX(now),
               props_.position.y + CGRectGetMidY(frame) - CGRectGetMidY(now)});
}

// ---- Key paths -----------------------------------------------------------------

CAValue CALayer::valueForKeyPath(const std::string& k) const {
  const CALayerProperties& p = props_;
  if (k == "position") return p.position;
  if (k == "position.x") return p.position.x;
  if (k == "position.y") return p.position.y;
  if (k == "bounds") return p.bounds;
  if (k == "bounds.size") return p.bounds.size;
  if (k == "bounds.origin") return p.bounds.origin;
  if (k == "bounds.size.width") return p.bounds.size.width;
  if (k == "bounds.size.height") return p.bounds.size.height;
  if (k == "anchorPoint") return p.anchorPoint;
  if (k == "zPosition") return p.zPosition;
  if (k == "opacity") return static_cast<double>(p.opacity);
  if (k == "transform") return p.transform;
  if (k == "sublayerTransform") return p.sublayerTransform;
  if (k == "backgroundColor") return p.backgroundColor;
  if (k == "borderColor") return p.borderColor;
  if (k == "borderWidth") return p.borderWidth;
  if (k == "cornerRadius") return p.cornerRadius;
  if (k == "shadowOpacity") return static_cast<double>(p.shadowOpacity);
  if (k == "shadowRadius") return p.shadowRadius;
  if (k == "shadowOffset") return p.shadowOffset;
  if (k == "contentsRect") return p.contentsRect;
  if (k == "hidden") return p.hidden ? 1.0 : 0.0;
  // A prefix test; substr(10) then drops the ten characters of "transform." and leaves the part
  // name.
  if (k.rfind("transform.", 0) == 0) {
    const TransformParts t = TransformParts::decompose(p.transform);
    const std::string sub = k.substr(10);
    // One number has to stand for two axes, so x and y are averaged: 2 and 4 read as 3. Writing
    // "scale" sets x, y and z alike, so uneven factors do not survive a read and write back.
    if (sub == "scale") return (t.sx + t.sy) / 2;
    if (sub == "scale.x") return t.sx;
    if (sub == "scale.y") return t.sy;
    if (sub == "scale.z") return t.sz;
    if (sub == "rotation" || sub == "rotation.z") return t.rotation;
    if (sub == "translation") return CGSize{t.tx, t.ty};
    if (sub == "translation.x") return t.tx;
    if (sub == "translation.y") return t.ty;
    if (sub == "translation.z") return t.tz;
  }
  return {};
}

// Writes straight into props_, so unlike the setters it starts no implicit animation and does not
// mark the layer for display. The type held in the value picks the branch first and the path
// second; a path that does not fit the type, such as a point for "opacity", is ignored.
void CALayer::setValueForKeyPath(const std::string& k, const CAValue& v) {
  CALayerProperties& p = props_;
  // Takes a double reference, so it serves the CGFloat fields; the float fields opacity and
  // shadowOpacity are cast instead.
  auto num = [&](double& out) {
    if (auto d = std::get_if<double>(&v)) out = *d;
  };
  if (auto pt = std::get_if<CGPoint>(&v)) {
    if (k == "position") p.position = *pt;
    else if (k == "bounds.origin") p.bounds.origin = *pt;
    else if (k == "anchorPoint") p.anchorPoint = *pt;
    return;
  }
  if (auto r = std::get_if<CGRect>(&v)) {
    if (k == "bounds") p.bounds = *r;
    else if (k == "contentsRect") p.contentsRect = *r;
    return;
  }
  if (auto s = std::get_if<CGSize>(&v)) {
    if (k == "bounds.size") p.bounds.size = *s;
    else if (k == "shadowOffset") p.shadowOffset = *s;
    else if (k == "transform.translation") {
      // Goes through the parts so that scale, rotation and the z translation are carried over
      // while x and y are replaced.
      TransformParts t = TransformParts::decompose(p.transform);
      t.tx = s->width;
      t.ty = s->height;
      p.transform = t.compose();
    }
    return;
  }
  if (auto t = std::get_if<CATransform3D>(&v)) {
    if (k == "transform") p.transform = *t;
    else if (k == "sublayerTransform") p.sublayerTransform = *t;
    return;
  }
  if (auto c = std::get_if<UIColor::Ptr>(&v)) {
    if (k == "backgroundColor") p.backgroundColor = *c;
    else if (k == "borderColor") p.borderColor = *c;
    return;
  }
  const double* d = std::get_if<double>(&v);
  if (!d) return;
  if (k == "position.x") p.position.x = *d;
  else if (k == "position.y") p.position.y = *d;
  else if (k == "bounds.size.width") p.bounds.size.width = *d;
  else if (k == "bounds.size.height") p.bounds.size.height = *d;
  else if (k == "zPosition") num(p.zPosition);
  else if (k == "opacity") p.opacity = static_cast<float>(*d);
  else if (k == "borderWidth") num(p.borderWidth);
  else if (k == "cornerRadius") num(p.cornerRadius);
  else if (k == "shadowOpacity") p.shadowOpacity = static_cast<float>(*d);
  else if (k == "shadowRadius") num(p.shadowRadius);
  else if (k == "hidden") p.hidden = *d >= 0.5;
  else if (k.rfind("transform.", 0) == 0) {
    TransformParts t = TransformParts::decompose(p.transform);
    const std::string sub = k.substr(10);
    if (sub == "scale") t.sx = t.sy = t.sz = *d;
    else if (sub == "scale.x") t.sx = *d;
    else if (sub == "scale.y") t.sy = *d;
    else if (sub == "scale.z") t.sz = *d;
    else if (sub == "rotation" || sub == "rotation.z") t.rotation = *d;
    else if (sub == "translation.x") t.tx = *d;
    else if (sub == "translation.y") t.ty = *d;
    else if (sub == "translation.z") t.tz = *d;
    else return;
    p.transform = t.compose();
  }
}

// ---- Tree --------------------------------------------------------------------

void CALayer::addSublayer(const Ptr& layer) { insertSublayerAtIndex(layer, sublayers_.size()); }

// Inserts or moves a layer; a null layer, the layer itself or an ancestor is ignored. The index
// counts positions before the move and is clamped to the end.
void CALayer::insertSublayerAtIndex(const Ptr& layer, std::size_t index) {
  if (!layer || layer.get() == this) return;
  // Refuse cycles: a layer can not hold one of its ancestors.
  for (auto a = superlayer(); a; a = a->superlayer())
    if (a == layer) return;
  auto self = shared_from_this();
  if (layer->superlayer() == self) {
    auto it = std::find(sublayers_.begin(), sublayers_.end(), layer);
    const auto oldIndex = static_cast<std::size_t>(it - sublayers_.begin());
    sublayers_.erase(it);
    // Taking the layer out shifts later siblings down by one. Moving A to index 2 in [A, B, C]
    // leaves [B, C], the index becomes 1 and the result is [B, A, C], with A still just before C.
    if (oldIndex < index) --index;
  } else {
    layer->removeFromSuperlayer();
  }
  index = std::min(index, sublayers_.size());
  sublayers_.insert(sublayers_.begin() + static_cast<std::ptrdiff_t>(index), layer);
  layer->superlayer_ = self;
}

void CALayer::insertSublayerBelow(const Ptr& layer, const Ptr& sibling) {
  auto it = std::find(sublayers_.begin(), sublayers_.end(), sibling);
  // An unknown sibling puts the layer on top of the others. Otherwise the index is taken before
  // any move, and insertSublayerAtIndex corrects it when the layer already sits lower in this
  // list.
  if (it == sublayers_.end()) return addSublayer(layer);
  const auto index = static_cast<std::size_t>(it - sublayers_.begin());
  insertSublayerAtIndex(layer, index);
}

void CALayer::insertSublayerAbove(const Ptr& layer, const Ptr& sibling) {
  auto it = std::find(sublayers_.begin(), sublayers_.end(), sibling);
  if (it == sublayers_.end()) return addSublayer(layer);
  const auto index = static_cast<std::size_t>(it - sublayers_.begin());
  insertSublayerAtIndex(layer, index + 1);
}

void CALayer::replaceSublayer(const Ptr& oldLayer, const Ptr& newLayer) {
  auto it = std::find(sublayers_.begin(), sublayers_.end(), oldLayer);
  if (it == sublayers_.end() || !newLayer) return;
  // Read before the old layer leaves, since the new one takes over its slot.
  const auto index = static_cast<std::size_t>(it - sublayers_.begin());
  oldLayer->removeFromSuperlayer();
  insertSublayerAtIndex(newLayer, index);
}

void CALayer::removeFromSuperlayer() {
  auto parent = superlayer();
  superlayer_.reset();
  if (!parent) return;
  // Keeps this layer alive through the erase, which may drop the last other reference to it.
  auto self = shared_from_this();
  std::erase(parent->sublayers_, self);
}

std::optional<std::size_t> CALayer::indexInSuperlayer() const {
  auto parent = superlayer();
  if (!parent) return std::nullopt;
  const auto& subs = parent->sublayers_;
  for (std::size_t i = 0; i < subs.size(); ++i)
    if (subs[i].get() == this) return i;
  return std::nullopt;
}

// ---- Coordinates ---------------------------------------------------------------

CGPoint CALayer::convertPointToSuperlayer(CGPoint p) const {
  const CALayerProperties& s = props_;
  // Measures the point from the anchor, as the transform and position expect. With bounds origin
  // (0, 10), size 100 by 100, the default anchor, position (50, 50) and no transform, the point
  // (0, 10) becomes (-50, -50) here and (0, 0) in the superlayer.
  const CGPoint q{p.x - s.bounds.origin.x - s.anchorPoint.x * s.bounds.size.width,
                  p.y - s.bounds.origin.y - s.anchorPoint.y * s.bounds.size.height};
  const CGPoint r = CGPointApplyAffineTransform(q, affineTransform());
  return {r.x + s.position.x, r.y + s.position.y};
}

// Undoes convertPointToSuperlayer step by step in reverse: position, then transform, then anchor
// and bounds origin. A change to one has to be mirrored in the other.
CGPoint CALayer::convertPointFromSuperlayer(CGPoint p) const {
  const CALayerProperties& s = props_;
  const CGPoint q = CGPointApplyAffineTransform({p.x - s.position.x, p.y - s.position.y},
                                                CGAffineTransformInvert(affineTransform()));
  return {q.x + s.bounds.origin.x + s.anchorPoint.x * s.bounds.size.width,
          q.y + s.bounds.origin.y + s.anchorPoint.y * s.bounds.size.height};
}

namespace {
// The chain from `layer` up to its root, the layer first.
std::vector<const CALayer*> ancestry(const CALayer* layer) {
  std::vector<const CALayer*> chain;
  std::vector<std::shared_ptr<CALayer>> keep;
  for (const CALayer* l = layer; l;) {
    chain.push_back(l);
    auto parent = l->superlayer();
    keep.push_back(parent);
    l = parent.get();
  }
  return chain;
}

CGPoint toRoot(const CALayer* layer, CGPoint p) {
  for (const CALayer* l : ancestry(layer)) {
    if (!l->superlayer()) break;  // the root's own space
    p = l->convertPointToSuperlayer(p);
  }
  return p;
}

CGPoint fromRoot(const CALayer* layer, CGPoint p) {
  auto chain = ancestry(layer);
  // Apply from the top down, skipping the root itself.
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    if (!(*it)->superlayer()) continue;
    p = (*it)->convertPointFromSuperlayer(p);
  }
  return p;
}

CGRect boundingBox(const CGPoint (&pts)[4]) {
  CGFloat x0 = pts[0].x, x1 = pts[0].x, y0 = pts[0].y, y1 = pts[0].y;
  for (const auto& q : pts) {
    x0 = std::min(x0, q.x); x1 = std::max(x1, q.x);
    y0 = std::min(y0, q.y); y1 = std::max(y1, q.y);
  }
  return CGRectMake(x0, y0, x1 - x0, y1 - y0);
}
}  // namespace

CGPoint CALayer::convertPointToLayer(CGPoint p, const Ptr& layer) const {
  // Goes up to the root and down again, so no common ancestor has to be found. Both layers must
  // share a root, which is not checked; a null layer means the root's own space.
  const CGPoint root = toRoot(this, p);
  return layer ? fromRoot(layer.get(), root) : root;
}

CGPoint CALayer::convertPointFromLayer(CGPoint p, const Ptr& layer) const {
  const CGPoint root = layer ? toRoot(layer.get(), p) : p;
  return fromRoot(this, root);
}

CGRect CALayer::convertRectToLayer(CGRect r, const Ptr& layer) const {
  // A negative size is turned positive first, so that the origin is the minimum corner the four
  // points are built from.
  r = CGRectStandardize(r);
  const CGPoint pts[4] = {convertPointToLayer(r.origin, layer),
                          convertPointToLayer({CGRectGetMaxX(r), r.origin.y}, layer),
                          convertPointToLayer({r.origin.x, CGRectGetMaxY(r)}, layer),
                          convertPointToLayer({CGRectGetMaxX(r), CGRectGetMaxY(r)}, layer)};
  return boundingBox(pts);
}

CGRect CALayer::convertRectFromLayer(CGRect r, const Ptr& layer) const {
  r = CGRectStandardize(r);
  const CGPoint pts[4] = {convertPointFromLayer(r.origin, layer),
                          convertPointFromLayer({CGRectGetMaxX(r), r.origin.y}, layer),
                          convertPointFromLayer({r.origin.x, CGRectGetMaxY(r)}, layer),
                          convertPointFromLayer({CGRectGetMaxX(r), CGRectGetMaxY(r)}, layer)};
  return boundingBox(pts);
}

// ---- Layout --------------------------------------------------------------------

void CALayer::layoutSublayers() {
  // The locked pointer holds the delegate for the length of the call; without a delegate nothing
  // is laid out.
  if (auto d = delegate()) d->layoutSublayersOfLayer(*this);
}

// ---- Animations ----------------------------------------------------------------

void CALayer::addAnimation(const CAAnimation::Ptr& animation, const std::string& key) {
  if (!animation) return;
  std::string k = key;
  // The counter gives every call with an empty key a key of its own, so such animations run side
  // by side, while a named key replaces the one before it.
  if (k.empty()) k = "\x01anonymous-" + std::to_string(++anonymousKeys_);
  else removeAnimationForKey(k);
  auto running = std::make_shared<RunningAnimation>();
  running->key = k;
  running->animation = animation->copy();
  // Weak, because the layer owns the record through animations_ and a strong link back would keep
  // both alive forever.
  running->layer = weak_from_this();
  // Listed before start, so a detach during start would already find the record.
  animations_.push_back(running);
  AnimationEngine::shared().start(running);
}

CAAnimation::Ptr CALayer::animationForKey(const std::string& key) const {
  for (const auto& r : animations_)
    if (r->key == key) return r->animation;
  return nullptr;
}

void CALayer::removeAnimationForKey(const std::string& key) {
  auto it = std::find_if(animations_.begin(), animations_.end(), [&](const auto& r) { return r->key == key; });
  if (it == animations_.end()) return;
  // Holds the record past the erase for the stop call. Erasing first means that code run by stop
  // no longer finds this animation on the layer.
  auto running = *it;
  animations_.erase(it);
  AnimationEngine::shared().stop(running, false);
}

void CALayer::removeAllAnimations() {
  auto animations = std::move(animations_);
  // A moved-from vector has no promised content, so it is emptied explicitly. Animations added
  // while the old ones stop go into this list and are not stopped by the loop.
  animations_.clear();
  for (auto& r : animations) AnimationEngine::shared().stop(r, false);
}

std::vector<std::string> CALayer::animationKeys() const {
  std::vector<std::string> keys;
  for (const auto& r : animations_)
    if (r->key.rfind('\x01', 0) != 0) keys.push_back(r->key);
  return keys;
}

// Only drops the record and does not stop it. It matches the record and not the key, so a newer
// animation under the same key stays; a record no longer listed is ignored.
void CALayer::detachRunningAnimation(const std::shared_ptr<RunningAnimation>& running) {
  std::erase(animations_, running);
}

CALayer::Ptr CALayer::presentationLayer() const {
  // The snapshot has no superlayer, so setters called on it start no implicit animations.
  auto p = std::make_shared<CALayer>();
  p->props_ = props_;
  p->name_ = name_;
  p->model_ = std::const_pointer_cast<CALayer>(shared_from_this());
  // Read once, so all animations are applied for the same instant. One that began at 10.0 is
  // applied at 0.25 when the clock says 10.25; they are applied in the order they were added.
  const double now = Clock::now();
  // Callbacks may change the list; work on a copy.
  auto animations = animations_;
  for (const auto& r : animations) r->animation->applyTo(*p, now - r->begin);
  return p;
}

CAValue CALayer::presentationValueForKeyPath(const std::string& keyPath) const {
  // Builds a whole snapshot for one value; to read several values of the same instant, take
  // presentationLayer() once.
  return presentationLayer()->valueForKeyPath(keyPath);
}

void CALayer::implicitAnimation(const char* key, const CAValue& from, const CAValue& to) {
  // Only standalone layers in a tree animate on their own; a view's layer
  // animates only inside the view's animation blocks.
  if (delegate_.lock() || superlayer_.expired() || CATransaction::disableActions()) return;
  if (CATransaction::depth() == 0) return;
  auto anim = CABasicAnimation::animationWithKeyPath(key);
  anim->setFromValue(from);
  anim->setToValue(to);
  anim->setDuration(CATransaction::animationDuration());
  anim->setTimingFunction(CATransaction::animationTimingFunction());
  // The path doubles as the key, so a second change of the same property replaces the animation of
  // the first instead of running beside it.
  addAnimation(anim, key);
}
