#pragma once
// The share page a message to the messaging app links to, on the web host:
//   http://<web host>/mb/iphone/<comic>/<chapter>?<query>        (a comic)
//   http://<web host>/c/wxShare?dravoid=<post>&<query>           (a Dravo post)
// with the query "deviceid=…[&userid=…]&skin=1|2&appversion=…&app-platform=iPhone".
// Each id is escaped as one path segment and each query value as a value,
// so an id cannot add path segments or query keys; ordinary ids and values
// come out unchanged.

#include <optional>
#include <string>

struct SharePageParams {
  std::string webHost;  // host[:port]
  std::string comicId;
  std::string chapterId;
  std::optional<std::string> dravoId;  // set: the page of a Dravo post
  std::string deviceId;
  std::optional<std::string> userId;   // empty or missing: no "&userid="
  bool dayTheme = true;
  std::string appVersion;
};

class SharePageURL {
 public:
  static std::string make(const SharePageParams& params);
  // Escapes everything but unreserved characters (for a segment or a value).
  static std::string escape(const std::string& text);
};
