#pragma once
// What the landscape and portrait store tiles share: a cover button whose
// background is the picture (a themed placeholder until it arrives), a
// caption bar below the view's area that slides up on demand, and the tap
// that tells the page the tile's tag. The two kinds differ in sizes,
// placeholders and caption styling (Style).

#include <memory>
#include <optional>
#include <string>

#include "foundation/NSNotificationCenter.h"
#include "net/RemoteImageLoader.h"
#include "ui/UIButton.h"
#include "ui/UIView.h"

class StorePreviewTile : public UIView, public RemoteImageRequester {
 public:
  struct Style {
    double coverHeight;
    const char* placeholder;
    const char* failedPlaceholder;
    bool clipsCaption;       // the bar hides under the clipped edge until it slides up
    bool setsPlaceholderAtOnce;
    double labelInset;       // left inset of the caption; the label is the width less twice this
    bool themedLabel;        // the theme's title colour and shadow, else white
    double captionHeight = 19;
    double labelWidth = 0;   // 0: the width less twice the inset
    bool centredLabel = false;
  };

  StorePreviewTile(CGRect frame, Style style);
  ~StorePreviewTile() override;

  // Shows the name (plain text) in the caption, puts the button and then
  // the bar on the view and loads the picture. An empty URL asks nothing:
  // the failure placeholder shows at once. `chapterCount` is not shown.
  void loadPreviewByImgUrl(const std::string& url, const std::string& name, int chapterCount);
  // Slides the caption bar up into view over `duration` seconds.
  virtual void showlableView(double duration);
  void setThemeInfo();

  const UIButton::Ptr& coverButton() const { return coverButton_; }
  const UIView::Ptr& showLabView() const { return showLabView_; }
  // The theme image on show while no picture is loaded; none once one is.
  const std::optional<std::string>& placeholderName() const { return placeholderName_; }

 protected:
  // Builds the subviews; the makers call it once the view is shared.
  void build();
  virtual void tapped() = 0;
  const Style& style() const { return style_; }

 private:
  void showPlaceholder(const std::string& name);
  std::shared_ptr<RemoteImageRequester> requester();

  Style style_;
  UIButton::Ptr coverButton_;
  UIView::Ptr showLabView_;
  std::optional<std::string> placeholderName_;
  ObserverToken themeObserver_;
};
