#pragma once
// A request's address as a log may show it: without its query and fragment
// (where tokens and login fields travel) and without user information.
// "https://u:pw@host:8080/a/b?token=x#f" shows as "https://host:8080/a/b".

#include <string>

std::string addressForLog(const std::string& url);
