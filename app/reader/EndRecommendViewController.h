#pragma once
// The end-of-chapter page: the page the reader slides in after the last page
// of a comic's last chapter. It recommends other comics as rows of covers,
// shows the comic's red and black votes as a bar with its monthly-ticket and
// urge-update counts, takes a vote or a ticket, offers a quick comment with
// two options, shares the comic and leaves the reader by its shelf button.
//
// Its view lives inside the reader's view. The portrait layout is the
// page's own; in landscape "EndRecommendLandView" is laid over it and its
// outlets stand in for the portrait ones until the page turns back.
//
// The class is written in two sections, one source file each:
//   EndRecommendViewController.cpp  loading, the recommendation request and
//                                   reply, the rows of covers, the vote bar,
//                                   theme, editing and orientation
//   EndRecommendActions.cpp         covers tapped, votes, tickets, the quick
//                                   comment and its options, share, shelf

#include <memory>
#include <string>
#include <vector>

#include "common/StatisticsViewController.h"
#include "foundation/NSNotificationCenter.h"
#include "reader/EndRecommendItem.h"
#include "ui/UIButton.h"
#include "ui/UIImageView.h"
#include "ui/UILabel.h"
#include "ui/UITableView.h"
#include "ui/UITextView.h"

class CartoonViewController;
class ComicShareSheet;
class HttpRequest;

class EndRecommendViewController : public StatisticsViewController,
                                   public UITableViewDataSource,
                                   public UITableViewDelegate,
                                   public UITextViewDelegate {
 public:
  using Ptr = std::shared_ptr<EndRecommendViewController>;

  // Tags of the layouts.
  static constexpr int kRedVoteTag = 50;
  static constexpr int kBlackVoteTag = 51;
  static constexpr int kVoteBarBgTag = 52;
  static constexpr int kVoteBarFillTag = 53;
  static constexpr int kVoteBarSeparatorTag = 54;
  static constexpr int kCommentBgTag = 155;
  static constexpr int kCaptionTag = 58;
  static constexpr int kSeparatorTag = 99;
  static constexpr int kDravoOptionTag = 60;
  static constexpr int kAtOptionTag = 61;
  static constexpr int kSendTag = 62;
  static constexpr int kMonthlyTag = 63;
  static constexpr int kUrgeTag = 64;
  static constexpr int kShareTag = 65;
  static constexpr int kShelfTag = 66;
  static constexpr int kPlaceholderTag = 1555;
  static constexpr int kPortraitRedLabelTag = 1111;
  static constexpr int kPortraitBlackLabelTag = 2222;
  static constexpr int kTapCatcherTag = 200;
  static constexpr int kCoverItemTag = 100;
  static constexpr double kNoticeSeconds = 1.5;
  static constexpr double kEmptyTipSeconds = 2.0;
  static constexpr double kCoverFadeSeconds = 0.6;
  static constexpr char kCellsLayout[] = "EndRecommendCells";
  static constexpr char kLandLayout[] = "EndRecommendLandView";
  static constexpr char kCellId[] = "recommendCellId";
  static constexpr char kEmptyCommentTip[] = "书评内容不能为空";

  static Ptr initWithComicController(const std::shared_ptr<CartoonViewController>& reader);
  EndRecommendViewController();
  ~EndRecommendViewController() override;
  std::string className() const override { return "EndRecommendViewController"; }

  std::shared_ptr<CartoonViewController> parentController() const { return parentController_.lock(); }
  void setParentController(std::weak_ptr<CartoonViewController> reader) { parentController_ = std::move(reader); }

  // ---- State, for the reader and for tests ----
  const std::vector<EndRecommendItem>& myArray() const { return myArray_; }
  void setMyArray(std::vector<EndRecommendItem> items) { myArray_ = std::move(items); }
  int itemCount() const { return itemCount_; }
  const UITableView::Ptr& myTableView() const { return myTableView_; }
  const UILabel::Ptr& myRedLabel() const { return myRedLabel_; }
  const UILabel::Ptr& myBlackLabel() const { return myBlackLabel_; }
  const UILabel::Ptr& myYuePiaoLabel() const { return myYuePiaoLabel_; }
  const UILabel::Ptr& myGengLabel() const { return myGengLabel_; }
  const UIImageView::Ptr& myRedImgView() const { return myRedImgView_; }
  const UITextView::Ptr& textView() const { return textView_; }
  const UITextView::Ptr& hengTextView() const { return hengTextView_; }
  UIView::Ptr hengSubView() const { return hengSubView_.lock(); }
  // The layout shown: the landscape one while it exists, else the page's view.
  UIView::Ptr shownLayout();
  UIView::Ptr viewInShownLayout(int tag);
  // The monthly-ticket and urge-update counts as integers (kept here rather
  // than in the labels' tags, where a count could match a layout's tag).
  long long yuePiaoCount() const { return yuePiaoCount_; }
  long long gengCount() const { return gengCount_; }
  const std::string& moblieUrl() const { return moblieUrl_; }
  const std::shared_ptr<ComicShareSheet>& sharePlatformList() const { return sharePlatformList_; }

  // ---- Reader's messages ----
  void interfaceOrientation(int orientation);
  void cancelEdit();

  // ---- Actions ----
  void imageBtnPress(const std::shared_ptr<UIView>& sender);
  void voteRedBtnPress();
  void voteBlackBtnPress();
  void voteYuePiaoBtnPress();
  void voteGengBtnPress();
  void shareBtnPress();
  void bookShelfBtnPress();
  void commentBtnPress();
  void dravoBtnPress();
  void atBtnPress();
  // The VIP prompt's answer: 0 the cancel button, 1 "YES".
  void vipAlertClickedButtonAtIndex(int index);

  // Recomputes the red part of the vote bar from the two count labels.
  void voteProgressChange();
  // Reads a recommendation reply into the list and the counts.
  void readRecommendReply(const Json& reply);

  // ---- Screen ----
  std::map<std::string, OutletSetter> outletBindings() override;
  std::map<std::string, ActionCallback> actionBindings() override;
  void viewDidLoad() override;

  // ---- Table ----
  long numberOfRowsInSection(UITableView& tableView, long section) override;
  std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;
  CGFloat heightForRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;

  // ---- Comment boxes ----
  bool textViewShouldBeginEditing(UITextView& textView) override;
  void textViewDidEndEditing(UITextView& textView) override;

 private:
  Ptr self() { return std::static_pointer_cast<EndRecommendViewController>(sharedController()); }
  std::weak_ptr<EndRecommendViewController> weakSelf() { return self(); }

  void sendRecommendRequest();
  void themeChanged();
  void applyTheme(const UIView::Ptr& layout);
  void forceResignFirstResponder();
  void removeTapCatcher();
  void layoutLandscape();
  void layoutPortrait();
  void showCounts();
  void updatePlaceholder(const UIView::Ptr& layout, const UITextView::Ptr& box);
  void loadCover(const UIButton::Ptr& button, const EndRecommendItem& item);
  // Opens the detail page of a recommended comic (a cover tapped).
  void openRecommended(const EndRecommendItem& item);
  void vote(bool red);
  void ticket(bool monthly);
  void sendComment();
  UIButton::Ptr option(int tag);
  // The box of the layout shown.
  UITextView::Ptr shownTextView() const;

  std::weak_ptr<CartoonViewController> parentController_;
  std::vector<EndRecommendItem> myArray_;
  int itemCount_ = 3;
  std::string redLabel_, blackLabel_, yuePiaoLabel_, gengLabel_;
  long long yuePiaoCount_ = 0, gengCount_ = 0;
  std::string moblieUrl_;
  std::shared_ptr<ComicShareSheet> sharePlatformList_;
  std::shared_ptr<HttpRequest> recommendRequest_;

  // Outlets; the landscape layout rebinds them while it is shown.
  UITableView::Ptr myTableView_;
  UILabel::Ptr myRedLabel_, myBlackLabel_, myYuePiaoLabel_, myGengLabel_;
  UIImageView::Ptr myRedImgView_;
  UITextView::Ptr textView_, hengTextView_;
  std::weak_ptr<UIView> hengSubView_;
  // The portrait layout's outlets, put back when the page turns to portrait.
  struct Outlets {
    UITableView::Ptr table;
    UILabel::Ptr red, black, yuePiao, geng;
    UIImageView::Ptr redImg;
  };
  Outlets portrait_;

  ObserverToken themeObserver_, resignObserver_;
};
