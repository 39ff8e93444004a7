#pragma once
// JSON answers of the route files, written the one way all of them send it.

#include <httplib.h>

#include "Catalogue.h"

// Answers `value` as application/json with `status`. Text that is not
// valid UTF-8 goes out with U+FFFD in place of each bad byte.
void sendJson(httplib::Response& res, const ServiceJson& value, int status = 200);
// Sets `value` as the application/json body and leaves the status as the
// handler (or httplib, when unset) decides it.
void setJsonBody(httplib::Response& res, const ServiceJson& value);
