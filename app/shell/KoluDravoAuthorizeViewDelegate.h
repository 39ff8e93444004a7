#pragma once
// How the authorization page reports back to the Dravo client. The page
// watches its navigations for the redirect URI and sends exactly one of
// these, after dismissing itself.

#include <memory>
#include <optional>
#include <string>

#include "foundation/Types.h"

class UIResponder;

class KoluDravoAuthorizeViewDelegate {
 public:
  virtual ~KoluDravoAuthorizeViewDelegate() = default;
  // The redirect carried "code". `state` is the redirect's "state" parameter
  // (nullopt when it had none); the client accepts the code only when it is
  // the value it sent with the page.
  virtual void authorizeViewDidRecieveAuthorizationCode(const std::shared_ptr<UIResponder>& authorizeView,
                                                        const std::string& code,
                                                        const std::optional<std::string>& state) = 0;
  // The redirect carried "error_code": those of "error", "error_uri",
  // "error_code" and "error_description" that it held, each under its name.
  virtual void authorizeViewDidFailWithErrorInfo(const std::shared_ptr<UIResponder>& authorizeView,
                                                 const Json& errorInfo) = 0;
  // The user closed the page.
  virtual void authorizeViewDidCancel(const std::shared_ptr<UIResponder>& authorizeView) = 0;
};
