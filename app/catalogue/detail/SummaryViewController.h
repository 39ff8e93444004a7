#pragma once
// The comic detail page: one comic's summary from its detail reply (shown
// from the cache file at once, then from the network), the user's reading
// position, the chapter list with each chapter's download state, and the
// actions read, comment, share, vote, ticket, shelf and download.
//
// The table has no sections until a reply is shown, then five: basic
// information, description (folds above two lines), history, order and
// downloads, chapters. Rows come from the layouts "BasicInformation",
// "BriefIntroduction", "SortBy" and "bookItemCell"; the screen from its own.
//
// Every observer, request block, timer and alert answer holds the page
// weakly; the page's tokens and requests go with it.

#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "catalogue/detail/SummaryItem.h"
#include "common/RefreshTableHeaderView.h"
#include "common/StatisticsViewController.h"
#include "foundation/NSNotificationCenter.h"
#include "foundation/Types.h"
#include "library/download/ChapterDownloadItem.h"
#include "library/shelf/BookshelfItem.h"
#include "shell/ReaderServices.h"
#include "ui/UIButton.h"
#include "ui/UIImageView.h"
#include "ui/UITableView.h"

class CommentViewController;
class HttpRequest;
class ComicShareSheet;
class SurfaceViewController;
class UIGestureRecognizer;
class UILabel;

// Asks every detail page to close its modal navigation at once.
inline constexpr char NotifyModalViewDismissKey[] = "NotifyModalViewDismissKey";

class SummaryViewController : public StatisticsViewController,
                              public UITableViewDataSource,
                              public UITableViewDelegate,
                              public RefreshTableHeaderDelegate {
 public:
  using Ptr = std::shared_ptr<SummaryViewController>;

  enum Section : long { kBasicSection = 0, kBriefSection, kHistorySection, kSortSection, kChapterSection, kSectionCount };
  // Tags of the basic-information row.
  enum BasicTag : int {
    kCoverTag = 100,
    kAuthorTag = 102,
    kRedVoteTag = 103,
    kBlackVoteTag = 104,
    kReadTag = 105,
    kVoteBgTag = 106,
    kShelfTag = 107,
    kReadCountTag = 108,
    kStatusTag = 109,
    kBasicSeparatorTag = 110,
  };
  enum BriefTag : int { kBriefTextTag = 101, kBriefFoldTag = 102, kBriefSeparatorTag = 103 };
  enum SortTag : int { kServerOrderTag = 100, kReversedOrderTag = 101, kSortSeparatorTag = 102, kDownloadAllTag = 103, kDownloadManagerTag = 104 };
  enum ChapterRowTag : int { kRowDownloadTag = 100, kRowProgressTag = 101, kRowTitleTag = 102, kRowBgTag = 103 };
  // Bottom bar buttons and the badges' parts.
  enum BottomTag : int { kMonthlyTicketTag = 101, kUrgeTag = 102, kShareTag = 103 };
  enum BadgeTag : int { kBadgePanelTag = 100, kBadgeArrowTag = 101, kBadgeLabelTag = 102 };
  static constexpr int kErrorBackgroundTag = 10001;
  static constexpr int kCommentBackgroundTag = 100;

  static constexpr double kBasicRowHeight = 196;
  static constexpr double kHistoryRowHeight = 41;
  static constexpr double kSortRowHeight = 44;
  static constexpr double kChapterRowHeight = 42;
  static constexpr double kDescriptionWidth = 290;
  static constexpr double kRowProgressWidth = 253;
  static constexpr double kNotifiedProgressWidth = 252;
  static constexpr double kNoticeSeconds = 1.5;
  static constexpr double kHandOverDelay = 0.3;
  static constexpr double kNoChapterOverlaySeconds = 2;
  static constexpr char kNoChapterText[] = "亲，换本漫画吧~~";

  SummaryViewController();
  ~SummaryViewController() override;
  std::string className() const override { return "SummaryViewController"; }

  // The page of a comic; `bookName` is kept as plain text.
  static Ptr initWithBookName(const std::string& bookName, const std::string& bookId);
  // 1 keeps the server's chapter order, anything else reverses it.
  void setOrder(int order);
  int order() const { return order_; }
  // 0 server order, 1 reversed.
  int sortState() const { return status_; }
  int status() const { return status_; }
  // A silent fetch when no reply is held (the reader then reads manager()).
  void preRequestIfNeeded();
  // The parsed reply; an empty record until one is shown.
  std::shared_ptr<SummaryItem> manager() const { return manager_; }

  // The reply's name when it has one, else the name given at creation.
  std::string bookName() const;
  const std::string& bookId() const { return bookId_; }
  const std::optional<Data>& summaryData() const { return summaryData_; }
  bool isHaveData() const { return isHaveData_; }
  bool isOpenDropDown() const { return isOpenDropDown_; }
  bool isRequesting() const { return isRequesting_; }
  const std::string& moblieUrl() const { return moblieUrl_; }
  bool shelfShowsRemove() const { return shelfShowsRemove_; }

  // ---- Loading and fetching ----
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  bool shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) override {
    return orientation == UIInterfaceOrientationPortrait;
  }
  bool shouldAutorotate() override { return false; }
  unsigned supportedInterfaceOrientations() override { return UIInterfaceOrientationMaskPortrait; }
  // Starts the detail request; `showHeader` with `userVisible` puts the
  // pull-to-refresh header into loading first; `userVisible` drives
  // isRequesting() and the header.
  void requestSummarytData(bool showHeader, bool userVisible);
  // Shows a reply body (held or cached).
  void showSummaryData(const Data& body);
  // Writes the held reply to the cache file while the comic is off the shelf.
  void writeSummayData();
  void setThemeInfo();

  // ---- Actions of the page ----
  void backButtonEvent();
  void infoButtonEvent();
  void shareEvent();
  void changeOrder(int tag);
  void readEvent();
  void readChapter(const std::shared_ptr<SummaryChapterItem>& chapter);
  void toggleDescription();
  // The comment button with a count (the localized empty title for <= 0).
  void showCommentButton(long count);

  // ---- Cover ----
  // Loads the reply's cover into the first row's cover view (tag 100).
  void loadCoverImage(const UIImageView::Ptr& cover);
  // A tap on the cover: the cover viewer, once the cover has loaded.
  void coverTapped(UIGestureRecognizer& recognizer);
  // The cover loaded with a usable image.
  bool isShowCoverImage() const { return isShowCoverImage_; }
  // The cover viewer, created on the first tap and kept.
  const std::shared_ptr<SurfaceViewController>& surfaceVC() const { return surfaceVC_; }

  // ---- Votes and tickets ----
  void voteEvent(int tag);
  void bottomBarBtnEvent(int tag);
  void bottomBarVoteById(int tag);
  // The VIP prompt's answer (index 0 is its cancel button).
  void vipAlertClickedButtonAtIndex(int index);
  // Draws a count badge (see the badge rule in the votes file).
  static void resetCountView(const std::string& count, const UIView::Ptr& view);
  // The count plus the increment, as decimal text.
  static std::string calculateVoteCount(const std::optional<std::string>& count, int increaseNum);

  // ---- Shelf and downloads ----
  void addToBookShalf();
  void addToBookShalfByType();
  void downLoadWholeBook();
  void infoDownLoadManagerBtnEvent();
  void bookItemDownLoadEvent(const std::shared_ptr<SummaryChapterItem>& chapter, const UIButton::Ptr& sender);
  void onDownloadStatusChangedNotification(const NSNotification& notification);
  void onBookshelfRemoveBookSuccessed(const NSNotification& notification);
  void setInfoBookShalf();
  void resetCell(const UITableViewCell::Ptr& cell, const ChapterDownloadItem& item);
  bool checkChapterIntegratedWithChapterDownloadItem(const ChapterDownloadItem& item);
  // The theme image name of a chapter state; "" for state 0; "download"
  // without an entry.
  static std::string stateIconName(const std::optional<int>& state);

  // ---- Table ----
  long numberOfSectionsInTableView(UITableView& tableView) override;
  long numberOfRowsInSection(UITableView& tableView, long section) override;
  UITableViewCell::Ptr cellForRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;
  CGFloat heightForRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;
  void didSelectRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;
  void scrollViewDidScroll(UIScrollView& scrollView) override;
  void scrollViewDidEndDragging(UIScrollView& scrollView, bool willDecelerate) override;
  // The chapter shown at a display row of the chapter section.
  std::shared_ptr<SummaryChapterItem> chapterAtDisplayRow(long row) const;
  // The history chapter when it is in the list; nullptr otherwise.
  std::shared_ptr<SummaryChapterItem> historyChapter() const;

  // ---- RefreshTableHeaderDelegate ----
  void refreshTableHeaderDidTriggerRefresh(RefreshTableHeaderView& header) override;
  bool refreshTableHeaderDataSourceIsLoading(RefreshTableHeaderView& header) override;

  // ---- Layout file ----
  std::map<std::string, OutletSetter> outletBindings() override;
  std::map<std::string, ActionCallback> actionBindings() override;

  // ---- Inspection ----
  const UIButton::Ptr& backButton() const { return backButton_; }
  const UIButton::Ptr& infoButton() const { return infoButton_; }
  const UIButton::Ptr& voteButton() const { return voteButton_; }
  const UIButton::Ptr& urgeButton() const { return urgeButton_; }
  const UIButton::Ptr& shareButton() const { return shareButton_; }
  const UIView::Ptr& voteCountView() const { return voteCountView_; }
  const UIView::Ptr& urgeCountView() const { return urgeCountView_; }
  const UITableView::Ptr& tableView() const { return tableView_; }
  const UIImageView::Ptr& bottomBgView() const { return bottomBgView_; }
  UIView::Ptr bottomBarContainer() const { return bottomBgView_ ? bottomBgView_->superview() : nullptr; }
  std::shared_ptr<ComicShareSheet> sharePlatformList() const { return sharePlatformList_; }
  RefreshTableHeaderView::Ptr refreshHeader() const;

 private:
  std::weak_ptr<SummaryViewController> weakSelf();
  void fetchFinished(const Data& body, bool userVisible);
  void fetchFailed(bool userVisible);
  // Ends the user-visible state: isRequesting() and the header.
  void endUserVisibleFetch();
  void showErrorBackground();
  void removeErrorBackground();
  void showTitle();
  // The one switch of the action buttons.
  void setButtonsEnabled(bool enabled);
  void observeNotifications();
  void redrawBadges();
  // The basic row's shelf button (when built).
  UIButton::Ptr shelfButton() const;
  void setShelfTitle(bool inShelf);
  // Rows.
  UITableViewCell::Ptr cellFromLayout(UITableView& tableView, const char* identifier, const char* layout);
  void fillBasicCell(const UITableViewCell::Ptr& cell);
  void fillBriefCell(const UITableViewCell::Ptr& cell);
  void fillSortCell(const UITableViewCell::Ptr& cell);
  void fillChapterCell(const UITableViewCell::Ptr& cell, const std::shared_ptr<SummaryChapterItem>& chapter,
                       std::optional<std::string> title);
  void setSortButtonBackgrounds(const UITableViewCell::Ptr& cell);
  // Description measurement: whole height and line count at the row width.
  CGSize descriptionSize(const std::shared_ptr<UIFont>& font) const;
  std::string descriptionText() const;
  // Reading.
  void openReader(const std::shared_ptr<SummaryChapterItem>& chapter, int page, bool fromReadButton);
  void showNoChapterOverlay();
  // The history chapter's row, when on screen.
  UITableViewCell::Ptr historyCell() const;
  void setChapterIcon(const std::shared_ptr<SummaryChapterItem>& chapter, const UIButton::Ptr& sender,
                      const std::string& icon);
  // The shelf add request; `answer` gets the reply object, `failed` runs for a failure.
  void sendShelfAdd(std::function<void(const Json& reply)> answer, std::function<void()> failed);
  // Queues missing chapters and sets failed ones waiting, under the shelf entry.
  void queueChapters(const BookshelfItem& shelfItem, const std::vector<std::shared_ptr<SummaryChapterItem>>& chapters,
                     bool batch);
  void presentOnVisibleScreen(const UIViewController::Ptr& controller);
  static void setTouchesOnMainWindow(bool enabled);

  std::string bookName_;
  std::string bookId_;
  int order_ = 1;
  int status_ = 0;
  std::shared_ptr<SummaryItem> manager_ = std::make_shared<SummaryItem>();
  std::optional<Data> summaryData_;
  bool isHaveData_ = false;
  bool isOpenDropDown_ = false;
  bool isRequesting_ = false;
  std::string moblieUrl_;
  bool isShowCoverImage_ = false;
  std::shared_ptr<SurfaceViewController> surfaceVC_;
  std::shared_ptr<ComicShareSheet> sharePlatformList_;

  UIButton::Ptr backButton_;
  UIButton::Ptr infoButton_;
  UIButton::Ptr voteButton_;
  UIButton::Ptr urgeButton_;
  UIButton::Ptr shareButton_;
  UIView::Ptr voteCountView_;
  UIView::Ptr urgeCountView_;
  UITableView::Ptr tableView_;
  UIImageView::Ptr bottomBgView_;
  std::weak_ptr<UITableViewCell> basicCell_;
  std::shared_ptr<UILabel> titleLabel_;
  bool buttonsEnabled_ = false;
  // The shelf button's title is "RemoveFromBookShalf" (the cache rules read it).
  bool shelfShowsRemove_ = false;

  // The queue's state and progress of each chapter, read in one fetch when
  // the table reloads and kept current by the download notices, so that
  // building a row asks the store nothing.
  struct RowState {
    int state = 0;
    float percent = 0;
  };
  std::unordered_map<std::string, RowState> rowStates_;
  void refreshRowStates();
  void reloadTable();

  std::vector<std::shared_ptr<HttpRequest>> requests_;
  ObserverToken downloadObserver_;
  std::vector<ObserverToken> observers_;
};
