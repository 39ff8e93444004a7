#pragma once
// The messaging app's sharing interface, as a stand-in.
//
// The program registers its application id (build setting "KLMessagingAppId",
// also one of its URL schemes). Whether the app is installed and supports the
// interface come from the build settings "KLMessagingAppInstalled" and
// "KLMessagingAppSupportsApi" ("0", "NO" or "false" mean no; missing means
// yes). A web-page message is checked as the real interface checks it (title
// at most 512 characters, description at most 1024, thumbnail at most 32768
// bytes, a URL of at most 10240 bytes); an accepted message is written to
// Library/Caches/outbox/ and the "app" answers a moment later through the
// program's own URL scheme ("<appId>://response?errCode=N&type=send"), which
// the application delegate hands back with handleOpenURL. The answer's error
// code is 0 (success) unless the build setting "KLMessagingAnswerCode" says
// otherwise (-2 is "cancelled by the user").

#include <memory>
#include <optional>
#include <string>

#include "foundation/NSURL.h"
#include "foundation/Types.h"

enum MessagingScene : int {
  MessagingSceneSession = 0,   // a chat
  MessagingSceneTimeline = 1,  // the timeline
};

// Error codes of a response.
enum MessagingErrorCode : int {
  MessagingSuccess = 0,
  MessagingErrCommon = -1,
  MessagingErrUserCancel = -2,
  MessagingErrSentFail = -3,
  MessagingErrAuthDeny = -4,
  MessagingErrUnsupport = -5,
};

struct MessagingWebPageMessage {
  std::string title;
  std::string description;
  Data thumbData;  // JPEG, at most kMaxThumbnailBytes
  std::string webpageUrl;
};

struct MessagingSendMessageRequest {
  bool bText = false;  // false: a media (web-page) message
  std::string text;
  MessagingWebPageMessage message;
  int scene = MessagingSceneSession;
};

// A request from the messaging app to this program (not sent by the stand-in).
struct MessagingRequest {
  int type = 0;
  std::string openId;
};

struct MessagingResponse {
  int errCode = MessagingSuccess;
  std::string errStr;
  int type = 0;  // 0: the answer to a sent message
};

class MessagingShareDelegate {
 public:
  virtual ~MessagingShareDelegate() = default;
  virtual void onReq(const MessagingRequest& request) { (void)request; }
  virtual void onResp(const MessagingResponse& response) { (void)response; }
};

class MessagingShare {
 public:
  static constexpr std::size_t kMaxTitleCharacters = 512;
  static constexpr std::size_t kMaxDescriptionCharacters = 1024;
  static constexpr std::size_t kMaxThumbnailBytes = 32768;
  static constexpr std::size_t kMaxUrlBytes = 10240;
  // Seconds between sending and the answer coming back.
  static constexpr double kAnswerDelay = 0.5;

  // Registers the application id; false when it is empty.
  static bool registerApp(const std::string& appId);
  static const std::string& registeredAppId();
  static bool isAppInstalled();
  static bool isAppSupportApi();

  // Sends the message; false (and nothing sent) when the app is missing, the
  // program has not registered, or the message breaks a limit.
  static bool sendReq(const MessagingSendMessageRequest& request);
  // Why the last sendReq was refused ("" after a success).
  static const std::string& lastRefusal();

  // An URL that came back to the program: when its scheme is the registered
  // application id, the response goes to `delegate` and the answer is true.
  static bool handleOpenURL(const NSURL& url, const std::shared_ptr<MessagingShareDelegate>& delegate);

  // Library/Caches/outbox/
  static std::string outboxPath();

  // Tests: forgets the registration.
  static void resetForTesting();
};
