#pragma once
// One cover of the shelf grid: the cover image (downloaded for a server
// comic, read from the unpacked cover file for a local one), the name band
// that slides up over it, the new-chapter and local-comic badges, and in
// editing mode a delete button. A tap opens the comic, a long press starts
// editing and picks the cover up, a drag moves it (the grid decides on
// swaps), lifting the finger puts it back. Images are held only while the
// grid's container reports the cover visible (displayCover / hideCover).

#include <memory>
#include <optional>
#include <string>

#include "common/ThemeImageView.h"
#include "foundation/NSNotificationCenter.h"
#include "library/shelf/BookshelfItem.h"
#include "net/RemoteImageLoader.h"
#include "ui/UIButton.h"
#include "ui/UIGestureRecognizer.h"
#include "ui/UILabel.h"
#include "ui/UIView.h"

class BookshelfView;
class BookCoverGestureRecognizer;

class BookCoverControl : public UIView, public UIGestureRecognizerDelegate, public RemoteImageRequester {
 public:
  using Ptr = std::shared_ptr<BookCoverControl>;
  static constexpr double kWidth = 106.5;
  static constexpr double kHeight = 139.5;
  static constexpr double kCoverWidth = 92;
  static constexpr double kCoverHeight = 125;
  static constexpr double kNameBandHeight = 19;

  static Ptr initWithBookshelfView(const std::shared_ptr<BookshelfView>& view, const BookshelfItem& item);
  explicit BookCoverControl(CGRect frame = CGRectZero);
  ~BookCoverControl() override;

  const BookshelfItem& bookshelfItem() const { return bookshelfItem_; }
  std::shared_ptr<BookshelfView> parentView() const { return parentView_.lock(); }
  const UIButton::Ptr& coverButton() const { return coverButton_; }
  const UIButton::Ptr& deleteButton() const { return deleteButton_; }
  const UILabel::Ptr& nameLabel() const { return nameLabel_; }
  const ThemeImageView::Ptr& updateBadge() const { return updateBadge_; }
  const ThemeImageView::Ptr& localBookBadge() const { return localBookBadge_; }
  std::shared_ptr<BookCoverGestureRecognizer> coverGesture() const { return coverGesture_.lock(); }
  bool isSelected() const { return isSelected_; }
  void setIsSelected(bool on) { isSelected_ = on; }
  bool isCoverDisplayed() const { return isCoverDisplayed_; }
  bool isCoverImageRequesting() const { return isCoverImageRequesting_; }
  // The placeholder's theme image name; nullopt once the real image shows.
  const std::optional<std::string>& coverImgName() const { return coverImgName_; }

  void displayCover();
  void hideCover();
  void switchToEditingMode();
  void startBluringMode();
  void stopBluringMode();
  void onCoverDragMoving();
  void onCoverTouchEndedOrCancelled();
  void onCoverButtonTapped();
  void onDeleteButtonTapped();
  void onCoverDidLongPress(UIGestureRecognizer& recognizer);
  void themeChanged();

  bool gestureRecognizerShouldBegin(UIGestureRecognizer& recognizer) override;
  bool gestureRecognizerShouldRecognizeSimultaneously(UIGestureRecognizer& recognizer,
                                                      UIGestureRecognizer& other) override;

 private:
  void build(const std::shared_ptr<BookshelfView>& view, const BookshelfItem& item);
  void setCoverPlaceholder(const std::string& name);
  void showLoadedImage(const UIImage::Ptr& image, bool fromCache);
  void coverLoadFailed(const std::string& url);
  std::shared_ptr<RemoteImageRequester> requester();

  BookshelfItem bookshelfItem_;
  std::weak_ptr<BookshelfView> parentView_;
  UIButton::Ptr coverButton_;
  UIButton::Ptr deleteButton_;
  UILabel::Ptr nameLabel_;
  ThemeImageView::Ptr updateBadge_;
  ThemeImageView::Ptr localBookBadge_;
  std::weak_ptr<BookCoverGestureRecognizer> coverGesture_;
  bool isSelected_ = false;
  bool isCoverDisplayed_ = false;
  bool isCoverImageRequesting_ = false;
  std::optional<std::string> coverImgName_;
  ObserverToken themeObserver_;
};
