#pragma once
// The "garbage" and "empty" answers that a route's test switch asks for.

#include <httplib.h>

#include "ServiceContext.h"

// True when the switch `name` is "garbage" (an HTML page in place of JSON)
// or "empty" ("{}") and `res` now holds that answer; false otherwise.
bool answeredBySwitch(const ServiceContext& context, const char* name, httplib::Response& res);
