/*
 * Builds the window at launch, then turns pushes and invoke links into screens. A push is unpacked
 * into the click members and dispatched by type, while an invoke link is mostly served straight
 * from its query. Targets that need details from the service go through getClickInfo(), whose
 * reply handleClickInfo() turns into a screen. Requests are sent by post(), which holds them in
 * requests_ until they end, and callbacks that use the delegate hold it weakly. Launch has to
 * build the window and the navigation stack before a link or a push can be shown.
 */
#include "shell/AppDelegate.h"

#include <cctype>
#include <cstdio>

#include "common/JsonNumbers.h"
#include "QuoralSDK/RequestFailureLog.h"
#include "common/ThemeManager.h"
#include "common/Utils.h"
#include "common/WebViewController.h"
#include "foundation/NSBundle.h"
#include "foundation/NSUserDefaults.h"
#include "net/HttpRequest.h"
#include "net/RemoteImageLoader.h"
#include "services/PushService.h"
#include "shell/AppContext.h"
#include "shell/CatalogueServices.h"
#include "shell/KoluDravoAuthorizeViewController.h"
#include "shell/ReaderServices.h"
#include "ui/UIScreen.h"
#include "widgets/BottomStatusBar.h"

namespace {

constexpr double kDelegateNoticeSeconds = 1.5;

// A value of a reply or a query as text: text as it stands, integers as digits.
std::string textOf(const Json& object, const char* key) {
  if (!object.is_object()) return "";
  auto found = object.find(key);
  if (found == object.end()) return "";
  if (found->is_string()) return found->get<std::string>();
  // A fraction or a number past the range of long long is no id.
  if (auto whole = JsonNumbers::wholeNumber(*found)) return std::to_string(*whole);
  // Null, booleans, fractions and nested values all read as "", so a caller can't tell them from a
  // missing key.
  return "";
}

// The number 0 counts as text, because textOf() turns it into "0"; an empty string or a null
// counts as absent.
bool hasText(const Json& object, const char* key) {
  return object.is_object() && object.contains(key) && !textOf(object, key).empty();
}

// The decimal value of the text's leading digits; 0 without any.
int leadingInt(const std::string& text) {
  long long value = 0;
  std::size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  bool negative = false;
  // The i++ steps over the sign while reading it. So " -12ab" gives -12, and "+-5" gives 0 because
  // the second sign is no digit.
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])) && value < 1000000000; ++i)
    value = value * 10 + (text[i] - '0');
  return static_cast<int>(negative ? -value : value);
}

// The fallback stands in for a missing key, null, an array or object, and a number that
// intNumber() yields nothing for. Text without digits gives 0 instead: with fallback 1, {"od":
// null} reads as 1 but {"od": "x"} reads as 0.
int intOf(const Json& object, const char* key, int fallback) {
  if (!object.is_object()) return fallback;
  auto found = object.find(key);
  if (found == object.end() || found->is_null()) return fallback;
  if (found->is_number()) return JsonNumbers::intNumber(*found).value_or(fallback);
  if (found->is_string()) return leadingInt(found->get<std::string>());
  if (found->is_boolean()) return found->get<bool>() ? 1 : 0;
  return fallback;
}

// The address has to parse as a whole first; text that doesn't parse counts as no web address.
bool isWebAddress(const std::string& url) {
  auto parsed = NSURL::URLWithString(url);
  return parsed && (parsed->scheme() == "http" || parsed->scheme() == "https");
}

}  // namespace

// The constructor is private, so make_shared can't be used here. The delegate must be owned by a
// shared pointer, since weak_from_this() and shared_from_this() depend on it.
AppDelegate::Ptr AppDelegate::create() { return Ptr(new AppDelegate()); }

AppDelegate::Ptr AppDelegate::shared() {
  return std::dynamic_pointer_cast<AppDelegate>(UIApplication::sharedApplication()->delegate());
}

// By now the weak pointers held in the request blocks have expired, so a block that runs during
// cancel() can't erase from requests_ while this loop walks it.
AppDelegate::~AppDelegate() {
  if (clickInfoRequest_) clickInfoRequest_->cancel();
  for (auto& request : requests_) request->cancel();
}

// ---- Launch ----

bool AppDelegate::didFinishLaunchingWithOptions(UIApplication& app, const Json& launchOptions) {
  KoluDravoAuthorizeViewController::installAsDefaultPresenter();

  AppContext::sharedContext()->startApp();
  // The observer blocks take the weak pointer, so the notification center doesn't keep the
  // delegate alive through them.
  std::weak_ptr<AppDelegate> weak = weak_from_this();
  themeObserver_ = NSNotificationCenter::defaultCenter().addObserver(ThemeChangedEventKey, [weak](const NSNotification&) {
    if (auto self = weak.lock()) self->setThemeInfo();
  });
  window_ = UIWindow::create(UIScreen::mainScreen().bounds());
  viewController_ = MainViewController::create();
  navController_ = UIBGNavigationController::initWithRootViewController(viewController_);
  navController_->setNavigationBarHidden(true);
  window_->setRootViewController(navController_);
  if (auto bar = navController_->navigationBar()) bar->setBackgroundColor(UIColor::clearColor());
  // The observer only reports later changes, so the current theme is applied once by hand, after
  // the window exists.
  setThemeInfo();
  // Set before the launch push is looked at, because handleRemoteNotification() overwrites it with
  // the type of the push.
  clickType_ = kLaunchClickType;
  window_->makeKeyAndVisible();

  PushService::registerForRemoteNotificationTypes(UIRemoteNotificationTypeBadge | UIRemoteNotificationTypeSound |
                                                 UIRemoteNotificationTypeAlert);
  // A push that started the program arrives in the launch options. It is handled directly, without
  // the application state check of didReceiveRemoteNotification(), and only after the root screen
  // and window are up, because dispatchPush() does nothing without a root screen.
  if (launchOptions.is_object()) {
    auto payload = launchOptions.find(UIApplicationLaunchOptionsRemoteNotificationKey);
    if (payload != launchOptions.end() && payload->is_object()) handleRemoteNotification(*payload);
  }
  loginObserver_ = NSNotificationCenter::defaultCenter().addObserver(UserLoginNotificationKey, [weak](const NSNotification&) {
    if (auto self = weak.lock()) self->loginSuccess();
  });
  // openURL() compares the scheme of incoming addresses with this same build setting, so both
  // places must keep using one key.
  MessagingShare::registerApp(NSBundle::mainBundle().buildSetting("KLMessagingAppId"));
  app.setApplicationIconBadgeNumber(0);
  return true;
}

void AppDelegate::setThemeInfo() {
  // The theme observer is registered before the window is made, so a change reported in between
  // finds no window here.
  if (window_) window_->setBackgroundColor(UIColor::colorWithPatternImage(Utils::backgroundImage()));
}

// ---- Life cycle ----

void AppDelegate::applicationDidBecomeActive(UIApplication& app) {
  AppContext::sharedContext()->applicationDidBecomeActive();
  app.setApplicationIconBadgeNumber(0);
}

void AppDelegate::applicationDidEnterBackground(UIApplication&) {
  AppContext::sharedContext()->applicationDidEnterBackground();
}

void AppDelegate::applicationWillEnterForeground(UIApplication&) {
  AppContext::sharedContext()->applicationWillEnterForeground();
}

void AppDelegate::applicationDidReceiveMemoryWarning(UIApplication&) {
  RemoteImageLoader::shared().clearMemory();
}

unsigned AppDelegate::supportedInterfaceOrientationsForWindow(UIApplication&, const std::shared_ptr<UIWindow>&) {
  return UIInterfaceOrientationMaskAll;
}

// ---- URLs ----

bool AppDelegate::handleOpenURL(UIApplication& app, const NSURL& url) { return openURL(app, url, "", Json()); }

bool AppDelegate::openURL(UIApplication&, const NSURL& url, const std::string&, const Json&) {
  const std::string& scheme = url.scheme();
  const std::string& messagingId = NSBundle::mainBundle().buildSetting("KLMessagingAppId");
  // Without the empty check, an address with an empty scheme would match a build setting that has
  // no value. The delegate passes itself along to take the answer in onResp().
  if (!messagingId.empty() && scheme == messagingId) return MessagingShare::handleOpenURL(url, shared_from_this());
  if (scheme == kDravoScheme) return AppContext::sharedContext()->handleOpenURL(url.absoluteString());
  if (scheme == kInvokeScheme) return handleWebLinkInvoke(url);
  return true;
}

// Neither step is animated, since the callers go on to present a new screen at once and UIKit can
// drop a presentation that starts during a running transition.
void AppDelegate::resetNavigation() {
  if (!navController_) return;
  navController_->popToRootViewControllerAnimated(false);
  if (navController_->presentedViewController()) navController_->dismissModalViewControllerAnimated(false);
}

// The return to the root screen comes before the query is checked, so a refused link also closes
// what was open. False means that the type or a field it requires is missing or out of range.
bool AppDelegate::handleWebLinkInvoke(const NSURL& url) {
  resetNavigation();
  const Json query = Utils::queryParameters(url.absoluteString()).value_or(Json::object());
  if (!hasText(query, "clicktype")) return false;
  const int type = leadingInt(textOf(query, "clicktype"));
  // Text without leading digits was read as 0 and is refused here too.
  if (type < 1 || type > 13) return false;
  switch (type) {
    case 1:
      if (!hasText(query, "cataid")) return false;
      openCustomColumn(textOf(query, "clickname"), textOf(query, "cataid"));
      return true;
    case 2: {
      if (!hasText(query, "comicid")) return false;
      const std::string order = textOf(query, "clickorder");
      // A missing order becomes 1: "clicktype=2&comicid=77" opens comic 77 with order 1. An order
      // given as "x" is passed on as 0.
      openSummary(textOf(query, "comicname"), textOf(query, "comicid"), order.empty() ? 1 : leadingInt(order));
      return true;
    }
    case 3:
      if (!hasText(query, "chapterid")) return false;
      // The link names only the chapter, while the detail page under the reader needs the comic as
      // well. The target is stored in the members first because getClickInfo() reads it from
      // there.
      clickId_ = textOf(query, "chapterid");
      clickType_ = 3;
      getClickInfo();
      return true;
    case 4:
      if (!hasText(query, "url")) return false;
      openWebPage(textOf(query, "clickname"), textOf(query, "url"));
      return true;
    case 5:
      // Opened as it stands, and only when it is a web address.
      openExternally(textOf(query, "url"));
      return true;
    default:
      // Only 6 to 13 get this far, given the range check above and the cases before.
      if (type <= 9) viewController_->navigateByClickType(type);
      else viewController_->locatedTabstripByClickType(type);
      return true;
  }
}

// ---- Pushes ----

void AppDelegate::didReceiveRemoteNotification(UIApplication& app, const Json& userInfo) {
  // A push that arrives while the program is in front is not acted on.
  if (app.applicationState() == UIApplicationStateActive) return;
  handleRemoteNotification(userInfo);
}

void AppDelegate::handleRemoteNotification(const Json& userInfo) {
  UIApplication::sharedApplication()->setApplicationIconBadgeNumber(0);
  resetNavigation();
  // A push without "pkaps" is read as an empty object, so its type becomes 0 and dispatchPush()
  // falls back to channel 6. A payload {"ct": "3", "id": 81} gives type 3, id "81", order 1 and an
  // empty name.
  const Json pkaps = userInfo.is_object() && userInfo.contains("pkaps") ? userInfo["pkaps"] : Json::object();
  clickType_ = intOf(pkaps, "ct", 0);
  clickId_ = textOf(pkaps, "id");
  clickOrder_ = intOf(pkaps, "od", 1);
  clickName_ = textOf(pkaps, "cn");
  dispatchPush();
}

void AppDelegate::dispatchPush() {
  if (!viewController_) return;
  if (clickType_ >= 6 && clickType_ <= 9) {
    viewController_->navigateByClickType(clickType_);
  } else if (clickType_ >= 10 && clickType_ <= 13) {
    viewController_->locatedTabstripByClickType(clickType_);
  } else if (clickType_ == 1) {
    openCustomColumn(clickName_, clickId_);
  } else if (clickType_ >= 2 && clickType_ <= 5) {
    // A push of these types carries just an id, so the screen opens later, when the service has
    // answered.
    getClickInfo();
  } else {
    // Types outside 1 to 13, such as 0 or 14, still lead to a channel, whereas an invoke link with
    // such a type is refused.
    viewController_->navigateByClickType(6);
  }
}

// ---- Presenting ----

void AppDelegate::presentByRoot(const UIViewController::Ptr& screen) {
  if (navController_) navController_->presentModalViewController(screen, true);
}

// Starts from the screen in front, which may itself be a presented one; the root navigation
// controller steps in when there is none.
void AppDelegate::presentByVisible(const UIViewController::Ptr& screen) {
  if (!navController_) return;
  auto visible = navController_->visibleViewController();
  if (visible) visible->presentModalViewController(screen, true);
  else navController_->presentModalViewController(screen, true);
}

void AppDelegate::openCustomColumn(const std::string& title, const std::string& cateId) {
  auto catalogue = CatalogueServices::shared();
  // Both the service and the screen it makes may be null, and then nothing opens. The screen gets
  // a navigation controller of its own because it is presented, not pushed onto the root one.
  auto column = catalogue ? catalogue->customColumnController(title, cateId) : nullptr;
  if (column) presentByVisible(UIBGNavigationController::initWithRootViewController(column));
}

void AppDelegate::openSummary(const std::string& name, const std::string& comicId, int order) {
  auto catalogue = CatalogueServices::shared();
  auto summary = catalogue ? catalogue->summaryViewController(name, comicId, order) : nullptr;
  if (summary) presentByRoot(UIBGNavigationController::initWithRootViewController(summary));
}

void AppDelegate::openWebPage(const std::string& title, const std::string& url) {
  auto page = WebViewController::initWithTitle(title);
  page->openURL(url);
  presentByRoot(UIBGNavigationController::initWithRootViewController(page));
}

bool AppDelegate::openExternally(const std::string& url) {
  if (!isWebAddress(url)) return false;
  // isWebAddress() has just parsed the same text, so the result is not null and can be
  // dereferenced below.
  auto parsed = NSURL::URLWithString(url);
  return UIApplication::sharedApplication()->openURL(*parsed);
}

// ---- Notice extra ----

void AppDelegate::getClickInfo() {
  // One request at a time: the running one and its overlay go.
  if (clickInfoRequest_) {
    clickInfoRequest_->cancel();
    // The erase compares with clickInfoRequest_, so the member must be reset afterwards; once
    // reset, it would no longer match the entry to remove.
    std::erase(requests_, clickInfoRequest_);
    clickInfoRequest_.reset();
  }
  hideHUD();
  auto window = UIApplication::sharedApplication()->keyWindow();
  auto visible = navController_ ? navController_->visibleViewController() : nullptr;
  // The overlay goes over the visible screen, or over the key window if there is no such screen.
  // With neither, the request is still sent, just without an overlay.
  auto host = visible ? visible->view() : (window ? std::static_pointer_cast<UIView>(window) : nullptr);
  if (host) {
    HUD_ = ProgressHUD::create(window ? std::static_pointer_cast<UIView>(window) : host);
    HUD_->setDelegate(std::static_pointer_cast<ProgressHUDDelegate>(shared_from_this()));
    host->addSubview(HUD_);
    HUD_->setLabelText("加载中...");
    HUD_->show(true);
  }
  std::weak_ptr<AppDelegate> weak = weak_from_this();
  // Copied because a push of type 1 or 6 to 13 rewrites the members without cancelling a request
  // that is still running.
  const int type = clickType_;
  const std::string id = clickId_;
  const int order = clickOrder_;
  const std::string name = clickName_;
  post("/apis/client/getNoticeExtra", {{"ct", std::to_string(type)}, {"id", id}}, true,
       [weak, type, id, order, name](const Json& reply) {
         auto self = weak.lock();
         if (!self) return;
         // The finished request is dropped before the reply is handled, so a following
         // getClickInfo() doesn't find it and cancel it.
         self->clickInfoRequest_.reset();
         self->hideHUD();
         self->handleClickInfo(type, id, order, name, reply);
       },
       [weak] {
         auto self = weak.lock();
         if (!self) return;
         self->clickInfoRequest_.reset();
         self->clickInfoFailed();
       },
       &clickInfoRequest_);
}

void AppDelegate::hideHUD() {
  // HUD_ stays set here and is cleared in hudWasHidden(), so hiding twice or without an overlay
  // needs no special care from callers.
  if (HUD_) HUD_->hide(true);
}

void AppDelegate::hudWasHidden(const std::shared_ptr<ProgressHUD>& hud) {
  if (!hud) return;
  hud->removeFromSuperview();
  // An old overlay may finish hiding after getClickInfo() has put up a new one. The comparison
  // keeps HUD_ pointing at the new one, which still has to be hidden later.
  if (hud == HUD_) HUD_.reset();
}

// Also reached when the service answers but post() finds no usable JSON object in the reply.
void AppDelegate::clickInfoFailed() {
  hideHUD();
  BottomStatusBar::shared()->showError(NSLocalizedString("NetFailed"), kDelegateNoticeSeconds);
}

void AppDelegate::handleClickInfo(int type, const std::string& id, int order, const std::string& name,
                                  const Json& reply) {
  // A missing code reads as 0, so such a reply opens nothing and shows no notice. The text "1" is
  // accepted like the number 1.
  if (intOf(reply, "code", 0) != 1) return;
  const Json data = reply.contains("data") ? reply["data"] : Json();
  const bool emptyData = !data.is_object() || data.empty();
  switch (type) {
    case 2:
      if (emptyData) return;
      // This reply names the comic under "comicName" and the id comes from the request, while a
      // reply for type 3 brings "comic_name" and "comic_id" itself.
      openSummary(textOf(data, "comicName"), id, order);
      break;
    case 3: {
      if (emptyData) return;
      auto catalogue = CatalogueServices::shared();
      auto summary = catalogue ? catalogue->summaryViewController(textOf(data, "comic_name"), textOf(data, "comic_id"), order)
                               : nullptr;
      // The reader is shown on the navigation controller of the detail page, so without that page
      // it isn't opened either.
      if (!summary) return;
      auto nav = UIBGNavigationController::initWithRootViewController(summary);
      Json props = Json::object();
      const std::pair<const char*, const char*> fields[] = {
          {ReaderPropsKey::bookId, "comic_id"},       {ReaderPropsKey::bookName, "comic_name"},
          {ReaderPropsKey::chapterId, "chapter_id"},  {ReaderPropsKey::authorId, "kolu_user_id"},
          {ReaderPropsKey::shareImgUrl, "cover"},     {ReaderPropsKey::jsonUrl, "jsonURL"},
          {ReaderPropsKey::chapterName, "chapter_name"}};
      for (const auto& [prop, field] : fields) {
        // Fields missing from the reply are left out of the props. Numbers become text, so a
        // chapter_id of 512 is passed as "512".
        if (data.contains(field)) props[prop] = textOf(data, field);
      }
      props[ReaderPropsKey::pageNo] = "1";
      props[ReaderPropsKey::recent] = false;
      // The reader is given the navigation controller before that is presented. Without a reader
      // service the detail page comes up alone.
      if (auto reader = ReaderServices::shared()) reader->showVCWithProps(props, true, {}, true, nav);
      presentByVisible(nav);
      break;
    }
    case 4:
      openWebPage(name, textOf(data, "url"));
      break;
    case 5: {
      // Data that is no object also reads as "" here, so this check covers an empty reply as well.
      const std::string url = textOf(data, "url");
      if (url.empty()) return;
      // The login info is added first, so openExternally() checks the scheme of the final address
      // and not of the one in the reply.
      openExternally(Utils::checkIsValidWebUrl(Utils::uriWithLoginInfo(url)));
      break;
    }
    default:
      break;
  }
}

// ---- Requests ----

void AppDelegate::post(const std::string& path, const std::vector<std::pair<std::string, std::string>>& fields,
                       bool phoneKey, std::function<void(const Json&)> answer, std::function<void()> failed,
                       std::shared_ptr<HttpRequest>* keep) {
  // The setting has to be a bare host, because the scheme is put in front of it and the same text
  // is sent as the referer.
  const std::string host = NSBundle::mainBundle().buildSetting("KLApiHost");
  auto request = HttpRequest::requestWithURL("http://" + host + path);
  request->setRequestMethod("POST");
  Utils::addCommonHeaderWithRequest(*request);
  request->addRequestHeader("referer", host);
  if (phoneKey) Utils::addPostDataByPhoneKeyForRequest(*request);
  else Utils::addDefalutPostDataRequest(*request);
  for (const auto& [name, value] : fields) request->addPostValue(name, value);
  std::weak_ptr<AppDelegate> weak = weak_from_this();
  // The blocks receive the finished request as an argument. Capturing it instead would make the
  // request own itself through its blocks.
  auto forget = [weak](const std::shared_ptr<HttpRequest>& done) {
    if (auto self = weak.lock()) std::erase(self->requests_, done);
  };
  // A reply counts only when it is a 2xx answer holding a JSON object.
  request->setCompletionBlock([forget, answer, failed](const std::shared_ptr<HttpRequest>& done) {
    // Taken off the list before the answer runs, since the answer may start another request that
    // changes requests_.
    forget(done);
    if (const auto reply = RequestFailureLog::answerObject(*done)) {
      if (answer) answer(*reply);
    } else if (failed) {
      failed();
    }
  });
  request->setFailedBlock([forget, failed](const std::shared_ptr<HttpRequest>& done) {
    RequestFailureLog::failed(*done);
    forget(done);
    if (failed) failed();
  });
  // The request is listed and handed to the caller before it starts. A block that ran first would
  // find nothing to erase or reset, and the finished request would then be stored for good.
  requests_.push_back(request);
  if (keep) *keep = request;
  request->startAsynchronous();
}

// ---- Device token ----

std::string AppDelegate::deviceTokenText(const Data& token) {
  static const char digits[] = "0123456789abcdef";
  std::string text;
  for (std::size_t i = 0; i < token.size(); ++i) {
    // The space goes before bytes 4, 8 and so on, which leaves none at the end: the bytes 01 AB FF
    // 00 7C become "01abff00 7c".
    if (i > 0 && i % 4 == 0) text += ' ';
    text += digits[token[i] >> 4];
    text += digits[token[i] & 0x0F];
  }
  return text;
}

void AppDelegate::didRegisterForRemoteNotificationsWithDeviceToken(UIApplication&, const Data& deviceToken) {
  // The key is written only once the service has accepted a token, so an upload that failed is
  // tried again at the next registration.
  if (NSUserDefaults::standardUserDefaults().hasKey(kDeviceTokenKey)) return;
  sendTokenWithToken(deviceTokenText(deviceToken), AppContext::sharedContext()->userID());
}

void AppDelegate::sendTokenWithToken(const std::string& token, const std::optional<std::string>& userID) {
  const std::string uid = userID.value_or("");
  post("/apis/client/saveDeviceToken", {{"kolu_user_id", uid}, {"app_devicetonken", token}}, true,
       [token, uid](const Json& reply) {
         // Nothing is stored unless the service confirms with code 1. The captured token and user
         // are the ones that were sent, even if another user has logged in meanwhile.
         if (intOf(reply, "code", 0) != 1) return;
         auto& defaults = NSUserDefaults::standardUserDefaults();
         defaults.setString(token, kDeviceTokenKey);
         defaults.setString(uid, kUserIdKey);
         (void)defaults.synchronize();
       },
       nullptr);
}

void AppDelegate::loginSuccess() {
  auto& defaults = NSUserDefaults::standardUserDefaults();
  const auto saved = defaults.stringForKey(kUserIdKey);
  const auto token = defaults.stringForKey(kDeviceTokenKey);
  const auto current = AppContext::sharedContext()->userID();
  // The token is sent again when it was last stored for another user: with "12" saved and "15"
  // logged in it goes out under "15", with "12" logged in it doesn't. Without a stored token there
  // is nothing to send yet, and the registration will use the current user.
  if (token && (!saved || *saved != current.value_or(""))) sendTokenWithToken(*token, current);
  defaults.setString(current.value_or(""), kUserIdKey);
  (void)defaults.synchronize();
}

// ---- Messaging app ----

bool AppDelegate::sendMessagingShare(const MessagingSendMessageRequest& request) {
  // Remembered before sending because the answer doesn't bring the scene back to onResp(), which
  // reports "2" for the timeline and "1" for other scenes.
  shareWithPYQ_ = request.scene == MessagingSceneTimeline;
  if (!MessagingShare::sendReq(request)) return false;
  messagingSharePending_ = true;
  return true;
}

void AppDelegate::onResp(const MessagingResponse& response) {
  if (!messagingSharePending_) return;
  // Cleared before the result is checked, so a cancelled or failed share uses up the wait too, and
  // a second answer is ignored.
  messagingSharePending_ = false;
  if (response.errCode != MessagingSuccess) return;
  post("/apis/client/shareTodo", {{"share_type", shareWithPYQ_ ? "2" : "1"}}, false,
       [](const Json& reply) {
         // The notice depends on the message alone; a reply without one, or a failed request,
         // shows nothing to the user.
         const std::string message = textOf(reply, "message");
         if (!message.empty()) BottomStatusBar::shared()->showSuccess(message, kDelegateNoticeSeconds);
       },
       nullptr);
}
