#pragma once
// The senior column's tag list: a 50-point strip of rows, one per tag of
// the column list's senior column (or the two fixed tags "sort" and
// "Ranking" while it has none), each with its name and, on the selected
// row, the "triangle" marker at its right edge. A tap reports the tag and
// asks the container to switch lists; a new column list selects the first
// tag again.

#include <memory>
#include <string>

#include "ui/UIViewController.h"
#include "foundation/NSNotificationCenter.h"
#include "ui/UITableView.h"

class BookStoreSeniorViewController;

class BookStoreSeniorTagController : public UIViewController,
                                     public UITableViewDataSource,
                                     public UITableViewDelegate {
 public:
  using Ptr = std::shared_ptr<BookStoreSeniorTagController>;
  static constexpr double kRowHeight = 50;
  static constexpr int kLabelTag = 1002;
  static constexpr int kMarkerTag = 10002;
  static constexpr double kMarkerSeconds = 0.5;

  static Ptr initWithParentVC(const std::shared_ptr<BookStoreSeniorViewController>& parent);
  explicit BookStoreSeniorTagController(std::weak_ptr<BookStoreSeniorViewController> parent);

  void viewDidLoad() override;
  bool shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation o) override {
    return o == UIInterfaceOrientationPortrait;
  }
  bool shouldAutorotate() override { return false; }
  unsigned supportedInterfaceOrientations() override { return UIInterfaceOrientationMaskPortrait; }

  int curSelect() const { return curSelect_; }
  const UITableView::Ptr& tableView() const { return tableView_; }
  // The text of row `row`: the tag's name, or the fixed tags' texts.
  std::string tagText(long row) const;
  void columnRequestSuccessEvent();
  void setThemeInfo();

  long numberOfRowsInSection(UITableView& tableView, long section) override;
  std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;
  CGFloat heightForRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;
  void didSelectRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;

  std::map<std::string, OutletSetter> outletBindings() override;

 private:
  std::shared_ptr<UIView> markerOfRow(long row) const;

  std::weak_ptr<BookStoreSeniorViewController> parentVC_;
  int curSelect_ = 0;
  UITableView::Ptr tableView_;
  ObserverToken columnObserver_;
  ObserverToken themeObserver_;
};
