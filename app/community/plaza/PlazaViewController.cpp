// The plaza channel: loading, the item request and its answers, the grid and
// its backgrounds. Tapped tiles are dispatched in PlazaItemDispatch.cpp.

#include "community/plaza/PlazaViewController.h"

#include <algorithm>
#include <cmath>

#include "catalogue/search/HotWordsView.h"
#include "catalogue/search/SearchManager.h"
#include "common/NetworkFailedNotice.h"
#include "QuoralSDK/RequestFailureLog.h"
#include "common/ThemeImageView.h"
#include "common/ThemeManager.h"
#include "common/Utils.h"
#include "community/plaza/PlazaInteractiveItemView.h"
#include "community/plaza/PlazaInteractiveManager.h"
#include "foundation/NSBundle.h"
#include "foundation/NSURL.h"
#include "net/HttpRequest.h"
#include "common/LoginState.h"
#include "ui/UINavigationController.h"
#include "ui/UINavigationItem.h"
#include "ui/UIScreen.h"

namespace {

// One path segment of a request URL, escaped on its own.
std::string segment(const std::string& text) { return NSURL::percentEscape(text, "/?#[]@!$&'()*+,;=:% "); }

// A reference to the manager's live list, not a copy: its size and its items change as soon as
// another answer is parsed.
const std::vector<InteractiveItem::Ptr>& items() { return PlazaInteractiveManager::sharedManager().interactiveItemArray(); }

}  // namespace

PlazaViewController::PlazaViewController() : StatisticsViewController("") {}

// Cuts the ties that point back here: the request must not report to a destroyed page, and a table
// that something else still holds must not ask it for rows. Either table is null if the page never
// appeared.
PlazaViewController::~PlazaViewController() {
  if (req_) req_->clearDelegatesAndCancel();
  for (const auto& table : {plazaTableView_, searchTableView_}) {
    if (!table) continue;
    table->setDelegate({});
    table->setDataSource({});
  }
}

// Blocks and observers that the page itself keeps capture this weak form; a strong one would form
// a cycle and the destructor would not run.
std::weak_ptr<PlazaViewController> PlazaViewController::weakSelf() {
  return std::static_pointer_cast<PlazaViewController>(sharedController());
}

void PlazaViewController::viewDidLoad() {
  StatisticsViewController::viewDidLoad();
  if (auto manager = SearchManager::sharedManager())
    manager->setDelegate(std::static_pointer_cast<SearchManagerDelegate>(weakSelf().lock()));
  searchBar_ = PlazaCustomSearchBar::initWithFrame(CGRectMake(0, 0, view()->frame().size.width, kSearchBarHeight));
  searchBar_->setDelegate(std::static_pointer_cast<PlazaSearchBarDelegate>(weakSelf().lock()));
  view()->addSubview(searchBar_);
  observeSearchPanel();
  if (auto image = Utils::backgroundImage()) view()->setBackgroundColor(UIColor::colorWithPatternImage(image));
  showTitle();
  auto weak = weakSelf();
  themeObserver_ = NSNotificationCenter::defaultCenter().addObserver(ThemeChangedEventKey, [weak](const NSNotification&) {
    if (auto self = weak.lock()) {
      self->showTitle();
      if (auto image = Utils::backgroundImage()) self->view()->setBackgroundColor(UIColor::colorWithPatternImage(image));
    }
  });
}

void PlazaViewController::showTitle() {
  auto& theme = ThemeManager::sharedInstance();
  // The label is made once; later calls, such as those after a theme change, just refresh its
  // text, colour and shadow.
  if (!titleLabel_) titleLabel_ = UILabel::create(CGRectMake(0, 0, 100, 44));
  titleLabel_->setText(NSLocalizedString("Plaza"));
  titleLabel_->setTextColor(theme.titleColor());
  theme.setShadowInfo(*titleLabel_);
  titleLabel_->setTextAlignment(NSTextAlignmentCenter);
  titleLabel_->setBackgroundColor(UIColor::clearColor());
  navigationItem()->setTitleView(titleLabel_);
}

// Builds either table with this page as data source and delegate. As both tables share the same
// callbacks, these tell them apart by address, not by tag.
UITableView::Ptr PlazaViewController::makeTable(CGRect frame) {
  auto table = UITableView::create(frame);
  table->setTag(0);
  auto self = weakSelf().lock();
  table->setDataSource(std::static_pointer_cast<UITableViewDataSource>(self));
  table->setDelegate(std::static_pointer_cast<UITableViewDelegate>(self));
  table->setBackgroundColor(UIColor::clearColor());
  table->setSeparatorStyle(UITableViewCellSeparatorStyleNone);
  table->setIndicatorStyle(UIScrollViewIndicatorStyleWhite);
  table->setAutoresizingMask(UIViewAutoresizingFlexibleTopMargin);
  const double height = table->frame().size.height;
  // The header sits directly above the rows and is as high as the table: a height of 400 puts it
  // from -400 to 0, out of sight until the table is pulled down. It is found again by its tag.
  auto header = RefreshTableHeaderView::create(CGRectMake(0, -height, view()->frame().size.width, height));
  header->setTag(RefreshTableHeaderViewTag);
  header->setDelegate(std::static_pointer_cast<RefreshTableHeaderDelegate>(self));
  table->addSubview(header);
  return table;
}

void PlazaViewController::viewDidAppear(bool animated) {
  StatisticsViewController::viewDidAppear(animated);
  // The tables are made and the first request is sent on the first appearance; later ones just fit
  // the tables again and keep the items and the mode.
  if (plazaTableView_) {
    fitTablesToVisibleArea();
    return;
  }
  const CGRect bounds = view()->bounds();
  plazaTableView_ = makeTable(CGRectMake(0, kSearchBarHeight, bounds.size.width, bounds.size.height - kSearchBarHeight));
  view()->addSubview(plazaTableView_);
  // Made now but not added to the page; setNavBarIsHidden swaps it in when search begins.
  searchTableView_ = makeTable(CGRectMake(0, 0, bounds.size.width, bounds.size.height));
  fitTablesToVisibleArea();
  currentType_ = PlazaMode;
  requestInteractive();
}

// Gives the tables transparent spacers, so that their last rows can be scrolled clear of the
// visible edge and the search panel starts below the bar. It depends on current positions, so it
// has to run again after a table is moved or swapped in.
void PlazaViewController::fitTablesToVisibleArea() {
  auto nav = navigationController();
  // Both bottoms are compared in window coordinates, which exist only while the navigation view is
  // in a window.
  if (!nav || !nav->view()->window()) return;
  const double visibleBottom = CGRectGetMaxY(nav->view()->convertRectToView(nav->view()->bounds(), nullptr));
  auto spacer = [](const UITableView::Ptr& table, double height) -> UIView::Ptr {
    // No height means no view at all, and setting null takes an earlier spacer away.
    if (height <= 0) return nullptr;
    auto view = UIView::create(CGRectMake(0, 0, table->frame().size.width, height));
    view->setBackgroundColor(UIColor::clearColor());
    view->setUserInteractionEnabled(false);
    return view;
  };
  auto height = [](const UIView::Ptr& view) { return view ? view->frame().size.height : 0.0; };
  for (const auto& table : {plazaTableView_, searchTableView_}) {
    if (!table) continue;
    // The search table is measured where it stands while shown.
    const double bottom = CGRectGetMaxY(view()->convertRectToView(table->frame(), nullptr));
    // The part of the table below the visible edge, rounded up to whole points: a table ending at
    // 548.5 over an edge at 480 gets a footer of 69, and one that ends higher gets none.
    const double hidden = std::max(0.0, std::ceil(bottom - visibleBottom));
    // Replaced only when the height differs, so that repeated calls leave a fitted table
    // untouched; a missing footer counts as height 0.
    if (height(table->tableFooterView()) != hidden) table->setTableFooterView(spacer(table, hidden));
  }
  // The search table starts under the search bar: its panel begins below it.
  if (searchTableView_ && searchBar_) {
    // How far the bar reaches into the table: with the table at the top of the page this is the
    // bar's bottom edge, and with the table starting at that edge it is 0.
    const double covered =
        std::max(0.0, std::ceil(CGRectGetMaxY(searchBar_->frame()) - searchTableView_->frame().origin.y));
    if (height(searchTableView_->tableHeaderView()) != covered)
      searchTableView_->setTableHeaderView(spacer(searchTableView_, covered));
  }
}

RefreshTableHeaderView::Ptr PlazaViewController::plazaHeader() const {
  if (!plazaTableView_) return nullptr;
  return std::dynamic_pointer_cast<RefreshTableHeaderView>(plazaTableView_->viewWithTag(RefreshTableHeaderViewTag));
}

// ---------------------------------------------------------------- items

void PlazaViewController::performRefreshContent() {
  // A refresh asked for during search is ignored, so the request cancelled on entering search does
  // not come back behind it.
  if (currentType_ == PlazaMode) requestInteractive();
}

void PlazaViewController::requestInteractive() {
  if (auto header = plazaHeader()) header->becomeRefreshState(*plazaTableView_);
  // An earlier request is cut off first, so a late answer to it cannot replace the list or end the
  // loading state of the new one.
  if (req_) req_->clearDelegatesAndCancel();
  std::string uid = LoginState::userID();
  // Without a login the path still needs a user segment, and "0" fills it.
  if (uid.empty()) uid = "0";
  const std::string url = "http://" + NSBundle::mainBundle().buildSetting("KLApiHost") + "/qz/type_square/" +
                          segment(uid) + "/" + segment(Utils::getIphoneUDID()) + "/" + segment(PostSourceTag);
  auto request = HttpRequest::requestWithURL(url);
  RequestFailureLog::nameRequest(*request, "plaza items");
  Utils::addCommonHeaderWithRequest(*request);
  auto weak = weakSelf();
  // The page owns the request through req_ and the request owns its blocks, so they hold the page
  // weakly.
  request->setCompletionBlock([weak](const std::shared_ptr<HttpRequest>& done) {
    if (auto self = weak.lock()) self->interactiveAnswered(done);
  });
  request->setFailedBlock([weak](const std::shared_ptr<HttpRequest>& failed) {
    RequestFailureLog::failed(*failed);
    if (auto self = weak.lock()) self->interactiveFailed();
  });
  req_ = request;
  // Set before the start: if the request failed at once, setting it afterwards would overwrite the
  // reset and leave the page marked as loading.
  plazaIsRequesting_ = true;
  request->startAsynchronous();
}

void PlazaViewController::interactiveAnswered(const std::shared_ptr<HttpRequest>& request) {
  // A status that is not 2xx, or a body that is not a JSON object, is a
  // failed request: the items already shown stay.
  const auto reply = RequestFailureLog::answerObject(*request);
  // Rejected before the parser sees it, because parsing empties the shared list first and the old
  // items would be lost.
  if (!reply) return interactiveFailed();
  plazaIsRequesting_ = false;
  // False means a readable answer without items. The list is empty by then, so the reload below
  // removes the old tiles before the "empty" picture is shown.
  if (PlazaInteractiveManager::sharedManager().parseInteractiveReply(*reply)) {
    hiddenLoadErrBgView(plazaTableView_);
    plazaTableView_->reloadData();
    // The reload builds new tiles whose captions wait below the edge, so those on screen are slid
    // in again.
    showVisibleCaptions();
  } else {
    plazaTableView_->reloadData();
    showLoadErrBgView(plazaTableView_, true);
  }
  finishPlazaLoading();
}

// Shared by a failed connection and an unusable answer. The list is left as it is, and the error
// background appears only when there are no items it would cover.
void PlazaViewController::interactiveFailed() {
  plazaIsRequesting_ = false;
  NetworkFailedNotice::shared().notify();
  if (items().empty() && plazaTableView_) {
    plazaTableView_->reloadData();
    showLoadErrBgView(plazaTableView_, false);
  }
  finishPlazaLoading();
}

// The common end of both outcomes. The callers clear plazaIsRequesting_ beforehand, so a header
// that asks for the loading state while being told gets false.
void PlazaViewController::finishPlazaLoading() {
  if (auto header = plazaHeader()) header->notifyDataSourceDidFinishedLoading(*plazaTableView_);
  if (req_) req_->clearDelegatesAndCancel();
  req_.reset();
}

// ---------------------------------------------------------------- backgrounds

void PlazaViewController::hiddenLoadErrBgView(const UITableView::Ptr& table) {
  if (!table) return;
  // Collected first and removed afterwards, so that the removal does not change the list of
  // subviews while it is being walked.
  std::vector<UIView::Ptr> backgrounds;
  for (const auto& sub : table->subviews())
    if (sub->tag() == kBackgroundTag) backgrounds.push_back(sub);
  for (const auto& background : backgrounds) background->removeFromSuperview();
}

void PlazaViewController::showLoadErrBgView(const UITableView::Ptr& table, bool emptyData) {
  if (!table) return;
  // Removing the old one first keeps a table to a single background, also when the picture changes
  // from "empty" to "error".
  hiddenLoadErrBgView(table);
  auto background = ThemeImageView::initWithNamed(emptyData ? "empty_data_prompt" : "data_loading_error");
  if (!background) return;
  const CGRect bounds = view()->bounds();
  // Placed 44 points above the middle of the page: 320 by 416 gives the centre (160, 164). The
  // position is in the table's coordinates, so the picture scrolls with it.
  background->setCenter(CGPointMake(bounds.size.width / 2, bounds.size.height / 2 - 44));
  background->setTag(kBackgroundTag);
  table->addSubview(background);
}

// Names the background now on the grid, or gives "" when there is no table or no background.
std::string PlazaViewController::plazaBackgroundName() const {
  if (!plazaTableView_) return "";
  auto background = std::dynamic_pointer_cast<ThemeImageView>(plazaTableView_->viewWithTag(kBackgroundTag));
  return background ? background->imageName() : "";
}

// ---------------------------------------------------------------- grid

long PlazaViewController::numberOfRowsInSection(UITableView& tableView, long) {
  // The whole search panel is a single row, left out when there are no words so that the
  // background can stand alone.
  if (&tableView == searchTableView_.get()) return hasSearchWords() ? 1 : 0;
  // Two tiles to a row, rounded up: 5 items need 3 rows, 4 need 2 and none need 0.
  return static_cast<long>((items().size() + 1) / 2);
}

CGFloat PlazaViewController::heightForRowAtIndexPath(UITableView& tableView, const NSIndexPath&) {
  if (&tableView != searchTableView_.get()) return kRowHeight;
  // The panel's height depends on its words, so one is built just to be measured and then dropped.
  // It must be built with the same width as the one in cellForRowAtIndexPath, or the row would not
  // fit it.
  auto panel = HotWordsView::initWithFrame(CGRectMake(0, 0, view()->frame().size.width, 0));
  panel->loadSelfView();
  return panel->frame().size.height;
}

std::shared_ptr<UITableViewCell> PlazaViewController::cellForRowAtIndexPath(UITableView& tableView,
                                                                            const NSIndexPath& indexPath) {
  if (&tableView == searchTableView_.get()) {
    auto cell = tableView.dequeueReusableCellWithIdentifier(kSearchCellIdentifier);
    if (!cell) {
      cell = UITableViewCell::create(UITableViewCellStyleValue1, kSearchCellIdentifier);
      cell->setSelectionStyle(UITableViewCellSelectionStyleNone);
      // The page's pattern of the theme shows behind the panel's words.
      cell->setBackgroundColor(UIColor::clearColor());
      cell->contentView()->setBackgroundColor(UIColor::clearColor());
    }
    // A reused cell still holds its former panel. The loop walks a copy of the list, as each
    // removal changes the cell's own.
    const auto old = cell->contentView()->subviews();
    for (const auto& sub : old) sub->removeFromSuperview();
    auto panel = HotWordsView::initWithFrame(CGRectMake(0, 0, view()->frame().size.width, 0));
    panel->setTag(kHotWordsTag);
    panel->loadSelfView();
    cell->contentView()->addSubview(panel);
    return cell;
  }
  auto cell = tableView.dequeueReusableCellWithIdentifier(kCellIdentifier);
  if (!cell) {
    cell = UITableViewCell::create(UITableViewCellStyleValue1, kCellIdentifier);
    cell->setSelectionStyle(UITableViewCellSelectionStyleNone);
    // The page's pattern shows between the tiles.
    cell->setBackgroundColor(UIColor::clearColor());
    cell->contentView()->setBackgroundColor(UIColor::clearColor());
  }
  auto content = cell->contentView();
  const auto old = content->subviews();
  // The tiles are rebuilt, not refilled: a tile gets its id, caption and picture address at
  // creation and has no way to change them.
  for (const auto& sub : old) sub->removeFromSuperview();
  const double width = UIScreen::mainScreen().bounds().size.width / 2 - 2;
  auto delegate = std::static_pointer_cast<PlazaInteractiveDelegate>(weakSelf().lock());
  // Row 2 holds the items 4 and 5; with 5 items in the list, index 5 is past the end and the right
  // half stays empty.
  for (size_t index : {static_cast<size_t>(indexPath.row) * 2, static_cast<size_t>(indexPath.row) * 2 + 1}) {
    if (index >= items().size()) break;
    const InteractiveItem& item = *items()[index];
    // On a 320 point screen a tile is 158 wide, so the left one starts at 1 and the right one at
    // 161, which leaves 2 points between them and 1 at the right edge.
    const double x = index % 2 == 0 ? 1 : 1 + width + 2;
    // The type 0 makes the tile load its cover and is also the one type that PlazaInteractiveEvent
    // acts on.
    auto tile = PlazaInteractiveItemView::initWithFrame(CGRectMake(x, 1, width, kTileHeight), item.interactiveId,
                                                        item.interactiveName, item.interactiveImg, 0, delegate);
    // The tag is the item's place in the shared list, by which a tap finds the item again, so
    // tiles and list must be kept in the same order.
    tile->setTag(static_cast<int>(index));
    content->addSubview(tile);
  }
  return cell;
}

// Works on the cells now on screen. Tiles built while scrolling keep their captions hidden until a
// later call, and those already slid in are left alone by showlableView.
void PlazaViewController::showVisibleCaptions() {
  if (!plazaTableView_) return;
  for (const auto& cell : plazaTableView_->visibleCells()) {
    for (const auto& sub : cell->contentView()->subviews())
      if (auto tile = std::dynamic_pointer_cast<PlazaInteractiveItemView>(sub)) tile->showlableView(0.5);
  }
}

void PlazaViewController::scrollViewDidScroll(UIScrollView& scrollView) {
  // A scroll view that is not the grid is taken for the search table; the header itself may be
  // missing, hence the check.
  auto header = &scrollView == plazaTableView_.get() ? plazaHeader() : searchHeader();
  if (header) header->notifyScrollViewDidScroll(scrollView);
}

void PlazaViewController::scrollViewDidEndDragging(UIScrollView& scrollView, bool) {
  if (&scrollView == searchTableView_.get()) {
    if (auto header = searchHeader()) header->notifyScrollViewDidEndDragging(scrollView);
    return;
  }
  if (&scrollView != plazaTableView_.get()) return;
  if (auto header = plazaHeader()) header->notifyScrollViewDidEndDragging(scrollView);
  // After a quick flick the table rolls on from here, so scrollViewDidEndDecelerating repeats this
  // for the rows that come into view later.
  if (currentType_ == PlazaMode) showVisibleCaptions();
}

void PlazaViewController::scrollViewDidEndDecelerating(UIScrollView& scrollView) {
  if (&scrollView == plazaTableView_.get() && currentType_ == PlazaMode) showVisibleCaptions();
}

void PlazaViewController::refreshTableHeaderDidTriggerRefresh(RefreshTableHeaderView& header) {
  // Compared by address with the search table's header; another header, or a missing search
  // header, leads to the item request.
  if (&header != searchHeader().get()) return requestInteractive();
  // Set before the request, because onSearchHotKeyBeforeRequest reads it to see that the header is
  // already refreshing.
  searchIsRequesting_ = true;
  if (auto manager = SearchManager::sharedManager()) manager->preRequestHotKeys();
}

bool PlazaViewController::refreshTableHeaderDataSourceIsLoading(RefreshTableHeaderView& header) {
  // Each table has its own flag, so a running item request does not make the search header look
  // busy, nor the other way round.
  return &header == searchHeader().get() ? searchIsRequesting_ : plazaIsRequesting_;
}
