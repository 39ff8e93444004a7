#pragma once
// UIActivityIndicatorView: a spinner. Hidden while stopped when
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

 private:
  UIActivityIndicatorViewStyle style_;
  UIColor::Ptr color_;
  bool hidesWhenStopped_ = true;
  bool animating_ = false;
};
