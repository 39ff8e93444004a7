#pragma once
// The download manager screen: the downloaded list (complete chapters) and
// the downloading list (every other chapter record), switched by two tabs
// that slide the lists sideways. Each list has one section per comic, which
// opens and closes, and one row per chapter with its state icon, size text
// and progress bar. From here the user opens a downloaded chapter in the
// reader (after checking its files), pauses and resumes chapters, starts or
// pauses all downloads and deletes chapters or whole comics.
//
// The screen follows "ChapterDownloadChangedNotification" from creation:
// a chapter that becomes waiting or complete makes it read the lists again;
// progress and other changes refill only the affected row, and only while
// that row is on screen. Its observers, timer and alert answers hold it
// weakly and go with it. Views come from the layouts
// "DownloadManagerViewController", "DownloadManagerCells" and
// "DownloadManagerEmptyHintView".

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/StatisticsViewController.h"
#include "foundation/NSNotificationCenter.h"
#include "library/download/BookDownloadItem.h"
#include "library/download/ChapterDownloadItem.h"
#include "shell/ReaderServices.h"
#include "ui/UIButton.h"
#include "ui/UIImageView.h"
#include "ui/UITableView.h"

class NSTimer;
class UIAlertView;

class DownloadManagerViewController : public StatisticsViewController,
                                      public UITableViewDataSource,
                                      public UITableViewDelegate,
                                      public CartoonViewCtlDelegate {
 public:
  using Ptr = std::shared_ptr<DownloadManagerViewController>;
  static constexpr double kSwitchDuration = 0.3;
  static constexpr double kFirstLoadDelay = 0.1;
  // Section header and row layouts, and the bottom-bar channel of the store.
  static constexpr const char* kCellsLayout = "DownloadManagerCells";
  static constexpr const char* kEmptyHintLayout = "DownloadManagerEmptyHintView";
  static constexpr const char* kCellReuseIdentifier = "cellId";
  static constexpr int kStoreChannel = 2;

  // Tags inside the section header, the row and the empty hint.
  enum HeaderTag : int {
    kHeaderDropDownTag = 100,
    kHeaderNameTag = 101,
    kHeaderCountTag = 102,
    kHeaderDeleteTag = 104,
    kHeaderControlTag = 105,
    kHeaderSeparatorTag = 110,
  };
  enum RowTag : int {
    kRowStateButtonTag = 100,
    kRowNameTag = 101,
    kRowSizeTag = 102,
    kRowSeparatorTag = 105,
    kRowProgressContainerTag = 107,
  };
  enum EmptyHintTag : int { kHintStoreButtonTag = 100, kHintImageTag = 101 };

  // Creates the screen and registers it as download observer.
  static Ptr create();
  DownloadManagerViewController();
  ~DownloadManagerViewController() override;

  std::string className() const override { return "DownloadManagerViewController"; }
  void viewDidLoad() override;
  bool shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) override {
    return orientation == UIInterfaceOrientationPortrait;
  }
  bool shouldAutorotate() override { return false; }
  unsigned supportedInterfaceOrientations() override { return UIInterfaceOrientationMaskPortrait; }

  // ---- Actions ----
  void onBackButtonTap();
  void onDeleteButtonTap();
  void onSwitchToDownloadedButtonTap();
  void onSwitchToDownloadingButtonTap();
  void onStartAllDownloadsButtonTap();
  void onCancelAllDownloadsButtonTap();
  void onBackToStoreButtonTap();
  void onCellOperateButtonTap(const std::shared_ptr<UIView>& sender);
  void onSectionBgTap(const std::shared_ptr<UIView>& sender);
  void onSectionDeleteButtonTap(const std::shared_ptr<UIView>& sender);
  void onChapterDownloadChangedNotification(const NSNotification& notification);

  // ---- Lists and rules ----
  void prepareDownloadedCachedItems();
  void prepareDownloadingCachedItems();
  void checkDownloadedEmptyHintView();
  void checkDownloadingEmptyHintView();
  void affirmDeleteButtonAvailable();
  void affirmDownloadingControlButtonVisible();
  // Answers YES when the chapter's files are whole; otherwise asks whether
  // to download it again and answers NO.
  bool checkChapterIntegratedWithChapterDownloadItem(const ChapterDownloadItem& chapter);
  void setThemeInfo();

  // ---- Headers and rows ----
  UIView::Ptr makeSectionHeader();
  UITableViewCell::Ptr makeCell();
  void parseSectionHeader(const UIView::Ptr& header, const BookDownloadItem& book, bool isDownloadedSection);
  void parseCell(const UITableViewCell::Ptr& cell, const ChapterDownloadItem& chapter);
  // The size text of a row: "%@/%@" of the shown and total sizes, or
  // nullopt (label hidden) while the total is unknown.
  static std::optional<std::string> sizeTextOfChapter(const ChapterDownloadItem& chapter);
  // The bar's value: 1 when complete, else shown / total, else 0.
  static float progressOfChapter(const ChapterDownloadItem& chapter);
  // The state icon's theme image name; nullopt leaves the icon unchanged.
  static std::optional<std::string> stateIconName(int state);

  // ---- CartoonViewCtlDelegate ----
  void showSummaryView() override;

  // ---- Table data source and delegate ----
  long numberOfSectionsInTableView(UITableView& tableView) override;
  long numberOfRowsInSection(UITableView& tableView, long section) override;
  UITableViewCell::Ptr cellForRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;
  // Its rows can be deleted (the table offers editing only then).
  bool canEditRowAtIndexPath(UITableView&, const NSIndexPath&) override { return true; }
  void commitEditingStyle(UITableView& tableView, UITableViewCellEditingStyle style, const NSIndexPath& indexPath) override;
  CGFloat heightForRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;
  CGFloat heightForHeaderInSection(UITableView& tableView, long section) override;
  UIView::Ptr viewForHeaderInSection(UITableView& tableView, long section) override;
  void didSelectRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;

  // ---- Layout file ----
  std::map<std::string, OutletSetter> outletBindings() override;
  std::map<std::string, ActionCallback> actionBindings() override;

  // ---- Inspection ----
  bool isInDownloaded() const { return isInDownloaded_; }
  const std::vector<BookDownloadItem>& cachedDownloadedBookItems() const { return cachedDownloadedBookItems_; }
  const std::vector<BookDownloadItem>& cachedDownloadingBookItems() const { return cachedDownloadingBookItems_; }
  const UIButton::Ptr& backBtn() const { return backBtn_; }
  const UIButton::Ptr& editBtn() const { return editBtn_; }
  const UIButton::Ptr& downloadCompleteBtn() const { return downloadCompleteBtn_; }
  const UIButton::Ptr& downloadingBtn() const { return downloadingBtn_; }
  const UIImageView::Ptr& segBgView() const { return segBgView_; }
  const UIImageView::Ptr& segSelectedBgView() const { return segSelectedBgView_; }
  const UITableView::Ptr& downloadedView() const { return downloadedView_; }
  const UIView::Ptr& downloadingParentView() const { return downloadingParentView_; }
  const UITableView::Ptr& downloadingView() const { return downloadingView_; }
  const UIImageView::Ptr& downloadingBottomToolbarImgVw() const { return downloadingBottomToolbarImgVw_; }
  const UIButton::Ptr& allStartBtn() const { return allStartBtn_; }
  const UIButton::Ptr& allPauseBtn() const { return allPauseBtn_; }
  const UIImageView::Ptr& bottomBarBg() const { return bottomBarBg_; }
  UIView::Ptr downloadedEmptyHintVw() const { return downloadedEmptyHintVw_.lock(); }
  UIView::Ptr downloadingEmptyHintVw() const { return downloadingEmptyHintVw_.lock(); }

 private:
  // What a section header's controls carry: their table, comic and header.
  // The table and header are held weakly: the header owns the controls.
  struct SectionRef {
    std::weak_ptr<UITableView> table;
    BookDownloadItem book;
    std::weak_ptr<UIView> header;
  };

  std::weak_ptr<DownloadManagerViewController> weakSelf();
  bool isDownloadedTable(const UITableView& tableView) const { return downloadedView_.get() == &tableView; }
  std::vector<BookDownloadItem>& cachedListOf(bool downloaded) {
    return downloaded ? cachedDownloadedBookItems_ : cachedDownloadingBookItems_;
  }
  // The comic's chapters in the given list (empty for a comic gone).
  static std::vector<ChapterDownloadItem> chaptersOf(const BookDownloadItem& book, bool downloaded);
  static bool isExpanded(const BookDownloadItem& book, bool downloaded);
  // Position of the comic (by comic id) in the given cached list.
  std::optional<long> sectionOfBook(const std::string& bookId, bool downloaded) const;
  void applyEmptyHintRule(const std::weak_ptr<UIView>& hint, bool listIsEmpty);
  UIView::Ptr makeEmptyHint(CGRect frame);
  // The chapter a row's view (the row, or a view inside it) carries.
  std::optional<ChapterDownloadItem> chapterOfRowView(const std::shared_ptr<UIView>& view) const;
  void operateChapter(const ChapterDownloadItem& chapter);
  void openChapterInReader(const ChapterDownloadItem& chapter);
  void integrityPromptAnswered(const std::string& chapterId, bool downloadAgain);
  void deleteComicConfirmed(const std::string& bookId, bool downloaded);
  void switchTab(bool toDownloaded);
  // Loads the cells layout once and keeps the heights of its header and row.
  void measureCells();

  UIButton::Ptr backBtn_;
  UIButton::Ptr editBtn_;
  UIButton::Ptr downloadCompleteBtn_;
  UIButton::Ptr downloadingBtn_;
  UIImageView::Ptr segBgView_;
  UIImageView::Ptr segSelectedBgView_;
  UITableView::Ptr downloadedView_;
  UIView::Ptr downloadingParentView_;
  UITableView::Ptr downloadingView_;
  UIImageView::Ptr downloadingBottomToolbarImgVw_;
  UIButton::Ptr allStartBtn_;
  UIButton::Ptr allPauseBtn_;
  UIImageView::Ptr bottomBarBg_;
  std::weak_ptr<UIView> downloadedEmptyHintVw_;
  std::weak_ptr<UIView> downloadingEmptyHintVw_;
  std::vector<BookDownloadItem> cachedDownloadedBookItems_;
  std::vector<BookDownloadItem> cachedDownloadingBookItems_;
  bool isInDownloaded_ = true;

  CGFloat rowHeight_ = 50;
  CGFloat headerHeight_ = 40;
  ObserverToken downloadObserver_;
  ObserverToken themeObserver_;
  std::shared_ptr<NSTimer> firstLoadTimer_;
};
