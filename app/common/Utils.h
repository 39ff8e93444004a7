#pragma once
// How every request to the comic service is dressed (common headers, the two
// sets of form fields, the device mark, the login query on the service's own
// web pages) and small shared operations many screens use.
//
// Account data (the "client-uid" and "client-token" headers, the login
// query) goes only to the comic service's own hosts: the build settings
// KLApiHost, KLStatisticsHost and KLWebHost. Requests to any other host get
// the common headers without it.

#include <memory>
#include <optional>
#include <string>

#include "foundation/Types.h"

class HttpRequest;
class UIImage;
class UIFont;
class ThemeImageView;

inline constexpr char AppDeviceTokenDefaultsKey[] = "app-devicetoken";
inline constexpr char PostSourceTag[] = "appiphone";

class Utils {
 public:
  // In order: continue in background, "app-version", "app-platform"
  // ("iPhone"), "app-identifier" (device mark), "skin" ("1" day, "2" night),
  // then to the comic service's hosts only "client-uid" and "client-token"
  // (each when not empty) and "app-devicetoken" when one is stored.
  static void addCommonHeaderWithRequest(HttpRequest& request);
  // "phone_mark", "uid" (the user id, "0" when logged out), "source".
  static void addDefalutPostDataRequest(HttpRequest& request);
  // "phone_mark", "source"; the endpoint adds its own "uid".
  static void addPostDataByPhoneKeyForRequest(HttpRequest& request);

  // The device mark; "" when no interface has a hardware address.
  static std::string getIphoneUDID();
  // "CFBundleVersion" of the bundle.
  static std::string getAppVersion();

  // Pages on the web host (whole host name, any case; the port too when the
  // setting names one) get "lumeta_uid=...&lumeta_token=..." when logged in
  // and "skin=1|2", each after "?" or "&". Other URLs come back unchanged.
  static std::string uriWithLoginInfo(const std::string& url);
  // Whether the URL's host is one of the comic service's hosts.
  static bool isComicServiceHost(const std::string& url);
  static bool isWebHost(const std::string& url);

  // The URL, or "http://" + the URL when it has no scheme.
  static std::string checkIsValidWebUrl(const std::string& url);
  // The query's pairs: pieces split at "&", each of exactly one "=", values
  // percent-unescaped; later keys win. Nullopt for text that is no URL.
  static std::optional<Json> queryParameters(const std::string& url);

  // "cover.jpg" becomes "cover_s.jpg", "cover_m.jpg", "cover_b.jpg".
  static std::string makeSmallSizeCoverUrl(const std::string& url);
  static std::string makeMiddleSizeCoverUrl(const std::string& url);
  static std::string makeBigSizeCoverUrl(const std::string& url);

  // A new image of the size times `factor`, at scale 1; nullptr for no image
  // or an empty size.
  static std::shared_ptr<UIImage> shrinkImage(const std::shared_ptr<UIImage>& image, double factor);
  // Counts of 5 characters or more lose their last four and get the
  // localized "Wan" (ten thousand): "123456" gives "12万". No rounding.
  static std::string changeArabic(const std::string& count);
  // "Helvetica-Light" at the size, else the system font.
  static std::shared_ptr<UIFont> coreTextFontWithSize(double size);

  // The theme image "bg", the screens' background pattern.
  static std::shared_ptr<UIImage> backgroundImage();
  // A new selected-cell background: the theme image "cell_selected_bg"
  // stretched with caps 6 and 6, following theme changes, `height` high.
  static std::shared_ptr<ThemeImageView> makeCellSelectBgWithHeight(double height);

  // The network-failure notice: shows 0.5 s after the call, slides in from
  // the right in 0.3 s, rests 1.5 s, slides out in 0.3 s. A call while it is
  // on screen does nothing.
  static void notifyNetworkConnectFailed();
};
