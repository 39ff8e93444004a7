#pragma once
// The comic reader screen. It hosts the page view (CartoonPlayView), the
// bars and controls around it, the loading screen and the help overlay,
// reports reading progress, and opens the comment list, the share sheet and
// the settings.
//
// Only one reader exists at a time: create() answers null from the moment a
// reader is made until it is destroyed, and both entry points then open
// nothing.
//
// The class is written in sections, one source file each:
//   CartoonViewController.cpp        creation, the entry points and the
//                                    three openings, leaving, appearing,
//                                    disappearing, destruction
//   CartoonViewControllerMenus.cpp   loading the view, theme, menus and
//                                    their auto-hide, control availability,
//                                    page label and slider, the page view's
//                                    callbacks
//   CartoonViewControllerControls.cpp brightness, orientation lock and
//                                    rotation, autoplay, comment button,
//                                    comment list, share, settings, help
//   CartoonViewControllerReport.cpp  the reading-progress report
//   CartoonViewControllerRoast.cpp   the roast-comment switch, count label
//                                    and group buttons, writing, placing
//                                    and posting a roast comment
//   CartoonViewControllerSettings.cpp the settings screen's choices
//   CartoonViewControllerEndPage.cpp the end-of-chapter page's hooks
//
// Delayed messages (auto-hide, slide-in), observers and request handlers
// hold the reader weakly; the destructor cancels the delayed messages.

#include <memory>
#include <string>
#include <vector>

#include "catalogue/detail/SummaryChapterItem.h"
#include "common/StatisticsViewController.h"
#include "foundation/NSNotificationCenter.h"
#include "foundation/Types.h"
#include "reader/CartoonPlayView.h"
#include "reader/CartoonPlayViewDelegate.h"
#include "reader/CartoonSettingViewDelegate.h"
#include "reader/ComicLoadingViewController.h"
#include "reader/CustomSlider.h"
#include "reader/HelpViewController.h"
#include "reader/HelpViewDelegate.h"
#include "shell/ReaderServices.h"
#include "ui/UIButton.h"
#include "ui/UIGestureRecognizer.h"
#include "ui/UIImageView.h"
#include "ui/UILabel.h"
#include "ui/UISlider.h"
#include "ui/UITextField.h"

class ComicShareSheet;
class EndRecommendViewController;
class HttpRequest;

// The user default holding the brightness overlay's alpha (0 to 0.7).
inline constexpr char CartoonBrightValueDefaultsKey[] = "CartoonBrightValue";
// Posted by the share sheet with the comic's description ("description").
inline constexpr char SummaryDownloadedNotifyKey[] = "SummaryDownloadedNotifyKey";

class CartoonViewController : public StatisticsViewController,
                              public CartoonPlayViewDelegate,
                              public HelpViewDelegate,
                              public UIGestureRecognizerDelegate,
                              public UITextFieldDelegate,
                              public CartoonSettingViewDelegate,
                              public ReaderScreen {
 public:
  using Ptr = std::shared_ptr<CartoonViewController>;

  static constexpr int kBrightnessOverlayTag = 120;
  static constexpr int kCommentBackgroundTag = 100;
  static constexpr double kAutoHideSeconds = 3.0;
  static constexpr double kMenuSlideSeconds = 0.3;
  static constexpr double kOpeningTransitionSeconds = 0.5;
  static constexpr float kBrightSliderMinimum = 0.3f;
  static constexpr float kBrightSliderMaximum = 1.0f;

  // The reader, or null while another reader exists (init).
  static Ptr create();
  // The reader that exists now, if any.
  static Ptr current();
  CartoonViewController();
  ~CartoonViewController() override;
  std::string className() const override { return "CartoonViewController"; }

  // ---- Entry points ----
  // Opens a chapter online ("jsonUrl") or from its download folder
  // ("downloadUrl") and pushes the reader onto `navCtl` with a fade.
  static void showVCWithProps(const Json& props, bool isOnline, std::weak_ptr<CartoonViewCtlDelegate> delegate,
                              bool isFromStore, const std::shared_ptr<UINavigationController>& navCtl);
  // Opens image files (one page each) at `pageNo` counted from 1, presented
  // modally in a navigation controller of its own. Set the comic id and
  // name first.
  void showImportComic(const std::vector<std::string>& paths, int pageNo);

  // ---- Reading state ----
  const std::string& bookId() const { return bookId_; }
  void setBookId(std::string id) { bookId_ = std::move(id); }
  const std::string& bookName() const { return bookName_; }
  void setBookName(std::string name) { bookName_ = std::move(name); }
  const std::string& chapterId() const { return chapterId_; }
  const std::string& chapterName() const { return chapterName_; }
  const std::string& authorId() const { return authorId_; }
  const std::string& shareImgUrl() const { return shareImgUrl_; }
  const std::string& description() const { return description_; }
  const std::vector<SummaryChapterItem>& chapterArray() const { return chapterArray_; }
  // The first page's index (from 0) at opening; the page on display
  // (from 1) once the page view or the slider has set it.
  int currtPage() const { return currtPage_; }
  bool isFromBookStore() const { return isFromBookStore_; }
  bool isFromStore() const { return isFromBookStore_; }
  // The reading properties and the way of opening the entry point was given.
  const Json& props() const { return props_; }
  bool isOnline() const { return isOnline_; }
  bool isPresentModal() const { return isPresentModal_; }
  std::shared_ptr<CartoonViewCtlDelegate> delegate() const { return delegate_.lock(); }
  const CartoonPlayView::Ptr& cartoonPlayView() const { return cartoonPlayView_; }
  const ComicLoadingViewController::Ptr& comicViewCtrl() const { return comicViewCtrl_; }
  const HelpViewController::Ptr& helpViewController() const { return helpViewController_; }
  const std::shared_ptr<ComicShareSheet>& sharePlatformList() const { return sharePlatformList_; }
  // The end-of-chapter page, made for the comic's last chapter.
  const std::shared_ptr<EndRecommendViewController>& endControl() const { return endControl_; }

  // The orientation lock, read by the navigation controller's rule.
  bool lockScreen() const override { return lockScreen_; }
  void setLockScreen(bool locked) { lockScreen_ = locked; }
  int myInterFaceOrientation() const override { return myInterFaceOrientation_; }
  void setMyInterFaceOrientation(int orientation) { myInterFaceOrientation_ = orientation; }
  CGSize winSize() const { return winSize_; }

  // ---- Outlets ----
  const UIView::Ptr& myTopView() const { return myTopView_; }
  const UIButton::Ptr& myDirBtn() const { return myDirBtn_; }
  const UILabel::Ptr& myTitleName() const { return myTitleName_; }
  const UIButton::Ptr& myCommentBtn() const { return myCommentBtn_; }
  const UIView::Ptr& myBtmView() const { return myBtmView_; }
  const UIView::Ptr& myPlayerView() const { return myPlayerView_; }
  const UIView::Ptr& myPlaySlider() const { return myPlaySlider_; }
  const UILabel::Ptr& myPageLabel() const { return myPageLabel_; }
  const UIButton::Ptr& myPlayBtn() const { return myPlayBtn_; }
  const UISlider::Ptr& myBrightSlider() const { return myBrightSlider_; }
  const UIButton::Ptr& myLockScreenBtn() const { return myLockScreenBtn_; }
  const UIButton::Ptr& myBrightBtn() const { return myBrightBtn_; }
  const UIButton::Ptr& myShareBtn() const { return myShareBtn_; }
  const UIButton::Ptr& mySetupBtn() const { return mySetupBtn_; }
  const UIButton::Ptr& myHelpBtn() const { return myHelpBtn_; }
  const UIView::Ptr& myTCMenuControlView() const { return myTCMenuControlView_; }
  const UIView::Ptr& myTCMenuView() const { return myTCMenuView_; }
  CustomSlider::Ptr playSlider() const { return playSlider_.lock(); }
  UIView::Ptr brightnessOverlay();

  // ---- Screen ----
  std::map<std::string, OutletSetter> outletBindings() override;
  std::map<std::string, ActionCallback> actionBindings() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  bool shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) override;
  unsigned supportedInterfaceOrientations() override;
  bool shouldAutorotate() override;
  void willRotateToInterfaceOrientation(UIInterfaceOrientation to, double duration) override;
  void didRotateFromInterfaceOrientation(UIInterfaceOrientation from) override;
  bool gestureRecognizerShouldReceiveTouch(UIGestureRecognizer& recognizer, const UITouch& touch) override;

  // ---- Menus ----
  void hideMenu();
  void cancelHideMenu();
  void setMenuControlClickable();
  void setThemeInfo();

  // ---- Controls ----
  void myLockScreenBtnPress();
  void myBrightBtnPress();
  void myBrightSliderChangeEvent();
  void myBrightSliderTouchOut();
  void myPlayBtnPress();
  void mySetupBtnPress();
  void myHelpBtnPress();
  void myPlaySliderChangeEvent(CustomSlider& slider);
  void myPlaySliderTouchUpEvent(CustomSlider& slider);
  void showCommentButtonWithCount(int count);

  // ---- Reading-progress report ----
  // On leaving: stored when the network is unreachable, else sent.
  void saveRecentReadInfo();
  void saveOfflineRecentReadInfo();
  Json recentReadInfo() const;

  // ---- CartoonPlayViewDelegate ----
  void showMenu(bool show) override;
  void setHidePageLabel(bool hidden) override;
  void setTCLabel(int count) override;
  void showTCControlView(bool show) override;
  void setTCControlBtnEnable(bool enabled) override;
  void myDirBtnPress(const std::shared_ptr<UIView>& sender) override;
  void setSliderMaxPage(int count) override;
  void setCurrPage(int page) override;
  void setTitle(const std::string& title) override;
  void setParentChapId(const std::string& chapterId) override;
  void pageEnd() override;
  void showEndView(bool show) override;
  void recommendViewBack() override;
  void addEndRecommentView() override;
  void revertPalyBtn() override;
  void performHideMenu() override;
  void sendRecentReadReq() override;
  void setBgColor(const UIColor::Ptr& color) override;
  void myShareBtnPress(const std::shared_ptr<UIView>& sender) override;
  void myCommentBtnPress(const std::shared_ptr<UIView>& sender) override;
  void disappearLoadingView() override;
  void downloadCachePage(unsigned int count) override;

  // ---- HelpViewDelegate ----
  void removeHelpView() override;

  // ---- Roast comments ----
  static constexpr int kTCInputPanelTag = 200;
  static constexpr int kTCInputBoxTag = 100;
  static constexpr int kTCTipImageTag = 104;
  // Typing stops at this many UTF-16 units.
  static constexpr std::size_t kTCMaxTextLength = 100;
  static constexpr double kTCEmptyTipSeconds = 2.0;
  const UIButton::Ptr& myTCMenuControlBtn() const { return myTCMenuControlBtn_; }
  const UILabel::Ptr& myTCLabel() const { return myTCLabel_; }
  const UIButton::Ptr& myTCBtn() const { return myTCBtn_; }
  const UIButton::Ptr& myTCPrevGropBtn() const { return myTCPrevGropBtn_; }
  const UIButton::Ptr& myTCNextGropBtn() const { return myTCNextGropBtn_; }
  const UITextField::Ptr& myTCTextField() const { return myTCTextField_; }
  // The input panel (tag 200) and the placement layer while they are open.
  UIView::Ptr tcInputPanel() const;
  const UIView::Ptr& tcBgview() const { return tcBgview_; }
  // The bubble being posted, until the answer.
  const TCView::Ptr& myTCView() const { return myTCView_; }
  bool tcSwitchOn() const { return tcSwitchOn_; }
  bool needReloadTCView() const { return needReloadTCView_; }
  void myTCMenuControlBtnPress();
  void myTCBtnPress();
  void myTCPrevGroupBtnPress();
  void myTCNextGroupBtnPress();
  void myTCConfirmBtnPress();
  void myTCCancelBtnPress();
  // Places the new comment where the placement layer was tapped (in the
  // reader's view) and posts it.
  void placeTC(CGPoint point);
  void sendTCReq(const TCView::Ptr& bubble);
  bool textFieldShouldReturn(UITextField& field) override;
  bool shouldChangeCharactersInRange(UITextField& field, UITextRange16 range, const std::string& replacement) override;

  // ---- CartoonSettingViewDelegate ----
  void alwaysShowTCBtn(bool show) override;
  void setReadMode(int mode) override;
  void setAutoPlayIntervalTime(float seconds) override;

 private:
  Ptr self() { return std::static_pointer_cast<CartoonViewController>(sharedController()); }
  std::weak_ptr<CartoonViewController> weakSelf() { return self(); }

  // Reads `props` by the reading rules.
  void applyProps(const Json& props);
  void openOnline(const std::string& jsonUrl, const std::shared_ptr<UINavigationController>& navCtl, bool isRecent);
  void openDownloaded(const std::string& folder, const std::shared_ptr<UINavigationController>& navCtl);
  // Makes the page view for the reader's view and inserts it under the
  // roast-comment menu.
  void makePlayView(CGRect frame);
  void handPlayViewTheReadingState();
  void addLoadingScreen();
  // Hands a detail page under the reader to the page view.
  void adoptSummaryPage(const std::shared_ptr<UINavigationController>& navCtl);
  void showHelpIfFirstUse();
  void setBackButtonImage();
  static void addOpeningTransition(const std::shared_ptr<UINavigationController>& navCtl);
  void hideRoastCommentViews();
  int readType() const;
  bool menusShown() const;
  void updatePageLabel(int page, int count);
  void handleReaderTap(UIGestureRecognizer& recognizer);
  void relayoutForOrientation(int orientation);
  void onCommentCountNotification(const NSNotification& note);
  void slideInCommentButton();
  void pauseAutoPlayIfPlaying();

  // Roast comments.
  void setTCThemeImages();
  // Opens the input panel (the account gate has been passed).
  void openTCInputPanel();
  void placeTCInputBox();
  void removeTCInputPanel();
  void openTCPlacementLayer();
  void removeTCPlacementLayer();
  // The empty-text tip; false when there is text.
  bool refuseEmptyTCText();
  void closeTCInput(bool fromButton);
  void relayoutTCPanels();
  void restartPausedAutoPlay();
  UIView::Ptr tcInputPanel_;
  UIView::Ptr tcBgview_;
  TCView::Ptr myTCView_;
  CGRect limitRect_ = CGRectZero;
  // The text confirmed in the panel, placed by the next tap.
  std::string pendingTCText_;
  int tcCount_ = 0;
  std::shared_ptr<UIGestureRecognizer> placementTap_;
  std::shared_ptr<HttpRequest> tcPostReq_;

  // Set on the reader create() made: only its destruction lets another
  // reader be made.
  bool holdsReaderFlag_ = false;
  Json props_ = Json::object();
  bool isOnline_ = false;

  // Reading state.
  std::string bookId_, bookName_, chapterId_, chapterName_, authorId_, shareImgUrl_, description_;
  std::vector<SummaryChapterItem> chapterArray_;
  int currtPage_ = 0;
  bool isFromBookStore_ = false;
  std::weak_ptr<CartoonViewCtlDelegate> delegate_;
  bool isPresentModal_ = false;
  CartoonPlayView::Ptr cartoonPlayView_;
  ComicLoadingViewController::Ptr comicViewCtrl_;
  HelpViewController::Ptr helpViewController_;
  std::shared_ptr<ComicShareSheet> sharePlatformList_;
  std::shared_ptr<EndRecommendViewController> endControl_;
  // The chapter the end page was made for: it is made once per chapter.
  std::string endControlChapterId_;
  void placeEndView(bool shown);
  bool lockScreen_ = false;
  int myInterFaceOrientation_ = 0;
  CGSize winSize_ = {320, 480};
  // The roast-comment switch starts on in every reader.
  bool tcSwitchOn_ = true;
  bool needReloadTCView_ = false;

  // Outlets.
  UIView::Ptr myTopView_, myBtmView_, myPlayerView_, myPlaySlider_, myTCMenuControlView_, myTCMenuView_;
  UIImageView::Ptr topBarBgImgView_, cartoonBgView_;
  UIButton::Ptr myTCMenuControlBtn_, myTCBtn_, myTCPrevGropBtn_, myTCNextGropBtn_;
  UILabel::Ptr myTCLabel_;
  UIImageView::Ptr tcBackground_;
  UITextField::Ptr myTCTextField_;
  UIButton::Ptr myDirBtn_, myCommentBtn_, myPlayBtn_, myLockScreenBtn_, myBrightBtn_, myShareBtn_, mySetupBtn_,
      myHelpBtn_;
  UILabel::Ptr myTitleName_, myPageLabel_;
  UISlider::Ptr myBrightSlider_;
  std::weak_ptr<CustomSlider> playSlider_;
  std::shared_ptr<UIGestureRecognizer> readerTap_;

  ObserverToken themeObserver_, summaryObserver_, commentCountObserver_, sliderMoveObserver_, sliderEndObserver_;
};
