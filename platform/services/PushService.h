#pragma once
// Push notifications, as a stand-in for the platform's push service.
//
// Registration stores the kinds asked for and answers with this
// installation's device token (32 random bytes made once and kept in
// Library/push_token) through the application delegate's device-token
// callback, on the main run loop. Payloads arrive from the host: a launch
// payload goes into the launch options (UIApplicationLaunchOptionsRemoteNotificationKey),
// a payload sent to a running program goes to the delegate's
// didReceiveRemoteNotification, as a tap (the program comes from the
// background, inactive, then becomes active) or while active.

#include <string>

#include "foundation/Result.h"
#include "foundation/Types.h"

class PushService {
 public:
  // Registers the application for `types` (UIRemoteNotificationType bits)
  // and delivers the device token later on the main run loop.
  static void registerForRemoteNotificationTypes(unsigned types);
  // This installation's token (made on first use).
  static Data deviceToken();

  // A payload given as JSON text: an object, else an error.
  static Result<Json> parsePayload(const std::string& jsonText);
  // Delivers a payload to the running program. `tapped`: the user opened it
  // from outside (the application passes through the inactive state).
  static void deliver(const Json& payload, bool tapped);
};
