/*
 * Builds the share link: the query common to both pages is put together from escaped values first,
 * then follows "?" on the comic path, or "&" on the post path, where "?dravoid=" has already begun
 * the query.
 */
#include "community/share/SharePageURL.h"

#include "foundation/NSURL.h"

std::string SharePageURL::escape(const std::string& text) {
  return NSURL::percentEscape(text, NSURL::reservedForQueryValue());
}

std::string SharePageURL::make(const SharePageParams& p) {
  std::string query = "deviceid=" + escape(p.deviceId);
  if (p.userId && !p.userId->empty()) query += "&userid=" + escape(*p.userId);
  query += std::string("&skin=") + (p.dayTheme ? "1" : "2");
  query += "&appversion=" + escape(p.appVersion);
  query += "&app-platform=iPhone";
  const std::string base = "http://" + p.webHost;
  if (p.dravoId) return base + "/c/wxShare?dravoid=" + escape(*p.dravoId) + "&" + query;
  return base + "/mb/iphone/" + escape(p.comicId) + "/" + escape(p.chapterId) + "?" + query;
}
