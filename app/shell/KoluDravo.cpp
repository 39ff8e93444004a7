/*
 * Logs a user in to the Dravo network and keeps the token, user id and expiry for later API
 * requests. logIn first tries another app through openURL, whose answer returns by handleOpenURL,
 * and otherwise shows an authorization page, whose code is exchanged in a token request. Both
 * routes meet in logInDidFinishWithAuthInfo, or in the failure and cancel methods, and report to
 * the delegate. ssoLoggingIn_, webState_ and request_ mark the pending step, and an answer that
 * matches none of them is dropped. requestWithURL adds the token to API requests and keeps them in
 * requests_ until they finish.
 */
#include "shell/KoluDravo.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <functional>
#include <limits>

#include "foundation/Crypto.h"
#include "foundation/Dispatch.h"
#include "foundation/Log.h"
#include "foundation/NSBundle.h"
#include "foundation/NSURL.h"
#include "net/NSHTTPCookieStorage.h"

namespace {

// The process-wide fallback, empty until setDefaultAuthorizePresenter is called; an instance's own
// presenter_ goes before it.
KoluDravoAuthorizePresenter& defaultPresenter() {
  static KoluDravoAuthorizePresenter presenter;
  return presenter;
}

// A text field of a reply or a URL: text as it stands, integers as digits.
std::optional<std::string> textValue(const Json& info, const char* key) {
  if (!info.is_object()) return std::nullopt;
  auto found = info.find(key);
  if (found == info.end()) return std::nullopt;
  if (found->is_string()) return found->get<std::string>();
  if (found->is_number_integer()) return std::to_string(found->get<long long>());
  if (found->is_number_unsigned()) return std::to_string(found->get<unsigned long long>());
  // A fraction counts by its whole part; one past what a whole number holds
  // is missing, as converting it would overflow.
  if (found->is_number_float()) {
    const double number = std::trunc(found->get<double>());
    // The lower bound is included and the upper is not: -2^63 fits a long long, 2^63 does not. A
    // value of 3600.9 comes out as "3600".
    if (std::isfinite(number) && number >= -0x1p63 && number < 0x1p63)
      return std::to_string(static_cast<long long>(number));
  }
  return std::nullopt;
}

// The integer value of a text the way the platform reads one: leading
// spaces, a sign and digits; anything else ends it (no digits give 0).
long long integerValue(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  bool negative = false;
  // So "  -12abc" reads as -12.
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  long long value = 0;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
    // Stops before the next multiplication could overflow; a longer number keeps the digits read
    // so far.
    if (value > std::numeric_limits<long long>::max() / 10 - 10) break;
    value = value * 10 + (text[i] - '0');
  }
  return negative ? -value : value;
}

// Error info: those of the four error fields that are present.
Json errorInfoFrom(const std::function<std::optional<std::string>(const char*)>& field) {
  // The getter hides where the fields come from, so a callback URL and a JSON reply give the same
  // error object.
  Json info = Json::object();
  for (const char* key : {"error", "error_uri", "error_code", "error_description"}) {
    if (auto value = field(key)) info[key] = *value;
  }
  return info;
}

// What a failure line calls an open-API request: the routes the screens
// use by name, any other by its path.
std::string openApiRequestName(const std::string& path) {
  static const std::pair<const char*, const char*> kNames[] = {
      {"comments/show.json", "Dravo comments"},
      {"comments/create.json", "Dravo comment"},
      {"statuses/repost.json", "Dravo repost"},
  };
  for (const auto& [route, name] : kNames) {
    if (path == route) return name;
  }
  // The query is cut off, so its values stay out of the name: "users/show.json?uid=1" becomes
  // "Dravo users/show.json".
  return "Dravo " + path.substr(0, path.find_first_of("?#"));
}

}  // namespace

KoluDravo::KoluDravo(std::string appKey, std::string appSecret, std::string appRedirectURI,
                     std::weak_ptr<KoluDravoDelegate> delegate)
    : delegate_(std::move(delegate)),
      appKey_(std::move(appKey)),
      appSecret_(std::move(appSecret)),
      appRedirectURI_(std::move(appRedirectURI)),
      system_(KoluDravoSystem::platformDefault()) {
  const auto& bundle = NSBundle::mainBundle();
  apiBaseURL_ = bundle.buildSetting("KLDravoApiBaseURL");
  ssoCallbackScheme_ = bundle.buildSetting("KLDravoSSOScheme");
  // With an empty scheme, handleOpenURL would look for a bare ":" at the start of the URL and
  // recognize no callback.
  if (ssoCallbackScheme_.empty()) ssoCallbackScheme_ = kDefaultSSOCallbackScheme;
}

std::shared_ptr<KoluDravo> KoluDravo::create(std::string appKey, std::string appSecret, std::string appRedirectURI,
                                             std::weak_ptr<KoluDravoDelegate> delegate) {
  // The object has to be owned by a shared_ptr, because the authorization page and the requests
  // are given weak_from_this().
  return std::shared_ptr<KoluDravo>(
      new KoluDravo(std::move(appKey), std::move(appSecret), std::move(appRedirectURI), std::move(delegate)));
}

KoluDravo::~KoluDravo() {
  // Open-API requests run on and report to their own delegates.
  for (const auto& request : requests_) request->setKoludravo({});
  // The token request, unlike those, has this object as its delegate, so there is nobody left to
  // take its answer.
  if (request_) request_->disconnect();
}

void KoluDravo::setDefaultAuthorizePresenter(KoluDravoAuthorizePresenter presenter) {
  defaultPresenter() = std::move(presenter);
}

// ---- Login state ----

bool KoluDravo::isLoggedIn() const { return userID_ && accessToken_ && expirationDate_; }

// A missing expiry counts as expired.
bool KoluDravo::isAuthorizeExpired() const { return !expirationDate_ || NSDate::date() > *expirationDate_; }

bool KoluDravo::isAuthValid() const { return isLoggedIn() && !isAuthorizeExpired(); }

void KoluDravo::removeAuthData() {
  accessToken_.reset();
  userID_.reset();
  expirationDate_.reset();
  deleteOpenApiCookies();
}

// Removes the cookies whose domain is the API host or a parent of it; a base URL that yields no
// host removes none.
void KoluDravo::deleteOpenApiCookies() {
  auto base = NSURL::URLWithString(apiBaseURL_);
  if (!base || base->host().empty()) return;
  std::string host = base->host();
  std::transform(host.begin(), host.end(), host.begin(), [](unsigned char c) { return std::tolower(c); });
  auto& storage = NSHTTPCookieStorage::sharedHTTPCookieStorage();
  for (const auto& cookie : storage.cookies()) {
    const bool sameHost = cookie.domain == host;
    // The dot before the match keeps the comparison to whole labels: host a.b.c matches domain
    // b.c, but host xb.c does not.
    const bool parentDomain = host.size() > cookie.domain.size() &&
                              host.compare(host.size() - cookie.domain.size(), std::string::npos, cookie.domain) == 0 &&
                              host[host.size() - cookie.domain.size() - 1] == '.';
    if (sameHost || parentDomain) storage.deleteCookie(cookie);
  }
}

// Once request_ is empty, a late answer from the old request fails the identity check in the two
// request callbacks.
void KoluDravo::cancelTokenRequest() {
  if (!request_) return;
  request_->disconnect();
  request_.reset();
}

// ---- Login ----

void KoluDravo::logIn() {
  // The former login goes at once, so it is gone even if the new attempt fails or is cancelled.
  removeAuthData();
  // One login at a time: an earlier attempt can no longer finish.
  cancelTokenRequest();
  webState_.reset();
  ssoLoggingIn_ = false;

  // The system_ entries may be empty functions, so each is tested before its call. Without
  // multitasking or openURL the login goes straight to the page.
  if (system_.isMultitaskingSupported && system_.isMultitaskingSupported() && system_.openURL) {
    const KoluDravoParams params{
        {"client_id", appKey_}, {"redirect_uri", appRedirectURI_}, {"callback_uri", ssoCallbackScheme_}};
    if (system_.isPad && system_.isPad()) {
      // The flag takes openURL's own answer: a pad tries the pad address and, when that is
      // refused, the phone one. True means the login now waits for handleOpenURL or
      // applicationDidBecomeActive.
      ssoLoggingIn_ = system_.openURL(KoluDravoRequest::serializeURL(kPadSSOLoginURL, params, "GET"));
    }
    if (!ssoLoggingIn_) {
      ssoLoggingIn_ = system_.openURL(KoluDravoRequest::serializeURL(kPhoneSSOLoginURL, params, "GET"));
    }
  }
  if (!ssoLoggingIn_) showAuthorizePage();
}

void KoluDravo::showAuthorizePage() {
  const KoluDravoAuthorizePresenter& presenter = presenter_ ? presenter_ : defaultPresenter();
  if (!presenter) {
    Log::warn() << "Dravo login: no authorization page is available";
    logInDidFailWithError(KoluDravoError::make(KoluDravoErrorCodeNoAuthorizePage, "No authorization page"));
    return;
  }
  // Made anew for each page. It is sent along as "state" for comparison when the code returns, and
  // its presence marks a page login as pending. It must be set before the presenter runs, which
  // might answer at once.
  webState_ = Crypto::randomHex(16);
  KoluDravoParams params{{"client_id", appKey_},
                         {"response_type", "code"},
                         {"redirect_uri", appRedirectURI_},
                         {"display", "mobile"},
                         {"state", *webState_}};
  presenter(params, weak_from_this());
}

void KoluDravo::logOut() {
  removeAuthData();
  cancelTokenRequest();
  webState_.reset();
  ssoLoggingIn_ = false;
  // Told last, so the delegate finds the login and any pending attempt already cleared.
  if (auto delegate = delegate_.lock()) delegate->koludravoDidLogOut(*this);
}

bool KoluDravo::handleOpenURL(const std::string& url) {
  // The answer is true on every path; a URL of another scheme, or one arriving while no app login
  // is pending, is ignored.
  if (url.rfind(ssoCallbackScheme_ + ":", 0) != 0 || !ssoLoggingIn_) return true;
  // Cleared before the outcome is handled, so that applicationDidBecomeActive does not report a
  // cancel on top of it.
  ssoLoggingIn_ = false;
  auto field = [&](const char* name) { return KoluDravoRequest::getParamValueFromUrl(url, name); };
  if (field("sso_error_user_cancelled")) {
    logInDidCancel();
  } else if (field("sso_error_invalid_params")) {
    logInDidFailWithError(KoluDravoError::make(KoluDravoErrorCodeSSOParamsError, "Invalid sso params"));
  } else if (field("error_code")) {
    logInDidFailWithErrorInfo(errorInfoFrom(field));
  } else {
    Json authInfo = Json::object();
    // Only the fields present are copied; whether they suffice is decided in
    // logInDidFinishWithAuthInfo, as for the token request.
    for (const char* key : {"access_token", "expires_in", "remind_in", "refresh_token", "uid"}) {
      if (auto value = field(key)) authInfo[key] = *value;
    }
    logInDidFinishWithAuthInfo(authInfo);
  }
  return true;
}

// If the flag is still set when the app is active again, no callback URL has come, and the login
// counts as cancelled. This relies on the system delivering the URL before this call.
void KoluDravo::applicationDidBecomeActive() {
  if (!ssoLoggingIn_) return;
  ssoLoggingIn_ = false;
  logInDidCancel();
}

void KoluDravo::requestAccessTokenWithAuthorizationCode(const std::string& code) {
  KoluDravoParams params{{"client_id", appKey_},
                         {"client_secret", appSecret_},
                         {"grant_type", "authorization_code"},
                         {"redirect_uri", appRedirectURI_},
                         {"code", code}};
  cancelTokenRequest();
  request_ = KoluDravoRequest::requestWithURL(accessTokenURL(), "POST", std::move(params), weak_from_this());
  request_->setName("Dravo login");
  // Connected after request_ is assigned, because the callbacks accept only the request stored
  // there.
  request_->connect();
}

// Takes the reply of either route and checks the required fields, then the characters, then the
// expiry. A reply failing any of these ends as an error at the delegate.
void KoluDravo::logInDidFinishWithAuthInfo(const Json& authInfo) {
  const auto token = textValue(authInfo, "access_token");
  const auto uid = textValue(authInfo, "uid");
  if (!token || token->empty() || !uid || uid->empty()) {
    // An answer without a token is a failed login, never a silent one.
    logInDidFailWithError(KoluDravoError::make(KoluDravoErrorCodeAuthInfoInvalid, "Invalid authorization reply"));
    return;
  }
  // The user id and token become request headers later: a uid is digits only
  // and no value may carry control characters (a line break would add headers).
  auto allDigits = [](const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](unsigned char c) { return c >= '0' && c <= '9'; });
  };
  auto plainText = [](const std::optional<std::string>& text) {
    // An absent optional field passes; only text that is there can be refused.
    return !text || std::none_of(text->begin(), text->end(), [](unsigned char c) { return c < 0x20 || c == 0x7F; });
  };
  if (!allDigits(*uid) || !plainText(token) || !plainText(textValue(authInfo, "refresh_token")) ||
      !plainText(textValue(authInfo, "remind_in")) || !plainText(textValue(authInfo, "expires_in"))) {
    logInDidFailWithError(KoluDravoError::make(KoluDravoErrorCodeAuthInfoInvalid, "Invalid authorization reply"));
    return;
  }
  // "remind_in" sets the expiry; without it "expires_in" does. 0 never expires.
  auto lifetime = textValue(authInfo, "remind_in");
  if (!lifetime) lifetime = textValue(authInfo, "expires_in");
  // With neither field the expiry stays empty, as logIn left it, and the validity check below
  // refuses the login.
  if (lifetime) {
    // "7200" expires two hours from now and "0" at the distant future; "-5" lies in the past and
    // is refused below.
    const long long seconds = integerValue(*lifetime);
    expirationDate_ = seconds != 0 ? NSDate::dateWithTimeIntervalSinceNow(static_cast<double>(seconds))
                                   : NSDate::distantFuture();
  }
  // Stored before the check because isAuthValid reads the members; the failing branch clears them
  // again.
  accessToken_ = token;
  userID_ = uid;
  refreshToken_ = textValue(authInfo, "refresh_token");
  if (!isAuthValid()) {
    // No expiry at all, or one already past: reporting success here would
    // leave a "logged in" user who counts as logged out.
    removeAuthData();
    logInDidFailWithError(
        KoluDravoError::make(KoluDravoErrorCodeAuthInfoInvalid, "Authorization reply has no valid expiry"));
    return;
  }
  Log::info() << "Dravo login finished for user " << *userID_ << " token " << Secret(*accessToken_);
  if (auto delegate = delegate_.lock()) delegate->koludravoDidLogIn(*this);
}

void KoluDravo::logInDidFailWithErrorInfo(const Json& errorInfo) {
  const auto code = textValue(errorInfo, "error_code").value_or("");
  // Code 21330 is reported as a cancel, not as a failure.
  if (code == "21330") {
    logInDidCancel();
    return;
  }
  const auto description = textValue(errorInfo, "error_description").value_or("");
  // A code without digits becomes 0; the complete error info travels along under "error".
  logInDidFailWithError(KoluDravoError::make(static_cast<int>(integerValue(code)), description,
                                             Json{{"error", errorInfo}}));
}

void KoluDravo::logInDidFailWithError(const KoluDravoError& error) {
  Log::warn() << "Dravo login failed: " << error.domain << " " << error.code;
  if (auto delegate = delegate_.lock()) delegate->koludravoLogInDidFailWithError(*this, error);
}

void KoluDravo::logInDidCancel() {
  if (auto delegate = delegate_.lock()) delegate->koludravoLogInDidCancel(*this);
}

// ---- The authorization page ----

bool KoluDravo::takeWebLogin() {
  // Uses up the pending page login: the first caller gets true and later ones false, so one page
  // leads to one outcome.
  if (!webState_) return false;
  webState_.reset();
  return true;
}

void KoluDravo::authorizeViewDidRecieveAuthorizationCode(const std::shared_ptr<UIResponder>&,
                                                         const std::string& code,
                                                         const std::optional<std::string>& state) {
  // Copied first, since takeWebLogin empties webState_ and the comparison below still needs it.
  const auto expected = webState_;
  if (!takeWebLogin()) {
    Log::warn() << "Dravo login: an authorization code arrived while no page login was pending";
    return;
  }
  // A missing state is refused like a wrong one. The pending login is used up by then, so another
  // try has to begin with logIn.
  if (!state || *state != *expected) {
    logInDidFailWithError(
        KoluDravoError::make(KoluDravoErrorCodeStateMismatch, "Authorization state does not match"));
    return;
  }
  requestAccessTokenWithAuthorizationCode(code);
}

void KoluDravo::authorizeViewDidFailWithErrorInfo(const std::shared_ptr<UIResponder>&, const Json& errorInfo) {
  if (takeWebLogin()) logInDidFailWithErrorInfo(errorInfo);
}

void KoluDravo::authorizeViewDidCancel(const std::shared_ptr<UIResponder>&) {
  if (takeWebLogin()) logInDidCancel();
}

// ---- The access-token request ----

void KoluDravo::requestDidFinishLoadingWithResult(const std::shared_ptr<KoluDravoRequest>& request, Json result) {
  // Compares identity, so the answer of a replaced or cancelled request changes nothing.
  if (!request || request != request_) return;
  // Emptied before the outcome is reported, so a delegate that starts a new login from its
  // callback does not have the new request wiped here.
  request_.reset();
  if (result.is_object() && result.contains("error_code")) {
    // An error reply of the network: the same rule as the other routes.
    logInDidFailWithErrorInfo(errorInfoFrom([&](const char* key) { return textValue(result, key); }));
    return;
  }
  logInDidFinishWithAuthInfo(result);
}

void KoluDravo::requestDidFailWithError(const std::shared_ptr<KoluDravoRequest>& request,
                                        const KoluDravoError& error) {
  if (!request || request != request_) return;
  request_.reset();
  logInDidFailWithError(error);
}

// ---- Open API ----

std::shared_ptr<KoluDravoRequest> KoluDravo::requestWithURL(const std::string& path,
                                                            std::optional<KoluDravoParams> params,
                                                            const std::string& httpMethod,
                                                            std::weak_ptr<KoluDravoRequestDelegate> delegate) {
  KoluDravoParams values = params ? std::move(*params) : KoluDravoParams();
  // Nothing is sent without a valid login; the caller gets null, and both delegates hear of it
  // through notifyTokenExpired.
  if (!isAuthValid()) {
    // Reported on a later turn, after the caller has seen the null answer.
    std::weak_ptr<KoluDravo> weakSelf = weak_from_this();
    Dispatch::asyncMain([weakSelf, delegate] {
      if (auto self = weakSelf.lock()) self->notifyTokenExpired(delegate);
    });
    return nullptr;
  }
  values.setString(*accessToken_, "access_token");
  auto request = KoluDravoRequest::requestWithURL(apiBaseURL_ + path, httpMethod, std::move(values), delegate);
  request->setName(openApiRequestName(path));
  request->setKoludravo(weak_from_this());
  // Held from before the connection until requestDidFinish, so the caller need not keep the
  // returned pointer.
  requests_.insert(request);
  request->connect();
  return request;
}

void KoluDravo::notifyTokenExpired(const std::weak_ptr<KoluDravoRequestDelegate>& requestDelegate) {
  const auto error = KoluDravoError::make(KoluDravoErrorCodeTokenExpired, "Token expired");
  if (auto delegate = delegate_.lock()) delegate->koludravoAccessTokenInvalidOrExpired(*this, error);
  // The request argument is null because none was made, so receivers must not rely on it.
  if (auto receiver = requestDelegate.lock()) receiver->requestDidFailWithError(nullptr, error);
}

void KoluDravo::requestDidFinish(const std::shared_ptr<KoluDravoRequest>& request) {
  if (!request) return;
  // Unlinked first, then released; the request may live on with other owners but no longer refers
  // to this object.
  request->setKoludravo({});
  requests_.erase(request);
}

bool KoluDravo::isTokenRefusal(const Json& reply) {
  if (!reply.is_object()) return false;
  // The open API's token errors: used, expired, revoked, rejected, the
  // grant withdrawn, expired (OAuth 2) and unknown.
  static constexpr int kTokenErrorCodes[] = {21314, 21315, 21316, 21317, 21319, 21327, 21332};
  const auto error = textValue(reply, "error").value_or("");
  if (error == "invalid_access_token" || error == "expired_token") return true;
  const auto code = textValue(reply, "error_code").value_or("");
  for (int known : kTokenErrorCodes) {
    // Compared as text, so a reply may give the code as 21327 or as "21327".
    if (code == std::to_string(known)) return true;
  }
  return false;
}

void KoluDravo::forgetRefusedLogin(const std::string& path, const Json& reply) {
  Log::info() << "Dravo refused the login at " << path << " ("
              << textValue(reply, "error_code").value_or("?") << " " << textValue(reply, "error").value_or("")
              << "): the login is forgotten and asked for again";
  // Goes through logOut, so a login attempt still under way is dropped too and the delegate is
  // told of a logout.
  logOut();
}

// Only passes the news on; the stored login is left untouched, unlike in forgetRefusedLogin.
void KoluDravo::requestDidFailWithInvalidToken(const KoluDravoError& error) {
  if (auto delegate = delegate_.lock()) delegate->koludravoAccessTokenInvalidOrExpired(*this, error);
}
