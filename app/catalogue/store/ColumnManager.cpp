/*
 * Fetches the store's column list over HTTP and keeps the latest columns in one shared manager. A
 * reachability notice or a direct call starts a request; its completion block passes the body to
 * parseColumnReply, and the outcome is posted as a success or failure notification. The success
 * flag and the count of running requests decide whether requestColumnUnlessAnswered sends
 * anything. Request blocks and the observer hold the manager weakly, so an answer arriving after
 * it is gone is dropped.
 */
#include "catalogue/store/ColumnManager.h"

#include "QuoralSDK/Additions/NSDictionary+Additions.h"
#include "QuoralSDK/RequestFailureLog.h"
#include "common/Utils.h"
#include "foundation/JsonReading.h"
#include "foundation/NSBundle.h"
#include "foundation/NSURL.h"
#include "net/HttpRequest.h"
#include "net/NetworkMonitor.h"

namespace {

// A function-local static exists from its first use, whatever the order of static initialisation.
// It guards the instance pointer, not the manager's own fields.
std::mutex& columnManagerMutex() {
  static std::mutex mutex;
  return mutex;
}

std::shared_ptr<ColumnManager>& columnManagerInstance() {
  static std::shared_ptr<ColumnManager> instance;
  return instance;
}

constexpr std::size_t kTagCapacity = 10;

}  // namespace

std::shared_ptr<ColumnManager> ColumnManager::sharedManager() {
  std::lock_guard lock(columnManagerMutex());
  auto& instance = columnManagerInstance();
  if (!instance) {
    instance = std::shared_ptr<ColumnManager>(new ColumnManager());
    // Kept out of the constructor because weak_from_this is empty until a shared_ptr owns the
    // object.
    instance->setUp();
  }
  return instance;
}

void ColumnManager::resetSharedManager() {
  // Declared outside the locked block so that the manager is released after the mutex is. Its
  // destructor cancels requests, and a call back into sharedManager under the lock would deadlock.
  std::shared_ptr<ColumnManager> old;
  {
    std::lock_guard lock(columnManagerMutex());
    old = std::move(columnManagerInstance());
  }
}

void ColumnManager::setUp() {
  thirdColumnArray_.reserve(kTagCapacity);
  std::weak_ptr<ColumnManager> weak = weak_from_this();
  networkObserver_ = NSNotificationCenter::defaultCenter().addObserver(
      kNetworkReachabilityChangedNotification, [weak](const NSNotification& note) {
        if (auto self = weak.lock()) self->networkAvailable(note);
      });
}

ColumnManager::~ColumnManager() {
  // Finished requests have expired and are skipped. A block run by the cancel finds its weak
  // manager pointer expired and returns.
  for (auto& weak : requests_) {
    if (auto request = weak.lock()) request->cancel();
  }
}

void ColumnManager::networkAvailable(const NSNotification&) {
  if (NetworkMonitor::shared().currentStatus() != NetworkStatus::NotReachable) requestColumn();
}

void ColumnManager::requestColumn() {
  const std::string text = "http://" + NSBundle::mainBundle().buildSetting("KLApiHost") + "/qz/get_title";
  auto request = HttpRequest::requestWithURL(NSURL::percentEscape(text));
  RequestFailureLog::nameRequest(*request, "column list");
  request->setRequestMethod("POST");
  Utils::addCommonHeaderWithRequest(*request);
  Utils::addDefalutPostDataRequest(*request);
  std::weak_ptr<ColumnManager> weak = weak_from_this();
  request->setCompletionBlock([weak](const std::shared_ptr<HttpRequest>& done) {
    auto self = weak.lock();
    if (!self) return;
    // Lowered before the parse posts its notice, so observers that read isAwaitingList or
    // runningRequestCount no longer see this request as running.
    --self->runningRequests_;
    if (!self->parseColumnReply(done->responseString())) {
      RequestFailureLog::unusable(*done, "the reply is not a column list");
      self->requestFailed();
    }
  });
  request->setFailedBlock([weak](const std::shared_ptr<HttpRequest>& failed) {
    auto self = weak.lock();
    if (!self) return;
    --self->runningRequests_;
    RequestFailureLog::failed(*failed);
    self->requestFailed();
  });
  // Dropping expired entries before each new one keeps the list from growing with every request.
  std::erase_if(requests_, [](const std::weak_ptr<HttpRequest>& old) { return old.expired(); });
  requests_.push_back(request);
  // Counted before the start, so either block finds this request in the count when it lowers it.
  ++runningRequests_;
  request->startAsynchronous();
}

void ColumnManager::requestColumnUnlessAnswered() {
  if (isRequestSuccess_ || runningRequests_ > 0) return;
  requestColumn();
}

void ColumnManager::requestFailed() {
  isRequestSuccess_ = false;
  NSNotificationCenter::defaultCenter().postNotificationName(ColumnRequestFailedNotificationKey);
}

void ColumnManager::placeTag(std::vector<std::shared_ptr<ColumnItem>>& tags, std::shared_ptr<ColumnItem> tag,
                             int orderNum) {
  // Tags arriving with orders 3, 1, 2 become [3], then [1, 3], then [1, 2, 3]. The second place
  // exists only once the list holds a tag, hence the empty check; later tags keep their arrival
  // order.
  if (orderNum == 1) {
    tags.insert(tags.begin(), std::move(tag));
  } else if (orderNum == 2 && !tags.empty()) {
    tags.insert(tags.begin() + 1, std::move(tag));
  } else {
    tags.push_back(std::move(tag));
  }
}

bool ColumnManager::parseColumnReply(const std::string& body) {
  namespace D = NSDictionaryAdditions;
  const Json reply = JsonReading::parse(body);
  if (!reply.is_object()) return false;

  // An object without a "data" array changes no column but still counts as an answer.
  if (const Json* data = D::arrayValueForKey(reply, "data")) {
    for (const Json& column : *data) {
      const int order = D::intValueForKey(column, "order_num", 0);
      switch (order) {
        case 1:
          fristColumn_ = std::make_shared<ColumnItem>(ColumnItem::fromJson(column));
          break;
        case 2:
          secondColumn_ = std::make_shared<ColumnItem>(ColumnItem::fromJson(column));
          break;
        case 3:
          add1Column_ = std::make_shared<ColumnItem>(ColumnItem::fromJson(column));
          break;
        case 4: {
          thirdColumn_ = std::make_shared<ColumnItem>(ColumnItem::fromJson(column));
          thirdColumnArray_ = {};
          thirdColumnArray_.reserve(kTagCapacity);
          isRequestSuccess_ = false;
          if (const Json* tags = D::arrayValueForKey(column, "cate")) {
            for (const Json& tag : *tags) {
              placeTag(thirdColumnArray_, std::make_shared<ColumnItem>(ColumnItem::fromJson(tag)),
                       D::intValueForKey(tag, "order_num", 0));
            }
          }
          break;
        }
        default:
          break;
      }
    }
  }
  // Set before the notice so that observers already find the list in force.
  isRequestSuccess_ = true;
  NSNotificationCenter::defaultCenter().postNotificationName(ColumnRequestSuccessNotificationKey);
  return true;
}
