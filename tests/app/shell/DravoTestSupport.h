/*
 * Gives the Dravo tests something to hand to the client and something to read afterwards. The two
 * delegates turn callbacks into lists of strings, so that a test can compare a whole sequence at
 * once; the two structs take the place of the device and of the authorization page. Their system()
 * and presenter() return closures that capture `this`, so the struct must neither move nor die
 * while the client can still call them.
 */
#pragma once
// Recorders and seams shared by the Dravo client tests.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shell/KoluDravo.h"

// Records every login event in order ("login", "logout", "cancel",
// "fail:<code>", "expired:<code>").
class RecordingDravoDelegate : public KoluDravoDelegate {
 public:
  void koludravoDidLogIn(KoluDravo&) override { events.push_back("login"); }
  void koludravoDidLogOut(KoluDravo&) override { events.push_back("logout"); }
  void koludravoLogInDidCancel(KoluDravo&) override { events.push_back("cancel"); }
  void koludravoLogInDidFailWithError(KoluDravo&, const KoluDravoError& error) override {
    events.push_back("fail:" + std::to_string(error.code));
    lastError = error;
  }
  void koludravoAccessTokenInvalidOrExpired(KoluDravo&, const KoluDravoError& error) override {
    events.push_back("expired:" + std::to_string(error.code));
    if (log) log->push_back("client:expired");
  }
  std::vector<std::string> events;
  std::optional<KoluDravoError> lastError;
  // Optional and not owned. When this and a request recorder's `log` point to the same vector, the
  // entries "client:expired" and "request:fail" show which of the two was told first.
  std::vector<std::string>* log = nullptr;
};

// Records what a request reports.
class RecordingRequestDelegate : public KoluDravoRequestDelegate {
 public:
  void requestDidReceiveResponse(const std::shared_ptr<KoluDravoRequest>&, const NSHTTPURLResponse& response) override {
    status = response.statusCode;
    events.push_back("response");
  }
  void requestDidReceiveRawData(const std::shared_ptr<KoluDravoRequest>&, const Data& data) override {
    raw = std::string(data.begin(), data.end());
    events.push_back("raw");
  }
  void requestDidFailWithError(const std::shared_ptr<KoluDravoRequest>& request, const KoluDravoError& e) override {
    error = e;
    // Notes whether the failure came with no request object at all, without keeping a reference
    // that would prolong the request's life.
    failedWithNullRequest = request == nullptr;
    events.push_back("fail:" + std::to_string(e.code));
    if (log) log->push_back("request:fail");
  }
  void requestDidFinishLoadingWithResult(const std::shared_ptr<KoluDravoRequest>&, Json r) override {
    result = std::move(r);
    events.push_back("result");
  }
  // A response or raw bytes alone don't count, so a wait on this can't stop halfway through a
  // reply. A result that is JSON null does count, because presence is tested and not the value.
  bool done() const { return result.has_value() || error.has_value(); }

  std::vector<std::string> events;
  int status = 0;
  std::string raw;
  std::optional<Json> result;
  std::optional<KoluDravoError> error;
  bool failedWithNullRequest = false;
  std::vector<std::string>* log = nullptr;
};

// A device and an application registry the test controls.
struct FakeDravoSystem {
  bool multitasking = true;
  bool pad = false;
  // Schemes whose application takes the URL ("koludravosso"...).
  std::vector<std::string> installed;
  std::vector<std::string> opened;

  // The closures read the fields when they are called, so a test may change `installed` after
  // handing the system over.
  KoluDravoSystem system() {
    KoluDravoSystem s;
    s.isMultitaskingSupported = [this] { return multitasking; };
    s.isPad = [this] { return pad; };
    s.openURL = [this](const std::string& url) {
      // Logged before the lookup, so refused URLs are recorded too.
      opened.push_back(url);
      for (const auto& scheme : installed) {
        if (url.rfind(scheme + "://", 0) == 0) return true;
      }
      return false;
    };
    return s;
  }
};

// Captures the authorization page the client asks for.
struct CapturedAuthorizePage {
  int shown = 0;
  KoluDravoParams params;
  // Held weakly so that the recorder doesn't keep the delegate alive; lock() gives null once it is
  // gone.
  std::weak_ptr<KoluDravoAuthorizeViewDelegate> delegate;

  KoluDravoAuthorizePresenter presenter() {
    return [this](const KoluDravoParams& p, std::weak_ptr<KoluDravoAuthorizeViewDelegate> d) {
      ++shown;
      params = p;
      delegate = std::move(d);
    };
  }
  // Empty both before a page was shown and when the parameters hold no state.
  std::string state() const { return params.stringForKey("state").value_or(""); }
};
