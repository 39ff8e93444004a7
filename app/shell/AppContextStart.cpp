// The app context's start sequence, activation work, start-up reports,
// update check, feedback-reply poll and rating-prompt scheduling.
//
// Every reply of these requests counts only when it is a 2xx answer whose
// body is a JSON object: an error page is a failed request (it does not mark
// the first activation as sent, and the install credit retries on it).

#include <algorithm>

#include "QuoralSDK/QKConfig.h"
#include "common/JsonNumbers.h"
#include "QuoralSDK/RequestFailureLog.h"
#include "common/StatusBarNotificationManager.h"
#include "common/ThemeManager.h"
#include "common/Utils.h"
#include "foundation/DelayedPerform.h"
#include "foundation/Dispatch.h"
#include "foundation/Log.h"
#include "foundation/NSBundle.h"
#include "foundation/NSTimer.h"
#include "foundation/NSUserDefaults.h"
#include "net/HttpRequest.h"
#include "services/Analytics.h"
#include "shell/AppContext.h"
#include "shell/AwardStarViewController.h"
#include "shell/LibraryServices.h"
#include "shell/PreRequestManager.h"
#include "ui/UIApplication.h"
#include "widgets/BottomStatusBar.h"

namespace {

// These names identify the delayed calls of one context: scheduling, cancelling and the pending
// test must use the same one to find each other's call.
constexpr char kGradePerform[] = "showGradeAlert";
constexpr char kCreditPerform[] = "getCreditsAfterInstalled";
constexpr double kStartNoticeSeconds = 1.5;
constexpr char kAnalyticsChannel[] = "Local";

// The path must bring its own leading slash, since host and path are joined as they are.
std::string apiUrl(const std::string& path) { return "http://" + NSBundle::mainBundle().buildSetting("KLApiHost") + path; }
std::string statisticsUrl(const std::string& path) {
  return "http://" + NSBundle::mainBundle().buildSetting("KLStatisticsHost") + path;
}

// Reads a field that may arrive as text or as a number: "1" and 1 both give "1". A missing key, a
// fraction such as 1.5 or any other type gives an empty string.
std::string jsonText(const Json& reply, const char* key) {
  auto found = reply.find(key);
  if (found == reply.end()) return "";
  if (found->is_string()) return found->get<std::string>();
  if (found->is_number_integer()) {
    if (auto whole = JsonNumbers::wholeNumber(*found)) return std::to_string(*whole);
  }
  return "";
}

// Like jsonText(), but for numbers: 15 and "15" give 15, true gives 1, and text without leading
// digits gives 0. Callers cannot tell a missing key from a real 0.
long long jsonInt(const Json& reply, const char* key) {
  auto found = reply.find(key);
  if (found == reply.end()) return 0;
  // A fraction or a number out of range counts as missing.
  if (found->is_number()) return JsonNumbers::wholeNumber(*found).value_or(0);
  if (found->is_string()) return std::atoll(found->get<std::string>().c_str());
  if (found->is_boolean()) return found->get<bool>() ? 1 : 0;
  return 0;
}

// The format's first integer directive filled with `value`.
std::string formatInteger(const std::string& format, long long value) {
  // Plain text replacement instead of printf, so a translation with stray percent signs or no
  // directive does no harm: "+%d points" with 20 becomes "+20 points", and a text without "%d"
  // comes back unchanged.
  const auto at = format.find("%d");
  if (at == std::string::npos) return format;
  return format.substr(0, at) + std::to_string(value) + format.substr(at + 2);
}

}  // namespace

AppContext::~AppContext() {
  // Delayed calls are filed under this address, so they are dropped before the address can belong
  // to another object.
  DelayedPerform::cancelPreviousPerformRequests(this);
  if (loopCheckAppUpdateTimer_) loopCheckAppUpdateTimer_->invalidate();
  if (loopCheckFeedBackTimer_) loopCheckFeedBackTimer_->invalidate();
  if (rateTimer_) rateTimer_->invalidate();
  // Weak pointers to the context have already expired here, so a callback run by cancel() cannot
  // erase from requests_ while this loop walks it.
  for (auto& request : requests_) request->cancel();
}

// ---- Start sequence ----

void AppContext::startApp() {
  // Comes first because later steps read what it resets: getCreditsAfterInstalled() the credit
  // flag, scheduleGradePrompt() the never-again counter and the visit record. It also looks for an
  // earlier run's analytics record before analytics starts below.
  processVersionUpdate();
  BottomStatusBar::shared()->setPosition(BottomStatusBarAtBottom);
  startNetworkMonitor();
  UIApplication::sharedApplication()->setNetworkActivityIndicatorVisible(false);
  Analytics::sharedInstance().startWithAppkey(NSBundle::mainBundle().buildSetting("KLAnalyticsKey"),
                                              AnalyticsReportRealtime, kAnalyticsChannel);
  QKConfig::engine();
  PreRequestManager::sharedManager()->performPreRequest();
  if (auto library = LibraryServices::shared()) library->startDownloadManager();
  scheduleGradePrompt();
  getCreditsAfterInstalled();
  statisticsSoftActive();
  // A login restored from the credential store does not pass through koludravoDidLogIn(), so its
  // credit is requested here.
  if (isUserLogined()) getIntegralAfterLogin();
  // Once the user has chosen to ignore updates, neither the immediate check nor the hourly timer
  // starts.
  if (QKConfig::readBoolWithKey(CheckUpdateNoLongerKey, false)) return;
  updateOpenUrl_.clear();
  askVersionCheck();
  loopCheckAppUpdate();
}

void AppContext::processVersionUpdate() {
  auto& defaults = NSUserDefaults::standardUserDefaults();
  const std::string version = Utils::getAppVersion();
  const auto stored = defaults.stringForKey(AppInnerVersionKey);
  // A fresh install has no stored version and takes this branch too. With "1.1.0" stored and
  // "1.2.0" running it is entered once; the version written below makes the next start skip it.
  if (!stored || *stored != version) {
    if (version == "1.2.0" && defaults.hasKey(AnalyticsDeviceRecordKey)) {
      ThemeManager::sharedInstance().setTheme(ThemeManager::Night);
      defaults.setInteger(1, AppNewSkinCountKey);
      // An empty object, not a missing key: its presence makes processawardStarByKey() collect
      // visits and scheduleGradePrompt() hold back the delayed prompt.
      defaults.setJson(Json::object(), AwardStarControlKey);
    }
    // Only the "never again" value is reset, so a new version may ask for a rating once more while
    // an ordinary count is kept.
    if (QKConfig::readIntegerWithKey(BaseCounterKey, 0) == kNeverPromptAgain) QKConfig::setIntegerValue(0, BaseCounterKey);
    // Clearing the flag lets getCreditsAfterInstalled() ask again for each new version.
    if (defaults.boolForKey(AppLoginToGetCreditsKey)) defaults.setBool(false, AppLoginToGetCreditsKey);
  }
  defaults.setString(version, AppInnerVersionKey);
  (void)defaults.synchronize();
}

void AppContext::applicationDidBecomeActive() {
  // Replaces a running poll instead of adding one, so each activation starts the five seconds
  // afresh.
  if (NSUserDefaults::standardUserDefaults().boolForKey(FeedBackPendingKey)) loopCheckFeedBack(false);
  if (koludravo_) koludravo_->applicationDidBecomeActive();
  // The document scan runs on a background queue so activation does not wait for it. The block
  // captures nothing and looks the library up when it runs.
  Dispatch::asyncGlobal([] {
    if (auto library = LibraryServices::shared()) library->scanDocuments();
  });
}

void AppContext::applicationDidEnterBackground() {
  NSNotificationCenter::defaultCenter().postNotificationName(AppDidEnterBackgroundNotificationKey);
}

void AppContext::applicationWillEnterForeground() {
  NSNotificationCenter::defaultCenter().postNotificationName(AppWillEnterForegroundNotificationKey);
}

// ---- Feedback-reply poll ----

void AppContext::loopCheckFeedBack(bool stop) {
  // The old timer goes in both cases: stopping needs nothing more, and starting must not leave two
  // timers polling.
  if (loopCheckFeedBackTimer_) {
    loopCheckFeedBackTimer_->invalidate();
    loopCheckFeedBackTimer_.reset();
  }
  if (stop) return;
  loopCheckFeedBackTimer_ = NSTimer::scheduledTimerWithTimeInterval(kFeedbackPollSeconds, true, [](NSTimer&) {
    // The flag is read at every tick, so once it is cleared the timer keeps running but sends
    // nothing until someone stops it.
    if (!NSUserDefaults::standardUserDefaults().boolForKey(FeedBackPendingKey)) return;
    Analytics::sharedInstance().checkFeedbackReplies(NSBundle::mainBundle().buildSetting("KLAnalyticsKey"));
  });
}

// ---- Update check ----

void AppContext::askVersionCheck() {
  // The answer may come after the context is gone; the weak pointer turns it into a no-op and does
  // not prolong the context's life.
  std::weak_ptr<AppContext> weak = weak_from_this();
  Analytics::sharedInstance().checkUpdate([weak](const Json& answer) {
    if (auto self = weak.lock()) self->appUpdate(answer);
  });
}

void AppContext::loopCheckAppUpdate() {
  if (loopCheckAppUpdateTimer_) {
    loopCheckAppUpdateTimer_->invalidate();
    loopCheckAppUpdateTimer_.reset();
  }
  // Tested after the old timer is stopped, so calling this with updates ignored also ends a
  // running check.
  if (QKConfig::readBoolWithKey(CheckUpdateNoLongerKey, false)) return;
  std::weak_ptr<AppContext> weak = weak_from_this();
  // The context owns the timer, so a strong pointer in its block would form a cycle and neither
  // would be released.
  loopCheckAppUpdateTimer_ = NSTimer::scheduledTimerWithTimeInterval(kUpdateCheckSeconds, true, [weak](NSTimer&) {
    auto self = weak.lock();
    if (!self) return;
    // Forgets the address of the previous offer, so only a fresh answer can supply one.
    self->updateOpenUrl_.clear();
    self->askVersionCheck();
  });
}

void AppContext::appUpdate(const Json& answer) {
  if (!answer.is_object()) return;
  auto update = answer.find("update");
  // The offer may be written as true, a non-zero number, "true" or "1". Other text, such as "yes",
  // counts as no update.
  const bool offered = update != answer.end() &&
                       ((update->is_boolean() && update->get<bool>()) || (update->is_number() && update->get<double>() != 0) ||
                        (update->is_string() && (update->get<std::string>() == "true" || update->get<std::string>() == "1")));
  if (!offered) return;
  // One question at a time: an answer while the alert is open changes nothing.
  if (updateAlert_.lock()) return;
  updateOpenUrl_ = jsonText(answer, "path");
  // The button order fixes the indexes read in clickedButtonAtIndex(): ignore is 0, go to the
  // update is 1, and ask next time is 2.
  auto alert = UIAlertView::create(NSLocalizedString("HasNewVersion") + jsonText(answer, "version"),
                                   jsonText(answer, "update_log"),
                                   std::static_pointer_cast<UIAlertViewDelegate>(shared_from_this()),
                                   NSLocalizedString("IgnoreNewVersion"),
                                   {NSLocalizedString("GoUpdateVersion"), NSLocalizedString("CheckNextTime")});
  updateAlert_ = alert;
  alert->show();
  // Hourly checks pause once the question is shown; of the three answers only "next time" starts
  // them again.
  if (loopCheckAppUpdateTimer_) {
    loopCheckAppUpdateTimer_->invalidate();
    loopCheckAppUpdateTimer_.reset();
  }
}

void AppContext::willPresentAlertView(UIAlertView&) {
  // The alert view of the stand-in lays its message out left-aligned.
}

void AppContext::clickedButtonAtIndex(UIAlertView& alert, int index) {
  isRateButtonTapped_ = true;
  // Both alerts report to this delegate, so the sender's address decides which one was answered.
  // The weak pointer is reset before acting, which lets the handler show a new alert.
  if (rateAlert_.lock().get() == &alert) {
    rateAlert_.reset();
    rateAlertAnswered(index);
    return;
  }
  if (updateAlert_.lock().get() != &alert) return;
  updateAlert_.reset();
  switch (index) {
    case 0:
      QKConfig::setBoolValue(true, CheckUpdateNoLongerKey);
      break;
    case 1: {
      // Copied before the member is cleared, so the address is used for one tap only.
      const std::string url = updateOpenUrl_;
      updateOpenUrl_.clear();
      // Only web addresses leave the program.
      if (auto parsed = NSURL::URLWithString(url); parsed && (parsed->scheme() == "http" || parsed->scheme() == "https"))
        UIApplication::sharedApplication()->openURL(*parsed);
      break;
    }
    case 2:
      // Starts a full new interval, so the next question comes an hour from now at the earliest,
      // not at once.
      loopCheckAppUpdate();
      break;
    default:
      break;
  }
}

// ---- Requests ----

void AppContext::post(const std::string& url, bool referer,
                      const std::vector<std::pair<std::string, std::string>>& fields,
                      std::function<void(const Json& reply)> answer, std::function<void()> failed) {
  auto request = HttpRequest::requestWithURL(url);
  request->setRequestMethod("POST");
  Utils::addCommonHeaderWithRequest(*request);
  if (referer) request->addRequestHeader("referer", NSBundle::mainBundle().buildSetting("KLApiHost"));
  for (const auto& [name, value] : fields) request->addPostValue(name, value);
  std::weak_ptr<AppContext> weak = weak_from_this();
  // Takes the finished request off the list the destructor cancels. Both outcomes call it first,
  // so the list holds only requests still running.
  auto forget = [weak](const std::shared_ptr<HttpRequest>& done) {
    if (auto self = weak.lock()) std::erase(self->requests_, done);
  };
  request->setCompletionBlock([weak, answer, failed, forget](const std::shared_ptr<HttpRequest>& done) {
    forget(done);
    // Callers' handlers run only while the context lives; this also covers handlers that capture
    // nothing themselves.
    if (!weak.lock()) return;
    auto reply = RequestFailureLog::answerObject(*done);
    // A completed transfer can still be a failure: an error page or a body that is no JSON object
    // takes the same path as a broken connection.
    if (!reply) {
      if (failed) failed();
      return;
    }
    if (answer) answer(*reply);
  });
  request->setFailedBlock([weak, failed, forget](const std::shared_ptr<HttpRequest>& done) {
    RequestFailureLog::failed(*done);
    forget(done);
    if (weak.lock() && failed) failed();
  });
  // Listed before the start, so a request that finishes at once is still found and removed by its
  // callback.
  requests_.push_back(request);
  request->startAsynchronous();
}

bool AppContext::isCreditRetryPending() const { return DelayedPerform::hasPending(this, kCreditPerform); }

void AppContext::getCreditsAfterInstalled() {
  auto& defaults = NSUserDefaults::standardUserDefaults();
  // Called at launch, after each login and by the retry; the flag makes all of them stop once the
  // credit has been granted.
  if (defaults.boolForKey(AppLoginToGetCreditsKey)) return;
  const std::string mark = Utils::getIphoneUDID();
  const std::string uid = userID().value_or("");
  std::weak_ptr<AppContext> weak = weak_from_this();
  post(
      apiUrl("/qz/registe_credit_add"), true,
      {{"uid", uid.empty() ? "0" : uid},
       {"phone_mark", mark},
       {"source", PostSourceTag},
       {"uuid", mark},
       {"app_version", Utils::getAppVersion()}},
      [weak](const Json& reply) {
        auto self = weak.lock();
        if (!self) return;
        const std::string message = jsonText(reply, "msg");
        if (!message.empty()) {
          if (self->noticePresenter_) self->noticePresenter_(NoticeKind::Success, message, kStartNoticeSeconds);
          else BottomStatusBar::shared()->showSuccess(message, kStartNoticeSeconds);
        }
        // Only code 1 or "1" settles the credit. Any other code stores false without a retry, so
        // the next login or start asks again.
        NSUserDefaults::standardUserDefaults().setBool(jsonText(reply, "code") == "1", AppLoginToGetCreditsKey);
        (void)NSUserDefaults::standardUserDefaults().synchronize();
      },
      [weak] {
        auto self = weak.lock();
        if (!self) return;
        // Launch and login can each have a request under way. Cancelling first leaves one retry
        // pending, 30 seconds after the latest failure.
        DelayedPerform::cancelPreviousPerformRequests(self.get(), kCreditPerform);
        DelayedPerform::perform(self.get(), kCreditPerform, kCreditRetrySeconds, [weak] {
          if (auto again = weak.lock()) again->getCreditsAfterInstalled();
        });
      });
}

void AppContext::statisticsSoftActive() {
  if (NSUserDefaults::standardUserDefaults().hasKey(SoftFirstActiveKey)) return;
  const std::string uid = isUserLogined() ? userID().value_or("") : "";
  post(
      statisticsUrl("/index.php/phclient/setPhclientAmount"), false,
      {{"uid", uid.empty() ? "0" : uid},
       {"phone_mark", Utils::getIphoneUDID()},
       {"type", "phclient"},
       {"tabs", "2"},
       {"source", PostSourceTag}},
      [](const Json&) {
        // Set only on a usable answer; after a failure the key stays absent and the next start
        // reports again.
        NSUserDefaults::standardUserDefaults().setBool(true, SoftFirstActiveKey);
        (void)NSUserDefaults::standardUserDefaults().synchronize();
      },
      nullptr);
}

void AppContext::getIntegralAfterLogin() {
  const std::string uid = koludravo_ && koludravo_->userID() ? *koludravo_->userID() : "";
  std::weak_ptr<AppContext> weak = weak_from_this();
  post(
      statisticsUrl("/index.php/phclient/credit"), false,
      {{"uid", uid}, {"phone_mark", Utils::getIphoneUDID()}, {"source", PostSourceTag}},
      [weak](const Json& reply) {
        auto self = weak.lock();
        // A reply whose message is not 1 brought no credit, so nothing is shown.
        if (!self || jsonInt(reply, "message") != 1) return;
        // The setting silences only the notice; the credit request itself has already been made.
        if (!StatusBarNotificationManager::readValueWithKey(StatusBarNotificationIntegralKey)) return;
        const std::string text = formatInteger(NSLocalizedString("LoginIntegralPrompt"), jsonInt(reply, "score"));
        if (self->noticePresenter_) self->noticePresenter_(NoticeKind::Success, text, kStartNoticeSeconds);
        else BottomStatusBar::shared()->showSuccess(text, kStartNoticeSeconds);
      },
      nullptr);
}

// ---- Rating prompt ----

void AppContext::scheduleGradePrompt() {
  if (QKConfig::readIntegerWithKey(BaseCounterKey, 0) == kNeverPromptAgain) return;
  auto& defaults = NSUserDefaults::standardUserDefaults();
  // While a visit record exists the after-update prompt takes the place of the ten-minute one,
  // even when too few screens have been visited.
  if (defaults.hasKey(AwardStarControlKey)) {
    const Json visited = defaults.jsonForKey(AwardStarControlKey);
    // More than 4 means all five visits were collected, but an earlier attempt could not show the
    // prompt. With 3 visits nothing is shown and the record stays.
    if (visited.is_object() && visited.size() > 4 && !showUpdateGradePrompt()) {
      // At launch the window does not exist yet: show it once the launch
      // has made the window, on the next turn of the run loop.
      std::weak_ptr<AppContext> weak = weak_from_this();
      Dispatch::asyncMain([weak] {
        if (auto self = weak.lock()) self->showUpdateGradePrompt();
      });
    }
    return;
  }
  std::weak_ptr<AppContext> weak = weak_from_this();
  DelayedPerform::perform(this, kGradePerform, kGradePromptDelay, [weak] {
    if (auto self = weak.lock()) self->showGradeAlert();
  });
}

bool AppContext::showUpdateGradePrompt() {
  // A failed display returns before the record is removed, so the visits survive for another
  // attempt.
  if (!AwardStarViewController::displayVCWithType(1)) return false;
  auto& defaults = NSUserDefaults::standardUserDefaults();
  defaults.removeObjectForKey(AwardStarControlKey);
  (void)defaults.synchronize();
  return true;
}

void AppContext::showGradeAlert() { AwardStarViewController::displayVCWithType(0); }

void AppContext::processawardStarByKey(const std::string& key) {
  auto& defaults = NSUserDefaults::standardUserDefaults();
  // The record exists only between the update that created it and the prompt that removes it;
  // outside that time visits are ignored.
  if (!defaults.hasKey(AwardStarControlKey)) return;
  Json visited = defaults.jsonForKey(AwardStarControlKey);
  if (!visited.is_object()) visited = Json::object();
  // processVersionUpdate() stores 1 here, so visits count only after that value has dropped to 0.
  // Keys are unique, so opening one screen three times still adds a single entry.
  if (defaults.hasKey(AppNewSkinCountKey) && defaults.integerForKey(AppNewSkinCountKey) == 0) visited[key] = true;
  // Kept with its five visits when the prompt cannot show: the next start
  // shows it.
  defaults.setJson(visited, AwardStarControlKey);
  // The size is the number of different screens visited: the fifth one triggers the prompt
  // immediately, without waiting for a new start.
  if (visited.size() >= 5) (void)showUpdateGradePrompt();
  (void)defaults.synchronize();
}
