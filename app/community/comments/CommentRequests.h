#pragma once
// The comment list's two requests, dressed and not started, and the reading
// of the list answer:
//
//   page    GET  /qz/getComicCommentListHtml/<uid>/<comic>/<page>/<size>/create_time/1/<device mark>/<source>
//                (uid "0" when logged out; every segment percent-escaped on its own)
//   delete  POST /qz/deleteComment  "comment_id", "uid", "token", then
//                "phone_mark", "source"; header "referer" (the API host)
//
// Both carry the common headers. A list answer counts only with a 2xx
// status and a JSON object for a body; anything else is a failed request,
// so the comments on screen are kept.

#include <memory>
#include <optional>
#include <string>

#include "foundation/Types.h"

class HttpRequest;

class CommentRequests {
 public:
  static constexpr int kPageSize = 10;

  static std::string pageURL(const std::string& comicId, int page);
  static std::shared_ptr<HttpRequest> pageRequest(const std::string& comicId, int page);
  static std::shared_ptr<HttpRequest> deleteRequest(const std::string& commentId);

  struct Page {
    int total = 0;                  // "result.pages.total"
    Json comments = Json::array();  // the objects of "comment", in order
  };
  static std::optional<Page> readPage(const HttpRequest& finished);
  // The answer object of a finished request with a 2xx status, else nullopt.
  static std::optional<Json> answerObject(const HttpRequest& finished);
};
