/*
 * Keeps the user's login across starts and gates the actions that need it. create() builds the
 * object and then calls setUp(), which moves an old saved login into the credential store,
 * restores it into the Dravo client and discards it unless it is valid. Later the client reports
 * through the delegate methods, which keep the saved copy in step and settle waitingBlock_, the
 * one action parked by userLoginWithBlock(). userID(), userToken() and the gate all ask
 * isUserLogined(), so an expired login yields no id or token even while the client still holds
 * them.
 */
#include "shell/AppContext.h"

#include <cmath>
#include <limits>

#include "common/LoginState.h"
#include "foundation/Log.h"
#include "foundation/NSBundle.h"
#include "foundation/NSNotificationCenter.h"
#include "foundation/NSUserDefaults.h"
#include "net/NetworkMonitor.h"
#include "services/CredentialStore.h"
#include "widgets/BottomStatusBar.h"

namespace {

constexpr double kNoticeSeconds = 1.5;

// Answers the request conventions' questions from the context.
class AppContextLoginState : public LoginStateProvider {
 public:
  // Held weakly, so the installed provider does not keep the context alive; once the context is
  // gone both answers are empty strings.
  explicit AppContextLoginState(std::weak_ptr<AppContext> context) : context_(std::move(context)) {}
  std::string userID() const override {
    auto context = context_.lock();
    return context ? context->userID().value_or("") : std::string();
  }
  std::string userToken() const override {
    auto context = context_.lock();
    return context ? context->userToken().value_or("") : std::string();
  }

 private:
  std::weak_ptr<AppContext> context_;
};

// A value of another type counts as absent, so a damaged saved login reads as incomplete instead
// of failing on a wrong conversion.
std::optional<std::string> stringField(const Json& data, const char* key) {
  auto found = data.find(key);
  if (found == data.end() || !found->is_string()) return std::nullopt;
  return found->get<std::string>();
}

std::optional<double> numberField(const Json& data, const char* key) {
  auto found = data.find(key);
  if (found == data.end() || !found->is_number()) return std::nullopt;
  return found->get<double>();
}

}  // namespace

// The static's initialiser runs create() and installAsLoginState(), so nothing they reach may call
// sharedContext() again: re-entering the initialisation of a local static is undefined behaviour.
std::shared_ptr<AppContext> AppContext::sharedContext() {
  // Never destroyed: at exit its requests must not be cancelled into an
  // HTTP engine that is going away.
  static const std::shared_ptr<AppContext>* const shared = new std::shared_ptr<AppContext>([] {
    auto context = create();
    context->installAsLoginState();
    return context;
  }());
  return *shared;
}

std::shared_ptr<AppContext> AppContext::create() {
  auto context = std::shared_ptr<AppContext>(new AppContext());
  // Kept out of the constructor because setUp() hands out weak_from_this(), which is empty until a
  // shared_ptr owns the object.
  context->setUp();
  return context;
}

void AppContext::installAsLoginState() {
  LoginState::setProvider(std::make_shared<AppContextLoginState>(weak_from_this()));
}

void AppContext::setUp() {
  isRateButtonTapped_ = true;
  const auto& bundle = NSBundle::mainBundle();
  koludravo_ = KoluDravo::create(bundle.buildSetting("KLDravoAppKey"), bundle.buildSetting("KLDravoAppSecret"),
                                 bundle.buildSetting("KLDravoRedirectURI"), weak_from_this());
  // Must come before the restore, so a login just moved out of the user defaults is already usable
  // in this start.
  migrateAuthDataFromUserDefaults();
  restoreAuthData();
  if (koludravo_->isAuthValid()) return;
  // No expired or incomplete authorization stays saved after a start.
  koludravo_->logOut();
  // Clears only the credential store; an old copy that could not be moved stays in the user
  // defaults for the next start.
  removeAuthData();
}

// ---- Saved authorization ----

void AppContext::migrateAuthDataFromUserDefaults() {
  auto& defaults = NSUserDefaults::standardUserDefaults();
  if (!defaults.hasKey(KoluDravoAuthDataKey)) return;
  const Json old = defaults.jsonForKey(KoluDravoAuthDataKey);  // dates become seconds since 1970
  // Anything but an object cannot be a login; it skips the copy and is simply deleted below.
  if (old.is_object()) {
    Json data = Json::object();
    for (const char* key : {KoluDravoAccessTokenKey, KoluDravoUserIDKey, KoluDravoRefreshTokenKey}) {
      if (auto value = stringField(old, key)) data[key] = *value;
    }
    if (auto expiry = numberField(old, KoluDravoExpirationDateKey)) data[KoluDravoExpirationDateKey] = *expiry;
    if (auto status = CredentialStore::sharedStore().setItem(KoluDravoAuthDataKey, data); !status) {
      // Keep the old copy for the next start rather than lose the login.
      Log::warn() << "cannot move the saved Dravo login to the credential store: " << status.error().message;
      return;
    }
  }
  defaults.removeObjectForKey(KoluDravoAuthDataKey);
  (void)defaults.synchronize();
}

void AppContext::restoreAuthData() {
  const auto saved = CredentialStore::sharedStore().item(KoluDravoAuthDataKey);
  if (!saved || !saved->is_object()) return;
  const auto token = stringField(*saved, KoluDravoAccessTokenKey);
  const auto expiry = numberField(*saved, KoluDravoExpirationDateKey);
  const auto uid = stringField(*saved, KoluDravoUserIDKey);
  // All or nothing: if one of the three is missing the client is left untouched, and setUp() then
  // removes the partial item.
  if (!token || !expiry || !uid) return;
  koludravo_->setAccessToken(token);
  koludravo_->setExpirationDate(NSDate(*expiry));
  koludravo_->setUserID(uid);
}

void AppContext::saveAuthData() {
  Json data = Json::object();
  if (const auto& token = koludravo_->accessToken()) data[KoluDravoAccessTokenKey] = *token;
  if (const auto& expiry = koludravo_->expirationDate()) {
    // JSON has no infinity: a login that never expires is kept as the
    // largest date there is.
    const double seconds = expiry->timeIntervalSince1970();
    data[KoluDravoExpirationDateKey] = std::isfinite(seconds) ? seconds : std::numeric_limits<double>::max();
  }
  if (const auto& uid = koludravo_->userID()) data[KoluDravoUserIDKey] = *uid;
  if (const auto& refresh = koludravo_->refreshToken()) data[KoluDravoRefreshTokenKey] = *refresh;
  if (auto status = CredentialStore::sharedStore().setItem(KoluDravoAuthDataKey, data); !status) {
    Log::warn() << "cannot save the Dravo login: " << status.error().message;
  }
}

void AppContext::removeAuthData() { (void)CredentialStore::sharedStore().removeItem(KoluDravoAuthDataKey); }

// ---- Login state and gate ----

std::optional<std::string> AppContext::userID() const {
  return isUserLogined() ? koludravo_->userID() : std::nullopt;
}

std::optional<std::string> AppContext::userToken() const {
  return isUserLogined() ? koludravo_->accessToken() : std::nullopt;
}

bool AppContext::isUserLogined() const { return koludravo_ && koludravo_->isAuthValid(); }

void AppContext::userLoginWithBlock(LoginBlock block) {
  // Cleared before the login check, so even a call made while logged in drops an older waiting
  // block unrun.
  waitingBlock_ = nullptr;
  if (isUserLogined()) {
    if (block) block(true);
    return;
  }
  // Stored before logIn(), so an answer delivered during that call still finds the block.
  waitingBlock_ = std::move(block);
  koludravo_->logIn();
}

void AppContext::finishWaitingLogin(bool loggedIn) {
  // Taken out first: the block runs once even if it starts another login.
  LoginBlock block = std::move(waitingBlock_);
  // A moved-from std::function has an unspecified state; clearing it makes hasWaitingLoginBlock()
  // false before the block runs.
  waitingBlock_ = nullptr;
  if (block) block(loggedIn);
}

void AppContext::userLogoutAndWaitResult() {
  koludravo_->logOut();
  removeAuthData();
  // Posted last, so observers run after the saved login has been removed.
  NSNotificationCenter::defaultCenter().postNotificationName(UserLogoutNotificationKey);
}

bool AppContext::handleOpenURL(const std::string& url) { return koludravo_->handleOpenURL(url); }

// ---- Network status ----

void AppContext::startNetworkMonitor() {
  if (checkNetReach_) return;
  checkNetReach_ = &NetworkMonitor::shared();
  checkNetReach_->startNotifier();
}

bool AppContext::isNetAvailable() const { return checkNetReach_ && checkNetReach_->isReachable(); }

// ---- Notices ----

void AppContext::showNotice(NoticeKind kind, const std::string& localizedKey) {
  const std::string text = NSLocalizedString(localizedKey);
  if (noticePresenter_) {
    noticePresenter_(kind, text, kNoticeSeconds);
  } else if (kind == NoticeKind::Success) {
    BottomStatusBar::shared()->showSuccess(text, kNoticeSeconds);
  } else {
    BottomStatusBar::shared()->showError(text, kNoticeSeconds);
  }
}

// ---- KoluDravoDelegate ----

void AppContext::koludravoDidLogIn(KoluDravo&) {
  // Saved before anything else reacts to the login. The waiting action runs ahead of the
  // notification's observers, and the two credit requests go out last.
  saveAuthData();
  showNotice(NoticeKind::Success, "UserLoginSuccessed");
  finishWaitingLogin(true);
  NSNotificationCenter::defaultCenter().postNotificationName(UserLoginNotificationKey);
  getIntegralAfterLogin();
  getCreditsAfterInstalled();
}

void AppContext::koludravoDidLogOut(KoluDravo&) { removeAuthData(); }

void AppContext::koludravoLogInDidCancel(KoluDravo&) { finishWaitingLogin(false); }

void AppContext::koludravoLogInDidFailWithError(KoluDravo&, const KoluDravoError&) {
  showNotice(NoticeKind::Error, "GetDravoFailed");
  finishWaitingLogin(false);
}

void AppContext::koludravoAccessTokenInvalidOrExpired(KoluDravo&, const KoluDravoError&) {
  // Removed so that the next start does not restore a token already reported as unusable. With no
  // block waiting, finishWaitingLogin() does nothing.
  removeAuthData();
  showNotice(NoticeKind::Error, "GetDravoFailed");
  finishWaitingLogin(false);
}
