#include "JsonReply.h"

#include "JsonReplyRewrite.h"

void sendJson(httplib::Response& res, const ServiceJson& value, int status) {
  res.status = status;
  setJsonBody(res, value);
}

void setJsonBody(httplib::Response& res, const ServiceJson& value) {
  res.set_content(value.dump(), "application/json");
  rewriteJsonReply(res);
}
