#pragma once
// The Recently Read page of the bookshelf channel: the account's reading
// history, 10 entries a request, one row per comic (cover, name, the chapter
// last read and when). It reloads by pull-to-refresh, on request of the
// channel screen and 300 s after each answer (never while editing), asks the
// next page as the list nears its end, continues reading at the stored page
// (from the download folder when the chapter is downloaded completely,
// online otherwise), opens a comic's detail page and deletes entries in edit
// mode.
//
// Its requests, observers and delayed refresh hold it weakly and go with it.
// Nobody logged in: no history request is sent (the refresh keeps its
// rhythm, and a login reloads through the channel screen).

#include <memory>
#include <string>

#include "common/RefreshTableHeaderView.h"
#include "common/StatisticsViewController.h"
#include "foundation/NSNotificationCenter.h"
#include "shell/ReaderServices.h"
#include "ui/UIImageView.h"
#include "ui/UITableView.h"

class BookshelfViewController;
class HttpRequest;
class UIButton;

class RecentlyReadViewController : public StatisticsViewController,
                                   public UITableViewDataSource,
                                   public UITableViewDelegate,
                                   public RefreshTableHeaderDelegate,
                                   public CartoonViewCtlDelegate {
 public:
  using Ptr = std::shared_ptr<RecentlyReadViewController>;
  static constexpr int kPageSize = 10;
  static constexpr double kRefreshInterval = 300;
  static constexpr double kNoticeSeconds = 1.5;
  static constexpr double kFadeSeconds = 0.3;
  static constexpr char kCellsLayout[] = "RecentlyReadCells";
  static constexpr char kCellReuseIdentifier[] = "RecentlyReadCell";
  static constexpr char kRefreshPerformName[] = "performRefreshContent";
  enum CellTag : int {
    kCoverTag = 100,
    kNameTag = 101,
    kDateTag = 102,
    kChapterTag = 103,
    kContinueButtonTag = 104,
    kCaptionTag = 105,
    kSeparatorTag = 106,
  };

  static Ptr initWithParentVC(const std::shared_ptr<BookshelfViewController>& parent);
  RecentlyReadViewController();
  ~RecentlyReadViewController() override;
  std::string className() const override { return "RecentlyReadViewController"; }

  void viewDidLoad() override;
  void viewDidAppear(bool animated) override;
  bool shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) override {
    return orientation == UIInterfaceOrientationPortrait;
  }
  bool shouldAutorotate() override { return false; }
  unsigned supportedInterfaceOrientations() override { return UIInterfaceOrientationMaskPortrait; }

  // ---- Asked by the channel screen ----
  void performRefreshContent();
  void chechAndRefreshWhenEmpty();
  bool isRecentlyReadEmpty() const;
  void beginEditingMode();
  void cancelEditingMode();
  bool isInEditing() const { return isInEditing_; }
  void setScrollToTop(bool on);
  std::shared_ptr<BookshelfViewController> parentVC() const { return parentVC_.lock(); }
  void setParentVC(std::weak_ptr<BookshelfViewController> parent) { parentVC_ = std::move(parent); }

  // ---- History ----
  // true: from the first page; false: the next page.
  void requestRecentlyReadData(bool fromFirstPage);
  // Schedules the refresh 300 s from now (unless editing), replacing a pending one.
  void startSyncDataRequest();
  void cancelSyncDataRequest();

  // ---- Rows and actions ----
  void onContinueReadButtonTap(const std::shared_ptr<UIView>& sender);
  void continueReadingEntry(const Json& entry);
  void setThemeInfo();

  // CartoonViewCtlDelegate: the reader was left; the detail page under it shows.
  void showSummaryView() override;

  // ---- Table ----
  long numberOfRowsInSection(UITableView& tableView, long section) override;
  std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;
  // Its rows can be deleted (the table offers editing only then).
  bool canEditRowAtIndexPath(UITableView&, const NSIndexPath&) override { return true; }
  void commitEditingStyle(UITableView& tableView, UITableViewCellEditingStyle style, const NSIndexPath& indexPath) override;
  UITableViewCellEditingStyle editingStyleForRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;
  void willBeginEditingRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;
  void didEndEditingRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;
  void didSelectRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;
  void scrollViewDidScroll(UIScrollView& scrollView) override;
  void scrollViewDidEndDragging(UIScrollView& scrollView, bool willDecelerate) override;

  // ---- Pull-to-refresh header ----
  void refreshTableHeaderDidTriggerRefresh(RefreshTableHeaderView& header) override;
  bool refreshTableHeaderDataSourceIsLoading(RefreshTableHeaderView& header) override;

  // ---- Layout file ----
  std::map<std::string, OutletSetter> outletBindings() override;

  // ---- Inspection ----
  const Json& jsonObj() const { return jsonObj_; }
  int pageOffset() const { return pageOffset_; }
  int totalItemsCount() const { return totalItemsCount_; }
  bool isRequesting() const { return isRequesting_; }
  bool isRefresh() const { return isRefresh_; }
  double cellHeight() const { return cellHeight_; }
  const UITableView::Ptr& tableView() const { return tableView_; }
  const UIImageView::Ptr& emptyHintImgVw() const { return emptyHintImgVw_; }
  // The theme image the empty picture shows (the empty list's or the error's).
  const std::string& emptyHintImageName() const { return emptyHintImageName_; }
  RefreshTableHeaderView::Ptr refreshHeader() const;
  // The entries shown, first to last.
  const Json& lists() const;

 private:
  std::weak_ptr<RecentlyReadViewController> weakSelf();
  std::shared_ptr<UITableViewCell> makeCell();
  void fillCell(const std::shared_ptr<UITableViewCell>& cell, const Json& entry);
  void historyAnswered(const HttpRequest& done);
  void historyFailed();
  void parseRecentlyReadDataWithOrgSize(long earlier, long added);
  void showEmptyHint(const std::string& imageName);
  void hideEmptyHintImgVwAnimated();
  void askChannelForEditButton();
  void deleteEntry(const Json& entry);
  void deleteAnswered(const Json& entry, const std::string& body);
  // A delete answer is a JSON object with "result", whatever its value.
  static bool isDeleteAnswer(const std::string& body);
  // Replaces the "deleting" progress with the outcome.
  static void showDeleteNotice(bool deleted);
  Json& mutableLists();

  std::weak_ptr<BookshelfViewController> parentVC_;
  double cellHeight_ = 80;
  bool isRequesting_ = false;
  UITableView::Ptr tableView_;
  int pageOffset_ = 0;
  Json jsonObj_ = Json::object();
  bool isNeedDismissBar_ = false;
  bool isRefresh_ = false;
  std::shared_ptr<HttpRequest> historyDataReq_;
  int totalItemsCount_ = 0;
  bool isInEditing_ = false;
  UIImageView::Ptr emptyHintImgVw_;
  std::string emptyHintImageName_ = "recently_read_empty_img";
  ObserverToken themeObserver_;
  ObserverToken viewRefreshObserver_;
};
