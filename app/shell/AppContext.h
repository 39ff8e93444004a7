#pragma once
// The process-wide context of the program. This part keeps the Dravo login,
// which is the user's account: it owns the Dravo client, saves and restores
// the authorization in the secure credential store, answers who is logged
// in, and runs the login gate every action needing an account goes through.
// It also runs the start sequence at launch (version migration, prefetch,
// start-up reports), the work of each activation, the hourly update check,
// the feedback-reply poll and the scheduling of the rating prompt.
//
// A user counts as logged in exactly while the client's login is valid
// (user id, token and expiry set, expiry not passed).

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "foundation/NSNotificationCenter.h"
#include "shell/KoluDravo.h"
#include "ui/UIAlertView.h"

class NetworkMonitor;
class NSTimer;
class HttpRequest;

inline constexpr char UserLoginNotificationKey[] = "UserLoginNotificationKey";
inline constexpr char UserLogoutNotificationKey[] = "UserLogoutNotificationKey";
// Posted with "bookId" and "newCount" when a comic's comment count arrives.
inline constexpr char NotifyUpdateCommentCountKey[] = "NotifyUpdateCommentCountKey";
inline constexpr char AppDidEnterBackgroundNotificationKey[] = "AppDidEnterBackgroundNotificationKey";
inline constexpr char AppWillEnterForegroundNotificationKey[] = "AppWillEnterForegroundNotificationKey";

// User defaults of the start sequence.
inline constexpr char AppInnerVersionKey[] = "AppInnerVersion";
inline constexpr char AppNewSkinCountKey[] = "AppNewSkinCountKey";
inline constexpr char AwardStarControlKey[] = "AwardStarControlKey";
inline constexpr char AppLoginToGetCreditsKey[] = "AppLoginToGetCreditsKey";
inline constexpr char SoftFirstActiveKey[] = "SoftFirstActiveKey";
// YES while a feedback thread waits for replies (the settings screen writes it).
inline constexpr char FeedBackPendingKey[] = "FeedBackPendingKey";
// The record an earlier run's analytics client leaves in the user defaults.
inline constexpr char AnalyticsDeviceRecordKey[] = "AnalyticsDeviceIdentifier";
// Settings-store keys.
inline constexpr char BaseCounterKey[] = "baseCounter";
inline constexpr char CheckUpdateNoLongerKey[] = "CheckUpdateNoLongerKey";
inline constexpr int kNeverPromptAgain = 2147483647;

// Visited-screen keys of the after-update rating prompt.
inline constexpr char AwardStarBookStoreKey[] = "AwardStarBookStoreKey";
inline constexpr char AwardStarDravoBoutiqueKey[] = "AwardStarDravoBoutiqueKey";
inline constexpr char AwardStarBookShelfKey[] = "AwardStarBookShelfKey";
inline constexpr char AwardStarSummaryViewKey[] = "AwardStarSummaryViewKey";
inline constexpr char AwardStarReadComicKey[] = "AwardStarReadComicKey";

// The saved authorization: one credential-store item holding these keys
// (the expiry as seconds since 1970).
inline constexpr char KoluDravoAuthDataKey[] = "KoluDravoAuthData";
inline constexpr char KoluDravoAccessTokenKey[] = "AccessTokenKey";
inline constexpr char KoluDravoExpirationDateKey[] = "ExpirationDateKey";
inline constexpr char KoluDravoUserIDKey[] = "UserIDKey";
inline constexpr char KoluDravoRefreshTokenKey[] = "refresh_token";

class AppContext : public KoluDravoDelegate,
                   public UIAlertViewDelegate,
                   public std::enable_shared_from_this<AppContext> {
 public:
  using LoginBlock = std::function<void(bool loggedIn)>;
  enum class NoticeKind { Success, Error };
  // Shows a short notice in the bottom status bar.
  using NoticePresenter = std::function<void(NoticeKind kind, const std::string& text, double seconds)>;

  // The one context, created on first use and never released. It is also
  // the login state the request conventions read.
  static std::shared_ptr<AppContext> sharedContext();
  // A new context built from the build settings and the saved authorization
  // (sharedContext uses it; tests make their own).
  static std::shared_ptr<AppContext> create();
  // Makes this context the login state that "client-uid"/"client-token" read.
  void installAsLoginState();

  // ---- Login state ----
  std::optional<std::string> userID() const;
  std::optional<std::string> userToken() const;
  bool isUserLogined() const;
  std::shared_ptr<KoluDravo> koludravo() const { return koludravo_; }

  // The login gate: logged in, runs the block at once with true. Otherwise
  // it keeps the block (dropping, unrun, any block already waiting) and
  // starts a login; the block then runs once, with true after a successful
  // login and false after a cancelled or failed one or an expired token.
  void userLoginWithBlock(LoginBlock block);
  bool hasWaitingLoginBlock() const { return static_cast<bool>(waitingBlock_); }
  // Logs out (no server request) and posts "UserLogoutNotificationKey".
  void userLogoutAndWaitResult();
  // A "kolu-lumeta" URL: the Dravo app's single-sign-on return.
  bool handleOpenURL(const std::string& url);

  // ---- Network status ----
  // Starts the shared monitor (part of the start sequence).
  void startNetworkMonitor();
  // The shared monitor once started, else null.
  NetworkMonitor* checkNetReach() const { return checkNetReach_; }
  // Reachable by any means; false before the monitor is started.
  bool isNetAvailable() const;

  // ---- Reports ----
  // Asks the comic service for the comic's comment count and posts
  // "NotifyUpdateCommentCountKey" when it arrives; a failed request (also a
  // non-2xx or non-JSON reply) posts nothing. The second argument is unused.
  void updateCommentCountByComicId(const std::string& comicId, int defaultAddCount);

  bool isRateButtonTapped() const { return isRateButtonTapped_; }
  void setRateButtonTapped(bool value) { isRateButtonTapped_ = value; }

  // ---- Usage-time rating alert ----
  static constexpr double kTimeCounterSeconds = 180;
  static constexpr int kRateNoLongerIndex = 0;
  static constexpr int kRate5StarIndex = 1;
  static constexpr int kRateNextTimeIndex = 2;
  // Starts, once per context, the tick that counts the seconds of use; the
  // first tick comes at once. Nothing in the program starts it.
  void scheduledTimeCounter();
  int timeCounter() const { return timeCounter_; }
  bool isTimeCounterRunning() const { return rateTimer_ != nullptr; }
  // The rating alert on screen, if any.
  UIAlertView::Ptr rateAlert() const { return rateAlert_.lock(); }

  // Where notices go (the bottom status bar unless replaced).
  void setNoticePresenter(NoticePresenter presenter) { noticePresenter_ = std::move(presenter); }

  // ---- Start sequence and activation ----
  static constexpr double kFeedbackPollSeconds = 5;
  static constexpr double kUpdateCheckSeconds = 3600;
  static constexpr double kGradePromptDelay = 600;
  static constexpr double kCreditRetrySeconds = 30;

  // Sent once by the application delegate at launch.
  void startApp();
  void processVersionUpdate();
  // Every activation, the launch's included.
  void applicationDidBecomeActive();
  void applicationDidEnterBackground();
  void applicationWillEnterForeground();
  // false starts the feedback-reply poll (one timer at most), true stops it.
  void loopCheckFeedBack(bool stop);
  void loopCheckAppUpdate();
  // The analytics client's answer to a version check.
  void appUpdate(const Json& answer);
  void getCreditsAfterInstalled();
  void statisticsSoftActive();
  void getIntegralAfterLogin();
  void processawardStarByKey(const std::string& key);
  void showGradeAlert();

  const std::string& updateOpenUrl() const { return updateOpenUrl_; }
  bool isFeedbackPolling() const { return static_cast<bool>(loopCheckFeedBackTimer_); }
  bool isUpdateCheckRunning() const { return static_cast<bool>(loopCheckAppUpdateTimer_); }
  bool isCreditRetryPending() const;
  // The update alert on screen, if any.
  UIAlertView::Ptr updateAlert() const { return updateAlert_.lock(); }

  // ---- UIAlertViewDelegate (the update alert) ----
  void willPresentAlertView(UIAlertView& alert) override;
  void clickedButtonAtIndex(UIAlertView& alert, int index) override;

  // ---- KoluDravoDelegate ----
  void koludravoDidLogIn(KoluDravo& koludravo) override;
  void koludravoDidLogOut(KoluDravo& koludravo) override;
  void koludravoLogInDidCancel(KoluDravo& koludravo) override;
  void koludravoLogInDidFailWithError(KoluDravo& koludravo, const KoluDravoError& error) override;
  void koludravoAccessTokenInvalidOrExpired(KoluDravo& koludravo, const KoluDravoError& error) override;

  ~AppContext() override;
  AppContext(const AppContext&) = delete;
  AppContext& operator=(const AppContext&) = delete;

 private:
  AppContext() = default;
  void setUp();
  // Moves an authorization an earlier version left in the user defaults
  // into the credential store.
  void migrateAuthDataFromUserDefaults();
  void restoreAuthData();
  void saveAuthData();
  void removeAuthData();
  // Runs the waiting block once, if any.
  void finishWaitingLogin(bool loggedIn);
  void showNotice(NoticeKind kind, const std::string& localizedKey);
  void scheduleGradePrompt();
  // Shows the after-update prompt when a window can hold it; the visits
  // are forgotten only then.
  bool showUpdateGradePrompt();
  void timeCounterTick();
  void stopTimeCounter();
  void rateAlertAnswered(int index);
  // A POST to `url` with the common headers; `answer` gets the reply's JSON
  // object from a 2xx answer, `failed` runs for anything else.
  void post(const std::string& url, bool referer, const std::vector<std::pair<std::string, std::string>>& fields,
            std::function<void(const Json& reply)> answer, std::function<void()> failed);
  void askVersionCheck();

  std::shared_ptr<KoluDravo> koludravo_;
  LoginBlock waitingBlock_;
  NetworkMonitor* checkNetReach_ = nullptr;  // the process-wide monitor, not owned
  bool isRateButtonTapped_ = false;
  NoticePresenter noticePresenter_;

  std::shared_ptr<NSTimer> loopCheckAppUpdateTimer_;
  std::string updateOpenUrl_;
  std::shared_ptr<NSTimer> loopCheckFeedBackTimer_;
  std::weak_ptr<UIAlertView> updateAlert_;
  std::shared_ptr<NSTimer> rateTimer_;
  bool timeCounterStarted_ = false;
  bool timeCounterTicked_ = false;
  int timeCounter_ = 0;
  std::weak_ptr<UIAlertView> rateAlert_;
  std::vector<std::shared_ptr<HttpRequest>> requests_;
};
