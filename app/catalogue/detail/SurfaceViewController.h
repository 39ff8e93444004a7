#pragma once
// The cover viewer: the detail page's cover shown large on a dimmed layer
// over the whole main window (its view is added to the window, not
// presented), growing in from an eighth of its size. Two buttons stand
// against the frame's right edge: save the cover to the photo album (the
// viewer stays open) and share the comic through the share sheet (the
// viewer goes). A tap anywhere but on a button dismisses it.
//
// The share sheet is reached through the community's registered screens
// and kept; the viewer clears the sheet's back pointer when it goes away.

#include <memory>
#include <optional>
#include <string>

#include "common/StatisticsViewController.h"
#include "foundation/NSNotificationCenter.h"
#include "foundation/Result.h"
#include "ui/UIButton.h"
#include "ui/UIGestureRecognizer.h"
#include "ui/UIImageView.h"

class ComicShareSheet;
class UIImage;

class SurfaceViewController : public StatisticsViewController, public UIGestureRecognizerDelegate {
 public:
  using Ptr = std::shared_ptr<SurfaceViewController>;
  static constexpr int kImageTag = 100;
  static constexpr int kSaveTag = 101;
  static constexpr int kShareTag = 102;
  static constexpr int kFrameTag = 123;
  static constexpr double kShowSeconds = 0.3;
  static constexpr char kShowAnimationKey[] = "animatedShowImage";
  // The notice when the user denied the program access to the album.
  static constexpr char kDeniedTitle[] = "保存图片被阻止了";
  static constexpr char kDeniedMessage[] = "请到系统\"系统>隐私>照片\"中开启\"KoluLumeta\"的访问权限";
  static constexpr char kDeniedButton[] = "好";

  static Ptr initWithImage(std::shared_ptr<UIImage> image, const std::string& bookId, const std::string& bookName,
                           const std::string& chapterId, const std::string& authorId, const std::string& imgUrl);
  SurfaceViewController();
  ~SurfaceViewController() override;
  std::string className() const override { return "SurfaceViewController"; }

  const std::shared_ptr<UIImage>& displayImage() const { return displayImage_; }
  void setDisplayImage(std::shared_ptr<UIImage> image) { displayImage_ = std::move(image); }
  const std::string& description() const { return description_; }
  void setDescription(const std::string& text) { description_ = text; }
  const std::string& bookId() const { return bookId_; }
  const std::string& bookName() const { return bookName_; }
  const std::string& chapterId() const { return chapterId_; }
  const std::string& authorId() const { return authorId_; }
  const std::string& shareImgUrl() const { return shareImgUrl_; }
  const std::shared_ptr<ComicShareSheet>& sharePlatformList() const { return sharePlatformList_; }

  // Lays the viewer over the main window with its opening animation.
  void displayVC();
  void saveImageBtnPress();
  void shareBtnPress();
  // Takes the viewer's view from the window.
  void dismiss();
  // The view is in a window.
  bool isShown();
  // The photo album's answer: an alert with no delegate; the viewer stays.
  void imageDidFinishSaving(const std::optional<Error>& error);

  void viewDidLoad() override;
  bool gestureRecognizerShouldReceiveTouch(UIGestureRecognizer& recognizer, const UITouch& touch) override;
  std::map<std::string, LayoutOwner::ActionCallback> actionBindings() override;

 private:
  std::weak_ptr<SurfaceViewController> weakViewer();
  void setThemeInfo();
  // The buttons against the frame view's right edge.
  void placeButtons();

  std::shared_ptr<UIImage> displayImage_;
  std::string bookId_;
  std::string bookName_;
  std::string chapterId_;
  std::string authorId_;
  std::string shareImgUrl_;
  std::string description_;
  std::shared_ptr<ComicShareSheet> sharePlatformList_;
  ObserverToken themeObserver_;
};
