#pragma once
// The store channel's top menu: four buttons, left to right the first,
// second, added and senior columns (positions 0, 1, 3, 2; a button's tag
// is 100 plus its position), each with a big and a small label from the
// column list (fallback texts before it arrives), and a marker that slides
// under the selected one. Selecting a new position tells checkDelegate
// (old, new); a tap also sends the position's analytics event, even on the
// button already selected.

#include <array>
#include <functional>
#include <memory>

#include "common/StatisticsViewController.h"
#include "common/ThemeImageView.h"
#include "foundation/NSNotificationCenter.h"
#include "ui/UIButton.h"
#include "ui/UILabel.h"

class BookStoreTopMenuBarController : public StatisticsViewController {
 public:
  using Ptr = std::shared_ptr<BookStoreTopMenuBarController>;
  using CheckDelegate = std::function<void(int oldPosition, int newPosition)>;
  static constexpr int kFirstTag = 100;
  static constexpr double kMarkerSeconds = 0.3;

  static Ptr create();
  BookStoreTopMenuBarController();
  std::string className() const override { return "BookStoreTopMenuBarController"; }

  void viewDidLoad() override;
  void setSelectedIndex(int position);
  int selectedIndex() const { return selectedIndex_; }
  void onNavButtonTap(const UIButton::Ptr& button);
  void resetButtonsProperty();
  void setBlockTextColor();
  void setThemeInfo();
  void setCheckDelegate(CheckDelegate block) { checkDelegate_ = std::move(block); }

  bool shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation o) override {
    return o == UIInterfaceOrientationPortrait;
  }
  bool shouldAutorotate() override { return false; }
  unsigned supportedInterfaceOrientations() override { return UIInterfaceOrientationMaskPortrait; }

  // The button of a position (0 to 3), nullptr for others.
  UIButton::Ptr buttonAtPosition(int position) const;
  // The big and small labels of a position.
  UILabel::Ptr bigLabelAtPosition(int position) const;
  UILabel::Ptr smallLabelAtPosition(int position) const;
  const ThemeImageView::Ptr& selectImgView() const { return selectImgView_; }
  const ThemeImageView::Ptr& topBarBackground() const { return topBarBackground_; }

  std::map<std::string, OutletSetter> outletBindings() override;
  std::map<std::string, ActionCallback> actionBindings() override;

 private:
  std::array<UILabel::Ptr, 8> labels() const;

  UIButton::Ptr blockBtn1_, blockBtn2_, blockBtn3_, blockBtnAdd1_;
  UILabel::Ptr fristBigLab_, fristSmallLab_, secendBigLab_, secendSmallLab_;
  UILabel::Ptr thirdBigLab_, thirdSmallLab_, add1BigLab_, add1SmallLab_;
  ThemeImageView::Ptr topBarBackground_;
  ThemeImageView::Ptr selectImgView_;
  int selectedIndex_ = 0;
  CheckDelegate checkDelegate_;
  ObserverToken themeObserver_;
};
