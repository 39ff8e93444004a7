/*
 * Checks a share message against the limits, writes an accepted one as files into the outbox
 * folder and brings an answer back through the program's own URL scheme. An application id must be
 * registered first: sendReq refuses without one, and handleOpenURL matches incoming URLs against
 * it. The answer enters as an incoming URL of the application and reaches a delegate once that URL
 * is passed to handleOpenURL. One state object, shared by the whole process, holds the id, the
 * last refusal and two counters.
 */
#include "MessagingShare.h"

#include <atomic>
#include <cctype>
#include <cstdlib>

#include "SettingFlags.h"
#include "foundation/Clock.h"
#include "foundation/Crypto.h"
#include "foundation/Dispatch.h"
#include "foundation/Log.h"
#include "foundation/NSBundle.h"
#include "foundation/NSFileManager.h"
#include "foundation/Sandbox.h"
#include "foundation/TextEncoding.h"
#include "ui/UIApplication.h"

namespace {
struct State {
  std::string appId;
  std::string lastRefusal;
  // Counts resets. An answer still waiting remembers the value at its sending and is dropped when
  // the two differ.
  unsigned generation = 0;
  // Numbers the outbox files. A reset leaves it alone, so the numbers keep rising for the whole
  // run.
  unsigned sequence = 0;
};

State& state() {
  // Allocated once and never deleted, so references to it stay valid even while static objects are
  // destroyed at exit.
  static auto* s = new State();
  return *s;
}

// The result is false in every case, which lets a check in sendReq record its reason and leave in
// one statement.
bool refuse(const std::string& why) {
  state().lastRefusal = why;
  Log::info() << "messaging share refused: " << why;
  return false;
}

int answerCode() {
  const std::string text = NSBundle::mainBundle().buildSetting("KLMessagingAnswerCode");
  if (text.empty()) return MessagingSuccess;
  char* end = nullptr;
  const long value = std::strtol(text.c_str(), &end, 10);
  // The whole text must be a number: "-2" gives -2, while "-2x" stops at the x and counts as
  // success.
  return end && *end == '\0' ? static_cast<int>(value) : MessagingSuccess;
}

// Writes <stamp>.json (and <stamp>.jpg for a thumbnail) into the outbox.
bool writeToOutbox(const MessagingSendMessageRequest& request) {
  auto& files = NSFileManager::defaultManager();
  const std::string folder = MessagingShare::outboxPath();
  if (!files.createDirectoryAtPath(folder)) return false;
  // The counter tells apart two messages written at the same clock reading, and the random part
  // keeps names from different runs apart.
  const std::string stem = std::to_string(static_cast<long long>(Clock::now() * 1000)) + "-" +
                           std::to_string(++state().sequence) + "-" + Crypto::randomHex(3);
  Json record = {{"scene", request.scene}, {"appid", state().appId}};
  if (request.bText) {
    record["text"] = request.text;
  } else {
    record["title"] = request.message.title;
    record["description"] = request.message.description;
    record["webpageUrl"] = request.message.webpageUrl;
    record["thumbBytes"] = request.message.thumbData.size();
  }
  if (!request.bText && !request.message.thumbData.empty()) {
    // The picture is written before the record, so a record never names a thumbnail that failed to
    // be written.
    if (!files.writeAtomically(NSFileManager::join(folder, stem + ".jpg"), request.message.thumbData)) return false;
    record["thumbnail"] = stem + ".jpg";
  }
  return files.writeAtomically(NSFileManager::join(folder, stem + ".json"), record.dump(2)).ok();
}
}  // namespace

bool MessagingShare::registerApp(const std::string& appId) {
  if (appId.empty()) return false;
  state().appId = appId;
  return true;
}

const std::string& MessagingShare::registeredAppId() { return state().appId; }

bool MessagingShare::isAppInstalled() { return SettingFlags::flag("KLMessagingAppInstalled", true); }

bool MessagingShare::isAppSupportApi() { return isAppInstalled() && SettingFlags::flag("KLMessagingAppSupportsApi", true); }

std::string MessagingShare::outboxPath() { return NSFileManager::join(Sandbox::cachesPath(), "outbox"); }

const std::string& MessagingShare::lastRefusal() { return state().lastRefusal; }

bool MessagingShare::sendReq(const MessagingSendMessageRequest& request) {
  // The first failing check decides the text of lastRefusal, and nothing is written until all have
  // passed.
  if (state().appId.empty()) return refuse("the application id is not registered");
  if (!isAppInstalled()) return refuse("the messaging app is not installed");
  if (request.scene != MessagingSceneSession && request.scene != MessagingSceneTimeline) return refuse("unknown scene");
  if (request.bText) {
    if (request.text.empty()) return refuse("empty text");
  } else {
    const auto& m = request.message;
    // Lengths count UTF-16 units, so an emoji outside the basic plane takes two of the 512.
    if (TextEncoding::utf16Length(m.title) > kMaxTitleCharacters) return refuse("title longer than 512 characters");
    if (TextEncoding::utf16Length(m.description) > kMaxDescriptionCharacters)
      return refuse("description longer than 1024 characters");
    if (m.thumbData.size() > kMaxThumbnailBytes) return refuse("thumbnail larger than 32768 bytes");
    if (m.webpageUrl.empty() || m.webpageUrl.size() > kMaxUrlBytes) return refuse("missing or overlong page URL");
  }
  if (!writeToOutbox(request)) return refuse("the outbox cannot be written");
  state().lastRefusal.clear();

  // The messaging app answers through the program's URL scheme.
  const std::string answer = state().appId + "://response?errCode=" + std::to_string(answerCode()) + "&type=send";
  // Captured by value: a reset within the half second raises the counter, and the old answer then
  // does nothing.
  const unsigned generation = state().generation;
  Dispatch::afterMain(kAnswerDelay, [answer, generation] {
    if (state().generation != generation) return;
    if (auto url = NSURL::URLWithString(answer)) UIApplication::sharedApplication()->handleIncomingURL(*url, "messaging");
  });
  return true;
}

bool MessagingShare::handleOpenURL(const NSURL& url, const std::shared_ptr<MessagingShareDelegate>& delegate) {
  // Schemes compare case-insensitively; NSURL keeps them in lower case.
  std::string scheme = state().appId;
  for (auto& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // Without the empty check, an unregistered program could claim a URL that has no scheme.
  if (scheme.empty() || url.scheme() != scheme) return false;
  MessagingResponse response;
  for (const auto& [key, value] : url.queryItems()) {
    if (key == "errCode") response.errCode = std::atoi(value.c_str());
    else if (key == "errStr") response.errStr = value;
  }
  // The URL counts as handled even without a delegate, because the scheme alone decides the
  // result.
  if (delegate) delegate->onResp(response);
  return true;
}

void MessagingShare::resetForTesting() {
  state().appId.clear();
  state().lastRefusal.clear();
  // Raised rather than set to zero, since zero could equal the value a waiting answer holds.
  ++state().generation;
}
