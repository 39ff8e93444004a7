#pragma once
// The store banner: pictures paged sideways in a scroll view, with page
// dots and a caption bar showing the name of the page on show. Each
// picture starts as the theme image "bookstore_recommend_bg" and becomes
// the loaded picture ("bookstore_recommend_failed_bg" when it fails). A tap
// tells the delegate the page index; taps beyond the items are ignored.

#include <memory>
#include <vector>

#include "catalogue/store/BookStoreTileDelegates.h"
#include "catalogue/store/PageData.h"
#include "foundation/NSNotificationCenter.h"
#include "net/RemoteImageLoader.h"
#include "ui/UIPageControl.h"
#include "ui/UIScrollView.h"
#include "ui/UIView.h"

class ThemeImageView;
class UILabel;

class BookStoreSliderView : public UIView, public UIScrollViewDelegate, public RemoteImageRequester {
 public:
  using Ptr = std::shared_ptr<BookStoreSliderView>;
  static constexpr double kHeight = 152;

  // Frame x 1, y 1, the screen's width less 2 by 152.
  static Ptr initByDelegate(std::weak_ptr<BookStoreSliderViewDelegate> delegate);
  explicit BookStoreSliderView(CGRect frame);
  ~BookStoreSliderView() override;

  // Shows the items; nothing for an empty list.
  void setScrollViewImageByImgArray(const std::vector<std::shared_ptr<PageData>>& items);
  // Slides the caption bar up into view over `duration` seconds.
  void showlableView(double duration);
  void setThemeInfo();
  void updatePageControlDots();
  void singleTapGestureRecognizer();
  // The dots were tapped: the pictures jump to the current dot.
  void pageControl();

  void scrollViewDidScroll(UIScrollView& scrollView) override;

  const UIScrollView::Ptr& scrollView() const { return scrollView_; }
  const UIPageControl::Ptr& pageControlView() const { return pageControl_; }
  const UIView::Ptr& showView() const { return showView_; }
  std::shared_ptr<UILabel> captionLabel() const;
  const std::vector<std::shared_ptr<PageData>>& array() const { return array_; }
  int imageCount() const { return imageCount_; }
  int currImgNumber() const { return currImgNumber_; }
  // The picture views, one a page.
  const std::vector<std::shared_ptr<ThemeImageView>>& pictureViews() const { return pictures_; }

 private:
  void build(std::weak_ptr<BookStoreSliderViewDelegate> delegate);
  int pageOnShow() const;
  void loadPicture(const std::shared_ptr<ThemeImageView>& view, const std::string& url);

  UIScrollView::Ptr scrollView_;
  UIPageControl::Ptr pageControl_;
  UIView::Ptr showView_;
  std::vector<std::shared_ptr<PageData>> array_;
  std::vector<std::shared_ptr<ThemeImageView>> pictures_;
  int imageCount_ = 0;
  int currImgNumber_ = 0;
  std::weak_ptr<BookStoreSliderViewDelegate> delegate_;
  ObserverToken themeObserver_;
};
