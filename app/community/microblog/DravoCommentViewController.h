#pragma once
// The comments of one Dravo post, ten at a time from "comments/show.json"
// through the Dravo client. It reloads from the first page on
// pull-to-refresh and when the comment screen reports a new comment
// ("NotifyDravoCommentRefreshKey"), asks the next page as the list nears its
// end, opens a commenter's page in the in-app browser and opens the comment
// screen.
//
// Everything from the network is shown as plain text (names converted from
// HTML first). Avatars come through the remote-image loader, which sends no
// account headers. An answer carrying "error" counts as a failed request:
// the comments shown stay and the page count goes back (a refresh's to the
// pages shown, a next page's by one page). An answer refusing the Dravo
// login is no network failure: the notice says the login expired and the
// login gate opens; a new login reloads the list.
//
// The screen is the delegate of its requests and clears that role when it
// goes away; its observers and blocks hold it weakly.

#include <memory>
#include <string>

#include "common/RefreshTableHeaderView.h"
#include "common/StatisticsViewController.h"
#include "foundation/NSNotificationCenter.h"
#include "net/RemoteImageLoader.h"
#include "shell/KoluDravoRequest.h"
#include "ui/UIButton.h"
#include "ui/UILabel.h"
#include "ui/UITableView.h"

class ThemeImageView;

class DravoCommentViewController : public StatisticsViewController,
                                   public UITableViewDataSource,
                                   public UITableViewDelegate,
                                   public RefreshTableHeaderDelegate,
                                   public KoluDravoRequestDelegate,
                                   public RemoteImageRequester {
 public:
  using Ptr = std::shared_ptr<DravoCommentViewController>;
  static constexpr int kPageSize = 10;
  static constexpr char kCommentsPath[] = "comments/show.json";
  static constexpr char kCellsLayout[] = "DravoComments";
  static constexpr char kCellReuseIdentifier[] = "commentId";
  static constexpr int kEmptyPictureTag = 90;
  static constexpr int kCommentButtonBackgroundTag = 100;
  enum CellTag : int {
    kAvatarTag = 99,
    kTextTag = 100,
    kNameTag = 101,
    kBadgeTag = 103,
    kSeparatorTag = 104,
  };
  static constexpr double kTextWidth = 240;
  static constexpr double kTextFontSize = 14;
  static constexpr double kRowExtraHeight = 45;

  static Ptr initWithDravoId(const std::string& dravoId);
  DravoCommentViewController();
  ~DravoCommentViewController() override;
  std::string className() const override { return "DravoCommentViewController"; }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  bool shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) override {
    return orientation == UIInterfaceOrientationPortrait;
  }

  // ---- Requests ----
  // true: from the first page; false: the next page, when one is left.
  void requestComment(bool refresh);
  void refreshCommnet() { requestComment(true); }

  // ---- Actions ----
  void backBtnEvent();
  void commentBtnEvent();
  // The commenter of the cell the sender lies in.
  void userBtnEvent(const std::shared_ptr<UIView>& sender);
  // "http://" + Dravo web host + "/u/" + the id escaped as one path
  // segment; "" for a missing or empty id.
  static std::string userPageURL(const Json& user);
  void setThemeInfo();
  void showCommentButton();

  // ---- Rows ----
  static CGFloat calculateCellHeight(const Json& comment);
  void parseCell(const std::shared_ptr<UITableViewCell>& cell, const Json& comment);

  // ---- UITableViewDataSource / UITableViewDelegate ----
  long numberOfRowsInSection(UITableView& tableView, long section) override;
  std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;
  CGFloat heightForRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;
  void scrollViewDidScroll(UIScrollView& scrollView) override;
  void scrollViewWillBeginDragging(UIScrollView& scrollView) override;
  void scrollViewDidEndDragging(UIScrollView& scrollView, bool willDecelerate) override;

  // ---- RefreshTableHeaderDelegate ----
  void refreshTableHeaderDidTriggerRefresh(RefreshTableHeaderView& header) override;
  bool refreshTableHeaderDataSourceIsLoading(RefreshTableHeaderView& header) override;

  // ---- KoluDravoRequestDelegate ----
  void requestDidFinishLoadingWithResult(const std::shared_ptr<KoluDravoRequest>& request, Json result) override;
  void requestDidFailWithError(const std::shared_ptr<KoluDravoRequest>& request, const KoluDravoError& error) override;

  // ---- Layout file ----
  std::map<std::string, OutletSetter> outletBindings() override;
  std::map<std::string, ActionCallback> actionBindings() override;

  // ---- Inspection ----
  const std::string& dravoId() const { return dravoId_; }
  const Json& commentArray() const { return commentArray_; }
  int currtCount() const { return currtCount_; }
  int totalCount() const { return totalCount_; }
  bool isRequesting() const { return isRequesting_; }
  const std::shared_ptr<KoluDravoRequest>& dravoReq() const { return dravoReq_; }
  const UITableView::Ptr& commentListView() const { return commentListView_; }
  const UIButton::Ptr& commentButton() const { return commentButton_; }
  const UIButton::Ptr& backButton() const { return backButton_; }
  const UILabel::Ptr& noCommentLabel() const { return noCommentLabel_; }
  std::shared_ptr<UIImageView> emptyPicture() const;
  RefreshTableHeaderView::Ptr refreshHeader() const;

 private:
  std::weak_ptr<DravoCommentViewController> weakSelf();
  std::shared_ptr<UITableViewCell> makeCell();
  void loadAvatar(const std::shared_ptr<UIButton>& button, const std::string& url);
  // Back to the normal state after a request ended, well or not.
  void endRequest(const std::shared_ptr<KoluDravoRequest>& request);
  void commentsFailed(const std::shared_ptr<KoluDravoRequest>& request);
  // Takes the count back after a failed or refused request.
  void rollBackCount();
  void presentOnVisibleScreen(const UIViewController::Ptr& screen);
  void clearRequestDelegate();

  std::string dravoId_;
  Json commentArray_ = Json::array();
  int currtCount_ = 0;
  int totalCount_ = 0;
  bool isRequesting_ = false;
  // The count the comments shown cover, held while a refresh runs.
  int loadedCount_ = 0;
  // The running request asks the first page anew.
  bool refreshRunning_ = false;
  // A page failed: the next page waits for the user's next scroll gesture.
  bool waitsForNewScroll_ = false;
  std::shared_ptr<KoluDravoRequest> dravoReq_;

  UIButton::Ptr backButton_;
  UIButton::Ptr commentButton_;
  UITableView::Ptr commentListView_;
  UILabel::Ptr noCommentLabel_;
  std::shared_ptr<ThemeImageView> commentButtonBackground_;
  ObserverToken themeObserver_;
  ObserverToken refreshObserver_;
};
