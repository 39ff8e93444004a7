/*
 * Checks what the app adds to outgoing requests: common headers, default post fields and the login
 * query on web pages, with the account parts limited to the configured hosts. The inputs are
 * process-wide: host settings overridden with test hosts, a replaceable login provider, and the
 * theme and push token in the user defaults. A test sets these first, then builds a request and
 * inspects it, and the fixtures undo them afterwards. One fixture sends real requests to a demo
 * service, which reports the headers it received. The remaining tests cover small helpers for
 * URLs, counts, fonts and images.
 */
#include <gtest/gtest.h>

#include "DemoServiceTest.h"
#include "TestEnvironment.h"
#include "common/LoginState.h"
#include "common/Utils.h"
#include "foundation/NSBundle.h"
#include "foundation/NSUserDefaults.h"
#include "graphics/CGContext.h"
#include "graphics/UIFont.h"
#include "graphics/UIImage.h"
#include "net/HttpRequest.h"

namespace {

constexpr char kApi[] = "http://api.test/qz/comic";
// The host is in upper case here and in lower case in the setting, so it matches only if letter
// case is ignored. The port is part of the setting too.
constexpr char kStat[] = "http://STAT.test:8081/index.php/phclient/setDownload";
constexpr char kWeb[] = "http://web.test/u/page";

class UtilsTest : public KLTest {
 protected:
  void SetUp() override {
    KLTest::SetUp();
    NSUserDefaults::resetStandardUserDefaults();
    NSBundle::mainBundle().setSettingsOverrides(
        {{"KLApiHost", "api.test"}, {"KLStatisticsHost", "stat.test:8081"}, {"KLWebHost", "web.test"}});
  }
  void TearDown() override {
    // The provider and the overrides outlive the fixture object, so they are cleared here to keep
    // a login or a test host out of the next test.
    LoginState::setProvider(nullptr);
    NSBundle::mainBundle().setSettingsOverrides(Json::object());
    NSUserDefaults::resetStandardUserDefaults();
    KLTest::TearDown();
  }
  // Either value may be empty, which gives a login that lacks that part.
  static void logIn(const std::string& uid, const std::string& token) {
    LoginState::setProvider(std::make_shared<FixedLoginState>(uid, token));
  }
  // Writes the stored folder name directly instead of going through the theme object. The skin
  // value is then 2 instead of 1.
  static void setNight() { NSUserDefaults::standardUserDefaults().setString("night_theme.bundle", "theme_style"); }

  static HttpHeaders headersFor(const std::string& url) {
    auto request = HttpRequest::requestWithURL(url);
    Utils::addCommonHeaderWithRequest(*request);
    // Checked for each URL: besides adding headers, the helper marks the request to go on when the
    // app enters the background.
    EXPECT_TRUE(request->shouldContinueWhenAppEntersBackground());
    return request->requestHeaders();
  }
  // Order and repeats are kept, so comparing with a list also catches a header that was added
  // twice.
  static std::vector<std::string> names(const HttpHeaders& headers) {
    std::vector<std::string> result;
    for (const auto& [name, value] : headers) result.push_back(name);
    return result;
  }
  // Returns the first match. The marker tells an absent header from one that was sent with an
  // empty value.
  static std::string value(const HttpHeaders& headers, const std::string& name) {
    for (const auto& [key, v] : headers) {
      if (key == name) return v;
    }
    return "<none>";
  }
};

using Names = std::vector<std::string>;

TEST_F(UtilsTest, CommonHeadersInOrder) {
  auto loggedOut = headersFor(kApi);
  // With no login and no push token stored, the optional headers are left out entirely, not sent
  // empty.
  EXPECT_EQ(names(loggedOut), (Names{"app-version", "app-platform", "app-identifier", "skin"}));
  EXPECT_EQ(value(loggedOut, "app-version"), NSBundle::mainBundle().bundleVersion());
  EXPECT_EQ(value(loggedOut, "app-platform"), "iPhone");
  EXPECT_EQ(value(loggedOut, "app-identifier"), Utils::getIphoneUDID());
  EXPECT_EQ(value(loggedOut, "skin"), "1");

  logIn("42", "secret");
  NSUserDefaults::standardUserDefaults().setString("ab12", "app-devicetoken");
  setNight();
  auto full = headersFor(kApi);
  EXPECT_EQ(names(full), (Names{"app-version", "app-platform", "app-identifier", "skin", "client-uid", "client-token",
                                "app-devicetoken"}));
  EXPECT_EQ(value(full, "skin"), "2");
  EXPECT_EQ(value(full, "client-uid"), "42");
  EXPECT_EQ(value(full, "client-token"), "secret");
  EXPECT_EQ(value(full, "app-devicetoken"), "ab12");
}

TEST_F(UtilsTest, AccountHeadersOnlyForTheServiceHosts) {
  logIn("42", "secret");
  struct Case {
    const char* url;
    bool account;
  };
  const Case cases[] = {
      {kApi, true},
      {kStat, true},
      {kWeb, true},
      {"http://stat.test/index.php", false},        // the setting names port 8081
      {"http://images.cdn.test/p/1.jpg", false},    // page images elsewhere
      {"http://api.test.evil.example/qz", false},   // the host only starts alike
      {"http://evil.example/api.test", false},      // the host name in the path
      {"http://xapi.test/qz", false},
  };
  // The platform header is expected for all eight URLs. Without that check, a helper that added
  // nothing at all would pass the five cases that expect no account.
  for (const auto& c : cases) {
    auto headers = headersFor(c.url);
    EXPECT_EQ(value(headers, "client-uid") != "<none>", c.account) << c.url;
    EXPECT_EQ(value(headers, "client-token") != "<none>", c.account) << c.url;
    EXPECT_EQ(value(headers, "app-platform"), "iPhone") << c.url;
  }
}

// The stored push token reaches the comic service's hosts only: a Dravo
// picture on another host goes without it, as it goes without the account.
class DeviceTokenAtTheServiceTest : public SuiteDemoServiceTest<DeviceTokenAtTheServiceTest> {
 protected:
  void SetUp() override {
    SuiteDemoServiceTest::SetUp();
    // A fatal failure in the base SetUp only returns from that function, so without this check the
    // lines below would run without a working service.
    if (HasFatalFailure()) return;
    NSUserDefaults::standardUserDefaults().setString("ab12", AppDeviceTokenDefaultsKey);
    LoginState::setProvider(std::make_shared<FixedLoginState>("42", "secret"));
    // Empties the picture log, so that the single entry expected later is the request this test
    // sent.
    ASSERT_TRUE(service_->get(DemoRole::DravoOpenApi, "/test/pictures/clear").ok());
  }
  void TearDown() override {
    LoginState::setProvider(nullptr);
    NSUserDefaults::resetStandardUserDefaults();
    SuiteDemoServiceTest::TearDown();
  }
  // Sends a GET with the common headers; its answer's body.
  std::string send(const std::string& url) {
    auto request = HttpRequest::requestWithURL(url);
    Utils::addCommonHeaderWithRequest(*request);
    bool done = false;
    request->setCompletionBlock([&done](const std::shared_ptr<HttpRequest>&) { done = true; });
    // A failure ends the wait as well, so a refused request does not have to run into the limit of
    // 10 seconds.
    request->setFailedBlock([&done](const std::shared_ptr<HttpRequest>&) { done = true; });
    request->startAsynchronous();
    EXPECT_TRUE(clock.runUntil([&] { return done; }, 10));
    return request->responseString();
  }
  static std::string header(const Json& headers, const std::string& name) {
    // The service reports headers as an array of pairs, name first and value second.
    for (const auto& pair : headers)
      if (pair[0] == name) return pair[1].get<std::string>();
    return "<none>";
  }
};

TEST_F(DeviceTokenAtTheServiceTest, OnlyTheServiceHostsReceiveTheDeviceToken) {
  // The service's API host echoes what it received.
  const Json echoed = Json::parse(send(service_->url(DemoRole::Api, "/test/echo")), nullptr, false);
  // The parser was told not to throw, so an unreadable answer becomes a discarded value and fails
  // here as a plain assertion.
  ASSERT_TRUE(echoed.is_object());
  EXPECT_EQ(header(echoed["headers"], "app-devicetoken"), "ab12");
  EXPECT_EQ(header(echoed["headers"], "client-token"), "secret");

  send(service_->url(DemoRole::DravoOpenApi, "/pic/bmiddle/narrow.jpg"));
  auto log = service_->get(DemoRole::DravoOpenApi, "/test/pictures/log");
  ASSERT_TRUE(log.ok());
  const Json pictures = Json::parse(log->body, nullptr, false);
  ASSERT_TRUE(pictures.is_array() && pictures.size() == 1u) << log->body;
  // Shows that the common headers did go out with the picture request. The two absences below are
  // therefore due to the host and not to a request without headers.
  EXPECT_EQ(header(pictures[0]["headers"], "app-platform"), "iPhone");
  EXPECT_EQ(header(pictures[0]["headers"], "app-devicetoken"), "<none>");
  EXPECT_EQ(header(pictures[0]["headers"], "client-token"), "<none>");
}

// Id and token are judged separately: an empty one is left out, and the other is still sent.
TEST_F(UtilsTest, UserIdWithoutTokenAndTokenWithoutId) {
  logIn("42", "");
  auto idOnly = headersFor(kApi);
  EXPECT_EQ(value(idOnly, "client-uid"), "42");
  EXPECT_EQ(value(idOnly, "client-token"), "<none>");
  logIn("", "tok");
  auto tokenOnly = headersFor(kApi);
  EXPECT_EQ(value(tokenOnly, "client-uid"), "<none>");
  EXPECT_EQ(value(tokenOnly, "client-token"), "tok");
}

TEST_F(UtilsTest, PostFieldSets) {
  auto request = HttpRequest::requestWithURL(kApi);
  // Logged out, the uid field is sent as 0, unlike the client-uid header, which is then missing.
  Utils::addDefalutPostDataRequest(*request);
  EXPECT_TRUE(request->shouldContinueWhenAppEntersBackground());
  EXPECT_EQ(request->postValues(),
            (HttpHeaders{{"phone_mark", Utils::getIphoneUDID()}, {"uid", "0"}, {"source", "appiphone"}}));

  logIn("42", "secret");
  // A fresh request, so that the uid of 0 from the first one cannot be found in its place.
  request = HttpRequest::requestWithURL(kApi);
  Utils::addDefalutPostDataRequest(*request);
  EXPECT_EQ(value(request->postValues(), "uid"), "42");

  request = HttpRequest::requestWithURL(kApi);
  Utils::addPostDataByPhoneKeyForRequest(*request);
  // This set carries no uid even though a user is logged in at this point.
  EXPECT_EQ(request->postValues(), (HttpHeaders{{"phone_mark", Utils::getIphoneUDID()}, {"source", "appiphone"}}));
}

TEST_F(UtilsTest, LoginQueryOnTheWebHostOnly) {
  // The skin is added even without a login, so a web page can still learn the theme.
  EXPECT_EQ(Utils::uriWithLoginInfo("http://web.test/u/page"), "http://web.test/u/page?skin=1");
  logIn("42", "tok");
  // The host is matched without regard to letter case, but the URL keeps its own spelling.
  EXPECT_EQ(Utils::uriWithLoginInfo("http://WEB.test/u/page"),
            "http://WEB.test/u/page?lumeta_uid=42&lumeta_token=tok&skin=1");
  // The URL has a query already, so the addition is joined with an ampersand and not a second
  // question mark.
  EXPECT_EQ(Utils::uriWithLoginInfo("http://web.test/u/page?a=1"),
            "http://web.test/u/page?a=1&lumeta_uid=42&lumeta_token=tok&skin=1");
  // The login query belongs to the query, before any fragment.
  EXPECT_EQ(Utils::uriWithLoginInfo("http://web.test/u/page#top"),
            "http://web.test/u/page?lumeta_uid=42&lumeta_token=tok&skin=1#top");
  // The question mark after the hash belongs to the fragment and must not be taken for the start
  // of a query.
  EXPECT_EQ(Utils::uriWithLoginInfo("http://web.test/u/page?a=1#x?y"),
            "http://web.test/u/page?a=1&lumeta_uid=42&lumeta_token=tok&skin=1#x?y");
  setNight();
  logIn("42", "");
  EXPECT_EQ(Utils::uriWithLoginInfo("http://web.test/p"), "http://web.test/p?lumeta_uid=42&skin=2");
  for (const char* other : {"http://api.test/qz", "http://web.test.evil.example/p", "http://evil.example/web.test",
                            "http://notweb.test/p", "not a url"}) {
    // Other hosts, and text that is no URL, come back untouched, without even the skin.
    EXPECT_EQ(Utils::uriWithLoginInfo(other), other);
  }
}

TEST_F(UtilsTest, UrlHelpers) {
  EXPECT_EQ(Utils::checkIsValidWebUrl("example/page"), "http://example/page");
  EXPECT_EQ(Utils::checkIsValidWebUrl("https://example/page"), "https://example/page");
  EXPECT_EQ(Utils::checkIsValidWebUrl("ftp://example/page"), "ftp://example/page");

  // The escaped space in b is decoded. The parts c, with no equals sign, and d=1=2, with two, are
  // both dropped.
  EXPECT_EQ(Utils::queryParameters("kl-invoke://open?a=1&b=x%20y&c&d=1=2").value_or(Json()),
            Json::parse(R"({"a":"1","b":"x y"})"));
  // When a name is repeated, the last value wins.
  EXPECT_EQ(Utils::queryParameters("http://h/p?a=1&a=2").value_or(Json()), Json::parse(R"({"a":"2"})"));
  EXPECT_EQ(Utils::queryParameters("http://h/p").value_or(Json()), Json::object());
  // An empty string gives no result at all, while a URL without a query gives an empty object.
  EXPECT_FALSE(Utils::queryParameters("").has_value());

  EXPECT_EQ(Utils::makeBigSizeCoverUrl("http://img.test/c/cover.jpg"), "http://img.test/c/cover_b.jpg");
  EXPECT_EQ(Utils::makeMiddleSizeCoverUrl("http://img.test/c/cover.jpg"), "http://img.test/c/cover_m.jpg");
  // The suffix goes before the last dot, so the dot in the folder name c.d is left alone.
  EXPECT_EQ(Utils::makeSmallSizeCoverUrl("http://img.test/c.d/cover.png"), "http://img.test/c.d/cover_s.png");
}

TEST_F(UtilsTest, CountsFontsAndImages) {
  EXPECT_EQ(Utils::changeArabic("9999"), "9999");
  // From 10000 on, the count is divided by 10000 and the remainder dropped: 123456 becomes 12 and
  // the unit, while 9999 stays as it is.
  EXPECT_EQ(Utils::changeArabic("10000"), "1" + NSLocalizedString("Wan"));
  EXPECT_EQ(Utils::changeArabic("123456"), "12" + NSLocalizedString("Wan"));
  EXPECT_EQ(Utils::changeArabic(""), "");

  auto font = Utils::coreTextFontWithSize(15);
  ASSERT_TRUE(font);
  EXPECT_DOUBLE_EQ(font->pointSize(), 15);

  // At scale 1 a point is a pixel, so halving 40 by 20 has to give exactly 20 by 10.
  UIGraphicsBeginImageContextWithOptions({40, 20}, false, 1);
  auto image = UIGraphicsGetImageFromCurrentImageContext();
  UIGraphicsEndImageContext();
  ASSERT_TRUE(image);
  auto small = Utils::shrinkImage(image, 0.5);
  ASSERT_TRUE(small);
  EXPECT_DOUBLE_EQ(small->size().width, 20);
  EXPECT_DOUBLE_EQ(small->size().height, 10);
  EXPECT_EQ(Utils::shrinkImage(nullptr, 0.5), nullptr);
}

}  // namespace
