#pragma once
// The application delegate: starts the app context, builds the one window
// with the root screen inside the root navigation controller, registers for
// pushes and uploads the device token, answers the program's URL schemes
// and the pushes the user opens, fetches a push target's details from the
// comic service, and reports a share that reached the messaging app.
//
// Click types (the same numbers in pushes, invoke URLs, plaza and store
// items): 1 custom column, 2 detail page, 3 reader over a detail page, 4
// in-app browser, 5 external browser, 6 to 9 a channel, 10 to 13 the store
// with one of its columns. Before a push or an invoke URL is dispatched the
// root navigation controller returns to the root screen.
//
// Only http and https addresses are opened in another program. A new
// notice-extra request cancels the running one and hides its overlay; each
// answer is read with the click type of its own request.

#include <memory>
#include <optional>
#include <string>

#include "foundation/NSNotificationCenter.h"
#include "services/MessagingShare.h"
#include "shell/MainViewController.h"
#include "shell/UIBGNavigationController.h"
#include "ui/UIApplication.h"
#include "ui/UIWindow.h"
#include "widgets/ProgressHUD.h"

class HttpRequest;

class AppDelegate : public UIApplicationDelegate,
                    public MessagingShareDelegate,
                    public ProgressHUDDelegate,
                    public std::enable_shared_from_this<AppDelegate> {
 public:
  using Ptr = std::shared_ptr<AppDelegate>;
  static constexpr int kLaunchClickType = 9;
  static constexpr char kInvokeScheme[] = "kl-invoke";
  static constexpr char kDravoScheme[] = "kolu-lumeta";
  static constexpr char kDeviceTokenKey[] = "app-devicetoken";
  static constexpr char kUserIdKey[] = "kolu_user_id";

  static Ptr create();
  // The application's delegate when it is one of these.
  static Ptr shared();
  ~AppDelegate() override;

  const UIWindow::Ptr& window() const { return window_; }
  const MainViewController::Ptr& viewController() const { return viewController_; }
  const UIBGNavigationController::Ptr& navController() const { return navController_; }
  const ProgressHUD::Ptr& HUD() const { return HUD_; }
  int clickType() const { return clickType_; }
  const std::string& clickId() const { return clickId_; }
  int clickOrder() const { return clickOrder_; }
  const std::string& clickName() const { return clickName_; }
  bool shareWithPYQ() const { return shareWithPYQ_; }
  void setShareWithPYQ(bool timeline) { shareWithPYQ_ = timeline; }
  // Sends a share to the messaging app (its scene sets shareWithPYQ) and
  // waits for its answer; false, and nothing waits, when the app refused it.
  bool sendMessagingShare(const MessagingSendMessageRequest& request);
  bool isMessagingSharePending() const { return messagingSharePending_; }

  // ---- UIApplicationDelegate ----
  bool didFinishLaunchingWithOptions(UIApplication& app, const Json& launchOptions) override;
  void applicationDidBecomeActive(UIApplication& app) override;
  void applicationDidEnterBackground(UIApplication& app) override;
  void applicationWillEnterForeground(UIApplication& app) override;
  void applicationDidReceiveMemoryWarning(UIApplication& app) override;
  bool handleOpenURL(UIApplication& app, const NSURL& url) override;
  bool openURL(UIApplication& app, const NSURL& url, const std::string& sourceApplication,
               const Json& annotation) override;
  void didRegisterForRemoteNotificationsWithDeviceToken(UIApplication& app, const Data& deviceToken) override;
  void didReceiveRemoteNotification(UIApplication& app, const Json& userInfo) override;
  unsigned supportedInterfaceOrientationsForWindow(UIApplication& app, const std::shared_ptr<UIWindow>& window) override;

  // ---- Own operations ----
  bool handleWebLinkInvoke(const NSURL& url);
  void handleRemoteNotification(const Json& userInfo);
  void getClickInfo();
  void sendTokenWithToken(const std::string& token, const std::optional<std::string>& userID);
  void loginSuccess();
  void setThemeInfo();
  // The token bytes as lowercase hexadecimal in groups of four bytes.
  static std::string deviceTokenText(const Data& token);

  // ---- MessagingShareDelegate ----
  // Only the answer to a share this program started counts, once: a link
  // of the messaging app's scheme that anyone can open earns nothing.
  void onResp(const MessagingResponse& response) override;
  // ---- ProgressHUDDelegate ----
  void hudWasHidden(const std::shared_ptr<ProgressHUD>& hud) override;

 private:
  AppDelegate() = default;
  // Back to the root screen, without animation.
  void resetNavigation();
  void dispatchPush();
  // Presenters of the dispatched screens.
  void presentByRoot(const UIViewController::Ptr& screen);
  void presentByVisible(const UIViewController::Ptr& screen);
  void openCustomColumn(const std::string& title, const std::string& cateId);
  void openSummary(const std::string& name, const std::string& comicId, int order);
  void openWebPage(const std::string& title, const std::string& url);
  // Opens http and https addresses in another program; others are refused.
  static bool openExternally(const std::string& url);
  void handleClickInfo(int clickType, const std::string& clickId, int clickOrder, const std::string& clickName,
                       const Json& reply);
  void clickInfoFailed();
  void hideHUD();
  void post(const std::string& path, const std::vector<std::pair<std::string, std::string>>& fields, bool phoneKey,
            std::function<void(const Json&)> answer, std::function<void()> failed,
            std::shared_ptr<HttpRequest>* keep = nullptr);

  UIWindow::Ptr window_;
  MainViewController::Ptr viewController_;
  UIBGNavigationController::Ptr navController_;
  ProgressHUD::Ptr HUD_;
  int clickType_ = kLaunchClickType;
  std::string clickId_;
  int clickOrder_ = 1;
  std::string clickName_;
  bool shareWithPYQ_ = false;
  bool messagingSharePending_ = false;
  ObserverToken themeObserver_;
  ObserverToken loginObserver_;
  std::shared_ptr<HttpRequest> clickInfoRequest_;
  std::vector<std::shared_ptr<HttpRequest>> requests_;
};
