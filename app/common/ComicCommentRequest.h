#pragma once
// The two requests that put text under a comic on the comic service, for
// every screen that writes one (the comment writer, the end-of-chapter
// page's quick comment), dressed and not started:
//
//   new comment  POST /qz/sendComment  "chapter_id", "comic_id", "content", "uid",
//                "send_dravo", "at", "token"
//   reply        POST /qz/sendReply    "parent_id", "content", "uid", "send_dravo",
//                "is_public" (1), "token"
//
// The fields go first, in the caller's order, then the common headers, the
// form fields "phone_mark" and "source" and the header "referer" (the API
// host). The text is sent as typed, only as an encoded form field.
//
// An answer counts only when it came with a 2xx status and its body is a
// JSON object; anything else is a failed request, never a send, and is
// logged as one (RequestFailureLog) under the request's name. Within an
// object, "result.code" (default 1) tells sent (1) from refused.

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "foundation/Types.h"

class HttpRequest;

class ComicCommentRequest {
 public:
  using Fields = std::vector<std::pair<std::string, std::string>>;

  struct NewComment {
    std::string chapterId;
    std::string comicId;
    std::string content;
    bool sendDravo = false;
    bool at = false;
  };
  struct Reply {
    std::string parentId;
    std::string content;
    bool sendDravo = false;
  };

  // The writer's field order (uid and token from the login state).
  static Fields newCommentFields(const NewComment& comment);
  static Fields replyFields(const Reply& reply);
  // A post of `fields` in their order to "http://<API host><path>", then the
  // conventions above; `logName` names it in a failure line.
  static std::shared_ptr<HttpRequest> formPost(const std::string& path, const Fields& fields,
                                               const std::string& logName = "comment");
  static std::shared_ptr<HttpRequest> sendCommentRequest(const NewComment& comment);
  static std::shared_ptr<HttpRequest> sendReplyRequest(const Reply& reply);

  enum class Outcome { Sent, Refused, Failed };
  struct Answer {
    Outcome outcome = Outcome::Failed;
    Json body;  // the answer object; null when failed
  };
  static Answer readAnswer(const HttpRequest& finished);
  // The text at a dotted key path when it is a non-empty string, else "".
  static std::string textAt(const Json& body, const std::string& keyPath);
};
