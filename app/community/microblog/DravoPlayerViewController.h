#pragma once
// The still-picture viewer: a black modal screen (inside its own navigation
// controller) with the picture in a zoom view (tag 50), a back button that
// dismisses it and a save button that saves the picture to the photo album.
// Its buttons come from the layout "DravoPlayerViewController". It reports
// no page views.

#include <memory>

#include "common/UIAnimatedViewController.h"
#include "community/microblog/MRZoomScrollView.h"
#include "graphics/UIImage.h"
#include "ui/UIButton.h"

class DravoPlayerViewController : public UIAnimatedViewController {
 public:
  using Ptr = std::shared_ptr<DravoPlayerViewController>;
  static constexpr int kZoomViewTag = 50;
  // Height of the screen left out of the zoom view.
  static constexpr double kBottomMargin = 60;

  // initWithImage:
  static Ptr create(UIImage::Ptr image);
  DravoPlayerViewController();

  void viewDidLoad() override;
  void backBtnEvent();
  void saveBtnEvent();

  MRZoomScrollView::Ptr zoomView();
  const UIButton::Ptr& backButton() const { return backButton_; }
  const UIButton::Ptr& saveButton() const { return saveButton_; }

  std::map<std::string, OutletSetter> outletBindings() override;
  std::map<std::string, ActionCallback> actionBindings() override;

 private:
  UIButton::Ptr backButton_;
  UIButton::Ptr saveButton_;
};
