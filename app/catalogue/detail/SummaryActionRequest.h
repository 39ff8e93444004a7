#pragma once
// The three requests the detail page sends besides its detail request,
// dressed and not started:
//
//   vote    POST /qz/setout       "phone_mark", "source", "uid", "id", "type" ("red"/"black")
//   ticket  POST /qz/add_ticket   "phone_mark", "source", "uid", "comic_id", "types" (1 monthly,
//                                 2 urge update), "ticket_count" (1)
//   shelf   GET  /qz/bookshelf_action/<uid>/<comic id>/0/appiphone/<device mark>
//
// Each is named for its failure line ("vote", "ticket", "shelf add"). All
// carry the common headers; the two posts also "referer" (the API host).
// The shelf path's segments are each percent-escaped, so an id holding "/"
// or "?" stays inside its own segment.

#include <memory>
#include <optional>
#include <string>

#include "foundation/Types.h"

class HttpRequest;

class SummaryActionRequest {
 public:
  static std::shared_ptr<HttpRequest> voteRequest(const std::string& comicId, bool red);
  static std::shared_ptr<HttpRequest> ticketRequest(const std::string& comicId, int types);
  static std::shared_ptr<HttpRequest> shelfAddRequest(const std::string& comicId);
  // The reply's JSON object, or nullopt (and the failure logged under the
  // request's name) when the body is none.
  static std::optional<Json> replyObject(const HttpRequest& request);
};
