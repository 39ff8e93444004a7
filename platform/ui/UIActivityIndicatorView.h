#pragma once
// UIActivityIndicatorView: a spinner of twelve spokes that turns while it
// animates (one turn a second, read from the animation clock, so a picture
// taken at a given clock time is always the same). Hidden while stopped when
// hidesWhenStopped is on (the default).

#include <memory>

#include "graphics/UIColor.h"
#include "ui/UIView.h"

enum UIActivityIndicatorViewStyle : int {
  UIActivityIndicatorViewStyleWhiteLarge = 0,
  UIActivityIndicatorViewStyleWhite = 1,
  UIActivityIndicatorViewStyleGray = 2,
};

class UIActivityIndicatorView : public UIView {
 public:
  using Ptr = std::shared_ptr<UIActivityIndicatorView>;
  static Ptr create(UIActivityIndicatorViewStyle style = UIActivityIndicatorViewStyleWhite) {
    return makeView<UIActivityIndicatorView>(style);
  }
  explicit UIActivityIndicatorView(UIActivityIndicatorViewStyle style = UIActivityIndicatorViewStyleWhite);
  // For layout files: a white spinner in `frame`.
  explicit UIActivityIndicatorView(CGRect frame);

  UIActivityIndicatorViewStyle activityIndicatorViewStyle() const { return style_; }
  void setActivityIndicatorViewStyle(UIActivityIndicatorViewStyle style);
  const UIColor::Ptr& color() const { return color_; }
  void setColor(UIColor::Ptr color) { color_ = std::move(color); setNeedsDisplay(); }
  bool hidesWhenStopped() const { return hidesWhenStopped_; }
  void setHidesWhenStopped(bool on);
  void startAnimating();
  void stopAnimating();
  bool isAnimating() const { return animating_; }

  CGSize sizeThatFits(CGSize size) const override;
  void drawRect(CGRect rect) override;
  static constexpr int kSpokes = 12;
  static constexpr double kSecondsPerTurn = 1.0;
  // The spoke drawn in full colour now (0 points up, clockwise; 0 while stopped).
  int leadingSpoke() const;

 private:
  double startTime_ = 0;
  UIActivityIndicatorViewStyle style_;
  UIColor::Ptr color_;
  bool hidesWhenStopped_ = true;
  bool animating_ = false;
};
