// SearchManager: the hot-word request and its 600 s cycle.

#include "QuoralSDK/Additions/NSDictionary+Additions.h"
#include "catalogue/search/SearchManager.h"
#include "QuoralSDK/RequestFailureLog.h"
#include "common/Utils.h"
#include "foundation/DelayedPerform.h"
#include "foundation/JsonReading.h"
#include "foundation/NSBundle.h"
#include "net/HttpRequest.h"

void SearchManager::preRequestHotKeys() { innerRequestHotKeys(); }

bool SearchManager::isHotKeyRefreshPending() const {
  return DelayedPerform::hasPending(this, SearchHotKeyRefreshPerformName);
}

void SearchManager::scheduleHotKeyRefresh() {
  DelayedPerform::cancelPreviousPerformRequests(this, SearchHotKeyRefreshPerformName);
  std::weak_ptr<SearchManager> weak = weak_from_this();
  DelayedPerform::perform(this, SearchHotKeyRefreshPerformName, SearchHotKeyRefreshInterval, [weak] {
    if (auto self = weak.lock()) self->innerRequestHotKeys();
  });
}

void SearchManager::innerRequestHotKeys() {
  // A running request is dropped unheard; a pending re-request is replaced.
  if (auto running = req_.lock()) running->cancel();
  req_.reset();
  DelayedPerform::cancelPreviousPerformRequests(this, SearchHotKeyRefreshPerformName);

  auto request =
      HttpRequest::requestWithURL("http://" + NSBundle::mainBundle().buildSetting("KLApiHost") + "/qz/getSearchHot");
  RequestFailureLog::nameRequest(*request, "hot words");
  request->setRequestMethod("POST");
  Utils::addCommonHeaderWithRequest(*request);
  Utils::addDefalutPostDataRequest(*request);
  std::weak_ptr<SearchManager> weak = weak_from_this();
  request->setCompletionBlock([weak](const std::shared_ptr<HttpRequest>& done) {
    if (auto self = weak.lock()) self->handleHotKeyAnswer(done);
  });
  request->setFailedBlock([weak](const std::shared_ptr<HttpRequest>& failed) {
    RequestFailureLog::failed(*failed);
    if (auto self = weak.lock()) self->handleHotKeyFailure();
  });
  req_ = request;
  if (auto listener = delegate()) listener->onSearchHotKeyBeforeRequest();
  request->startAsynchronous();
}

void SearchManager::handleHotKeyAnswer(const std::shared_ptr<HttpRequest>& request) {
  const Json reply = JsonReading::parse(request->responseString());
  if (!reply.is_object()) {
    // An error page or a cut-off body would otherwise wipe the words.
    RequestFailureLog::unusable(*request, RequestFailureLog::kNotAJsonObject);
    handleHotKeyFailure();
    return;
  }
  replaceHotKeysWithReply(reply);
  // Dropped and re-armed before the delegate hears it, so that a delegate
  // asking again at once starts the only request and the only re-request.
  req_.reset();
  scheduleHotKeyRefresh();
  if (auto listener = delegate()) listener->onSearchHotKeyResponse();
}

void SearchManager::handleHotKeyFailure() {
  req_.reset();
  scheduleHotKeyRefresh();
  if (auto listener = delegate()) listener->onSearchHotFaild();
}

void SearchManager::cancelRequestHotKeys() {
  if (auto running = req_.lock()) running->cancel();
  req_.reset();
  if (auto listener = delegate()) listener->onSearchHotKeyResponse();
}
