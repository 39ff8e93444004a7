#pragma once
// CALayer: the geometry, appearance and animations of one node of the layer
// tree. Every UIView owns one layer (the view is its delegate); standalone
// sublayers share the z-order with the layers of subviews.
//
// Geometry as on the platform: the layer's bounds are placed so that its
// anchor point (unit coordinates, default the centre) sits at `position` in
// the superlayer, and `transform` applies about the anchor point. `frame` is
// derived from them.
//
// Model and presentation: setters change the model value at once. Running
// animations change only what presentationLayer() answers, computed from the
// process clock; the renderer draws presentation values.
//
// Implicit animations: a standalone layer (one that is not a view's layer)
// in a tree animates changes of position, bounds, transform, opacity and
// background colour when they happen inside an explicit CATransaction whose
// actions are not disabled, with the transaction's duration. View layers
// animate only inside view animation blocks.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "graphics/CGContext.h"
#include "graphics/CGImage.h"
#include "graphics/Geometry.h"
#include "graphics/UIColor.h"
#include "ui/CAAnimation.h"
#include "ui/CATransform3D.h"
#include "ui/CAValue.h"

class CALayer;

inline constexpr char kCAGravityCenter[] = "center";
inline constexpr char kCAGravityTop[] = "top";
inline constexpr char kCAGravityBottom[] = "bottom";
inline constexpr char kCAGravityLeft[] = "left";
inline constexpr char kCAGravityRight[] = "right";
inline constexpr char kCAGravityTopLeft[] = "topLeft";
inline constexpr char kCAGravityTopRight[] = "topRight";
inline constexpr char kCAGravityBottomLeft[] = "bottomLeft";
inline constexpr char kCAGravityBottomRight[] = "bottomRight";
inline constexpr char kCAGravityResize[] = "resize";
inline constexpr char kCAGravityResizeAspect[] = "resizeAspect";
inline constexpr char kCAGravityResizeAspectFill[] = "resizeAspectFill";

// Draws a layer's content (UIView is the delegate of its layer). Held weakly.
class CALayerDelegate {
 public:
  virtual ~CALayerDelegate() = default;
  // Draws the content into `context`, whose user space is the layer's bounds.
  virtual void drawLayer(CALayer& layer, const CGContextRef& context) {
    (void)layer;
    (void)context;
  }
  // Lays out the layer's sublayers (views lay out their subviews).
  virtual void layoutSublayersOfLayer(CALayer& layer) { (void)layer; }
};

// Everything a layer draws with; copied into presentation layers.
struct CALayerProperties {
  CGRect bounds = CGRectZero;
  CGPoint position = CGPointZero;
  CGPoint anchorPoint = {0.5, 0.5};
  CGFloat zPosition = 0;
  CATransform3D transform = CATransform3DIdentity;
  CATransform3D sublayerTransform = CATransform3DIdentity;
  float opacity = 1;
  bool hidden = false;
  bool masksToBounds = false;
  bool doubleSided = true;
  UIColor::Ptr backgroundColor;
  UIColor::Ptr borderColor;
  CGFloat borderWidth = 0;
  CGFloat cornerRadius = 0;
  UIColor::Ptr shadowColor;
  float shadowOpacity = 0;
  CGFloat shadowRadius = 3;
  CGSize shadowOffset = {0, -3};
  CGImageRef contents;
  std::string contentsGravity = kCAGravityResize;
  CGFloat contentsScale = 1;
  CGRect contentsRect = {{0, 0}, {1, 1}};
};

class CALayer : public std::enable_shared_from_this<CALayer> {
 public:
  using Ptr = std::shared_ptr<CALayer>;

  static Ptr layer() { return std::make_shared<CALayer>(); }
  CALayer() = default;
  virtual ~CALayer();
  CALayer(const CALayer&) = delete;
  CALayer& operator=(const CALayer&) = delete;

  // ---- Geometry ----
  CGRect bounds() const { return props_.bounds; }
  void setBounds(CGRect bounds);
  CGPoint position() const { return props_.position; }
  void setPosition(CGPoint position);
  CGPoint anchorPoint() const { return props_.anchorPoint; }
  void setAnchorPoint(CGPoint anchor);
  CGFloat zPosition() const { return props_.zPosition; }
  void setZPosition(CGFloat z);
  const CATransform3D& transform() const { return props_.transform; }
  void setTransform(const CATransform3D& t);
  CGAffineTransform affineTransform() const { return CATransform3DGetAffineTransform(props_.transform); }
  void setAffineTransform(const CGAffineTransform& t) { setTransform(CATransform3DMakeAffineTransform(t)); }
  const CATransform3D& sublayerTransform() const { return props_.sublayerTransform; }
  void setSublayerTransform(const CATransform3D& t) { props_.sublayerTransform = t; }
  // The bounding box of the transformed bounds in the superlayer.
  CGRect frame() const;
  // Sets position and bounds size so that frame() answers `frame`
  // (exactly when the transform is the identity or a scale).
  void setFrame(CGRect frame);

  // ---- Appearance ----
  float opacity() const { return props_.opacity; }
  void setOpacity(float opacity);
  bool isHidden() const { return props_.hidden; }
  void setHidden(bool hidden) { props_.hidden = hidden; }
  bool masksToBounds() const { return props_.masksToBounds; }
  void setMasksToBounds(bool on) { props_.masksToBounds = on; }
  bool isDoubleSided() const { return props_.doubleSided; }
  void setDoubleSided(bool on) { props_.doubleSided = on; }
  const UIColor::Ptr& backgroundColor() const { return props_.backgroundColor; }
  void setBackgroundColor(UIColor::Ptr color);
  const UIColor::Ptr& borderColor() const { return props_.borderColor; }
  void setBorderColor(UIColor::Ptr color) { props_.borderColor = std::move(color); }
  CGFloat borderWidth() const { return props_.borderWidth; }
  void setBorderWidth(CGFloat w) { props_.borderWidth = w; }
  CGFloat cornerRadius() const { return props_.cornerRadius; }
  void setCornerRadius(CGFloat r) { props_.cornerRadius = r; }
  const UIColor::Ptr& shadowColor() const { return props_.shadowColor; }
  void setShadowColor(UIColor::Ptr color) { props_.shadowColor = std::move(color); }
  float shadowOpacity() const { return props_.shadowOpacity; }
  void setShadowOpacity(float o) { props_.shadowOpacity = o; }
  CGFloat shadowRadius() const { return props_.shadowRadius; }
  void setShadowRadius(CGFloat r) { props_.shadowRadius = r; }
  CGSize shadowOffset() const { return props_.shadowOffset; }
  void setShadowOffset(CGSize o) { props_.shadowOffset = o; }
  const CGImageRef& contents() const { return props_.contents; }
  void setContents(CGImageRef image) { props_.contents = std::move(image); }
  const std::string& contentsGravity() const { return props_.contentsGravity; }
  void setContentsGravity(std::string g) { props_.contentsGravity = std::move(g); }
  CGFloat contentsScale() const { return props_.contentsScale; }
  void setContentsScale(CGFloat s) { props_.contentsScale = s; }
  CGRect contentsRect() const { return props_.contentsRect; }
  void setContentsRect(CGRect r) { props_.contentsRect = r; }
  const std::string& name() const { return name_; }
  void setName(std::string n) { name_ = std::move(n); }
  const CALayerProperties& properties() const { return props_; }

  // Properties by key path ("position", "position.x", "bounds", "bounds.size",
  // "opacity", "transform", "transform.scale", "transform.scale.x",
  // "transform.rotation", "transform.rotation.z", "transform.translation.x",
  // "anchorPoint", "zPosition", "backgroundColor", "borderWidth",
  // "cornerRadius", "shadowOpacity"...). Unknown paths read as empty and
  // writes to them are ignored.
  CAValue valueForKeyPath(const std::string& keyPath) const;
  void setValueForKeyPath(const std::string& keyPath, const CAValue& value);

  // ---- Tree ----
  std::shared_ptr<CALayer> superlayer() const { return superlayer_.lock(); }
  const std::vector<Ptr>& sublayers() const { return sublayers_; }
  // Adding a layer that has a superlayer moves it.
  void addSublayer(const Ptr& layer);
  void insertSublayerAtIndex(const Ptr& layer, std::size_t index);
  void insertSublayerBelow(const Ptr& layer, const Ptr& sibling);
  void insertSublayerAbove(const Ptr& layer, const Ptr& sibling);
  void replaceSublayer(const Ptr& oldLayer, const Ptr& newLayer);
  void removeFromSuperlayer();
  // Index among the superlayer's sublayers, or nullopt.
  std::optional<std::size_t> indexInSuperlayer() const;

  std::shared_ptr<CALayerDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<CALayerDelegate> d) { delegate_ = std::move(d); }

  // ---- Coordinates ----
  // Maps a point in this layer's bounds space to the superlayer's space (and back).
  CGPoint convertPointToSuperlayer(CGPoint p) const;
  CGPoint convertPointFromSuperlayer(CGPoint p) const;
  // Between any two layers of one tree (nullptr: the root's space).
  CGPoint convertPointToLayer(CGPoint p, const Ptr& layer) const;
  CGPoint convertPointFromLayer(CGPoint p, const Ptr& layer) const;
  CGRect convertRectToLayer(CGRect r, const Ptr& layer) const;
  CGRect convertRectFromLayer(CGRect r, const Ptr& layer) const;
  bool containsPoint(CGPoint p) const { return CGRectContainsPoint(props_.bounds, p); }

  // ---- Display and layout ----
  void setNeedsDisplay() { needsDisplay_ = true; }
  bool needsDisplay() const { return needsDisplay_; }
  void displayIfNeeded() { needsDisplay_ = false; }
  bool needsDisplayOnBoundsChange() const { return needsDisplayOnBoundsChange_; }
  void setNeedsDisplayOnBoundsChange(bool on) { needsDisplayOnBoundsChange_ = on; }
  // Draws this layer's own content (not sublayers) into `context` in bounds
  // space. The default asks the delegate.
  virtual void drawInContext(const CGContextRef& context);
  // Renders the layer and its sublayers (presentation values, clipped where
  // they mask to bounds) into `context`, in this layer's bounds space.
  void renderInContext(const CGContextRef& context);
  virtual void layoutSublayers();

  // ---- Animations ----
  // Adds a copy of `animation` under `key` (an empty key makes it
  // anonymous); an animation under the same key is removed first (it stops
  // with finished=false).
  void addAnimation(const CAAnimation::Ptr& animation, const std::string& key = "");
  // The running copy under `key`, or nullptr.
  CAAnimation::Ptr animationForKey(const std::string& key) const;
  void removeAnimationForKey(const std::string& key);
  void removeAllAnimations();
  std::vector<std::string> animationKeys() const;

  // A snapshot of this layer with the animations applied at the clock's now
  // (no sublayers). Without animations it equals the model.
  Ptr presentationLayer() const;
  // The presentation value of one key path.
  CAValue presentationValueForKeyPath(const std::string& keyPath) const;
  // For a presentation layer: the model it came from.
  Ptr modelLayer() const { return model_.lock(); }

  // Used by the animation engine.
  struct RunningAnimation;
  const std::vector<std::shared_ptr<RunningAnimation>>& runningAnimations() const { return animations_; }
  void detachRunningAnimation(const std::shared_ptr<RunningAnimation>& running);

 protected:
  CALayerProperties props_;

 private:
  void implicitAnimation(const char* key, const CAValue& from, const CAValue& to);
  void renderTree(const CGContextRef& context);
  void renderContent(const CGContextRef& context, const CALayerProperties& presented);

  std::string name_;
  std::weak_ptr<CALayer> superlayer_;
  std::vector<Ptr> sublayers_;
  std::weak_ptr<CALayerDelegate> delegate_;
  std::weak_ptr<CALayer> model_;
  bool needsDisplay_ = false;
  bool needsDisplayOnBoundsChange_ = false;
  std::vector<std::shared_ptr<RunningAnimation>> animations_;
  unsigned anonymousKeys_ = 0;
};
