#pragma once
// The transport of the in-house request layer, on the shared HTTP client's
// request: it sends a body (POST) or nothing (GET), and hands the reply to a
// sender through actions: the text, the JSON read from it, or an error.
//
// Only 200 and 400 replies count as replies; any other status is an error.
// A failed request and such a status are logged once (RequestFailureLog),
// under the name given to the request.
// The sender is not retained: while it is gone, nothing is sent to it. An
// action that is not set is simply not sent ("the sender does not answer
// it"). The wrapper cancels its request when it goes away, so no reply can
// reach a wrapper that no longer exists.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "foundation/Result.h"
#include "foundation/Types.h"
#include "net/HttpRequest.h"

class HttpRequestWrapper : public std::enable_shared_from_this<HttpRequestWrapper> {
 public:
  using Ptr = std::shared_ptr<HttpRequestWrapper>;
  using TextAction = std::function<void(const std::string& text)>;
  // nullopt when the text is no JSON.
  using JsonAction = std::function<void(const std::optional<Json>& json)>;
  using ErrorAction = std::function<void(const Error& error)>;

  // Time-out 20 s until a send sets 60 s.
  static Ptr create();
  static Ptr createWithURL(const std::string& url);
  ~HttpRequestWrapper();
  HttpRequestWrapper(const HttpRequestWrapper&) = delete;
  HttpRequestWrapper& operator=(const HttpRequestWrapper&) = delete;

  const std::shared_ptr<HttpRequest>& request() const { return request_; }

  std::shared_ptr<void> sender() const { return sender_.lock(); }
  void setSender(std::weak_ptr<void> sender) { sender_ = std::move(sender); }
  void setActionString(TextAction action) { actionString_ = std::move(action); }
  void setActionJson(JsonAction action) { actionJson_ = std::move(action); }
  void setActionError(ErrorAction action) { actionError_ = std::move(action); }

  // Non-empty data: POST with "Content-Type" application/x-www-form-urlencoded
  // and "MACID" (the device identifier) and the data as body; else GET. A
  // given URL replaces the request's. Time-out 60 s; starts at once.
  bool sendData(const Data& data, const std::optional<std::string>& url);
  // A multipart POST: the first field as a text field, every further one as a
  // data part, each under its name, in order. Time-out 60 s; starts at once.
  void postDataDic(const std::vector<std::pair<std::string, Data>>& fields, const std::optional<std::string>& url);

  // The client's answers (the wrapper is its own delegate).
  void requestFinished();
  void requestFailed();
  void receiveData(const std::string& text);
  void receiveError(const Error& error);

  void disConnect();
  void pushHeadPropertys(const std::string& value, const std::string& key);
  // Whether the default route is reachable now.
  static bool netWorkAble();

  explicit HttpRequestWrapper(std::shared_ptr<HttpRequest> request);

 private:
  void start();

  std::shared_ptr<HttpRequest> request_;
  std::weak_ptr<void> sender_;
  JsonAction actionJson_;
  ErrorAction actionError_;
  TextAction actionString_;
};
