#pragma once
// The progress overlay: a dark rounded box centred over a view with a spinner
// (or a custom view, or text only), a label and a details label. It fades in
// and out (0.3 s), can hide after a delay, can remove itself from its
// superview when hidden, and tells its delegate once it is hidden.

#include <memory>
#include <string>
#include <vector>

#include "foundation/NSTimer.h"
#include "ui/UIActivityIndicatorView.h"
#include "ui/UILabel.h"
#include "ui/UIView.h"

class ProgressHUD;

enum ProgressHUDMode : int {
  ProgressHUDModeIndeterminate = 0,  // spinner
  ProgressHUDModeCustomView = 1,     // the custom view in place of the spinner
  ProgressHUDModeText = 2,           // labels only
};

class ProgressHUDDelegate {
 public:
  virtual ~ProgressHUDDelegate() = default;
  // The overlay has finished hiding (after removal from its superview when
  // removeFromSuperViewOnHide is set).
  virtual void hudWasHidden(const std::shared_ptr<ProgressHUD>& hud) { (void)hud; }
};

class ProgressHUD : public UIView {
 public:
  using Ptr = std::shared_ptr<ProgressHUD>;
  static constexpr double kFadeDuration = 0.3;

  // An overlay as large as `view` (not yet added to it).
  static Ptr create(const UIView::Ptr& view);
  explicit ProgressHUD(CGRect frame);

  // Creates an overlay, adds it to `view` and shows it.
  static Ptr showHUDAddedTo(const UIView::Ptr& view, bool animated);
  // Hides the top-most overlay of `view`; false when there is none.
  static bool hideHUDForView(const UIView::Ptr& view, bool animated);
  // Hides every overlay of `view`; answers how many.
  static int hideAllHUDsForView(const UIView::Ptr& view, bool animated);
  static Ptr HUDForView(const UIView::Ptr& view);
  static std::vector<Ptr> allHUDsForView(const UIView::Ptr& view);

  ProgressHUDMode mode() const { return mode_; }
  void setMode(ProgressHUDMode mode);
  const std::string& labelText() const { return labelText_; }
  void setLabelText(std::string text);
  const std::string& detailsLabelText() const { return detailsText_; }
  void setDetailsLabelText(std::string text);
  const UIView::Ptr& customView() const { return customView_; }
  void setCustomView(UIView::Ptr view);
  bool removeFromSuperViewOnHide() const { return removeOnHide_; }
  void setRemoveFromSuperViewOnHide(bool on) { removeOnHide_ = on; }
  std::shared_ptr<ProgressHUDDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<ProgressHUDDelegate> delegate) { delegate_ = std::move(delegate); }
  // Seconds the label's text is kept for (tests); the box's size.
  CGRect boxFrame() const { return box_; }

  void show(bool animated);
  void hide(bool animated);
  // Hides after `delay` seconds (a later show cancels it).
  void hide(bool animated, double delay);
  // Shown and not hiding.
  bool isShowing() const { return showing_; }

  const UILabel::Ptr& label() const { return label_; }
  const UIActivityIndicatorView::Ptr& indicator() const { return indicator_; }

  void layoutSubviews() override;
  void drawRect(CGRect rect) override;

 private:
  void done();
  void cancelDelayedHide();

  ProgressHUDMode mode_ = ProgressHUDModeIndeterminate;
  std::string labelText_;
  std::string detailsText_;
  UIView::Ptr customView_;
  UILabel::Ptr label_;
  UILabel::Ptr detailsLabel_;
  UIActivityIndicatorView::Ptr indicator_;
  bool removeOnHide_ = false;
  bool showing_ = false;
  unsigned transition_ = 0;  // counts show/hide calls so a stale fade-out does nothing
  std::weak_ptr<ProgressHUDDelegate> delegate_;
  std::shared_ptr<NSTimer> hideTimer_;
  CGRect box_ = CGRectZero;
};
