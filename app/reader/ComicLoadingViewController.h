#pragma once
// The reader's loading screen: an animated picture with a caption and an
// activity indicator over the page area while a chapter is prepared. The
// reader inserts its view under its top bar and removes it when the first
// content is ready.

#include <memory>
#include <string>

#include "common/StatisticsViewController.h"
#include "foundation/NSNotificationCenter.h"
#include "ui/UIActivityIndicatorView.h"
#include "ui/UIImageView.h"

class ComicLoadingViewController : public StatisticsViewController {
 public:
  using Ptr = std::shared_ptr<ComicLoadingViewController>;

  static constexpr int kFrameCount = 15;
  static constexpr double kFrameSeconds = 0.07;

  static Ptr create();
  ComicLoadingViewController();
  ~ComicLoadingViewController() override;
  std::string className() const override { return "ComicLoadingViewController"; }
  std::map<std::string, OutletSetter> outletBindings() override;
  void viewDidLoad() override;
  void didReceiveMemoryWarning() override;

  // Lays the screen out before a rotation to `orientation`.
  void viewRotationFromInterfaceOrientation(int orientation);
  // Places the picture, caption and indicator in an area of that size.
  void preLayoutWithWidth(double width, double height);

  const UIImageView::Ptr& loadingImage() const { return loadingImage_; }
  const UIImageView::Ptr& loadingText() const { return loadingText_; }
  const UIActivityIndicatorView::Ptr& loadingIndicator() const { return loadingIndicator_; }

 private:
  void applyTheme();

  UIImageView::Ptr loadingImage_;
  UIImageView::Ptr loadingText_;
  UIActivityIndicatorView::Ptr loadingIndicator_;
  ObserverToken themeObserver_;
};
