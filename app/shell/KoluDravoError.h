#pragma once
// Errors the Dravo client reports: a domain, a code, a readable description
// and extra information (the error info of a failed authorization lies under
// "error"). Errors of the URL loading system are carried over unchanged.

#include <string>

#include "foundation/Result.h"
#include "foundation/Types.h"

inline constexpr char KoluDravoSDKErrorDomain[] = "KoluDravoSDKErrorDomain";

enum KoluDravoErrorCode : int {
  // The reply body is not JSON.
  KoluDravoErrorCodeParseError = 200,
  // A token reply that is no object or lacks "access_token", "uid" or an expiry.
  KoluDravoErrorCodeAuthInfoInvalid = 201,
  // The Dravo app answered "sso_error_invalid_params".
  KoluDravoErrorCodeSSOParamsError = 202,
  // The authorization page came back with another "state" than was sent.
  KoluDravoErrorCodeStateMismatch = 203,
  // No authorization page can be shown (none is installed).
  KoluDravoErrorCodeNoAuthorizePage = 204,
  // An open-API request was asked for without a valid login.
  KoluDravoErrorCodeTokenExpired = 21315,
  // Error info with this code means the user cancelled.
  KoluDravoErrorCodeUserCancelled = 21330,
};

struct KoluDravoError {
  std::string domain = KoluDravoSDKErrorDomain;
  int code = 0;
  std::string localizedDescription;
  Json userInfo = Json::object();

  static KoluDravoError make(int code, std::string description, Json userInfo = Json::object()) {
    return KoluDravoError{KoluDravoSDKErrorDomain, code, std::move(description), std::move(userInfo)};
  }
  // An error of another layer (the URL connection), domain and code kept.
  static KoluDravoError fromError(const Error& error) {
    return KoluDravoError{error.domain, error.code, error.message, Json::object()};
  }
};
