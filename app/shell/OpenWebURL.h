#pragma once
// Opens a web address in another program. Addresses from the server or the
// build are opened only when their scheme is http or https; anything else
// is refused (answers false).

#include <string>

#include "foundation/NSURL.h"
#include "ui/UIApplication.h"

inline bool openWebURLExternally(const std::string& url) {
  auto parsed = NSURL::URLWithString(url);
  if (!parsed || (parsed->scheme() != "http" && parsed->scheme() != "https")) return false;
  return UIApplication::sharedApplication()->openURL(*parsed);
}
