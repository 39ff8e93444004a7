#pragma once
// The process-wide context of the program. This part keeps the Dravo login,
// which is the user's account: it owns the Dravo client, saves and restores
// the authorization in the secure credential store, answers who is logged
// in, and runs the login gate every action needing an account goes through.
// (The start sequence, reports and timers join this class later.)
//
// A user counts as logged in exactly while the client's login is valid
// (user id, token and expiry set, expiry not passed).

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "shell/KoluDravo.h"

class NetworkMonitor;

inline constexpr char UserLoginNotificationKey[] = "UserLoginNotificationKey";
inline constexpr char UserLogoutNotificationKey[] = "UserLogoutNotificationKey";
// Posted with "bookId" and "newCount" when a comic's comment count arrives.
inline constexpr char NotifyUpdateCommentCountKey[] = "NotifyUpdateCommentCountKey";

// The saved authorization: one credential-store item holding these keys
// (the expiry as seconds since 1970).
inline constexpr char KoluDravoAuthDataKey[] = "KoluDravoAuthData";
inline constexpr char KoluDravoAccessTokenKey[] = "AccessTokenKey";
inline constexpr char KoluDravoExpirationDateKey[] = "ExpirationDateKey";
inline constexpr char KoluDravoUserIDKey[] = "UserIDKey";
inline constexpr char KoluDravoRefreshTokenKey[] = "refresh_token";

class AppContext : public KoluDravoDelegate, public std::enable_shared_from_this<AppContext> {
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

  // Where notices go (the bottom status bar unless replaced).
  void setNoticePresenter(NoticePresenter presenter) { noticePresenter_ = std::move(presenter); }

  // ---- KoluDravoDelegate ----
  void koludravoDidLogIn(KoluDravo& koludravo) override;
  void koludravoDidLogOut(KoluDravo& koludravo) override;
  void koludravoLogInDidCancel(KoluDravo& koludravo) override;
  void koludravoLogInDidFailWithError(KoluDravo& koludravo, const KoluDravoError& error) override;
  void koludravoAccessTokenInvalidOrExpired(KoluDravo& koludravo, const KoluDravoError& error) override;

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
  // Reports after a login (filled in with the start sequence).
  void getIntegralAfterLogin() {}
  void getCreditsAfterInstalled() {}

  std::shared_ptr<KoluDravo> koludravo_;
  LoginBlock waitingBlock_;
  NetworkMonitor* checkNetReach_ = nullptr;  // the process-wide monitor, not owned
  bool isRateButtonTapped_ = false;
  NoticePresenter noticePresenter_;
};
