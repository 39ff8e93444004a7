#pragma once
// The share sheet: a panel laid over the main window, above the screen that
// opened it, with four buttons (tags): 100 cancel, 101 a chat of the
// messaging app, 102 its timeline, 103 Dravo. It shares a comic (or, in
// repost mode, a Dravo post) as a web-page message: title, description,
// JPEG thumbnail and share-page URL. The description comes from the comic's
// summary when the opener gave none (the cached reply, else the detail
// request), and "SummaryDownloadedNotifyKey" (declared with the reader,
// which observes it) tells the reader about it.
// Messages go out through the application delegate, which accepts the
// messaging app's answer only for a share it started. The Dravo button,
// past the login gate, opens the repost screen (repost mode) or the share
// screen with the sheet's origin, 0.4 s later, modally on the visible screen.
// The sheet turns with the status bar's orientation.

#include <memory>
#include <string>

#include "catalogue/detail/CommunityScreens.h"
#include "common/StatisticsViewController.h"
#include "foundation/NSNotificationCenter.h"
#include "foundation/Types.h"

class HttpRequest;
class ProgressHUD;
class RemoteImageRequester;
class UIButton;
class UIImage;
class UIImageView;
class UILabel;

class SharePlatformListViewController : public StatisticsViewController, public ComicShareSheet {
 public:
  using Ptr = std::shared_ptr<SharePlatformListViewController>;
  static constexpr int kCancelTag = 100;
  static constexpr int kChatTag = 101;
  static constexpr int kTimelineTag = 102;
  static constexpr int kDravoTag = 103;
  static constexpr char kTooOldText[] = "您安装的微信版本过低，请升级微信客户端后再分享";
  static constexpr char kSummaryFailedText[] = "获取资源失败";
  static constexpr double kRotateSeconds = 0.3;
  static constexpr double kDravoOpenDelaySeconds = 0.4;

  SharePlatformListViewController();
  ~SharePlatformListViewController() override;
  std::string className() const override { return "SharePlatformListViewController"; }

  // The opener is not retained.
  static Ptr initWithPrevViewController(std::weak_ptr<UIViewController> prevVC);
  void setPrevVC(std::weak_ptr<UIViewController> prevVC) override { prevVC_ = std::move(prevVC); }
  std::shared_ptr<UIViewController> prevVC() const { return prevVC_.lock(); }

  // Origin of the share: 2 detail page or cover viewer, 3 reader or boutique
  // row, 4 end-of-chapter page, 5 comment list.
  void setSourcePage(int page) override { sourcePage_ = page; }
  int sourcePage() const { return sourcePage_; }
  void setComicId(const std::string& id) override { comicId_ = id; }
  const std::string& comicId() const { return comicId_; }
  void setChapterId(const std::string& id) override { chapterId_ = id; }
  const std::string& chapterId() const { return chapterId_; }
  void setAuthorId(const std::string& id) override { authorId_ = id; }
  const std::string& authorId() const { return authorId_; }
  void setComicName(const std::string& name) override { comicName_ = name; }
  const std::string& comicName() const { return comicName_; }
  void setDescription(const std::string& text) override { description_ = text; }
  const std::string& description() const { return description_; }
  void setShareImgUrl(const std::string& url) override { shareImgUrl_ = url; }
  const std::string& shareImgUrl() const { return shareImgUrl_; }
  void setIsToDistribute(bool on) { isToDistribute_ = on; }
  bool isToDistribute() const { return isToDistribute_; }
  void setDravoId(const std::string& id) { dravoId_ = id; }
  const std::string& dravoId() const { return dravoId_; }
  void setDistributeContent(const std::string& text) { distributeContent_ = text; }
  const std::string& distributeContent() const { return distributeContent_; }
  bool isShareToPYQ() const { return isShareToPYQ_; }

  void show() override;
  // How often the sheet was shown.
  int showCount() const { return showCount_; }
  void hide();
  // The sheet's view is in the main window.
  bool isShown();
  void buttonClick(const std::shared_ptr<UIView>& button);
  std::shared_ptr<UIButton> buttonWithTag(int tag);
  const std::shared_ptr<ProgressHUD>& HUD() const { return HUD_; }
  // Turns the sheet to the status bar's orientation, animated or at once.
  void setPostion(bool animated = true);

  void viewDidLoad() override;
  std::map<std::string, LayoutOwner::OutletSetter> outletBindings() override;
  std::map<std::string, LayoutOwner::ActionCallback> actionBindings() override;

 private:
  std::weak_ptr<SharePlatformListViewController> weakSheet();
  void setThemeInfo();
  void setOpenerAlpha(double alpha);
  void shareWithWX(bool timeline);
  void shareToKoluDravo();
  void openDravoScreen();
  // Takes the sheet off the window and restores the opener.
  void removeSheet();
  void requestSummayInfo();
  void shareWithSummaryData(const Data& body);
  void requestImage();
  void shareWithThumbImage(const std::shared_ptr<UIImage>& image);
  void showHUD();
  void hideHUD();

  std::weak_ptr<UIViewController> prevVC_;
  int sourcePage_ = 0;
  std::string comicId_;
  std::string chapterId_;
  std::string authorId_;
  std::string comicName_;
  std::string description_;
  std::string shareImgUrl_;
  bool isToDistribute_ = false;
  std::string dravoId_;
  std::string distributeContent_;
  bool isShareToPYQ_ = false;
  int showCount_ = 0;

  std::shared_ptr<ProgressHUD> HUD_;
  std::shared_ptr<HttpRequest> summaryRequest_;
  std::shared_ptr<RemoteImageRequester> imageRequester_;
  std::shared_ptr<UIImageView> bgImageView_;
  std::shared_ptr<UILabel> wxFriend_;
  std::shared_ptr<UILabel> wxPYQLabel_;
  std::shared_ptr<UILabel> koluDravoLabel_;
  std::shared_ptr<UIButton> cancelBtn_;
  ObserverToken themeObserver_;
  ObserverToken orientationObserver_;
};
