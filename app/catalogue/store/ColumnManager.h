#pragma once
// The store's column list: which category each of the four columns shows,
// the labels of their top-menu buttons and the senior column's tags, from
// POST "http://<API host>/qz/get_title" (common headers, default form
// fields). Asked at start (the start-up prefetch) and whenever the network
// becomes reachable; not kept on disk.
//
// Reply: {"data": [column...]}, a column being {"cate_id", "cate_name",
// "word_name", "parent_id", "group_id", "order_num"} and the senior column
// (order 4) also {"cate": [tag...]} with the same fields. Orders 1, 2, 3
// and 4 fill fristColumn, secondColumn, add1Column and thirdColumn; other
// orders are skipped. Each answer replaces only the columns it carries; an
// order-4 column rebuilds the tag list from scratch. Every parsed answer
// sets isRequestSuccess and posts ColumnRequestSuccessNotificationKey.
//
// A reply that is not a JSON object (an error page, a cut-off body) is a
// failed request like a network error: isRequestSuccess false, the columns
// of earlier answers kept, ColumnRequestFailedNotificationKey, no retry.

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "catalogue/store/ColumnItem.h"
#include "foundation/NSNotificationCenter.h"
#include "foundation/Types.h"

class HttpRequest;

// Posted (object nil, no user info) after every parsed column list.
inline constexpr char ColumnRequestSuccessNotificationKey[] = "ColumnRequestSuccessNotificationKey";
// Posted (object nil, no user info) after every failed column-list request,
// so that screens waiting for the list put up their defaults.
inline constexpr char ColumnRequestFailedNotificationKey[] = "ColumnRequestFailedNotificationKey";

class ColumnManager : public std::enable_shared_from_this<ColumnManager> {
 public:
  // The process-wide manager, created on first use; it observes the
  // network-status change notice.
  static std::shared_ptr<ColumnManager> sharedManager();
  // Drops the shared manager with its observer (tests).
  static void resetSharedManager();
  ~ColumnManager();
  ColumnManager(const ColumnManager&) = delete;
  ColumnManager& operator=(const ColumnManager&) = delete;

  // Starts a column-list request and returns at once. A running one is not
  // cancelled: both answers are applied in the order they arrive.
  void requestColumn();
  // While no column list is in force (none arrived, or the last request
  // failed), asks for it again unless a request already runs: the store's
  // pull-to-refresh, tab re-tap and timed refresh call it, so that a service
  // that comes back fills the store without a restart.
  void requestColumnUnlessAnswered();
  // The network-status change notice: any status but not reachable asks again.
  void networkAvailable(const NSNotification& notification);
  // Applies one reply body; false when it is not a column list (a failure).
  bool parseColumnReply(const std::string& body);

  // Columns of "order_num" 1, 2, 3 and 4 (store positions 0, 1, 3 and 2);
  // nullptr until an answer carried them.
  std::shared_ptr<ColumnItem> fristColumn() const { return fristColumn_; }
  std::shared_ptr<ColumnItem> secondColumn() const { return secondColumn_; }
  std::shared_ptr<ColumnItem> add1Column() const { return add1Column_; }
  std::shared_ptr<ColumnItem> thirdColumn() const { return thirdColumn_; }
  // The senior column's tags in display order.
  const std::vector<std::shared_ptr<ColumnItem>>& thirdColumnArray() const { return thirdColumnArray_; }
  bool isRequestSuccess() const { return isRequestSuccess_; }
  // No list in force yet and one on its way: the first answer is awaited.
  bool isAwaitingList() const { return !isRequestSuccess_ && runningRequests_ > 0; }
  // Requests sent and not yet answered.
  int runningRequestCount() const { return runningRequests_; }

  // Where a tag of the given "order_num" goes in `tags`: 1 to the front, 2
  // to the second place (appended while the list is empty), others last.
  static void placeTag(std::vector<std::shared_ptr<ColumnItem>>& tags, std::shared_ptr<ColumnItem> tag, int orderNum);

 private:
  ColumnManager() = default;
  void setUp();
  void requestFailed();

  std::shared_ptr<ColumnItem> fristColumn_;
  std::shared_ptr<ColumnItem> secondColumn_;
  std::shared_ptr<ColumnItem> add1Column_;
  std::shared_ptr<ColumnItem> thirdColumn_;
  std::vector<std::shared_ptr<ColumnItem>> thirdColumnArray_;
  bool isRequestSuccess_ = false;
  int runningRequests_ = 0;
  std::vector<std::weak_ptr<HttpRequest>> requests_;  // the HTTP client keeps them alive while they run
  ObserverToken networkObserver_;
};
