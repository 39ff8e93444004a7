/*
 * Attaches a banner and a refresh header to a screen as associated objects and moves the banner in
 * and out. The view's hidden flag is the state that the show and hide functions test first, so
 * repeated calls do nothing. The table or scroll view given when showing is bound to the banner,
 * and hideBanner reads that binding to choose between removing a footer and sliding out.
 */
#include "common/UIViewController+DataRequesting.h"

#include "QuoralSDK/Additions/NSObject+AssociatedObjects.h"
#include "common/DataRequestingViewController.h"
#include "common/RefreshTableHeaderView.h"
#include "ui/UITableView.h"
#include "ui/UIViewController.h"

namespace UIViewControllerDataRequesting {
namespace {

// Keyed by the controller object itself, so that the screen's destructor
// can drop them by its own address.
std::shared_ptr<const void> ownerKey(const std::shared_ptr<UIViewController>& screen) {
  // The aliasing constructor shares ownership with the screen while the key's address is that of
  // the UIViewController object.
  return std::shared_ptr<const void>(screen, static_cast<const void*>(static_cast<const UIViewController*>(screen.get())));
}

void setTopInset(const UIScrollView::Ptr& scrollView, CGFloat top) {
  if (!scrollView) return;
  // The insets are read first so that the left, bottom and right values survive.
  UIEdgeInsets insets = scrollView->contentInset();
  insets.top = top;
  scrollView->setContentInset(insets);
}

}  // namespace

std::shared_ptr<DataRequestingViewController> drVC(const std::shared_ptr<UIViewController>& screen) {
  if (!screen) return nullptr;
  auto key = ownerKey(screen);
  auto banner = NSObjectAssociatedObjects::associatedObjectAs<DataRequestingViewController>(key, UIViewControllerDrVCKey);
  if (!banner) {
    banner = std::make_shared<DataRequestingViewController>();
    // A new banner must start hidden, or it would count as visible and the display functions would
    // return without placing it.
    banner->view()->setHidden(true);
    NSObjectAssociatedObjects::setAssociatedObject(key, UIViewControllerDrVCKey, banner);
  }
  return banner;
}

std::shared_ptr<RefreshTableHeaderView> refreshHeader(const std::shared_ptr<UIViewController>& screen) {
  if (!screen) return nullptr;
  auto key = ownerKey(screen);
  auto header =
      NSObjectAssociatedObjects::associatedObjectAs<RefreshTableHeaderView>(key, UIViewControllerRefreshHeaderVCKey);
  if (!header) {
    header = RefreshTableHeaderView::create(CGRectZero);
    NSObjectAssociatedObjects::setAssociatedObject(key, UIViewControllerRefreshHeaderVCKey, header);
  }
  return header;
}

// Asking creates the banner if the screen has none yet. A null screen answers false.
bool isDataRequestingBannerVisible(const std::shared_ptr<UIViewController>& screen) {
  auto banner = drVC(screen);
  return banner && !banner->view()->isHidden();
}

void setIsDataRequestingBannerVisible(const std::shared_ptr<UIViewController>& screen, bool visible) {
  if (!screen || visible == isDataRequestingBannerVisible(screen)) return;
  if (visible) displayBanner(screen);
  else hideBanner(screen);
}

void displayBannerInTableViewFooter(const std::shared_ptr<UIViewController>& screen,
                                    const std::shared_ptr<UITableView>& table) {
  // A banner that is already visible stays where it is, even when another table is passed.
  if (!screen || isDataRequestingBannerVisible(screen)) return;
  auto banner = drVC(screen);
  auto view = banner->view();
  view->removeFromSuperview();
  view->setHidden(false);
  // A slide out leaves the alpha at 0, so the footer form has to restore it.
  view->setAlpha(1);
  if (table) {
    banner->setBoundTableView(table);
    table->setTableFooterView(view);
  }
}

void displayBannerWithScrollView(const std::shared_ptr<UIViewController>& screen,
                                 const std::shared_ptr<UIScrollView>& scrollView) {
  if (!screen || isDataRequestingBannerVisible(screen)) return;
  auto banner = drVC(screen);
  auto view = banner->view();
  view->removeFromSuperview();
  screen->view()->addSubview(view);
  view->setHidden(false);
  view->setAlpha(0);
  CGRect frame = view->frame();
  const CGFloat height = frame.size.height;
  // The slide starts just above the screen's view. With a height of 60, y goes from -60 to 0,
  // alpha from 0 to 1 and the top inset from 0 to 60.
  frame.origin.y = -height;
  view->setFrame(frame);
  if (scrollView) {
    banner->setBoundScrollView(scrollView);
    scrollView->setContentInset(UIEdgeInsetsZero);
  }
  // Weak references keep the animation from extending the life of the views; one that is gone is
  // skipped.
  std::weak_ptr<UIView> weakView = view;
  // Read from the banner and not from the argument, so a call without a scroll view uses whichever
  // one the banner still has bound.
  std::weak_ptr<UIScrollView> weakScroll = banner->boundScrollView();
  UIView::animateWithDuration(kSlideDuration, [weakView, weakScroll, height] {
    auto v = weakView.lock();
    if (!v) return;
    CGRect f = v->frame();
    f.origin.y = 0;
    v->setFrame(f);
    v->setAlpha(1);
    setTopInset(weakScroll.lock(), height);
  });
}

void displayBanner(const std::shared_ptr<UIViewController>& screen) { displayBannerWithScrollView(screen, nullptr); }

void hideBanner(const std::shared_ptr<UIViewController>& screen) {
  if (!screen || !isDataRequestingBannerVisible(screen)) return;
  auto banner = drVC(screen);
  auto view = banner->view();
  // A bound table means the footer form, which goes at once without a slide.
  if (auto table = banner->boundTableView()) {
    // The table may have been given another footer since; only the banner's own view is cleared.
    if (table->tableFooterView() == view) table->setTableFooterView(nullptr);
    view->setHidden(true);
    view->removeFromSuperview();
    return;
  }
  // Puts the banner into its fully shown state first, so that the slide out starts from y 0 and
  // alpha 1 wherever the view was before.
  view->removeFromSuperview();
  screen->view()->addSubview(view);
  view->setHidden(false);
  view->setAlpha(1);
  CGRect frame = view->frame();
  const CGFloat height = frame.size.height;
  frame.origin.y = 0;
  view->setFrame(frame);
  auto scrollView = banner->boundScrollView();
  setTopInset(scrollView, height);
  std::weak_ptr<UIView> weakView = view;
  std::weak_ptr<UIScrollView> weakScroll = scrollView;
  UIView::animateWithDuration(
      kSlideDuration,
      [weakView, weakScroll, height] {
        auto v = weakView.lock();
        if (!v) return;
        CGRect f = v->frame();
        f.origin.y = -height;
        v->setFrame(f);
        v->setAlpha(0);
        // Clears the insets on all four sides, not just the top one.
        if (auto s = weakScroll.lock()) s->setContentInset(UIEdgeInsetsZero);
      },
      [weakView](bool) {
        if (auto v = weakView.lock()) {
          // The banner counts as visible until this point, since hiding it earlier would make the
          // slide itself invisible. The completion's flag is ignored, so an interrupted slide ends
          // hidden too.
          v->setHidden(true);
          v->removeFromSuperview();
        }
      });
}

}  // namespace UIViewControllerDataRequesting
