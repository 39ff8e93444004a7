#pragma once
// A comic's comment list: ten comments at a time from the comic service,
// each with its replies, pull-to-refresh and the next page as the list nears
// its end, a Reply, Copy and Delete menu on comments and replies, the
// commenter's Dravo page in the in-app browser, the writer panel for a new
// comment or a reply, and the share sheet.
//
// Texts and names from the service are shown as plain text (converted from
// HTML, never interpreted). A list answer that is not a JSON object or comes
// with a status other than 2xx is a failed request: the comments on screen
// stay. A failed next page is asked again on the next scroll gesture; a
// failed refresh keeps the page count of the comments on screen.
//
// A menu's Reply and Delete act on the item whose menu was opened: its id is
// taken when the entry is chosen, so a login or another menu in between
// changes nothing, and a delete removes the comment with that id.
//
// Split over three files: this screen's loading, requests and actions
// (CommentViewController.cpp), its rows (CommentRows.cpp) and its menu and
// delete (CommentMenu.cpp).

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/RefreshTableHeaderView.h"
#include "common/StatisticsViewController.h"
#include "community/comments/WriteCommentViewController.h"
#include "foundation/NSNotificationCenter.h"
#include "net/RemoteImageLoader.h"
#include "ui/UIButton.h"
#include "ui/UIGestureRecognizer.h"
#include "ui/UIImageView.h"
#include "ui/UIMenuController.h"
#include "ui/UITableView.h"

class HttpRequest;
class SharePlatformListViewController;
class UIImage;

class CommentViewController : public StatisticsViewController,
                              public UITableViewDataSource,
                              public UITableViewDelegate,
                              public RefreshTableHeaderDelegate,
                              public UIGestureRecognizerDelegate,
                              public UIMenuActionValidator,
                              public RemoteImageRequester,
                              public WriteCommentHost,
                              public CommentListReloading,
                              public WriteCommentClosing {
 public:
  using Ptr = std::shared_ptr<CommentViewController>;
  static constexpr char kCellsLayout[] = "CommentCells";
  static constexpr char kCellReuseIdentifier[] = "cellId";
  enum CommentCellTag : int {
    kAvatarTag = 100,
    kNicknameTag = 101,
    kTimeTag = 102,
    kContentTag = 103,
    kReplyPanelTag = 104,
    kReplyContainerTag = 105,
    kBadgeTag = 106,
    kSeparatorTag = 107,
  };
  static constexpr int kReplyBadgeTag = 104;
  static constexpr double kCommentTextWidth = 240;
  static constexpr double kReplyTextWidth = 194;
  static constexpr double kTextFontSize = 14;
  static constexpr double kReplyWidth = 245;
  static constexpr char kNoTextContent[] = "[图片]";
  static constexpr char kReplyMenuTitle[] = "回复";
  static constexpr char kCopyMenuTitle[] = "复制";
  static constexpr char kDeleteMenuTitle[] = "删除";
  static constexpr char kReplyAction[] = "onReplyMenuItemTap";
  static constexpr char kCopyAction[] = "onCopyMenuItemTap";
  static constexpr char kDeleteAction[] = "onDeleteMenuItemTap";
  static constexpr char kDeletingReplyText[] = "正在删除回复...";
  static constexpr char kDeletingCommentText[] = "正在删除书评...";
  static constexpr char kDeletedText[] = "删除书评成功。";
  static constexpr char kDeleteFailedText[] = "删除书评失败。";
  static constexpr double kWriteAtOnceDelay = 0.3;
  static constexpr double kEmptyHintFadeSeconds = 0.3;

  // `bookName` is kept as plain text; `commentEmpty` opens the writer for a
  // new comment right after loading (when logged in).
  static Ptr initWithBookId(const std::string& bookId, const std::string& bookName,
                            const std::string& lastReadChapterId, bool commentEmpty);
  CommentViewController();
  ~CommentViewController() override;
  std::string className() const override { return "CommentViewController"; }

  // Used only for sharing.
  void setAuthorId(const std::string& authorId) { authorId_ = authorId; }
  const std::string& authorId() const { return authorId_; }
  void setShareImgUrl(const std::string& url) { shareImgUrl_ = url; }
  const std::string& shareImgUrl() const { return shareImgUrl_; }
  void setDescription(const std::string& text) { description_ = text; }
  const std::string& description() const { return description_; }

  // ---- WriteCommentHost, CommentListReloading, WriteCommentClosing ----
  const std::string& bookId() const override { return bookId_; }
  const std::string& lastReadChapterId() const override { return lastReadChapterId_; }
  const std::string& selectedParentCommentId() const override { return selectedParentCommentId_; }
  // true: page 1; false: the next page, when one is left.
  void requestCommentsData(bool refresh) override;
  void backFromWriteCommentView() override;

  // ---- Loading ----
  void viewDidLoad() override;
  bool shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) override {
    return orientation == UIInterfaceOrientationPortrait;
  }
  bool canBecomeFirstResponder() const override { return true; }

  // ---- Actions ----
  void onBackButtonTap();
  void onCommentButtonTap();
  void onShareButtonTap();
  // The commenter whose id the button carries.
  void onAvatarButtonAction(const std::shared_ptr<UIView>& sender);
  // "http://" + Dravo web host + "/u/" + the id escaped as one path
  // segment; "" for an empty id.
  static std::string userPageURL(const std::string& userId);

  // ---- Menu ----
  void showMenuForCommentAtRow(long row);
  void showMenuForReplyView(const std::shared_ptr<UIView>& replyView);
  void onReplyMenuItemTap();
  void onCopyMenuItemTap();
  void onDeleteMenuItemTap();
  bool canPerformAction(const std::string& action, const std::shared_ptr<UIResponder>& sender) override;
  bool performAction(const std::string& action, std::shared_ptr<UIResponder> sender) override;
  // The menu's items for a comment or reply, in order.
  static std::vector<UIMenuItem> menuItemsFor(const Json& item, bool isReply, const std::string& userId,
                                              const std::optional<std::string>& deletingCommentId);

  // ---- Rows ----
  // The shown text: the content as plain text, "[图片]" when empty.
  static std::string displayedContent(const Json& item);
  static double textHeight(const std::string& text, double width);
  static double replyHeight(const Json& reply);
  static double rowHeight(const Json& comment);
  // The badge image name, "" when hidden.
  static std::string badgeImageName(const Json& item);

  // ---- UITableViewDataSource / UITableViewDelegate ----
  long numberOfRowsInSection(UITableView& tableView, long section) override;
  std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;
  CGFloat heightForRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;
  void didSelectRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;
  void scrollViewDidScroll(UIScrollView& scrollView) override;
  void scrollViewWillBeginDragging(UIScrollView& scrollView) override;
  void scrollViewDidEndDragging(UIScrollView& scrollView, bool willDecelerate) override;

  // ---- RefreshTableHeaderDelegate ----
  void refreshTableHeaderDidTriggerRefresh(RefreshTableHeaderView& header) override;
  bool refreshTableHeaderDataSourceIsLoading(RefreshTableHeaderView& header) override;

  // ---- UIGestureRecognizerDelegate ----
  bool gestureRecognizerShouldReceiveTouch(UIGestureRecognizer& recognizer, const UITouch& touch) override;

  // ---- Layout file ----
  std::map<std::string, OutletSetter> outletBindings() override;
  std::map<std::string, ActionCallback> actionBindings() override;

  // ---- Inspection ----
  const std::string& bookName() const { return bookName_; }
  bool isPerformWriteComment() const { return isPerformWriteComment_; }
  int pageOffset() const { return pageOffset_; }
  bool isRequesting() const { return isRequesting_; }
  int totalItemsCount() const { return totalItemsCount_; }
  bool isMenuForReply() const { return isMenuForReply_; }
  const std::optional<std::string>& deletingCommentId() const { return deletingCommentId_; }
  const std::optional<Json>& selectedCommentItem() const { return selectedCommentItem_; }
  const Json& comments() const { return comments_; }
  const UITableView::Ptr& commentListView() const { return commentListView_; }
  const UIImageView::Ptr& contentEmptyView() const { return contentEmptyView_; }
  const UIImageView::Ptr& writeContentBgView() const { return writeContentBgView_; }
  const UIButton::Ptr& writeCommentBtn() const { return writeCommentBtn_; }
  const UIButton::Ptr& shareBtn() const { return shareBtn_; }
  const UIButton::Ptr& backButton() const { return backButton_; }
  const WriteCommentViewController::Ptr& writeCommentVC() const { return writeCommentVC_; }
  const std::shared_ptr<SharePlatformListViewController>& sharePlatformList() const { return sharePlatformList_; }
  RefreshTableHeaderView::Ptr refreshHeader() const;

 private:
  std::weak_ptr<CommentViewController> weakSelf();
  void setThemeInfo();
  void fadeOutEmptyHint();
  void fadeInEmptyHint();
  void pageArrived(bool refresh, int previousOffset, const std::shared_ptr<HttpRequest>& request);
  void pageFailed(bool refresh, int previousOffset);
  // Creates the writer when needed, sets its mode and shows it.
  void showWriter(bool reply, const std::string& parentId);
  void presentOnVisibleScreen(const UIViewController::Ptr& screen);
  void sendDelete(const std::string& commentId, bool isReply);

  // Rows.
  std::shared_ptr<UITableViewCell> makeCell();
  std::shared_ptr<UIView> makeReplyView();
  void fillCell(const std::shared_ptr<UITableViewCell>& cell, long row);
  // The top of each reply of a row in its container, and the container's
  // height last: measured once per loaded list.
  const std::vector<double>& replyTops(long row);
  // A row holds every reply, but only the replies near the visible part of
  // the list have views: a comment with thousands of replies costs what
  // shows. Builds the views that came near and drops those gone far.
  void showRepliesNearVisibleArea(const std::shared_ptr<UITableViewCell>& cell);
  void fillItemViews(const std::shared_ptr<UIView>& holder, const Json& item, bool isReply);
  void loadAvatar(const std::shared_ptr<UIButton>& button, const std::string& url);
  void addMenuTap(const std::shared_ptr<UIView>& view, bool isReply);

  std::string selectedParentCommentId_;
  int pageOffset_ = 1;
  bool isRequesting_ = false;
  std::optional<std::string> deletingCommentId_;
  std::string authorId_;
  UITableView::Ptr commentListView_;
  int totalItemsCount_ = 0;
  bool isMenuForReply_ = false;
  std::string bookName_;
  UIButton::Ptr backButton_;
  bool isPerformWriteComment_ = false;
  std::string description_;
  std::string lastReadChapterId_;
  // A copy of the comment or reply whose menu was opened last.
  std::optional<Json> selectedCommentItem_;
  UIImageView::Ptr contentEmptyView_;
  UIImageView::Ptr writeContentBgView_;
  std::shared_ptr<SharePlatformListViewController> sharePlatformList_;
  std::string bookId_;
  UIButton::Ptr writeCommentBtn_;
  std::shared_ptr<UIImage> cachedCommentReplyBgImg_;
  std::string shareImgUrl_;
  UIButton::Ptr shareBtn_;
  WriteCommentViewController::Ptr writeCommentVC_;
  Json comments_ = Json::array();
  std::map<long, std::vector<double>> replyTops_;  // by row; cleared when rows change

  // A failed next page waits for the user's next scroll gesture: the footer
  // going away also moves the list and must not ask again at once.
  bool waitsForNewScroll_ = false;
  std::shared_ptr<HttpRequest> listRequest_;
  ObserverToken themeObserver_;
};
