#pragma once
// The themed pull-to-refresh header of the program's lists. It lies just
// above a table's content (frame (0, -T, V, T), view tag 93893); the screen
// forwards its scroll events and answers the two questions of
// RefreshTableHeaderDelegate. A pull of 44 points or more, released while
// the screen is not loading, enters the loading state, keeps a 44-point top
// inset and, after its 0.2 s animation, asks the screen to reload.
//
// States: 0 pulling (armed), 1 normal, 2 loading. The header follows theme
// changes by itself for as long as it lives.

#include <memory>

#include "common/ThemeImageView.h"
#include "foundation/NSNotificationCenter.h"
#include "ui/CALayer.h"
#include "ui/UIImageView.h"
#include "ui/UILabel.h"
#include "ui/UIScrollView.h"
#include "ui/UIView.h"

class RefreshTableHeaderView;

inline constexpr int RefreshTableHeaderViewTag = 93893;
// The pull that arms a refresh and the top inset kept while loading.
inline constexpr int RefreshTriggerDistance = 44;

class RefreshTableHeaderDelegate {
 public:
  virtual ~RefreshTableHeaderDelegate() = default;
  // The user released the pull: reload the data.
  virtual void refreshTableHeaderDidTriggerRefresh(RefreshTableHeaderView& header) { (void)header; }
  // Whether the screen loads already; while true the header neither arms nor triggers.
  virtual bool refreshTableHeaderDataSourceIsLoading(RefreshTableHeaderView& header) {
    (void)header;
    return false;
  }
};

class RefreshTableHeaderView : public UIView {
 public:
  using Ptr = std::shared_ptr<RefreshTableHeaderView>;
  enum State : int { Pulling = 0, Normal = 1, Loading = 2 };
  static constexpr double kArrowTurnSeconds = 0.18;
  static constexpr double kEnterLoadingSeconds = 0.2;
  static constexpr double kFinishDelaySeconds = 0.2;
  static constexpr double kFinishSeconds = 0.3;

  static Ptr create(CGRect frame);
  // The arrow image and text colour always come from the theme: the last
  // two arguments have no effect.
  static Ptr create(CGRect frame, const std::string& arrowImageName, const UIColor::Ptr& textColor);
  // Puts a header `width` wide and as tall as `scrollView` just above its
  // content, tagged and telling `delegate` of pulls, unless the view has one
  // already; answers the view's header.
  static Ptr attachTo(UIScrollView& scrollView, double width, const std::shared_ptr<RefreshTableHeaderDelegate>& delegate);
  // The header attached to `scrollView`, if any.
  static Ptr attachedTo(UIScrollView& scrollView);
  explicit RefreshTableHeaderView(CGRect frame);

  std::shared_ptr<RefreshTableHeaderDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<RefreshTableHeaderDelegate> delegate) { delegate_ = std::move(delegate); }
  int state() const { return state_; }
  void setState(int state);
  void setThemeImage();

  void notifyScrollViewDidScroll(UIScrollView& scrollView);
  void notifyScrollViewDidEndDragging(UIScrollView& scrollView);
  void becomeRefreshState(UIScrollView& scrollView);
  void notifyDataSourceDidFinishedLoading(UIScrollView& scrollView);

  int iconIndex() const { return iconIndex_; }
  void setIconIndex(int index) { iconIndex_ = index; }

  const UILabel::Ptr& statusLabel() const { return statusLabel_; }
  const CALayer::Ptr& arrowImage() const { return arrowImage_; }
  const UIImageView::Ptr& activityView() const { return activityView_; }

 private:
  void build();
  bool delegateIsLoading();
  // Hides or shows the status text and the arrow (the arrow stays hidden
  // while loading).
  void setPromptHidden(bool hidden);

  std::weak_ptr<RefreshTableHeaderDelegate> delegate_;
  int state_ = Normal;
  ThemeImageView::Ptr background_;
  UILabel::Ptr statusLabel_;
  CALayer::Ptr arrowImage_;
  UIImageView::Ptr activityView_;
  int iconIndex_ = 0;
  ObserverToken themeObserver_;
};
