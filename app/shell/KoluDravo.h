#pragma once
// The client of the Dravo open API: OAuth 2 login by single sign-on in the
// Dravo app or through the authorization page, the exchange of the code for
// a token, the login kept in memory (the app context persists it), and
// authenticated open-API requests.
//
// Safety: the page login sends a random "state" and takes a code back only
// while that login is pending and with the same state; a single-sign-on
// return counts only while one is pending. Tokens and secrets never reach
// the log. A login is reported as done only when it is valid.

#include <memory>
#include <optional>
#include <set>
#include <string>

#include "foundation/NSDate.h"
#include "shell/KoluDravoAuthorizeViewDelegate.h"
#include "shell/KoluDravoDelegate.h"
#include "shell/KoluDravoRequest.h"
#include "shell/KoluDravoSystem.h"

class KoluDravo : public KoluDravoRequestDelegate,
                  public KoluDravoAuthorizeViewDelegate,
                  public std::enable_shared_from_this<KoluDravo> {
 public:
  static constexpr char kDefaultSSOCallbackScheme[] = "kolu-lumeta";
  static constexpr char kPhoneSSOLoginURL[] = "koludravosso://login";
  static constexpr char kPadSSOLoginURL[] = "koludravohdsso://login";

  // The open API base is the build setting "KLDravoApiBaseURL" (ending in
  // "/2/"); the callback scheme is "KLDravoSSOScheme", else "kolu-lumeta".
  static std::shared_ptr<KoluDravo> create(std::string appKey, std::string appSecret, std::string appRedirectURI,
                                           std::weak_ptr<KoluDravoDelegate> delegate);
  ~KoluDravo() override;
  KoluDravo(const KoluDravo&) = delete;
  KoluDravo& operator=(const KoluDravo&) = delete;

  // ---- Login values ----
  const std::optional<std::string>& userID() const { return userID_; }
  void setUserID(std::optional<std::string> v) { userID_ = std::move(v); }
  const std::optional<std::string>& accessToken() const { return accessToken_; }
  void setAccessToken(std::optional<std::string> v) { accessToken_ = std::move(v); }
  const std::optional<NSDate>& expirationDate() const { return expirationDate_; }
  void setExpirationDate(std::optional<NSDate> v) { expirationDate_ = v; }
  const std::optional<std::string>& refreshToken() const { return refreshToken_; }
  void setRefreshToken(std::optional<std::string> v) { refreshToken_ = std::move(v); }

  std::shared_ptr<KoluDravoDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<KoluDravoDelegate> delegate) { delegate_ = std::move(delegate); }
  const std::string& appKey() const { return appKey_; }
  const std::string& appSecret() const { return appSecret_; }
  const std::string& appRedirectURI() const { return appRedirectURI_; }
  void setAppRedirectURI(std::string uri) { appRedirectURI_ = std::move(uri); }
  const std::string& ssoCallbackScheme() const { return ssoCallbackScheme_; }
  void setSsoCallbackScheme(std::string scheme) { ssoCallbackScheme_ = std::move(scheme); }

  // ---- Fixed locations ----
  const std::string& apiBaseURL() const { return apiBaseURL_; }
  void setApiBaseURL(std::string url) { apiBaseURL_ = std::move(url); }
  std::string accessTokenURL() const { return apiBaseURL_ + "oauth2/access_token"; }
  std::string authorizeURL() const { return apiBaseURL_ + "oauth2/authorize"; }

  // ---- Seams ----
  void setSystem(KoluDravoSystem system) { system_ = std::move(system); }
  void setAuthorizePresenter(KoluDravoAuthorizePresenter presenter) { presenter_ = std::move(presenter); }
  // Used by every client without a presenter of its own.
  static void setDefaultAuthorizePresenter(KoluDravoAuthorizePresenter presenter);

  // ---- Login ----
  // Clears the login and starts a new one: the Dravo app when it takes the
  // single-sign-on URL, else the authorization page.
  void logIn();
  // Forgets the login, then koludravoDidLogOut.
  void logOut();
  bool isLoggedIn() const;
  // Strictly later than the expiry; an expiry equal to now is still valid.
  bool isAuthorizeExpired() const;
  bool isAuthValid() const;
  // The single-sign-on return ("kolu-lumeta:..."). Always true.
  bool handleOpenURL(const std::string& url);
  // A single sign-on that never came back counts as cancelled.
  void applicationDidBecomeActive();

  bool isSSOLoggingIn() const { return ssoLoggingIn_; }
  bool isWebLoggingIn() const { return webState_.has_value(); }
  // The running access-token request, if any.
  std::shared_ptr<KoluDravoRequest> tokenRequest() const { return request_; }
  std::size_t runningRequestCount() const { return requests_.size(); }

  // ---- Open API ----
  // Starts a request for the path under the open API base with
  // "access_token" added; null when the login is not valid, and then
  // koludravoAccessTokenInvalidOrExpired and the request delegate's failure
  // (21315) follow on a later turn of the main run loop.
  std::shared_ptr<KoluDravoRequest> requestWithURL(const std::string& path, std::optional<KoluDravoParams> params,
                                                   const std::string& httpMethod,
                                                   std::weak_ptr<KoluDravoRequestDelegate> delegate);
  // Sent by an open-API request when it ends, successfully or not.
  void requestDidFinish(const std::shared_ptr<KoluDravoRequest>& request);
  // Forwards an invalid-token error to the delegate.
  void requestDidFailWithInvalidToken(const KoluDravoError& error);
  // True when an open-API reply refuses the access token (unknown, expired
  // or revoked: "invalid_access_token", "expired_token" or the other token
  // error codes): the login has to be renewed. Any other error reply is a
  // failure of the request itself.
  static bool isTokenRefusal(const Json& reply);
  // Forgets a login the open API refused (through logOut, so the saved copy
  // goes too) and logs one line saying why, without the token.
  void forgetRefusedLogin(const std::string& path, const Json& reply);

  // ---- KoluDravoAuthorizeViewDelegate ----
  void authorizeViewDidRecieveAuthorizationCode(const std::shared_ptr<UIResponder>& authorizeView,
                                                const std::string& code,
                                                const std::optional<std::string>& state) override;
  void authorizeViewDidFailWithErrorInfo(const std::shared_ptr<UIResponder>& authorizeView,
                                         const Json& errorInfo) override;
  void authorizeViewDidCancel(const std::shared_ptr<UIResponder>& authorizeView) override;

  // ---- KoluDravoRequestDelegate (the access-token request) ----
  void requestDidFinishLoadingWithResult(const std::shared_ptr<KoluDravoRequest>& request, Json result) override;
  void requestDidFailWithError(const std::shared_ptr<KoluDravoRequest>& request,
                               const KoluDravoError& error) override;

 private:
  KoluDravo(std::string appKey, std::string appSecret, std::string appRedirectURI,
            std::weak_ptr<KoluDravoDelegate> delegate);

  void removeAuthData();
  void deleteOpenApiCookies();
  void cancelTokenRequest();
  void requestAccessTokenWithAuthorizationCode(const std::string& code);
  void logInDidFinishWithAuthInfo(const Json& authInfo);
  void logInDidFailWithErrorInfo(const Json& errorInfo);
  void logInDidFailWithError(const KoluDravoError& error);
  void logInDidCancel();
  void notifyTokenExpired(const std::weak_ptr<KoluDravoRequestDelegate>& requestDelegate);
  void showAuthorizePage();
  // Ends a pending page login; false when none was pending.
  bool takeWebLogin();

  std::optional<std::string> userID_;
  std::optional<std::string> accessToken_;
  std::optional<NSDate> expirationDate_;
  std::weak_ptr<KoluDravoDelegate> delegate_;
  std::string appKey_;
  std::string appSecret_;
  std::string appRedirectURI_;
  std::string ssoCallbackScheme_;
  std::shared_ptr<KoluDravoRequest> request_;
  std::set<std::shared_ptr<KoluDravoRequest>> requests_;
  bool ssoLoggingIn_ = false;
  std::optional<std::string> refreshToken_;

  std::string apiBaseURL_;
  KoluDravoSystem system_;
  KoluDravoAuthorizePresenter presenter_;
  // The "state" sent with the page while a page login is pending.
  std::optional<std::string> webState_;
};
