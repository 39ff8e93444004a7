/*
 * Keeps a random device token on disk, hands it to the application after a registration, and
 * passes push payloads on with the state changes a tap brings. A payload text goes through
 * parsePayload to become the JSON object that deliver expects.
 */
#include "PushService.h"

#include <cstdlib>
#include <optional>

#include "foundation/Crypto.h"
#include "foundation/Dispatch.h"
#include "foundation/JsonReading.h"
#include "foundation/Log.h"
#include "foundation/NSFileManager.h"
#include "foundation/Sandbox.h"
#include "ui/UIApplication.h"

namespace {
constexpr std::size_t kTokenBytes = 32;

std::string tokenPath() { return NSFileManager::join(Sandbox::libraryPath(), "push_token"); }

// Turns 64 hex digits into 32 bytes, a pair at a time: "1f" becomes 31. Another length gives
// nothing, so deviceToken replaces a truncated file.
std::optional<Data> fromHex(const std::string& text) {
  if (text.size() != kTokenBytes * 2) return std::nullopt;
  Data bytes;
  for (std::size_t i = 0; i < text.size(); i += 2) {
    const std::string pair = text.substr(i, 2);
    char* end = nullptr;
    const long value = std::strtol(pair.c_str(), &end, 16);
    if (!end || *end != '\0') return std::nullopt;
    bytes.push_back(static_cast<std::uint8_t>(value));
  }
  return bytes;
}
}  // namespace

Data PushService::deviceToken() {
  auto& files = NSFileManager::defaultManager();
  // The stored token comes first, so the program keeps the same one between runs.
  if (auto stored = files.contentsAtPath(tokenPath())) {
    if (auto token = fromHex(std::string(stored->begin(), stored->end()))) return *token;
  }
  const std::string hex = Crypto::randomHex(kTokenBytes);
  (void)files.createDirectoryAtPath(Sandbox::libraryPath());
  // A failed write is only logged: this call still returns its token, but a later one cannot read
  // it back.
  if (!files.writeAtomically(tokenPath(), hex)) Log::warn() << "push: cannot keep the device token";
  return *fromHex(hex);
}

void PushService::registerForRemoteNotificationTypes(unsigned types) {
  auto app = UIApplication::sharedApplication();
  app->registerForRemoteNotificationTypes(types);
  // Zero types still reach the application, but no token follows.
  if (types == 0) return;
  // The service answers later, as the real one does.
  Dispatch::asyncMain([] { UIApplication::sharedApplication()->deliverDeviceToken(deviceToken()); });
}

Result<Json> PushService::parsePayload(const std::string& jsonText) {
  Json payload = JsonReading::parse(jsonText);
  // Valid JSON such as [1] is refused too, because only an object will do.
  if (payload.is_discarded() || !payload.is_object()) {
    return Error::make("push", 1, "a push payload must be a JSON object");
  }
  return payload;
}

void PushService::deliver(const Json& payload, bool tapped) {
  auto app = UIApplication::sharedApplication();
  if (!tapped) {
    app->receiveRemoteNotification(payload);
    return;
  }
  // A tapped notification brings the program forward: it is not active while
  // the payload arrives, and becomes active afterwards.
  if (app->applicationState() == UIApplicationStateBackground) {
    // The payload must arrive before the state changes, so that the application can tell a tap by
    // not being active.
    app->receiveRemoteNotification(payload);
    app->enterForeground();
  } else {
    app->resignActive();
    app->receiveRemoteNotification(payload);
    app->becomeActive();
  }
}
