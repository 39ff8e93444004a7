#pragma once
// A pointing pop-up tip: a rounded bubble with a message and an arrow that
// points at a target view, placed in a container view above or below the
// target (whichever has room). It can dismiss itself after a time and on a
// tap anywhere in the container; the delegate hears of dismissals the user
// made.

#include <memory>
#include <string>

#include "foundation/NSTimer.h"
#include "graphics/UIColor.h"
#include "graphics/UIFont.h"
#include "ui/UIControl.h"
#include "ui/UIView.h"

class PopTipView;

class PopTipViewDelegate {
 public:
  virtual ~PopTipViewDelegate() = default;
  virtual void popTipViewWasDismissedByUser(const std::shared_ptr<PopTipView>& tip) { (void)tip; }
};

enum PopTipPointDirection : int {
  PopTipPointDirectionDown = 0,  // the bubble is above the target
  PopTipPointDirectionUp = 1,    // the bubble is below the target
};

class PopTipView : public UIView {
 public:
  using Ptr = std::shared_ptr<PopTipView>;
  static constexpr double kArrowHeight = 8;
  static constexpr double kFadeDuration = 0.2;

  static Ptr create(const std::string& message);
  explicit PopTipView(std::string message);
  ~PopTipView() override;

  const std::string& message() const { return message_; }
  UIColor::Ptr tipColor() const { return tipColor_; }
  void setTipColor(UIColor::Ptr color) { tipColor_ = std::move(color); setNeedsDisplay(); }
  UIColor::Ptr textColor() const { return textColor_; }
  void setTextColor(UIColor::Ptr color) { textColor_ = std::move(color); setNeedsDisplay(); }
  UIFont::Ptr font() const { return font_; }
  void setFont(UIFont::Ptr font) { font_ = std::move(font); }
  // When set (the default), a tap anywhere in the container dismisses the tip.
  bool dismissTapAnywhere() const { return dismissTapAnywhere_; }
  void setDismissTapAnywhere(bool on) { dismissTapAnywhere_ = on; }
  std::shared_ptr<PopTipViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<PopTipViewDelegate> delegate) { delegate_ = std::move(delegate); }

  // Adds the tip to `container`, pointing at `target` (any view inside it).
  void presentPointingAtView(const UIView::Ptr& target, const UIView::Ptr& container, bool animated);
  void dismissAnimated(bool animated);
  // Dismisses after `seconds`.
  void autoDismissAnimated(bool animated, double seconds);
  bool isPresented() const { return presented_; }
  PopTipPointDirection pointDirection() const { return direction_; }
  // The tip of the arrow, in the container's coordinates.
  CGPoint arrowPoint() const { return arrowPoint_; }

  void drawRect(CGRect rect) override;
  void touchesEnded(const UITouchSet& touches, const std::shared_ptr<UIEvent>& event) override;

 private:
  void dismissByUser();
  void removeNow();

  std::string message_;
  UIColor::Ptr tipColor_;
  UIColor::Ptr textColor_;
  UIFont::Ptr font_;
  bool dismissTapAnywhere_ = true;
  bool presented_ = false;
  PopTipPointDirection direction_ = PopTipPointDirectionDown;
  CGPoint arrowPoint_ = CGPointZero;
  CGRect bubble_ = CGRectZero;  // in own coordinates
  std::weak_ptr<PopTipViewDelegate> delegate_;
  std::shared_ptr<NSTimer> dismissTimer_;
  UIControl::Ptr tapCatcher_;  // covers the container while tap-anywhere is on
  unsigned generation_ = 0;
};
