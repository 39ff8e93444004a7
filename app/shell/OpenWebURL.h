#pragma once
// Opens a web address in another program. Addresses from the server or the
// build are opened only when their scheme is http or https; anything else
// is refused (answers false).
//
// `failed`, when given, runs on the main run loop when no program could
// open the address after all: the browser program found no browser to
// start. (When none could be started at all, the answer is false and
// `failed` does not run: the caller answers that itself.)

#include <functional>
#include <string>

bool openWebURLExternally(const std::string& url, std::function<void()> failed = {});
