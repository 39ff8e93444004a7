/*
 * Runs one page request at a time and keeps the paging offset in step with it. requestPage moves
 * the offset, shows the header or footer state and sends; the reply goes to answered and a failure
 * to failed. Both let go of request_ and clear loading_ before the screen's handler runs.
 * endLoading restores the state for failed and cancel alike.
 */
#include "common/PagedJsonRequest.h"

#include <algorithm>

#include "common/RefreshTableHeaderView.h"
#include "QuoralSDK/RequestFailureLog.h"
#include "common/UIViewController+DataRequesting.h"
#include "common/Utils.h"
#include "foundation/JsonReading.h"
#include "net/HttpRequest.h"
#include "ui/UITableView.h"
#include "ui/UIViewController.h"

namespace {
RefreshTableHeaderView::Ptr pagedListHeader(const std::shared_ptr<UITableView>& table) {
  if (!table) return nullptr;
  // The header is looked up by tag each time, not stored; a missing table, or another kind of view
  // under that tag, gives null, and the callers skip the header.
  return std::dynamic_pointer_cast<RefreshTableHeaderView>(table->viewWithTag(RefreshTableHeaderViewTag));
}
}  // namespace

// The object must be owned by a shared_ptr, as here: the request's blocks reach it through
// weak_from_this and would otherwise find nothing to call.
PagedJsonRequest::Ptr PagedJsonRequest::create(std::string logName, MakeRequest makeRequest, Answered answered,
                                               Failed failed, int firstStep) {
  return std::make_shared<PagedJsonRequest>(std::move(logName), std::move(makeRequest), std::move(answered),
                                            std::move(failed), firstStep);
}

PagedJsonRequest::PagedJsonRequest(std::string logName, MakeRequest makeRequest, Answered answered, Failed failed,
                                   int firstStep)
    : logName_(std::move(logName)),
      makeRequest_(std::move(makeRequest)),
      answered_(std::move(answered)),
      failed_(std::move(failed)),
      lastSize_(firstStep) {}

PagedJsonRequest::~PagedJsonRequest() {
  if (request_) request_->cancel();
}

void PagedJsonRequest::attach(const std::shared_ptr<UIViewController>& screen,
                              const std::shared_ptr<UITableView>& table) {
  screen_ = screen;
  table_ = table;
}

void PagedJsonRequest::wireTable(const std::shared_ptr<UITableView>& table, double headerWidth,
                                 const std::shared_ptr<RefreshTableHeaderDelegate>& header,
                                 const std::shared_ptr<UITableViewDataSource>& dataSource,
                                 const std::shared_ptr<UITableViewDelegate>& delegate) {
  if (!table) return;
  RefreshTableHeaderView::attachTo(*table, headerWidth, header);
  table->setDataSource(dataSource);
  table->setDelegate(delegate);
}

bool PagedJsonRequest::requestPage(bool firstPage, int size) {
  // Holds back a second request, which would overwrite request_ and the values kept for undoing
  // the offset.
  if (loading_) return false;
  loading_ = true;
  loadingFirst_ = firstPage;
  auto table = table_.lock();
  if (firstPage) {
    pageOffset_ = 0;
    lastSize_ = size;
    if (auto header = pagedListHeader(table)) header->becomeRefreshState(*table);
  } else {
    // Saved before the change so that endLoading can undo it. After a first page of 10 and a next
    // one of 12, the offset is 10; the following page adds 12 and asks at 22. If it fails, the
    // offset returns to 10 and lastSize_ to 12, so a retry asks at 22 again.
    pendingAdded_ = lastSize_;
    pendingPrevSize_ = lastSize_;
    pageOffset_ += pendingAdded_;
    lastSize_ = size;
    UIViewControllerDataRequesting::displayBannerInTableViewFooter(screen_.lock(), table);
  }
  request_ = makeRequest_(pageOffset_, size);
  RequestFailureLog::nameRequest(*request_, logName_);
  // The object owns the request and the request its blocks, so a strong pointer here would keep
  // both alive in a cycle. Locking it in a block keeps the object alive while its handler runs.
  std::weak_ptr<PagedJsonRequest> weak = weak_from_this();
  request_->setCompletionBlock([weak, firstPage](const std::shared_ptr<HttpRequest>& done) {
    if (auto self = weak.lock()) self->answered(done, firstPage);
  });
  request_->setFailedBlock([weak, firstPage](const std::shared_ptr<HttpRequest>& failed) {
    RequestFailureLog::failed(*failed);
    if (auto self = weak.lock()) self->failed(firstPage);
  });
  request_->startAsynchronous();
  return true;
}

void PagedJsonRequest::answered(const std::shared_ptr<HttpRequest>& done, bool firstPage) {
  request_.reset();
  const Data& body = done->responseData();
  Json object = JsonReading::parse(body.begin(), body.end());
  if (!object.is_object()) {
    RequestFailureLog::unusable(*done, RequestFailureLog::kNotAJsonObject);
    // loading_ is still set here; endLoading clears it on this path.
    return failed(firstPage);
  }
  loading_ = false;
  // A view into the response body, so a handler that wants the text beyond the call must copy it.
  const std::string_view text(reinterpret_cast<const char*>(body.data()), body.size());
  if (answered_) answered_(std::move(object), text, firstPage);
  if (firstPage) {
    auto table = table_.lock();
    if (auto header = pagedListHeader(table)) header->notifyDataSourceDidFinishedLoading(*table);
  } else {
    UIViewControllerDataRequesting::hideBanner(screen_.lock());
  }
}

void PagedJsonRequest::endLoading(bool firstPage) {
  loading_ = false;
  if (firstPage) {
    auto table = table_.lock();
    if (auto header = pagedListHeader(table)) header->notifyDataSourceDidFinishedLoading(*table);
    return;
  }
  // Only a next page gets here, as a first page has nothing to give back: it set the offset to 0
  // itself.
  pageOffset_ = std::max(0, pageOffset_ - pendingAdded_);
  lastSize_ = pendingPrevSize_;
  pendingAdded_ = 0;
  UIViewControllerDataRequesting::hideBanner(screen_.lock());
}

void PagedJsonRequest::failed(bool firstPage) {
  request_.reset();
  // Comes before the handler, so a screen that retries from it finds loading_ clear and the offset
  // restored.
  endLoading(firstPage);
  if (failed_) failed_(firstPage);
  Utils::notifyNetworkConnectFailed();
}

void PagedJsonRequest::cancel() {
  if (!loading_) return;
  if (request_) request_->cancel();
  request_.reset();
  // Goes to endLoading and not to failed, so neither the screen's handler nor the network notice
  // is triggered.
  endLoading(loadingFirst_);
}

bool PagedJsonRequest::wantsNextPage(const UIScrollView& table, std::size_t loaded, long long total,
                                     bool netUp) const {
  const double tableHeight = table.bounds().size.height;
  const double contentHeight = table.contentSize().height;
  // The count is made signed before comparing, so a negative total means no further page, not a
  // huge number. The distance runs from the top of the visible part: with a table of 400 and
  // content of 1000 the limit is 500, so paging starts once the offset passes 500, when less than
  // 100 is left below the visible part.
  return !loading_ && static_cast<long long>(loaded) < total && contentHeight > tableHeight &&
         contentHeight - table.contentOffset().y < kPagingReach * tableHeight && netUp;
}
