/*
 * Puts a store column on a screen of its own by adding a bar title, a back button and its own
 * empty and failure backgrounds to the shared column page. Loading, paging and rows stay with
 * StoreColumnPage, which reaches this class through the overridden hooks. viewDidLoad prepares the
 * bar and table and then asks for the first page. A refresh or a failure ends in one of the two
 * background hooks, and a tapped item is handed to StoreItemDispatch.
 */
#include "catalogue/store/BookStoreCustomColumnController.h"

#include "catalogue/store/StoreItemDispatch.h"
#include "common/ScreenParts.h"
#include "foundation/NSBundle.h"
#include "shell/AppDelegate.h"

BookStoreCustomColumnController::BookStoreCustomColumnController(const std::string& title, const std::string& cateId)
    : StoreColumnPage("BookStoreCustomColumnController", cateId), cateName_(title) {}

BookStoreCustomColumnController::Ptr BookStoreCustomColumnController::initWithTitle(const std::string& title,
                                                                                   const std::string& cateId) {
  return std::make_shared<BookStoreCustomColumnController>(title, cateId);
}

std::map<std::string, LayoutOwner::OutletSetter> BookStoreCustomColumnController::outletBindings() {
  // Extends the inherited map; starting from an empty one would leave the base page's outlets
  // unconnected.
  auto bindings = StoreColumnPage::outletBindings();
  bindings["backBtn"] = bind(backBtn_);
  return bindings;
}

std::map<std::string, LayoutOwner::ActionCallback> BookStoreCustomColumnController::actionBindings() {
  // Held weakly so that the button's action does not keep the controller alive.
  std::weak_ptr<BookStoreCustomColumnController> weak =
      std::static_pointer_cast<BookStoreCustomColumnController>(sharedController());
  return {{"backBtnEvent:", ScreenParts::action(weak, &BookStoreCustomColumnController::backBtnEvent)}};
}

void BookStoreCustomColumnController::viewDidLoad() {
  StoreColumnPage::viewDidLoad();
  ScreenParts::setListBackButton(*this, backBtn_);
  setUpTable();
  setThemeInfo();
  // Requested last, so the table and bar are set up before an answer can arrive.
  requestData(true);
}

void BookStoreCustomColumnController::setThemeInfo() {
  ScreenParts::applyListBarTheme(*this, NSLocalizedString(cateName_), backBtn_);
}

void BookStoreCustomColumnController::backBtnEvent() {
  if (auto nav = navigationController()) nav->dismissModalViewControllerAnimated(true);
}

void BookStoreCustomColumnController::showSummaryView() {
  auto app = AppDelegate::shared();
  if (!app || !app->navController()) return;
  if (auto presented = app->navController()->presentedViewController()) presented->view()->setHidden(false);
}

void BookStoreCustomColumnController::showLoadErrBgViewIsDataEmpty(bool isDataEmpty) {
  showBackground(StoreErrorBackgroundTag, isDataEmpty ? "empty_data_prompt" : "data_loading_error");
}

void BookStoreCustomColumnController::hiddenLoadErrBgView() { hideBackground(StoreErrorBackgroundTag); }

// An answer that parsed to nothing counts as empty data, not as a loading error.
void BookStoreCustomColumnController::backgroundsAfterRefresh(bool parsed) {
  if (parsed) hiddenLoadErrBgView();
  else showLoadErrBgViewIsDataEmpty(true);
}

void BookStoreCustomColumnController::backgroundsAfterFailure() {
  // Content already on screen stays uncovered when a later request fails.
  if (!hasContent()) showLoadErrBgViewIsDataEmpty(false);
}

void BookStoreCustomColumnController::itemEventByPos(const PageData& item) {
  StoreItemDispatch::Options options;
  options.bookNameFromComicName = true;
  // The shared pointer is first cast down to this class, because the delegate interface is reached
  // through it, and only then converted to the delegate type.
  options.readerDelegate = std::static_pointer_cast<CartoonViewCtlDelegate>(
      std::static_pointer_cast<BookStoreCustomColumnController>(sharedController()));
  StoreItemDispatch::itemEventByPos(item, options);
}
