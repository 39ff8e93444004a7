#pragma once
// The loading banner any screen can show while it loads: created on first
// use (hidden) and kept with the screen, with a default pull-to-refresh
// header, as objects that go when the screen goes. The banner is visible
// exactly when its view is not hidden.
//
// Footer form: the banner becomes the footer view of a table. Top form: it
// slides in at the top of the screen's view over a scroll view, whose top
// inset makes room for it (0.3 s each way).

#include <memory>

class DataRequestingViewController;
class RefreshTableHeaderView;
class UIScrollView;
class UITableView;
class UIViewController;

namespace UIViewControllerDataRequesting {

inline constexpr char UIViewControllerDrVCKey[] = "UIViewControllerDrVCKey";
inline constexpr char UIViewControllerRefreshHeaderVCKey[] = "UIViewControllerRefreshHeaderVCKey";
inline constexpr double kSlideDuration = 0.3;

// The screen's banner controller, created hidden on first use.
std::shared_ptr<DataRequestingViewController> drVC(const std::shared_ptr<UIViewController>& screen);
// A default header kept with the screen, created with an empty frame on first use.
std::shared_ptr<RefreshTableHeaderView> refreshHeader(const std::shared_ptr<UIViewController>& screen);

bool isDataRequestingBannerVisible(const std::shared_ptr<UIViewController>& screen);
// Shows (top form, no scroll view) or hides when the value differs.
void setIsDataRequestingBannerVisible(const std::shared_ptr<UIViewController>& screen, bool visible);
// Unless already visible: unhides the banner and makes it the table's footer
// (without a table it only unhides it).
void displayBannerInTableViewFooter(const std::shared_ptr<UIViewController>& screen,
                                    const std::shared_ptr<UITableView>& table);
void displayBannerWithScrollView(const std::shared_ptr<UIViewController>& screen,
                                 const std::shared_ptr<UIScrollView>& scrollView);
void displayBanner(const std::shared_ptr<UIViewController>& screen);
// Hides it in the form it was shown in; nothing when it is not visible.
void hideBanner(const std::shared_ptr<UIViewController>& screen);

}  // namespace UIViewControllerDataRequesting
