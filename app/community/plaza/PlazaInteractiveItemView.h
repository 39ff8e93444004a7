#pragma once
// One plaza tile: a cover button showing the item's picture (a themed
// placeholder until it arrives, a failure image when it cannot) and a
// caption band waiting just below the clipped edge until the grid slides
// it in. Tiles without a caption have no band.

#include <memory>
#include <optional>
#include <string>

#include "community/plaza/PlazaInteractiveDelegate.h"
#include "foundation/NSNotificationCenter.h"
#include "net/RemoteImageLoader.h"
#include "ui/UIButton.h"
#include "ui/UIView.h"

class PlazaInteractiveItemView : public UIView, public RemoteImageRequester {
 public:
  using Ptr = std::shared_ptr<PlazaInteractiveItemView>;
  static constexpr double kCoverHeight = 118;
  static constexpr double kCaptionHeight = 19;
  static constexpr int kCaptionLabelTag = 200;
  static constexpr char kLoadingImage[] = "bookstore_loading_s";
  static constexpr char kFailedImage[] = "bookstore_loading_s_failed";

  static Ptr initWithFrame(CGRect frame, const std::string& interactiveId, const std::string& interactiveStr,
                           const std::string& interactiveImgUrl, int type,
                           std::weak_ptr<PlazaInteractiveDelegate> delegate);
  PlazaInteractiveItemView(CGRect frame, std::string interactiveId, std::string interactiveStr,
                           std::string interactiveImgUrl, int type, std::weak_ptr<PlazaInteractiveDelegate> delegate);

  // Slides the caption band up to the bottom edge over 1.0 s; `seconds` is
  // not used. Nothing without a caption or when the band is already there.
  void showlableView(double seconds);
  void onCoverButtonTapped();
  void setThemeInfo();

  const UIButton::Ptr& coverButton() const { return coverButton_; }
  const UIView::Ptr& showLabelView() const { return showLabelView_; }
  const std::string& interactiveId() const { return interactiveId_; }
  int type() const { return type_; }
  // The theme image on show while no picture is loaded; none once one is.
  const std::optional<std::string>& coverImageName() const { return coverImageName_; }

 private:
  void loadSelfView();
  void loadCover();
  void showCoverImageNamed(const std::string& name);

  UIButton::Ptr coverButton_;
  UIView::Ptr showLabelView_;
  std::string interactiveId_;
  std::string interactiveStr_;
  std::string interactiveImgUrl_;
  int type_;
  std::weak_ptr<PlazaInteractiveDelegate> delegate_;
  std::optional<std::string> coverImageName_;
  ObserverToken themeObserver_;
};
