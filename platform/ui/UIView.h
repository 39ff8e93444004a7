#pragma once
// UIView: a rectangle of the interface over its CALayer. Geometry lives in
// the layer (center is the layer's position, bounds its bounds, transform its
// affine transform), so frame, bounds and center always agree.
//
// Create views with UIView::create(frame) or, for subclasses,
// UIView::makeView<T>(args...) (it links the view to its layer). Subclasses
// override the virtual hooks (layoutSubviews, drawRect, sizeThatFits,
// hitTest, pointInside, the move hooks and the touch hooks).
//
// Animations: properties changed inside UIView::animateWithDuration's block
// (frame, bounds, center, transform, alpha, backgroundColor) take their new
// model values at once and animate their presentation values.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "graphics/Geometry.h"
#include "graphics/UIColor.h"
#include "ui/CALayer.h"
#include "ui/UIResponder.h"

class UIGestureRecognizer;
class UIWindow;

enum UIViewAutoresizing : unsigned {
  UIViewAutoresizingNone = 0,
  UIViewAutoresizingFlexibleLeftMargin = 1 << 0,
  UIViewAutoresizingFlexibleWidth = 1 << 1,
  UIViewAutoresizingFlexibleRightMargin = 1 << 2,
  UIViewAutoresizingFlexibleTopMargin = 1 << 3,
  UIViewAutoresizingFlexibleHeight = 1 << 4,
  UIViewAutoresizingFlexibleBottomMargin = 1 << 5,
};

enum UIViewContentMode : int {
  UIViewContentModeScaleToFill = 0,
  UIViewContentModeScaleAspectFit,
  UIViewContentModeScaleAspectFill,
  UIViewContentModeRedraw,
  UIViewContentModeCenter,
  UIViewContentModeTop,
  UIViewContentModeBottom,
  UIViewContentModeLeft,
  UIViewContentModeRight,
  UIViewContentModeTopLeft,
  UIViewContentModeTopRight,
  UIViewContentModeBottomLeft,
  UIViewContentModeBottomRight,
};

enum UIViewAnimationOptions : unsigned {
  UIViewAnimationOptionLayoutSubviews = 1 << 0,
  UIViewAnimationOptionAllowUserInteraction = 1 << 1,
  UIViewAnimationOptionBeginFromCurrentState = 1 << 2,
  UIViewAnimationOptionRepeat = 1 << 3,
  UIViewAnimationOptionAutoreverse = 1 << 4,
  UIViewAnimationOptionOverrideInheritedDuration = 1 << 5,
  UIViewAnimationOptionOverrideInheritedCurve = 1 << 6,
  UIViewAnimationOptionAllowAnimatedContent = 1 << 7,
  UIViewAnimationOptionShowHideTransitionViews = 1 << 8,
  UIViewAnimationOptionCurveEaseInOut = 0 << 16,
  UIViewAnimationOptionCurveEaseIn = 1 << 16,
  UIViewAnimationOptionCurveEaseOut = 2 << 16,
  UIViewAnimationOptionCurveLinear = 3 << 16,
  UIViewAnimationOptionTransitionNone = 0 << 20,
  UIViewAnimationOptionTransitionFlipFromLeft = 1 << 20,
  UIViewAnimationOptionTransitionFlipFromRight = 2 << 20,
  UIViewAnimationOptionTransitionCurlUp = 3 << 20,
  UIViewAnimationOptionTransitionCurlDown = 4 << 20,
  UIViewAnimationOptionTransitionCrossDissolve = 5 << 20,
};

enum UIViewAnimationCurve : int {
  UIViewAnimationCurveEaseInOut = 0,
  UIViewAnimationCurveEaseIn = 1,
  UIViewAnimationCurveEaseOut = 2,
  UIViewAnimationCurveLinear = 3,
};

class UIView : public UIResponder, public CALayerDelegate {
 public:
  using Ptr = std::shared_ptr<UIView>;
  using AnimationBlock = std::function<void()>;
  using CompletionBlock = std::function<void(bool finished)>;

  // A plain view with `frame`.
  static Ptr create(CGRect frame = CGRectZero) { return makeView<UIView>(frame); }
  // Makes a view of class T (constructor arguments `args`) linked to its layer.
  template <class T, class... Args>
  static std::shared_ptr<T> makeView(Args&&... args) {
    auto view = std::make_shared<T>(std::forward<Args>(args)...);
    view->linkLayer();
    return view;
  }

  // Use create()/makeView; `layer` lets a subclass supply its own layer class.
  explicit UIView(CGRect frame = CGRectZero, CALayer::Ptr layer = nullptr);
  ~UIView() override;
  UIView(const UIView&) = delete;
  UIView& operator=(const UIView&) = delete;

  Ptr sharedView() { return std::static_pointer_cast<UIView>(shared_from_this()); }

  const CALayer::Ptr& layer() const { return layer_; }

  // ---- Geometry ----
  CGRect frame() const { return layer_->frame(); }
  virtual void setFrame(CGRect frame);
  CGRect bounds() const { return layer_->bounds(); }
  virtual void setBounds(CGRect bounds);
  CGPoint center() const { return layer_->position(); }
  virtual void setCenter(CGPoint center);
  CGAffineTransform transform() const { return layer_->affineTransform(); }
  virtual void setTransform(CGAffineTransform transform);
  double contentScaleFactor() const { return layer_->contentsScale(); }
  void setContentScaleFactor(double s) { layer_->setContentsScale(s); }

  // ---- Appearance ----
  double alpha() const { return layer_->opacity(); }
  virtual void setAlpha(double alpha);
  bool isHidden() const { return layer_->isHidden(); }
  virtual void setHidden(bool hidden);
  bool isOpaque() const { return opaque_; }
  void setOpaque(bool opaque) { opaque_ = opaque; }
  // Plain or pattern colour; nil is transparent.
  const UIColor::Ptr& backgroundColor() const { return backgroundColor_; }
  virtual void setBackgroundColor(UIColor::Ptr color);
  bool clipsToBounds() const { return layer_->masksToBounds(); }
  void setClipsToBounds(bool on) { layer_->setMasksToBounds(on); }
  UIViewContentMode contentMode() const { return contentMode_; }
  void setContentMode(UIViewContentMode mode) { contentMode_ = mode; }
  bool clearsContextBeforeDrawing() const { return clearsContextBeforeDrawing_; }
  void setClearsContextBeforeDrawing(bool on) { clearsContextBeforeDrawing_ = on; }

  // ---- Identity and interaction ----
  int tag() const { return tag_; }
  void setTag(int tag) { tag_ = tag; }
  bool isUserInteractionEnabled() const { return userInteractionEnabled_; }
  void setUserInteractionEnabled(bool on) { userInteractionEnabled_ = on; }
  bool isMultipleTouchEnabled() const { return multipleTouchEnabled_; }
  void setMultipleTouchEnabled(bool on) { multipleTouchEnabled_ = on; }
  bool isExclusiveTouch() const { return exclusiveTouch_; }
  void setExclusiveTouch(bool on) { exclusiveTouch_ = on; }

  // ---- Hierarchy ----
  Ptr superview() const { return superview_.lock(); }
  const std::vector<Ptr>& subviews() const { return subviews_; }
  // The window at the root of this view's tree (the view itself when it is one).
  std::shared_ptr<UIWindow> window() const;
  // Adding a view that has a superview moves it; adding self or an ancestor is ignored.
  void addSubview(const Ptr& view);
  void insertSubviewAtIndex(const Ptr& view, std::size_t index);
  void insertSubviewAboveSubview(const Ptr& view, const Ptr& sibling);
  void insertSubviewBelowSubview(const Ptr& view, const Ptr& sibling);
  void bringSubviewToFront(const Ptr& view);
  void sendSubviewToBack(const Ptr& view);
  void exchangeSubviewAtIndex(std::size_t index1, std::size_t index2);
  void removeFromSuperview();
  bool isDescendantOfView(const Ptr& view) const;
  // Self first, then depth-first through the subviews in order.
  Ptr viewWithTag(int tag);

  // ---- Coordinates and hit testing ----
  // Between this view's bounds space and `view`'s (nullptr: the window's).
  CGPoint convertPointToView(CGPoint point, const Ptr& view) const;
  CGPoint convertPointFromView(CGPoint point, const Ptr& view) const;
  CGRect convertRectToView(CGRect rect, const Ptr& view) const;
  CGRect convertRectFromView(CGRect rect, const Ptr& view) const;
  virtual bool pointInside(CGPoint point, const std::shared_ptr<UIEvent>& event) const;
  // The deepest visible, interactive view containing `point` (in this view's
  // bounds space), front-most first; nullptr when none (hidden views, views
  // with alpha below 0.01 and views that take no touches are skipped).
  virtual Ptr hitTest(CGPoint point, const std::shared_ptr<UIEvent>& event);

  // ---- Resizing ----
  unsigned autoresizingMask() const { return autoresizingMask_; }
  void setAutoresizingMask(unsigned mask) { autoresizingMask_ = mask; }
  bool autoresizesSubviews() const { return autoresizesSubviews_; }
  void setAutoresizesSubviews(bool on) { autoresizesSubviews_ = on; }
  virtual CGSize sizeThatFits(CGSize size) const;
  virtual void sizeToFit();

  // ---- Layout and drawing ----
  virtual void layoutSubviews() {}
  // Asks for a layout pass on the main run loop.
  void setNeedsLayout();
  bool needsLayout() const { return needsLayout_; }
  // Lays out this view and its subtree now when asked for.
  void layoutIfNeeded();
  void setNeedsDisplay();
  void setNeedsDisplayInRect(CGRect rect) { (void)rect; setNeedsDisplay(); }
  // Draws the view's own content into the current context (bounds space).
  virtual void drawRect(CGRect rect) { (void)rect; }
  // Runs drawRect with `context` made the current context.
  void drawLayer(CALayer& layer, const CGContextRef& context) override;
  void layoutSublayersOfLayer(CALayer& layer) override;

  // ---- Hierarchy hooks ----
  virtual void willMoveToSuperview(const Ptr& newSuperview) { (void)newSuperview; }
  virtual void didMoveToSuperview() {}
  virtual void willMoveToWindow(const std::shared_ptr<UIWindow>& newWindow) { (void)newWindow; }
  virtual void didMoveToWindow() {}
  virtual void didAddSubview(const Ptr& subview) { (void)subview; }
  virtual void willRemoveSubview(const Ptr& subview) { (void)subview; }

  // ---- Responder chain ----
  // The view's controller when set, else its superview.
  std::shared_ptr<UIResponder> nextResponder() const override;
  // Set by the controller that owns this view (weak).
  void setViewControllerResponder(std::weak_ptr<UIResponder> controller) { controller_ = std::move(controller); }
  std::shared_ptr<UIResponder> viewControllerResponder() const { return controller_.lock(); }
  // Resigns the first responder if it is this view or inside it.
  bool endEditing(bool force);

  // ---- Gesture recognizers ----
  // add/remove are defined with UIGestureRecognizer (they also set the
  // recognizer's view); the list keeps the order of addition.
  void addGestureRecognizer(std::shared_ptr<UIGestureRecognizer> recognizer);
  void removeGestureRecognizer(const std::shared_ptr<UIGestureRecognizer>& recognizer);
  const std::vector<std::shared_ptr<UIGestureRecognizer>>& gestureRecognizers() const { return gestureRecognizers_; }
  std::vector<std::shared_ptr<UIGestureRecognizer>>& mutableGestureRecognizers() { return gestureRecognizers_; }

  // ---- Block animations ----
  static void animateWithDuration(double duration, double delay, unsigned options, AnimationBlock animations,
                                  CompletionBlock completion);
  static void animateWithDuration(double duration, AnimationBlock animations, CompletionBlock completion);
  static void animateWithDuration(double duration, AnimationBlock animations);
  // Cross-dissolve style transition of `view`'s content; the block's changes
  // apply at once, and the completion runs after `duration`.
  static void transitionWithView(const Ptr& view, double duration, unsigned options, AnimationBlock animations,
                                 CompletionBlock completion);
  // Old-style animation blocks.
  static void beginAnimations(const std::string& animationID = "");
  static void commitAnimations();
  static void setAnimationDuration(double duration);
  static void setAnimationDelay(double delay);
  static void setAnimationCurve(UIViewAnimationCurve curve);
  static void setAnimationBeginsFromCurrentState(bool on);
  static void setAnimationRepeatCount(double count);
  static void setAnimationRepeatAutoreverses(bool on);
  // Runs when the animations of the open block stop (the old delegate/selector pair).
  static void setAnimationDidStopBlock(CompletionBlock block);
  static bool areAnimationsEnabled();
  static void setAnimationsEnabled(bool enabled);
  static void performWithoutAnimation(const AnimationBlock& block);
  // True while an animation block is collecting changes.
  static bool isInsideAnimationBlock();

 protected:
  std::shared_ptr<UIWindow> responderWindow() const override { return window(); }
  // Called when the bounds size changed from `oldSize`: autoresizes the subviews.
  virtual void resizeSubviewsWithOldSize(CGSize oldSize);
  void resizeWithOldSuperviewSize(CGSize oldSize);
  void linkLayer();

 private:
  // Puts `view` at `index` among the subviews; its layer goes directly above
  // `layerAbove`'s layer when given, else below the next subview's layer,
  // else on top of all sublayers.
  void insertSubviewCore(const Ptr& view, std::size_t index, const Ptr& layerAbove = nullptr);
  void placeSubviewLayer(const Ptr& view, std::size_t index, const Ptr& layerAbove);
  void detachFromSuperview();
  void propagateWindowChange(const std::shared_ptr<UIWindow>& oldWindow, const std::shared_ptr<UIWindow>& newWindow,
                             bool will);
  // Inside an animation block: the value an animation of `keyPath` starts
  // from (the presentation value when beginning from the current state).
  CAValue animationFromValue(const char* keyPath, const CAValue& modelValue) const;
  void animateChange(const char* keyPath, const CAValue& from, const CAValue& to);
  void boundsSizeChanged(CGSize oldSize);

  CALayer::Ptr layer_;
  std::weak_ptr<UIView> superview_;
  std::vector<Ptr> subviews_;
  std::weak_ptr<UIResponder> controller_;
  std::vector<std::shared_ptr<UIGestureRecognizer>> gestureRecognizers_;
  UIColor::Ptr backgroundColor_;
  int tag_ = 0;
  bool opaque_ = true;
  bool userInteractionEnabled_ = true;
  bool multipleTouchEnabled_ = false;
  bool exclusiveTouch_ = false;
  bool autoresizesSubviews_ = true;
  bool clearsContextBeforeDrawing_ = true;
  bool needsLayout_ = false;
  unsigned autoresizingMask_ = UIViewAutoresizingNone;
  UIViewContentMode contentMode_ = UIViewContentModeScaleToFill;
};
