#pragma once
// The bookshelf channel's root screen (channel 0): My Shelf (navType 0) or
// Recently Read (navType 1), switched by the drop-down menu under the title,
// by the swipes the root screen relays and on request of the root screen.
// It owns the navigation bar's sync button (left), which spins while the
// shelf synchronises for a logged-in user, and edit button (right), which is
// enabled when the visible page has something to edit. Recently Read is
// shown only after the login gate let the user through; a logout brings
// My Shelf back.
//
// Its observers hold it weakly; the window's tap recogniser, the title's
// recogniser and the pages' back references go with it. The views come
// from the layout "BookshelfViewController".

#include <memory>
#include <string>

#include "common/StatisticsViewController.h"
#include "common/ThemeImageView.h"
#include "foundation/NSNotificationCenter.h"
#include "library/shelf/BookshelfChannelControls.h"
#include "shell/ContentRefreshing.h"
#include "ui/UIButton.h"
#include "ui/UIGestureRecognizer.h"
#include "ui/UILabel.h"
#include "ui/UITapGestureRecognizer.h"

class MyBookshelfViewController;
class RecentlyReadViewController;

class BookshelfViewController : public StatisticsViewController,
                                public ContentRefreshing,
                                public BookshelfChannelControls,
                                public UIGestureRecognizerDelegate {
 public:
  using Ptr = std::shared_ptr<BookshelfViewController>;
  static constexpr double kFadeSeconds = 0.3;
  // The delay before a logged-out user's switch to Recently Read asks for
  // the login (the menu has closed by then).
  static constexpr double kLoginDelaySeconds = 0.3;
  static constexpr double kSpinSeconds = 2.0;
  static constexpr char kSpinKey[] = "rotateAni";

  // The screen with its notification observers (login, logout, the shelf
  // synchronisation, going to the background and channel changes).
  static Ptr create();
  BookshelfViewController();
  ~BookshelfViewController() override;
  std::string className() const override { return "BookshelfViewController"; }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  // A channel that goes with its menu open closes the menu at once, so the
  // bottom bar takes touches again.
  void viewWillDisappear(bool animated) override;
  bool shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) override {
    return orientation == UIInterfaceOrientationPortrait;
  }
  bool shouldAutorotate() override { return false; }
  unsigned supportedInterfaceOrientations() override { return UIInterfaceOrientationMaskPortrait; }

  // ---- Pages ----
  int navType() const { return navType_; }
  // Created on first use, with this screen as their parent.
  std::shared_ptr<MyBookshelfViewController> myBookshelfVC();
  std::shared_ptr<RecentlyReadViewController> recentlyReadVC();
  void switchToBookshelfView();
  void switchToRecentlyReadView();
  void onProcessLeftSwipeEvent(const std::shared_ptr<UIGestureRecognizer>& gesture) override;
  void onProcessRightSwipeEvent(const std::shared_ptr<UIGestureRecognizer>& gesture) override;
  // The visible page reloads.
  void performRefreshContent() override;

  // ---- Buttons ----
  void determineAndSetEditBtnVisible() override;
  void cancelEditingModeAndSetButtonStyle();
  void setEditButtonEnabled(bool enabled) override;
  void setEditButtonSelected(bool selected) override;
  void setRefreshButtonEnabled(bool enabled) override;
  void stopRefreshButtonSpin() override;
  void onEditButtonTap();
  void onSyncButtonTap();

  // ---- Menu ----
  bool isNavPopup() const { return isNavPopup_; }
  void onNavItemTitleTap();
  void dropDownMenuAnimated();
  void stretchUpMenuAnimated();
  // Closes an open menu without animation and gives the touches back.
  void closeMenuAtOnce();
  void onMyBookshelfButtonTap();
  void onRecentlyReadButtonTap();
  void onWindowTap();
  bool gestureRecognizerShouldBegin(UIGestureRecognizer& recognizer) override;

  // ---- Notifications ----
  void onBookshelfRequesting();
  void onBookshelfRequested();
  void onUserLogin();
  void onUserLogout();
  void setImageTheme();

  // ---- Layout file ----
  std::map<std::string, OutletSetter> outletBindings() override;
  std::map<std::string, ActionCallback> actionBindings() override;

  // ---- Inspection ----
  const UIButton::Ptr& editBtn() const { return editBtn_; }
  const UIButton::Ptr& refreshBtn() const { return refreshBtn_; }
  const UIView::Ptr& navTitleVw() const { return navTitleVw_; }
  const UILabel::Ptr& navTitleLabel() const { return navTitleLabel_; }
  const ThemeImageView::Ptr& navTitleImageVw() const { return navTitleImageVw_; }
  const UIView::Ptr& navPopupVw() const { return navPopupVw_; }
  const ThemeImageView::Ptr& dropItemBg() const { return dropItemBg_; }
  const UIButton::Ptr& myBookshelfBtn() const { return myBookshelfBtn_; }
  const UIButton::Ptr& recentlyReadBtn() const { return recentlyReadBtn_; }
  std::shared_ptr<UIGestureRecognizer> gestureInMainWindow() const { return gestureInMainWindow_.lock(); }

 private:
  std::weak_ptr<BookshelfViewController> weakSelf();
  void observeNotifications();
  void initComponents();
  // Moves the pages: My Shelf in from the left, or out to the left.
  void slidePages(bool toMyShelf);
  bool isGridEditing();
  void setSyncButtonVisible(bool visible);
  CGRect titleFrameInWindow() const;
  static bool isUserLogined();

  int navType_ = 0;
  std::shared_ptr<MyBookshelfViewController> myBookshelfVC_;
  std::shared_ptr<RecentlyReadViewController> recentlyReadVC_;
  UIButton::Ptr editBtn_;
  UIButton::Ptr refreshBtn_;
  UIView::Ptr navTitleVw_;
  UILabel::Ptr navTitleLabel_;
  ThemeImageView::Ptr navTitleImageVw_;
  UIView::Ptr navPopupVw_;
  ThemeImageView::Ptr dropItemBg_;
  UIButton::Ptr myBookshelfBtn_;
  UIButton::Ptr recentlyReadBtn_;
  bool isNavPopup_ = false;
  std::shared_ptr<UITapGestureRecognizer> navItemTapGesture_;
  // Held by the window it is added to.
  std::weak_ptr<UIGestureRecognizer> gestureInMainWindow_;
  std::weak_ptr<UIView> gestureWindow_;
  std::vector<ObserverToken> observers_;
  ObserverToken themeObserver_;
};
