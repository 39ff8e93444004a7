/*
 * Prepares requests and web addresses with the device, theme and login values the service expects,
 * and holds small helpers for cover addresses, counts, fonts and images. Login values are added to
 * headers and addresses only after the URL's host has been compared with the hosts in the build
 * settings. The functions keep no state of their own except the device mark, so login and theme
 * are read afresh at each call.
 */
#include "common/Utils.h"

#include <algorithm>
#include <cctype>

#include "QuoralSDK/Additions/UIDevice+IdentifierAddition.h"
#include "common/LoginState.h"
#include "common/ThemeImageView.h"
#include "common/ThemeManager.h"
#include "common/ThemeState.h"
#include "foundation/NSBundle.h"
#include "foundation/NSURL.h"
#include "foundation/NSUserDefaults.h"
#include "foundation/TextEncoding.h"
#include "graphics/CGContext.h"
#include "graphics/UIFont.h"
#include "graphics/UIImage.h"
#include "net/HttpRequest.h"

namespace {

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  // Sizes are compared first because std::equal reads as many characters from b as a has. The
  // casts are needed since std::tolower is undefined for negative char values.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// A host setting is "name" or "name:port". The URL matches when its host is
// the whole name and, when the setting names a port, its port is that one.
bool urlIsOnHost(const NSURL& url, const std::string& setting) {
  // An empty setting matches no URL, so a missing host setting never lets account data through.
  if (setting.empty() || url.host().empty()) return false;
  std::string name = setting;
  std::optional<int> port;
  auto colon = setting.rfind(':');
  // A setting with brackets is not split, because its colons can belong to an IPv6 address.
  if (colon != std::string::npos && setting.find(']') == std::string::npos) {
    name = setting.substr(0, colon);
    port = std::atoi(setting.c_str() + colon + 1);
  }
  if (!equalsIgnoringCase(url.host(), name)) return false;
  if (!port) return true;
  int urlPort = url.port().value_or(url.scheme() == "https" ? 443 : 80);
  return urlPort == *port;
}

bool onSettingHost(const std::string& url, const char* settingKey) {
  auto parsed = NSURL::URLWithString(url);
  return parsed && urlIsOnHost(*parsed, NSBundle::mainBundle().buildSetting(settingKey));
}

// Asks ThemeState and not ThemeManager, so an installed provider decides the value sent.
std::string skinValue() { return ThemeState::isDayTheme() ? "1" : "2"; }

bool urlHasQuery(const std::string& text) {
  auto parsed = NSURL::URLWithString(text);
  // Text that does not parse as a URL is searched for a plain question mark instead.
  return parsed ? parsed->hasQuery() : text.find('?') != std::string::npos;
}

std::string coverVariant(const std::string& url, const char* suffix) {
  auto slash = url.rfind('/');
  auto dot = url.rfind('.');
  bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
  std::string base = hasExtension ? url.substr(0, dot) : url;
  std::string extension = hasExtension ? url.substr(dot + 1) : "";
  return base + "_" + suffix + "." + extension;
}

}  // namespace

// The request must have its URL before this call, because the host decides whether the account
// headers are added.
void Utils::addCommonHeaderWithRequest(HttpRequest& request) {
  request.setShouldContinueWhenAppEntersBackground(true);
  request.addRequestHeader("app-version", getAppVersion());
  request.addRequestHeader("app-platform", "iPhone");
  request.addRequestHeader("app-identifier", getIphoneUDID());
  request.addRequestHeader("skin", skinValue());
  if (isComicServiceHost(request.url())) {
    auto userID = LoginState::userID();
    auto userToken = LoginState::userToken();
    // Signed out, the header is left out altogether and not sent empty.
    if (!userID.empty()) request.addRequestHeader("client-uid", userID);
    if (!userToken.empty()) request.addRequestHeader("client-token", userToken);
    // The push token identifies the device: only the service's hosts get it.
    auto deviceToken = NSUserDefaults::standardUserDefaults().stringForKey(AppDeviceTokenDefaultsKey);
    if (deviceToken && !deviceToken->empty()) request.addRequestHeader("app-devicetoken", *deviceToken);
  }
  // A redirect hop that leaves the comic service's hosts drops the account
  // headers and the service's cookies.
  const auto& bundle = NSBundle::mainBundle();
  // Set for every request, whatever its first host. The three settings are the same ones
  // isComicServiceHost checks, and the two lists have to stay in step.
  request.setAccountHeaderScope({"client-uid", "client-token", "app-devicetoken"},
                                {bundle.buildSetting("KLApiHost"), bundle.buildSetting("KLStatisticsHost"),
                                 bundle.buildSetting("KLWebHost")});
}

void Utils::addDefalutPostDataRequest(HttpRequest& request) {
  request.setShouldContinueWhenAppEntersBackground(true);
  auto userID = LoginState::userID();
  request.addPostValue("phone_mark", getIphoneUDID());
  // The field is always present; a signed-out user is sent as "0".
  request.addPostValue("uid", userID.empty() ? "0" : userID);
  request.addPostValue("source", PostSourceTag);
}

// Same fields as addDefalutPostDataRequest but without "uid", for posts that go by the device
// alone.
void Utils::addPostDataByPhoneKeyForRequest(HttpRequest& request) {
  request.setShouldContinueWhenAppEntersBackground(true);
  request.addPostValue("phone_mark", getIphoneUDID());
  request.addPostValue("source", PostSourceTag);
}

// Looked up on the first call and kept. When no identifier is found, the empty string is kept in
// the same way.
std::string Utils::getIphoneUDID() {
  // The interfaces do not change while the program runs.
  static const std::string mark = UIDeviceIdentifierAddition::uniqueGlobalDeviceIdentifier().value_or("");
  return mark;
}

std::string Utils::getAppVersion() { return NSBundle::mainBundle().bundleVersion(); }

bool Utils::isWebHost(const std::string& url) { return onSettingHost(url, "KLWebHost"); }

// Wider than isWebHost: these hosts may get the account headers, while only the web host gets the
// login in its address.
bool Utils::isComicServiceHost(const std::string& url) {
  return onSettingHost(url, "KLApiHost") || onSettingHost(url, "KLStatisticsHost") || onSettingHost(url, "KLWebHost");
}

std::string Utils::uriWithLoginInfo(const std::string& url) {
  if (!isWebHost(url)) return url;
  // The query ends where a fragment begins; the fragment never reaches the
  // server, so the login query goes in front of it.
  const auto hash = url.find('#');
  // Without a fragment hash is npos, and substr then takes the whole address.
  std::string result = url.substr(0, hash);
  const std::string fragment = hash == std::string::npos ? "" : url.substr(hash);
  auto userID = LoginState::userID();
  if (!userID.empty()) {
    // Escaped as query values: an id or token holding "?", "&", "#" or a
    // space would otherwise break the address or lose the values.
    const auto& reserved = NSURL::reservedForQueryValue();
    std::string login = "lumeta_uid=" + NSURL::percentEscape(userID, reserved);
    auto userToken = LoginState::userToken();
    if (!userToken.empty()) login += "&lumeta_token=" + NSURL::percentEscape(userToken, reserved);
    result += (urlHasQuery(result) ? "&" : "?") + login;
  }
  // The query is tested again because the login part may just have added the first question mark.
  result += (urlHasQuery(result) ? "&" : "?") + std::string("skin=") + skinValue();
  return result + fragment;
}

std::string Utils::checkIsValidWebUrl(const std::string& url) {
  auto parsed = NSURL::URLWithString(url);
  if (parsed && !parsed->scheme().empty()) return url;
  return "http://" + url;
}

// Keeps only pieces with exactly one equals sign: "a=1&b&c=2=3&d=%20" gives a as "1" and d as a
// space. Names stay escaped, and a repeated name keeps its last value. A URL without a query gives
// an empty object, one that does not parse gives nullopt.
std::optional<Json> Utils::queryParameters(const std::string& url) {
  auto parsed = NSURL::URLWithString(url);
  if (!parsed) return std::nullopt;
  Json result = Json::object();
  const std::string& query = parsed->query();
  std::size_t start = 0;
  // The last piece sets end to the query's size, so start becomes one more than that and the loop
  // stops.
  while (parsed->hasQuery() && start <= query.size()) {
    auto end = query.find('&', start);
    if (end == std::string::npos) end = query.size();
    std::string piece = query.substr(start, end - start);
    auto equals = piece.find('=');
    if (equals != std::string::npos && piece.find('=', equals + 1) == std::string::npos) {
      auto value = NSURL::percentUnescape(piece.substr(equals + 1));
      // Unescaping can produce bytes that are not UTF-8; such a pair is left out.
      if (TextEncoding::isValidUtf8(value)) result[piece.substr(0, equals)] = value;
    }
    start = end + 1;
  }
  return result;
}

std::string Utils::makeSmallSizeCoverUrl(const std::string& url) { return coverVariant(url, "s"); }
std::string Utils::makeMiddleSizeCoverUrl(const std::string& url) { return coverVariant(url, "m"); }
std::string Utils::makeBigSizeCoverUrl(const std::string& url) { return coverVariant(url, "b"); }

std::shared_ptr<UIImage> Utils::shrinkImage(const std::shared_ptr<UIImage>& image, double factor) {
  if (!image) return nullptr;
  CGSize size{image->size().width * factor, image->size().height * factor};
  // A side shorter than 1 gives no image, which also covers zero and negative factors.
  if (size.width < 1 || size.height < 1) return nullptr;
  // Scale 1 makes one pixel per unit of size: 300 x 400 with factor 0.5 gives 150 x 200 pixels.
  // The result must be fetched before the matching end call removes the context.
  UIGraphicsBeginImageContextWithOptions(size, false, 1);
  image->drawInRect(CGRect{{0, 0}, size});
  auto result = UIGraphicsGetImageFromCurrentImageContext();
  UIGraphicsEndImageContext();
  return result;
}

// Dropping the last four digits divides by ten thousand and rounds down: "123456" gives "12" and
// "19999" gives "1", each followed by the localized unit. Shorter counts stay as they are.
std::string Utils::changeArabic(const std::string& count) {
  auto length = TextEncoding::utf16Length(count);
  if (length < 5) return count;
  return TextEncoding::truncateUtf16(count, length - 4) + NSLocalizedString("Wan");
}

std::shared_ptr<UIFont> Utils::coreTextFontWithSize(double size) {
  auto font = UIFont::fontWithName("Helvetica-Light", size);
  // The named font may be absent, so the system font of the same size stands in.
  return font ? font : UIFont::systemFontOfSize(size);
}

// The active theme's image at the time of the call; ask again after a theme change.
std::shared_ptr<UIImage> Utils::backgroundImage() { return ThemeManager::sharedInstance().imageNamed("bg"); }

std::shared_ptr<ThemeImageView> Utils::makeCellSelectBgWithHeight(double height) {
  auto view = ThemeImageView::create();
  view->setImageName("cell_selected_bg", 6, 6);
  CGRect frame = view->frame();
  // Only the height is set; the caller or the layout has to give the width.
  frame.size.height = height;
  view->setFrame(frame);
  return view;
}
