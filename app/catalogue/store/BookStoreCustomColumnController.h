#pragma once
// The custom column page: one category's banner and tiles as a screen of
// its own, under a navigation bar with the category's title (translated
// when it is a key of the localization table) and a back button that
// dismisses it. Against a store column page: pages of 10 always, no cache,
// pull-to-refresh and paging without waiting for the column list, one
// background (tag 10001) for both empty and failed, and taps that only
// dispatch (no event, no report; the reader's "bookName" is the item's
// `comic_name`).

#include <memory>
#include <string>

#include "catalogue/store/StoreColumnPage.h"
#include "ui/UIButton.h"

class BookStoreCustomColumnController : public StoreColumnPage {
 public:
  using Ptr = std::shared_ptr<BookStoreCustomColumnController>;
  static constexpr int kPageSize = 10;

  static Ptr initWithTitle(const std::string& title, const std::string& cateId);
  BookStoreCustomColumnController(const std::string& title, const std::string& cateId);
  std::string className() const override { return "BookStoreCustomColumnController"; }

  void viewDidLoad() override;
  void setThemeInfo();
  void backBtnEvent();
  // A reader opened from here was left: the modal screen on the root
  // navigation controller shows again.
  void showSummaryView() override;
  // true: "empty_data_prompt", false: "data_loading_error", both tag 10001.
  void showLoadErrBgViewIsDataEmpty(bool isDataEmpty);
  void hiddenLoadErrBgView();

  void itemEventByPos(const PageData& item) override;
  void themeChanged() override { setThemeInfo(); }

  const std::string& cateName() const { return cateName_; }
  const std::string& columnTitle() const { return cateName_; }
  const UIButton::Ptr& backBtn() const { return backBtn_; }

  std::map<std::string, OutletSetter> outletBindings() override;
  std::map<std::string, ActionCallback> actionBindings() override;

 protected:
  int pageSize() const override { return kPageSize; }
  bool waitsForColumnList() const override { return false; }
  void backgroundsAfterRefresh(bool parsed) override;
  void backgroundsAfterFailure() override;

 private:
  std::string cateName_;
  UIButton::Ptr backBtn_;
};
