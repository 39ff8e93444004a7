#pragma once
// A tile of the senior column's category grid, 88 x 88: the category's
// picture stretched over the tile ("senior_loading" until it arrives,
// "senior_loading_failed" when it cannot), and its name on a 15-point strip
// that waits below the clipped edge until the list slides it up. A tap
// takes touches from the main window and, 0.3 s later, gives them back and
// opens the category's comic list on the visible screen.

#include <memory>
#include <string>

#include "catalogue/store/StorePreviewTile.h"

class UILabel;

class BooksSetView : public StorePreviewTile {
 public:
  using Ptr = std::shared_ptr<BooksSetView>;
  static constexpr double kSide = 88;
  static constexpr double kOpenDelay = 0.3;

  // `delegate` (the list) is not used.
  static Ptr initWithFrame(CGRect frame, const std::string& imgUrl, const std::string& bookName,
                           const std::string& bookId, const std::weak_ptr<void>& delegate = {});
  BooksSetView(CGRect frame, std::string imgUrl, std::string bookName, std::string bookId);
  ~BooksSetView() override;

  const std::string& imgUrl() const { return imgUrl_; }
  const std::string& bookName() const { return bookName_; }
  const std::string& bookId() const { return bookId_; }
  const UIView::Ptr& showView() const { return showLabView(); }
  std::shared_ptr<UILabel> bookNameLbl() const;
  const std::optional<std::string>& coverImageName() const { return placeholderName(); }
  void showlableView(double duration) override;

 protected:
  void tapped() override;

 private:
  void openCategory();
  void applyLabelTheme();

  std::string imgUrl_;
  std::string bookName_;
  std::string bookId_;
  ObserverToken labelThemeObserver_;
};
