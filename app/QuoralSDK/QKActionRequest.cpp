#include "QuoralSDK/QKActionRequest.h"

#include <algorithm>

#include "QuoralSDK/Additions/UIApplication+Additions.h"
#include "QuoralSDK/QKConfig.h"
#include "QuoralSDK/URLHelper.h"
#include "QuoralSDK/RequestFailureLog.h"
#include "foundation/Dispatch.h"
#include "net/HttpClient.h"
#include "ui/UIWindow.h"

namespace {

// Used on the main thread only; never destroyed during the run.
std::vector<QKActionRequest::Ptr>& runningList() {
  static auto* list = new std::vector<QKActionRequest::Ptr>();
  return *list;
}

// Seconds a finished request stays listed after its reply.
constexpr double kUnlistDelay = 0.05;

}  // namespace

QKActionRequest::QKActionRequest() {
  runningList();
  if (auto domain = QKConfig::readValueWithKey("Domain"); domain && domain->is_string()) {
    domain_ = domain->get<std::string>();
  }
}

QKActionRequest::~QKActionRequest() {
  if (connection_) connection_->disConnect();
  dropHUD();
  if (!Dispatch::isMainThread()) {
    // The blocks may hold objects of the main thread: they are released
    // there. On the main thread they go at once with the other fields (a
    // wait for the main thread from the main thread would never end).
    Dispatch::asyncMain([complete = std::move(onCompleteBlock_), error = std::move(onErrorBlock_)]() mutable {
      complete = nullptr;
      error = nullptr;
    });
  }
}

QKActionRequest::Ptr QKActionRequest::createWithCallBack(std::weak_ptr<void> sender, CompleteSelector onComplete,
                                                         ErrorSelector onError) {
  auto request = create();
  request->sender_ = std::move(sender);
  request->onCompleteSelector_ = std::move(onComplete);
  request->onErrorSelector_ = std::move(onError);
  return request;
}

QKActionRequest::Ptr QKActionRequest::createWithParams(std::string reqParam, Data postData,
                                                       const QKActionParser::Factory& parseClass,
                                                       CompleteBlock onComplete, ErrorBlock onError) {
  auto request = create();
  request->reqParam_ = std::move(reqParam);
  request->buffer_ = std::move(postData);
  if (parseClass) request->setBaseParse(parseClass());
  request->onCompleteBlock_ = std::move(onComplete);
  request->onErrorBlock_ = std::move(onError);
  return request;
}

void QKActionRequest::setBaseParse(QKActionParser::Ptr parser) {
  baseParse_ = std::move(parser);
  if (baseParse_) baseParse_->setBusi(weak_from_this());
}

bool QKActionRequest::isListed(const QKActionRequest* request) {
  const auto& list = runningList();
  return std::any_of(list.begin(), list.end(), [&](const Ptr& r) { return r.get() == request; });
}

void QKActionRequest::unlist(const QKActionRequest* request) {
  std::erase_if(runningList(), [&](const Ptr& r) { return r.get() == request; });
}

HttpRequestWrapper::Ptr QKActionRequest::makeConnection(const std::string& url) {
  auto connection = HttpRequestWrapper::createWithURL(url);
  RequestFailureLog::nameRequest(*connection->request(), requestName_);
  connection_ = connection;
  onConnectionCreated(connection);
  std::weak_ptr<QKActionRequest> weak = weak_from_this();
  connection->setSender(weak);
  connection->setActionString([weak](const std::string& text) {
    if (auto self = weak.lock()) self->actionString(text);
  });
  connection->setActionError([weak](const Error& error) {
    if (auto self = weak.lock()) self->actionError(error);
  });
  return connection;
}

void QKActionRequest::execute(bool busy) {
  dropHUD();
  if (!isListed(this)) runningList().push_back(shared_from_this());
  if (connection_) {
    connection_->disConnect();
    connection_.reset();
  }
  isCancel_ = false;
  ++run_;
  if (!domain_) {
    // A request string alone is no URL: nothing goes out, the caller hears why.
    std::weak_ptr<QKActionRequest> weak = weak_from_this();
    RequestFailureLog::line(requestName_, buffer_.empty() ? "GET" : "POST", reqParam_, "no \"Domain\" is configured");
    Dispatch::asyncMain([weak] {
      if (auto self = weak.lock())
        self->actionError(Error::make(HttpRequestErrorDomain, static_cast<int>(HttpErrorCode::InvalidRequest),
                                      "no \"Domain\" is configured"));
    });
    return;
  }
  const std::string url = *domain_ + reqParam_;
  makeConnection(url)->sendData(buffer_, url);
  if (!busy) return;
  showBusyHUD();
  if (!autoCancelOthers_) return;
  for (const auto& other : executingRequests()) {
    if (other.get() == this || !other->isBusyHUDShown()) continue;
    other->cancel();
    unlist(other.get());
  }
}

void QKActionRequest::asynRequest(const std::string& path, const Json& params) {
  const std::string base = domain_ ? *domain_ + "/" + path : path;
  cancel();
  isCancel_ = false;
  makeConnection(URLHelper::getURL(base, params))->sendData(buffer_, std::nullopt);
}

void QKActionRequest::cancel() {
  auto keep = weak_from_this().lock();  // unlisting may drop the last reference
  stopBusyHUD();
  isCancel_ = true;
  if (connection_) {
    connection_->disConnect();
    connection_.reset();
  }
  // A cancelled request never ends by itself: the list lets go of it now.
  unlist(this);
}

QKActionParser::Ptr QKActionRequest::parseResult(const std::optional<std::string>& text) {
  if (baseParse_) baseParse_->parse(text);
  return baseParse_;
}

void QKActionRequest::toAddQueue(HttpClient& queue) {
  if (connection_) queue.start(connection_->request());
}

void QKActionRequest::shouldDoInBackground(bool on) {
  if (connection_) connection_->request()->setShouldContinueWhenAppEntersBackground(on);
}

void QKActionRequest::actionString(const std::string& text) {
  auto keep = shared_from_this();  // a report may drop the caller's last reference
  stopBusyHUD();
  if (!isCancel_) {
    auto parser = baseParse_;
    if (parser && !parser->parse(text) && connection_) {
      const HttpRequest& request = *connection_->request();
      RequestFailureLog::line(RequestFailureLog::nameOf(request), request.requestMethod(), request.url(),
                              "the reply parser did not take the reply");
    }
    if (auto sender = sender_.lock(); sender && onCompleteSelector_) onCompleteSelector_(parser);
    if (onCompleteBlock_) onCompleteBlock_(parser);
  }
  if (isListed(this)) {
    // Only the run that ended leaves the list: a request executed again in
    // the meantime stays listed until its new run ends.
    std::weak_ptr<QKActionRequest> weak = keep;
    Dispatch::afterMain(kUnlistDelay, [weak, run = run_] {
      if (auto self = weak.lock(); self && self->run_ == run) unlist(self.get());
    });
  }
}

void QKActionRequest::actionError(const Error& error) {
  auto keep = shared_from_this();  // alive until this report is over, whoever lets go
  stopBusyHUD();
  if (!isCancel_) {
    if (auto sender = sender_.lock(); sender && onErrorSelector_) onErrorSelector_(error);
    if (onErrorBlock_) onErrorBlock_(error);
  }
  unlist(this);
}

void QKActionRequest::showBusyHUD() {
  auto window = UIApplicationAdditions::mainWindow();
  if (!window) return;
  hud_ = ProgressHUD::create(window);
  window->addSubview(hud_);
  window->bringSubviewToFront(hud_);
  hud_->setDelegate(std::static_pointer_cast<ProgressHUDDelegate>(shared_from_this()));
  hud_->setRemoveFromSuperViewOnHide(true);
  hud_->show(true);
}

void QKActionRequest::stopBusyHUD() {
  if (!hud_) return;
  hud_->setDelegate(std::weak_ptr<ProgressHUDDelegate>());
  hud_->hide(true);
}

bool QKActionRequest::isBusyHUDShown() const { return hud_ && hud_->superview(); }

void QKActionRequest::hudWasHidden(const std::shared_ptr<ProgressHUD>& hud) {
  if (hud != hud_) return;
  hud_->removeFromSuperview();
  hud_.reset();
}

void QKActionRequest::dropHUD() {
  if (!hud_) return;
  hud_->setDelegate(std::weak_ptr<ProgressHUDDelegate>());
  hud_->removeFromSuperview();
  hud_.reset();
}

void QKActionRequest::cancelAllExecutingRequests() {
  // Nothing to give up: the list's reference is what keeps a running request
  // alive, and dropping it early would free a request still in use.
}

std::vector<QKActionRequest::Ptr> QKActionRequest::executingRequests() { return runningList(); }
