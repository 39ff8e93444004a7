#pragma once
// The request behind a paged JSON list: the first page or the next, the
// page offset, the pull-to-refresh header and the loading footer, a reply
// that is not a JSON object taken as a failed request, and the request let
// go before either handler calls the screen back. The screen gives the
// request of a page, what an answered page does and what a failure adds,
// so each list keeps its own address, parser and rows.
//
// Offsets: the next page starts where the page asked last ended, so a
// first page of 10 followed by pages of 12 asks at 10; a failed next page
// gives back exactly what it added. Before any page was asked the next one
// adds `firstStep`.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "foundation/Types.h"

class HttpRequest;
class RefreshTableHeaderDelegate;
class UIScrollView;
class UITableView;
class UITableViewDataSource;
class UITableViewDelegate;
class UIViewController;

class PagedJsonRequest : public std::enable_shared_from_this<PagedJsonRequest> {
 public:
  using Ptr = std::shared_ptr<PagedJsonRequest>;
  // The request of the page of `size` items at `offset`.
  using MakeRequest = std::function<std::shared_ptr<HttpRequest>(int offset, int size)>;
  // The reply of a page: the JSON object it parsed to, the handler's to keep
  // or take apart, and the text it came as (for a cache); the header or
  // footer ends after it.
  using Answered = std::function<void(Json object, std::string_view text, bool firstPage)>;
  // After a failed page (the header or footer already ended); the network
  // notice follows.
  using Failed = std::function<void(bool firstPage)>;
  static constexpr double kPagingReach = 1.25;

  // `logName` names the request in its failure line (RequestFailureLog).
  static Ptr create(std::string logName, MakeRequest makeRequest, Answered answered, Failed failed,
                    int firstStep = 0);
  // The same, calling back `screen` while it lives: `first` or `next` with
  // the parsed object (a screen that keeps the text as well takes it as a
  // second argument), `failed` after a failed page. The reply is parsed
  // once, here: the screen builds its records from the object, never from
  // the text again.
  template <class Screen, class... FirstArgs, class... NextArgs>
  static Ptr forScreen(std::string logName, const std::weak_ptr<Screen>& screen, MakeRequest makeRequest,
                       void (Screen::*first)(FirstArgs...), void (Screen::*next)(NextArgs...),
                       void (Screen::*failed)(), int firstStep = 0) {
    return create(
        std::move(logName), std::move(makeRequest),
        [screen, first, next](Json object, std::string_view text, bool firstPage) {
          auto self = screen.lock();
          if (!self) return;
          if (firstPage) callPageHandler(*self, first, std::move(object), text);
          else callPageHandler(*self, next, std::move(object), text);
        },
        [screen, failed](bool) {
          if (auto self = screen.lock()) ((*self).*failed)();
        },
        firstStep);
  }
  PagedJsonRequest(std::string logName, MakeRequest makeRequest, Answered answered, Failed failed, int firstStep);
  // A running request is cancelled: no handler of it runs.
  ~PagedJsonRequest();
  PagedJsonRequest(const PagedJsonRequest&) = delete;
  PagedJsonRequest& operator=(const PagedJsonRequest&) = delete;

  // The screen whose footer shows the loading banner and the table whose
  // header shows the refresh state; either may go first.
  void attach(const std::shared_ptr<UIViewController>& screen, const std::shared_ptr<UITableView>& table);
  // attach, and the list's own wiring: `table` gets a pull-to-refresh
  // header `headerWidth` wide, and `screen` as its data source, delegate
  // and header delegate.
  template <class Screen>
  void attachList(const std::shared_ptr<Screen>& screen, const std::shared_ptr<UITableView>& table,
                  double headerWidth) {
    attach(screen, table);
    wireTable(table, headerWidth, screen, screen, screen);
  }

  // Sends the first page (offset 0) or the next one of `size` items;
  // false, and nothing sent, while a page is loading.
  bool requestPage(bool firstPage, int size);
  // Drops the running page, if any, as if it had never been asked: the
  // header or footer ends and a next page gives its offset back; no
  // handler runs.
  void cancel();

  // No page loads, fewer than `total` items are loaded, the content is
  // taller than the table, less than 1.25 table heights of content lie
  // below the offset, and the network is up.
  bool wantsNextPage(const UIScrollView& table, std::size_t loaded, long long total, bool netUp) const;

  bool isLoading() const { return loading_; }
  int pageOffset() const { return pageOffset_; }

 private:
  template <class Screen, class... Args>
  static void callPageHandler(Screen& screen, void (Screen::*handler)(Args...), Json&& object, std::string_view text) {
    static_assert(sizeof...(Args) == 1 || sizeof...(Args) == 2, "a page handler takes the object, or it and the text");
    if constexpr (sizeof...(Args) == 1) (screen.*handler)(std::move(object));
    else (screen.*handler)(std::move(object), text);
  }
  void answered(const std::shared_ptr<HttpRequest>& done, bool firstPage);
  void failed(bool firstPage);
  void endLoading(bool firstPage);
  static void wireTable(const std::shared_ptr<UITableView>& table, double headerWidth,
                        const std::shared_ptr<RefreshTableHeaderDelegate>& header,
                        const std::shared_ptr<UITableViewDataSource>& dataSource,
                        const std::shared_ptr<UITableViewDelegate>& delegate);

  std::string logName_;
  MakeRequest makeRequest_;
  Answered answered_;
  Failed failed_;
  std::weak_ptr<UIViewController> screen_;
  std::weak_ptr<UITableView> table_;
  std::shared_ptr<HttpRequest> request_;
  int pageOffset_ = 0;
  int lastSize_ = 0;      // the size of the page asked last
  int pendingAdded_ = 0;  // what the running next page added to the offset
  int pendingPrevSize_ = 0;
  bool loadingFirst_ = false;
  bool loading_ = false;
};
