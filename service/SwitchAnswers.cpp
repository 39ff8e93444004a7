/*
 * Looks up a test switch and, for two of its values, fills in the whole reply, so a route can stop
 * there.
 */
#include "SwitchAnswers.h"

#include <string>

bool answeredBySwitch(const ServiceContext& context, const char* name, httplib::Response& res) {
  const std::string mode = context.store.switchValue(name);
  if (mode == "garbage") {
    // The status is not touched; 502 appears only in the page's text.
    res.set_content("<html><body>502 Bad Gateway</body></html>", "text/html");
    return true;
  }
  if (mode == "empty") {
    res.set_content("{}", "application/json");
    return true;
  }
  return false;
}
