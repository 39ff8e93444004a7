#include "JsonReply.h"

#include "JsonReplyRewrite.h"

void sendJson(httplib::Response& res, const ServiceJson& value, int status) {
  res.status = status;
  setJsonBody(res, value);
}

void setJsonBody(httplib::Response& res, const ServiceJson& value) {
  // Stored texts came from clients: a byte that is not UTF-8 is sent as
  // U+FFFD rather than failing the whole answer.
  res.set_content(value.dump(-1, ' ', false, ServiceJson::error_handler_t::replace), "application/json");
  rewriteJsonReply(res);
}
