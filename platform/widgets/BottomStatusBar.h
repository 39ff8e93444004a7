#pragma once
// The bottom status bar: a 20-point strip at the bottom of the key window (or
// at the top, under the system status bar) that shows one notice at a time:
// progress (a spinner and a text), success or error (a mark and a text). A
// notice with a duration goes away by itself after it; a progress notice
// without one stays until dismissed or replaced. Showing and hiding fade
// over 0.2 s. One bar exists per process.

#include <memory>
#include <string>

#include "foundation/NSTimer.h"
#include "ui/UIActivityIndicatorView.h"
#include "ui/UILabel.h"
#include "ui/UIView.h"

enum BottomStatusBarState : int {
  BottomStatusBarHidden = 0,
  BottomStatusBarProgress,
  BottomStatusBarSuccess,
  BottomStatusBarError,
};

enum BottomStatusBarPosition : int {
  BottomStatusBarAtBottom = 0,
  BottomStatusBarAtTop = 1,
};

class BottomStatusBar : public UIView {
 public:
  using Ptr = std::shared_ptr<BottomStatusBar>;
  static constexpr double kHeight = 20;
  static constexpr double kFadeDuration = 0.2;
  static constexpr double kDefaultDuration = 1.5;

  static Ptr shared();
  explicit BottomStatusBar(CGRect frame);

  // duration <= 0: until dismissed.
  void showProgress(const std::string& text, double duration = 0);
  void showSuccess(const std::string& text, double duration = kDefaultDuration);
  void showError(const std::string& text, double duration = kDefaultDuration);
  void dismiss();

  BottomStatusBarState state() const { return state_; }
  const std::string& text() const { return text_; }
  BottomStatusBarPosition position() const { return position_; }
  void setPosition(BottomStatusBarPosition position) { position_ = position; }

  const UILabel::Ptr& label() const { return label_; }
  void layoutSubviews() override;
  void drawRect(CGRect rect) override;

  // Tests: hides at once and forgets the window.
  void resetForTesting();

 private:
  void present(BottomStatusBarState state, const std::string& text, double duration);
  void placeInWindow();

  BottomStatusBarState state_ = BottomStatusBarHidden;
  BottomStatusBarPosition position_ = BottomStatusBarAtBottom;
  std::string text_;
  UILabel::Ptr label_;
  UIActivityIndicatorView::Ptr indicator_;
  std::shared_ptr<NSTimer> timer_;
  unsigned generation_ = 0;
};
