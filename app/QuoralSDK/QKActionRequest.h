#pragma once
// A request of the in-house request layer: its URL is the configured
// "Domain" followed by the request string; it sends its body (or nothing)
// through an HttpRequestWrapper, parses the reply with its parser and
// reports to a sender (not retained) by its two actions and to its two
// blocks. A busy request shows the progress overlay on the main window and
// cancels the other busy requests still running.
//
// Requests live in shared_ptr (create them with the factories or
// std::make_shared). The process-wide running list holds each request from
// execute() until its end, so a creator may let go of a running request: it
// reports, and is freed once nobody holds it any more. Everything runs on
// the main thread; a request that goes away on another thread hands its
// blocks to the main thread to be released there.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "QuoralSDK/HttpRequestWrapper.h"
#include "QuoralSDK/QKActionParser.h"
#include "foundation/Result.h"
#include "foundation/Types.h"
#include "widgets/ProgressHUD.h"

class HttpClient;

class QKActionRequest : public std::enable_shared_from_this<QKActionRequest>, public ProgressHUDDelegate {
 public:
  using Ptr = std::shared_ptr<QKActionRequest>;
  using CompleteBlock = std::function<void(const QKActionParser::Ptr& parser)>;
  using ErrorBlock = std::function<void(const Error& error)>;
  // The actions sent to the sender.
  using CompleteSelector = std::function<void(const QKActionParser::Ptr& parser)>;
  using ErrorSelector = std::function<void(const Error& error)>;

  // Domain from the settings store ("Domain"), cancelled state, auto-cancel on.
  QKActionRequest();
  ~QKActionRequest() override;
  static Ptr create() { return std::make_shared<QKActionRequest>(); }
  static Ptr createWithCallBack(std::weak_ptr<void> sender, CompleteSelector onComplete, ErrorSelector onError);
  static Ptr createWithParams(std::string reqParam, Data postData, const QKActionParser::Factory& parseClass,
                              CompleteBlock onComplete, ErrorBlock onError);

  // ---- Settings ----
  const std::optional<std::string>& domain() const { return domain_; }
  void setDomain(std::optional<std::string> domain) { domain_ = std::move(domain); }
  const std::string& reqParam() const { return reqParam_; }
  void setReqParam(std::string reqParam) { reqParam_ = std::move(reqParam); }
  const Data& buffer() const { return buffer_; }
  void setBuffer(Data buffer) { buffer_ = std::move(buffer); }
  const QKActionParser::Ptr& baseParse() const { return baseParse_; }
  // Owns the parser and makes this request its owner.
  void setBaseParse(QKActionParser::Ptr parser);
  std::shared_ptr<void> sender() const { return sender_.lock(); }
  void setSender(std::weak_ptr<void> sender) { sender_ = std::move(sender); }
  void setOnCompleteSelector(CompleteSelector action) { onCompleteSelector_ = std::move(action); }
  void setOnErrorSelector(ErrorSelector action) { onErrorSelector_ = std::move(action); }
  void setOnCompleteBlock(CompleteBlock block) { onCompleteBlock_ = std::move(block); }
  void setOnErrorBlock(ErrorBlock block) { onErrorBlock_ = std::move(block); }
  // What a failure line calls the request ("action request" unless set).
  const std::string& requestName() const { return requestName_; }
  void setRequestName(std::string name) { requestName_ = std::move(name); }
  bool isAutoCancelOtherNonBusyRequest() const { return autoCancelOthers_; }
  void setIsAutoCancelOtherNonBusyRequest(bool on) { autoCancelOthers_ = on; }
  bool isCancel() const { return isCancel_; }
  const HttpRequestWrapper::Ptr& connection() const { return connection_; }

  // ---- Running ----
  // Sends to domain + reqParam. Without a domain nothing is sent and the
  // error path reports it (from the main run loop).
  void execute(bool busy);
  void execute() { execute(true); }
  // Sends to domain/path with the parameters as query, outside the running
  // list and without the overlay.
  void asynRequest(const std::string& path, const Json& params);
  // Hides the overlay, drops the transport and leaves the running list;
  // nothing is reported after it.
  void cancel();
  QKActionParser::Ptr parseResult(const std::optional<std::string>& text);
  void toAddQueue(HttpClient& queue);
  void shouldDoInBackground(bool on);
  // Called as soon as a transport exists, before it sends (for derived requests).
  virtual void onConnectionCreated(const HttpRequestWrapper::Ptr& connection) { (void)connection; }

  // The transport's answers.
  void actionString(const std::string& text);
  void actionError(const Error& error);

  // ---- Overlay ----
  void showBusyHUD();
  void stopBusyHUD();
  bool isBusyHUDShown() const;
  const ProgressHUD::Ptr& hud() const { return hud_; }
  void hudWasHidden(const std::shared_ptr<ProgressHUD>& hud) override;

  // ---- Running list ----
  // The creators' references are their own shared pointers, which this
  // cannot give up: every request goes on running, stays listed until it
  // ends and is freed only once nobody holds it. Nothing is cancelled.
  static void cancelAllExecutingRequests();
  // A snapshot of the running list, in the order of execute().
  static std::vector<Ptr> executingRequests();

 private:
  HttpRequestWrapper::Ptr makeConnection(const std::string& url);
  void dropHUD();
  static bool isListed(const QKActionRequest* request);
  static void unlist(const QKActionRequest* request);

  ProgressHUD::Ptr hud_;
  CompleteBlock onCompleteBlock_;
  ErrorBlock onErrorBlock_;
  HttpRequestWrapper::Ptr connection_;
  bool isCancel_ = true;
  unsigned run_ = 0;  // counts execute() calls, so a late unlisting knows its run
  std::string reqParam_;
  Data buffer_;
  std::optional<std::string> domain_;
  QKActionParser::Ptr baseParse_;
  std::weak_ptr<void> sender_;
  CompleteSelector onCompleteSelector_;
  ErrorSelector onErrorSelector_;
  bool autoCancelOthers_ = true;
  std::string requestName_ = "action request";
};
