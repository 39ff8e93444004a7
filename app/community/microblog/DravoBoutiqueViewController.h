#pragma once
// The boutique channel's root screen (channel 1): the Dravo posts the comic
// service selects, ten at a time from "/qz/get_mid_norepeat/...", with
// pull-to-refresh, a refresh button that spins while a refresh runs, a
// new-post check 60 s after each refresh answer whose count shows as a badge
// on that button, step buttons that move the list by one post, the next
// page near the end of the list, and the pruning of the picture folder at
// each refresh. Rows (heights, filling, the repost panel and the taps) are
// in DravoBoutiqueRows.cpp.
//
// Items are held one JSON object each, shared with the cells that show
// them (weakly): the row code writes the computed heights into them, and a
// tap on a cell whose item was dropped by a refresh does nothing.
//
// Sound behaviour beyond the plain rules: a refresh that fails, or whose
// answer is not accepted, keeps the page offset of the held feed; a
// next-page answer without a "data" array is a failed page; after a failed
// page the next one waits for a new drag; every path segment from outside
// is escaped; post texts, names and sources are plain text; a row whose
// item lacks "content" or the post's "user" shows nothing.
//
// Requests, timers, observers and cells hold the screen weakly; a running
// feed request keeps it alive until it answers.

#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "common/CoreTextLabel.h"
#include "common/RefreshTableHeaderView.h"
#include "common/StatisticsViewController.h"
#include "community/microblog/DravoContentImageView.h"
#include "foundation/NSNotificationCenter.h"
#include "net/RemoteImageLoader.h"
#include "shell/ContentRefreshing.h"
#include "ui/UIButton.h"
#include "ui/UITableView.h"

class HttpRequest;
class SharePlatformListViewController;
class ThemeImageView;

class DravoBoutiqueViewController : public StatisticsViewController,
                                   public ContentRefreshing,
                                   public RefreshTableHeaderDelegate,
                                   public UITableViewDataSource,
                                   public UITableViewDelegate,
                                   public RemoteImageRequester {
 public:
  using Ptr = std::shared_ptr<DravoBoutiqueViewController>;
  using Item = std::shared_ptr<Json>;

  static constexpr int kPageSize = 10;
  static constexpr double kNewPostCheckSeconds = 60;
  static constexpr double kSpinSeconds = 2.0;
  static constexpr char kSpinKey[] = "rotateAni";
  static constexpr char kCellReuseIdentifier[] = "DravoBoutiqueCell";
  static constexpr char kCellsLayout[] = "DravoBoutiqueCells";
  static constexpr int kBadgeTag = 201;
  static constexpr char kDefaultShareTitle[] = "这个很有节操，快来点击看啊";
  static constexpr std::size_t kRepostTextUnits = 110;
  static constexpr int kShareSourcePage = 3;

  // Row geometry.
  static constexpr double kRowHeader = 52;
  static constexpr double kRowFooter = 52;
  static constexpr double kTextLeft = 18;
  static constexpr double kTextWidth = 288;
  static constexpr double kPictureWidth = 286;
  static constexpr double kRepostTextWidth = 266;
  static constexpr double kRepostPictureWidth = 268;
  static constexpr double kRepostHeader = 23;
  static constexpr double kMinimumPictureHeight = 50;
  enum CellTag : int {
    kAvatarTag = 100,
    kVerifiedTag = 101,
    kNameTag = 102,
    kTextTag = 104,
    kSourceTag = 105,
    kCommentTag = 106,
    kShareTag = 107,
    kSeparatorTag = 108,
    kPictureTag = 110,
    kRepostPanelTag = 111,
    kPanelBackgroundTag = 200,
    kPanelTextTag = 201,
    kPanelPictureTag = 202,
  };

  DravoBoutiqueViewController();
  ~DravoBoutiqueViewController() override;
  std::string className() const override { return "DravoBoutiqueViewController"; }
  void viewDidLoad() override;
  bool shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) override {
    return orientation == UIInterfaceOrientationPortrait;
  }
  bool shouldAutorotate() override { return false; }
  unsigned supportedInterfaceOrientations() override { return UIInterfaceOrientationMaskPortrait; }

  // ---- Feed ----
  // The tab was tapped again: the feed reloads from its start.
  void performRefreshContent() override { requestBoutiqueData(true); }
  void onRefreshButtonTap() { requestBoutiqueData(true); }
  // true: from the first page; false: the next page, when one is left.
  void requestBoutiqueData(bool refresh);
  // The body of a feed request's 2xx answer (benchmarks hand one in
  // without a service); false when it holds no feed.
  bool handleFeedAnswer(std::string_view body, bool refresh);
  void onPrevButtonTap();
  void onNextButtonTap();
  void setThemeInfo();

  // ---- New-post check ----
  void startRequestNewData();
  void requestNewDataOfBoutique();
  void cancelRequestNewData();
  void setNotityNewCount(int count);

  // ---- Picture folder ----
  // Deletes, on the global queue, every regular file directly in the folder
  // that is not a held picture or its ".cache"; nothing before a reply.
  void clearUnnecessaryCache();

  // ---- Rows (DravoBoutiqueRows.cpp) ----
  // The row height; stores the picture heights into the post records.
  static CGFloat calculateCellHeight(Json& item);
  static CGSize calculateImageSize(double width, double height, double allowWidth);
  static double calculateImageHeight(double width, double height, double allowWidth);
  // "@name：text" with the name coloured, or the text alone without a name.
  static void setCoreTextLable(CoreTextLabel& label, const std::string& content, const std::string& user);
  // The laid-out height of a row text at `width`.
  static double textHeight(const std::string& content, const std::string& user, double width);
  // The repost text of the share action: "//@" + name + text, at most 110
  // UTF-16 units, never splitting a pair; "" for a post that reposts none.
  static std::string repostText(const Json& post);
  // How often calculateCellHeight ran (tests).
  static int measureCount();
  void parseItemToCell(const std::shared_ptr<UITableViewCell>& cell, std::size_t index);
  UIView::Ptr retweetedViewWithInfo(const Json& retweeted);
  void onUserHeaderIconTap(const std::shared_ptr<UIView>& sender);
  void onUserDravoImageTap(const std::shared_ptr<UIView>& sender);
  void onRetweetdImageTap(const std::shared_ptr<UIView>& sender);
  void onCommentAction(const std::shared_ptr<UIView>& sender);
  void onRetweetedAction(const std::shared_ptr<UIView>& sender);
  void processImageOpen(const std::string& url, const UIImage::Ptr& preview);

  // ---- Table ----
  long numberOfRowsInSection(UITableView& tableView, long section) override;
  std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;
  CGFloat heightForRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;
  void didSelectRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;
  void scrollViewDidScroll(UIScrollView& scrollView) override;
  void scrollViewWillBeginDragging(UIScrollView& scrollView) override;
  void scrollViewDidEndDragging(UIScrollView& scrollView, bool willDecelerate) override;

  // ---- Pull-to-refresh ----
  void refreshTableHeaderDidTriggerRefresh(RefreshTableHeaderView& header) override;
  bool refreshTableHeaderDataSourceIsLoading(RefreshTableHeaderView& header) override;

  // ---- Layout file ----
  std::map<std::string, OutletSetter> outletBindings() override;
  std::map<std::string, ActionCallback> actionBindings() override;

  // ---- Inspection ----
  const std::vector<Item>& feedItems() const { return items_; }
  bool hasReply() const { return hasReply_; }
  int totalItemsCount() const { return totalItemsCount_; }
  int pageOffset() const { return pageOffset_; }
  bool isRequesting() const { return isRequesting_; }
  int notityNewCount() const { return notityNewCount_; }
  bool isNewPostCheckPending() const;
  const std::shared_ptr<HttpRequest>& dravoDataRequest() const { return dravoDataRequest_; }
  const std::shared_ptr<DravoProgressDictionary>& dravoImageProgressCache() const { return progressCache_; }
  const std::shared_ptr<SharePlatformListViewController>& sharePlatformList() const { return sharePlatformList_; }
  const UITableView::Ptr& tableView() const { return tableView_; }
  const UIButton::Ptr& refreshBtn() const { return refreshBtn_; }
  const UIButton::Ptr& prevBtn() const { return prevBtn_; }
  const UIButton::Ptr& nextBtn() const { return nextBtn_; }
  const std::shared_ptr<ThemeImageView>& loadErrorView() const { return loadErrorView_; }
  RefreshTableHeaderView::Ptr refreshHeader() const;
  // The badge beside the refresh button, nullptr when none was made.
  UIView::Ptr badge() const;

 private:
  std::weak_ptr<DravoBoutiqueViewController> weakSelf();
  std::string feedURL(bool refresh) const;
  void feedAnswered(const std::shared_ptr<HttpRequest>& request, bool refresh);
  void feedFailed(bool refresh);
  // Moves the objects of a reply's "data" list into the held items.
  void appendFeedItems(Json& data);
  void stopSpinning();
  void showFeedState();
  void newDataAnswered(const std::shared_ptr<HttpRequest>& request, bool ok);
  std::shared_ptr<UITableViewCell> makeCell();
  void clearCell(const std::shared_ptr<UITableViewCell>& cell);
  Item itemOfView(const std::shared_ptr<UIView>& view) const;
  void presentOnVisibleScreen(const UIViewController::Ptr& screen);
  void setButtonAction(const std::shared_ptr<UIButton>& button,
                       void (DravoBoutiqueViewController::*action)(const std::shared_ptr<UIView>&));
  void setPictureTap(const std::shared_ptr<DravoContentImageView>& picture,
                     void (DravoBoutiqueViewController::*action)(const std::shared_ptr<UIView>&));
  std::shared_ptr<DravoContentImageView> pictureView(const UIView::Ptr& parent, int tag, CGRect frame);

  UITableView::Ptr tableView_;
  UIButton::Ptr refreshBtn_;
  UIButton::Ptr prevBtn_;
  UIButton::Ptr nextBtn_;
  UIView::Ptr stepBar_;
  std::shared_ptr<ThemeImageView> loadErrorView_;

  bool hasReply_ = false;
  std::vector<Item> items_;
  int totalItemsCount_ = 0;
  int pageOffset_ = 0;
  // The page offset of the held feed while a refresh runs.
  int heldPageOffset_ = 0;
  bool isRequesting_ = false;
  // A page failed: the next one waits for the user's next drag.
  bool waitsForNewDrag_ = false;
  int notityNewCount_ = 0;
  std::shared_ptr<HttpRequest> dravoDataRequest_;
  std::shared_ptr<DravoProgressDictionary> progressCache_;
  std::shared_ptr<SharePlatformListViewController> sharePlatformList_;
  ObserverToken themeObserver_;
};
