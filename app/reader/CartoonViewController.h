#pragma once
// The reader screen's entry. Only one reader exists at a time: create()
// answers null while another lives. The reader's pages, menus and controls
// come later; for now it keeps the reading properties it was opened with,
// pushes itself onto the navigation controller it is given, and holds the
// orientation lock the navigation controller asks about.

#include <memory>
#include <string>

#include "common/StatisticsViewController.h"
#include "foundation/Types.h"
#include "library/shelf/ReaderServices.h"

class CartoonViewController : public StatisticsViewController {
 public:
  using Ptr = std::shared_ptr<CartoonViewController>;

  // The reader, or null while another reader exists.
  static Ptr create();
  // The reader that exists now, if any.
  static Ptr current();
  ~CartoonViewController() override;

  // Opens a reader on `props` and pushes it onto `navCtl` (the caller
  // presents a new navigation controller itself). Nothing opens while
  // another reader exists.
  static void showVCWithProps(const Json& props, bool isOnline, std::weak_ptr<CartoonViewCtlDelegate> delegate,
                              bool isFromStore, const std::shared_ptr<UINavigationController>& navCtl);

  std::string className() const override { return "CartoonViewController"; }

  const Json& props() const { return props_; }
  bool isOnline() const { return isOnline_; }
  bool isFromStore() const { return isFromStore_; }
  std::shared_ptr<CartoonViewCtlDelegate> delegate() const { return delegate_.lock(); }
  // The first page shown, counted from 0.
  int currentPage() const { return currentPage_; }

  bool lockScreen() const { return lockScreen_; }
  void setLockScreen(bool locked) { lockScreen_ = locked; }
  int myInterFaceOrientation() const { return myInterFaceOrientation_; }
  void setMyInterFaceOrientation(int orientation) { myInterFaceOrientation_ = orientation; }

  CartoonViewController();

 private:
  Json props_ = Json::object();
  bool isOnline_ = false;
  bool isFromStore_ = false;
  std::weak_ptr<CartoonViewCtlDelegate> delegate_;
  int currentPage_ = 0;
  bool lockScreen_ = false;
  int myInterFaceOrientation_ = 1;
};
