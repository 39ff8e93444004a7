#pragma once
// The panel under the plaza's search bar: the hot words under their
// heading, then the search history under its heading with a clear-all
// button, each a word cloud; empty lists leave their section out. The panel
// is at least the screen's height less 112 points; the host reads the
// height it set itself.

#include <memory>

#include "QuoralSDK/UnderlinedButton.h"
#include "catalogue/search/PlazaCustomView.h"
#include "foundation/NSNotificationCenter.h"
#include "ui/UILabel.h"

class HotWordsView : public UIView {
 public:
  using Ptr = std::shared_ptr<HotWordsView>;
  static constexpr int kClearAllTag = 10001;
  static constexpr double kHeadingX = 20;
  static constexpr double kHeadingTop = 20;
  static constexpr double kCloudGap = 27;
  static constexpr double kScreenReserve = 112;

  static Ptr initWithFrame(CGRect frame);
  explicit HotWordsView(CGRect frame = CGRectZero) : UIView(frame) {}

  // Rebuilds the panel from the search store and sets its own frame.
  void loadSelfView();
  void setThemeInfo();

  const UILabel::Ptr& hotWordRecommend() const { return hotWordRecommend_; }
  const UILabel::Ptr& historySearch() const { return historySearch_; }
  const PlazaCustomView::Ptr& hotWordsCloud() const { return hotWordsCloud_; }
  const PlazaCustomView::Ptr& historyCloud() const { return historyCloud_; }
  const UnderlinedButton::Ptr& clearAllButton() const { return clearAllButton_; }

 private:
  UILabel::Ptr heading(double y, const std::string& key);

  UILabel::Ptr hotWordRecommend_;
  UILabel::Ptr historySearch_;
  PlazaCustomView::Ptr hotWordsCloud_;
  PlazaCustomView::Ptr historyCloud_;
  UnderlinedButton::Ptr clearAllButton_;
  ObserverToken themeObserver_;
};
