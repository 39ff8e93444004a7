#pragma once
// Login events of the Dravo client. Every method is optional.

#include "shell/KoluDravoError.h"

class KoluDravo;

class KoluDravoDelegate {
 public:
  virtual ~KoluDravoDelegate() = default;
  // A login finished with a token, a user id and a valid expiry.
  virtual void koludravoDidLogIn(KoluDravo& koludravo) { (void)koludravo; }
  virtual void koludravoDidLogOut(KoluDravo& koludravo) { (void)koludravo; }
  // The user cancelled (in the page, in the Dravo app, or by coming back
  // without an answer).
  virtual void koludravoLogInDidCancel(KoluDravo& koludravo) { (void)koludravo; }
  virtual void koludravoLogInDidFailWithError(KoluDravo& koludravo, const KoluDravoError& error) {
    (void)koludravo;
    (void)error;
  }
  // An open-API request was asked for without a valid login (21315).
  virtual void koludravoAccessTokenInvalidOrExpired(KoluDravo& koludravo, const KoluDravoError& error) {
    (void)koludravo;
    (void)error;
  }
};
