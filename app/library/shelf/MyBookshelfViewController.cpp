/*
 * Drives the shelf page: a grid of comic covers with a search bar scrolling at its top, plus the
 * search results table. Shelf notifications start and end the sync progress and lay the covers out
 * again, while taps on covers or result rows meet in performOpenBook, which sends local comics to
 * the reader and others to their summary page. Removing a comic asks the server first and deletes
 * the record only once the answer accepts it. Initialisation has an order: the factory registers
 * the observers, viewDidLoad builds the search bar, and the first viewWillAppear builds the grid,
 * which needs that bar's height. The bottom bar's hidden flag doubles as the sign that a search is
 * showing.
 */
#include "library/shelf/MyBookshelfViewController.h"

#include <algorithm>

#include "QuoralSDK/Additions/NSDictionary+Additions.h"
#include "QuoralSDK/Additions/UIApplication+Additions.h"
#include "common/LoginState.h"
#include "QuoralSDK/RequestFailureLog.h"
#include "common/StatusBarNotificationManager.h"
#include "common/ThemeManager.h"
#include "common/Utils.h"
#include "foundation/JsonReading.h"
#include "foundation/NSBundle.h"
#include "foundation/NSURL.h"
#include "library/shelf/BookAuthorItem.h"
#include "library/shelf/BookItem.h"
#include "library/shelf/BookshelfChannelControls.h"
#include "library/shelf/BookshelfManager.h"
#include "library/shelf/BookshelfViewController.h"
#include "library/shelf/LocalBookItem.h"
#include "library/shelf/LocalBookPictureItem.h"
#include "library/shelf/ShelfScreenHooks.h"
#include "net/HttpRequest.h"
#include "shell/AppDelegate.h"
#include "shell/BottomNavigateBarViewController.h"
#include "shell/CatalogueServices.h"
#include "shell/MainViewController.h"
#include "shell/ReaderServices.h"
#include "shell/UIBGNavigationController.h"
#include "ui/UIApplication.h"
#include "ui/UITableViewCell.h"
#include "widgets/BottomStatusBar.h"

namespace {
// Must agree with the real height of the bottom bar: the end of a search subtracts this constant
// instead of measuring the bar.
constexpr double kBottomBarHeight = 48;

// One path segment of a request URL, escaped on its own.
std::string bookshelfSegment(const std::string& text) { return NSURL::percentEscape(text, "/?#[]@!$&'()*+,;=:%"); }

// An invalid entry, an entry without a book and a book without an id all give "", which the
// removal code takes as nothing to do.
std::string comicIdOf(const BookshelfItem& item) {
  const BookItem book = item.isValid() ? item.bookItem() : BookItem{};
  return book ? book.comicId().value_or("") : "";
}

// Asked for anew at each notice and may be null, so callers test the result before using it.
std::shared_ptr<ShelfStatusNotices> notices() { return ShelfScreenHooks::statusNotices(); }
}  // namespace

MyBookshelfViewController::MyBookshelfViewController() : StatisticsViewController("") {}

MyBookshelfViewController::~MyBookshelfViewController() {
  // Another owner, such as the superview, may keep the grid alive after this page, so the link
  // back to the page is cut here.
  if (bookshelfView_) bookshelfView_->setDelegate({});
}

// Pages have to be made through this factory: observeShelf uses shared_from_this, which works only
// once a shared_ptr owns the object and so cannot run in the constructor.
MyBookshelfViewController::Ptr MyBookshelfViewController::initWithParentVC(
    const std::shared_ptr<BookshelfViewController>& parent) {
  auto page = std::make_shared<MyBookshelfViewController>();
  page->parentVC_ = parent;
  page->observeShelf();
  return page;
}

void MyBookshelfViewController::observeShelf() {
  // The blocks hold the page weakly; a strong capture would let the notification center keep the
  // page alive for as long as it is registered. A notification that arrives after the page has
  // gone does nothing.
  std::weak_ptr<MyBookshelfViewController> weak =
      std::static_pointer_cast<MyBookshelfViewController>(shared_from_this());
  auto& center = NSNotificationCenter::defaultCenter();
  observers_.push_back(center.addObserver(BookshelfRequestingNotification, [weak](const NSNotification&) {
    if (auto self = weak.lock()) self->onBookshelfItemsRequestingNotify();
  }));
  observers_.push_back(center.addObserver(BookshelfRequestedNotification, [weak](const NSNotification& note) {
    // The type is tested before the cast because std::any_cast throws on a mismatch. A
    // notification without a bool counts as an unanswered sync.
    if (auto self = weak.lock()) self->onBookshelfItemsRequestedNotify(note.object.type() == typeid(bool) && std::any_cast<bool>(note.object));
  }));
  observers_.push_back(center.addObserver(BookshelfChangedNotification, [weak](const NSNotification& note) {
    if (auto self = weak.lock()) self->onBookshelfItemsChangedNotify(note);
  }));
}

// Being logged in means nothing more than having a non-empty user id.
bool MyBookshelfViewController::isUserLogined() { return !LoginState::userID().empty(); }

std::shared_ptr<BookshelfChannelControls> MyBookshelfViewController::channelControls() const {
  // Null when there is no parent or when the parent does not implement the controls; callers skip
  // the button updates in that case.
  return std::dynamic_pointer_cast<BookshelfChannelControls>(parentVC());
}

void MyBookshelfViewController::viewDidLoad() {
  StatisticsViewController::viewDidLoad();
  auto self = std::static_pointer_cast<MyBookshelfViewController>(shared_from_this());
  // Created here but not placed in a view yet: initComponents puts it inside the grid's scroll
  // container and derives the top padding from its height.
  searchBar_ = UISearchBar::create(CGRectMake(0, 0, view()->bounds().size.width, UISearchBar::kDefaultHeight));
  searchBar_->setDelegate(std::static_pointer_cast<UISearchBarDelegate>(self));
  searchController_ = UISearchDisplayController::create(searchBar_, self);
  searchController_->setDelegate(std::static_pointer_cast<UISearchDisplayDelegate>(self));
  searchController_->setSearchResultsDataSource(std::static_pointer_cast<UITableViewDataSource>(self));
  searchController_->setSearchResultsDelegate(std::static_pointer_cast<UITableViewDelegate>(self));
  std::weak_ptr<MyBookshelfViewController> weak = self;
  themeObserver_ = NSNotificationCenter::defaultCenter().addObserver(ThemeChangedEventKey, [weak](const NSNotification&) {
    if (auto page = weak.lock()) page->setThemeInfo();
  });
  // The observer hears only of later theme changes, so the current theme is applied once by hand.
  setThemeInfo();
}

void MyBookshelfViewController::setThemeInfo() {
  if (searchBar_) searchBar_->setBackgroundImage(ThemeManager::sharedInstance().imageNamed("search_bg"));
  if (auto image = Utils::backgroundImage()) view()->setBackgroundColor(UIColor::colorWithPatternImage(image));
  // A results table that is not showing can be left alone, since willShowSearchResultsTableView
  // themes it before it appears. For a visible one, the reload sends its cells through
  // applyThemeToResultCell again.
  if (searchController_ && searchController_->isShowingSearchResults()) {
    auto table = searchController_->searchResultsTableView();
    applyThemeToResultsTable(*table);
    table->reloadData();
  }
}

void MyBookshelfViewController::applyThemeToResultsTable(UITableView& tableView) {
  const auto& theme = ThemeManager::sharedInstance();
  tableView.setBackgroundColor(theme.tableViewCellBgColor());
  tableView.setSeparatorColor(theme.tableSeparatorColor());
}

void MyBookshelfViewController::applyThemeToResultCell(UITableViewCell& cell) {
  const auto& theme = ThemeManager::sharedInstance();
  cell.setBackgroundColor(theme.tableViewCellBgColor());
  if (auto label = cell.textLabel()) {
    label->setTextColor(theme.labelColor());
    label->setBackgroundColor(UIColor::clearColor());
  }
}

void MyBookshelfViewController::willShowSearchResultsTableView(UISearchDisplayController&, UITableView& tableView) {
  applyThemeToResultsTable(tableView);
}

void MyBookshelfViewController::viewWillAppear(bool animated) {
  StatisticsViewController::viewWillAppear(animated);
  // viewWillAppear runs each time the page comes back, so the test keeps a second grid from being
  // stacked on the first.
  if (!bookshelfView_) initComponents();
  auto shelf = BookshelfManager::sharedManager();
  const auto items = shelf->queryAllItems();
  // A sync may have begun before this page could show its progress. With an empty shelf, or one
  // that could not be read, the start handler is run again so the user sees that comics are on
  // their way.
  if ((!items || items->empty()) && shelf->isSyncing()) onBookshelfItemsRequestingNotify();
}

void MyBookshelfViewController::initComponents() {
  const CGRect b = view()->bounds();
  bookshelfView_ = BookshelfView::create(CGRectMake(0, 0, b.size.width, b.size.height));
  // The padding keeps a band free for the search bar above the first row, and the initial offset
  // scrolls past it. With a bar 44 high, the covers start at 44 and the content opens at offset
  // 44, so the bar appears only when the user pulls down.
  const double band = searchBar_ ? searchBar_->frame().size.height : 0;
  bookshelfView_->setPadding(UIEdgeInsets{band, 0, 0, 0});
  bookshelfView_->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin | UIViewAutoresizingFlexibleWidth |
                                      UIViewAutoresizingFlexibleRightMargin | UIViewAutoresizingFlexibleTopMargin |
                                      UIViewAutoresizingFlexibleHeight | UIViewAutoresizingFlexibleBottomMargin);
  bookshelfView_->setDelegate(
      std::static_pointer_cast<BookshelfViewDelegate>(std::static_pointer_cast<MyBookshelfViewController>(shared_from_this())));
  view()->addSubview(bookshelfView_);
  if (searchBar_) bookshelfView_->bookCoverContainerVw()->addSubview(searchBar_);
  bookshelfView_->bookCoverContainerVw()->setContentOffset(CGPointMake(0, band));
}

void MyBookshelfViewController::performRefreshContent() { BookshelfManager::sharedManager()->preRequestRemoteData(); }

void MyBookshelfViewController::setScrollToTop(bool on) {
  // A call made before the grid exists has no effect and is not remembered.
  if (bookshelfView_) bookshelfView_->bookCoverContainerVw()->setScrollsToTop(on);
}

bool MyBookshelfViewController::isViewActived() const {
  // True only when three things hold together: the first bottom tab is selected, the parent's
  // navType is 0, and the navigation controller's visible page is the main screen. A page opened
  // over the main screen therefore makes this false, and sync notices stay quiet.
  auto bar = BottomNavigateBarViewController::fakeInstance();
  if (!bar || bar->selectedIndex() != 0) return false;
  auto parent = parentVC();
  if (!parent || parent->navType() != 0) return false;
  auto app = AppDelegate::shared();
  auto nav = app ? app->navController() : nullptr;
  auto visible = nav ? nav->visibleViewController() : nullptr;
  return std::dynamic_pointer_cast<MainViewController>(visible) != nullptr;
}

bool MyBookshelfViewController::isSearchShowing() const {
  auto bar = BottomNavigateBarViewController::fakeInstance();
  // Beginning a search hides the bottom bar and ending it shows the bar again, so the flag tells
  // whether a search is open. Code that hides the bar for another reason would change this answer.
  // The search controller is asked only while the bar has no loaded view.
  if (bar && bar->isViewLoaded()) return bar->view()->isHidden();
  return searchController_ && searchController_->isActive();
}

// ---------------------------------------------------------------- notices

void MyBookshelfViewController::onBookshelfItemsRequestingNotify() {
  // Set even when no progress is shown, because the end handler ignores a finish without a
  // recorded start.
  isBookshelfSyncing_ = true;
  if (isViewActived() && isUserLogined() &&
      StatusBarNotificationManager::readValueWithKey(StatusBarNotificationSyncBookshelfKey)) {
    if (auto bar = notices()) bar->showProgress(NSLocalizedString("BookshelfSyncing"));
  }
}

void MyBookshelfViewController::onBookshelfItemsRequestedNotify(bool answered) {
  // Only the first finish after a start counts; a repeated one would show its message twice.
  if (!isBookshelfSyncing_) return;
  isBookshelfSyncing_ = false;
  auto bar = BottomStatusBar::shared();
  if (!isViewActived() || !isUserLogined()) {
    // The progress has no duration: it must end with the sync whatever
    // shows now, unless another notice has taken its place.
    if (bar->state() == BottomStatusBarProgress && bar->text() == NSLocalizedString("BookshelfSyncing")) bar->dismiss();
    return;
  }
  // The user's setting governs the success message only. With it off, the bar is merely dismissed,
  // while a failed sync is reported either way.
  if (answered) {
    if (StatusBarNotificationManager::readValueWithKey(StatusBarNotificationSyncBookshelfKey)) {
      if (auto hook = notices()) hook->showSuccess(NSLocalizedString("BookshelfSyncComplete"), kNoticeSeconds);
    } else {
      bar->dismiss();
    }
  } else {
    bar->dismiss();
    Utils::notifyNetworkConnectFailed();
  }
}

void MyBookshelfViewController::onBookshelfItemsChangedNotify(const NSNotification& notification) {
  if (!bookshelfView_) return;
  // A notification posted without user info takes the plain relayout; editing mode is carried over
  // only when the sender asks for it with the flag.
  const bool keep = notification.userInfo.is_object() &&
                    NSDictionaryAdditions::boolValueForKey(notification.userInfo, BookshelfChangedKeepBookStateKey, false);
  if (keep) {
    relayoutAndKeepBookState();
  } else {
    bookshelfView_->relayoutBookCoversAndDivides();
  }
  if (auto controls = channelControls()) controls->determineAndSetEditBtnVisible();
  // Scrolls back to the position where the search bar is just out of sight, the same offset
  // initComponents starts with.
  bookshelfView_->bookCoverContainerVw()->setContentOffset(
      CGPointMake(0, searchBar_ ? searchBar_->frame().size.height : 0), true);
  // The rows hold entries from an earlier query, which may since have been deleted or renamed. The
  // query is repeated with the text still in the bar, and a failed query empties the list.
  if (isSearchShowing() && searchBar_) {
    searchResults_ = BookshelfManager::sharedManager()->queryItemsByComicNameOrAuthorName(searchBar_->text())
                         .value_or(std::vector<BookshelfItem>{});
    if (searchController_) searchController_->searchResultsTableView()->reloadData();
  }
}

void MyBookshelfViewController::relayoutAndKeepBookState() {
  if (!bookshelfView_) return;
  // The covers are laid out with editing switched off, and editing is started again afterwards, so
  // the user stays in the mode across the change. The order matters: beginning before the relayout
  // would apply the mode to the old covers.
  if (bookshelfView_->isEditingMode()) {
    bookshelfView_->cancelEditingMode();
    bookshelfView_->relayoutBookCoversAndDivides();
    bookshelfView_->beginEditingMode();
  } else {
    bookshelfView_->relayoutBookCoversAndDivides();
  }
  if (auto controls = channelControls()) controls->determineAndSetEditBtnVisible();
}

// ---------------------------------------------------------------- opening

void MyBookshelfViewController::performOpenBook(const BookshelfItem& item) {
  if (!item.isValid()) return;
  const BookItem book = item.bookItem();
  if (!book) return;
  // Local comics are read straight from their unpacked files and need no catalogue. An entry
  // marked local but lacking its import record cannot be opened, so the tap is ignored.
  if (item.isLocalBook()) {
    const LocalBookItem record = item.localBookItem();
    if (!record) return;
    std::vector<std::string> pages;
    for (const auto& page : record.localPictureItems()) {
      // A page whose stored path is refused never reaches the reader.
      if (auto path = page.actualFilePath()) pages.push_back(*path);
    }
    if (auto reader = ReaderServices::shared()) {
      reader->showImportComic(book.comicId().value_or(""), book.name().value_or(""), pages, record.lastReadIndex());
    }
    return;
  }
  auto catalogue = CatalogueServices::shared();
  auto summary =
      catalogue ? catalogue->summaryViewController(book.name().value_or(""), book.comicId().value_or(""), std::nullopt)
                : nullptr;
  if (!summary) return;
  // The summary gets a navigation controller of its own and is presented over whatever page is
  // visible, leaving the main navigation stack as it was.
  auto wrapper = UIBGNavigationController::initWithRootViewController(summary);
  auto app = AppDelegate::shared();
  auto nav = app ? app->navController() : nullptr;
  auto visible = nav ? nav->visibleViewController() : nullptr;
  if (visible) visible->presentViewController(wrapper, true);
}

// ---------------------------------------------------------------- grid delegate

bool MyBookshelfViewController::bookshelfViewShouldSwitchToEditingMode(BookshelfView&) { return true; }

void MyBookshelfViewController::bookshelfViewSwitchToEditingMode(BookshelfView&) {
  // Refreshing is blocked while editing, and both the scheduled and the running sync are cancelled
  // below, so that a server answer does not rearrange the shelf under the user's hands.
  if (auto controls = channelControls()) {
    controls->setEditButtonEnabled(true);
    controls->setEditButtonSelected(true);
    controls->setRefreshButtonEnabled(false);
    controls->stopRefreshButtonSpin();
  }
  auto shelf = BookshelfManager::sharedManager();
  shelf->cancelTimingSyncRequest();
  shelf->cancelCurrentSyncRequest();
}

void MyBookshelfViewController::bookshelfViewEndEditingAndEnableEditing(BookshelfView&, bool enable) {
  if (auto controls = channelControls()) {
    controls->setEditButtonSelected(false);
    controls->setRefreshButtonEnabled(true);
    // The grid decides through this flag whether editing may be started again.
    controls->setEditButtonEnabled(enable);
  }
}

bool MyBookshelfViewController::bookshelfViewItemShouldSwitchToEditingMode(BookshelfView&, const BookshelfItem& item) {
  // Without a login only local comics may be edited; with one, any entry may.
  if (isUserLogined()) return true;
  return item.isValid() && item.isLocalBook();
}

void MyBookshelfViewController::bookshelfViewOnBookCoverTap(BookshelfView&, BookCoverControl& cover) {
  performOpenBook(cover.bookshelfItem());
}

void MyBookshelfViewController::bookshelfViewOnBookshelfItemDeleted(BookshelfView&, BookshelfItem& item) {
  // The id is copied out as text because the answer comes later, when the entry may no longer be
  // valid; the callbacks look the record up again by this id.
  const std::string comicId = comicIdOf(item);
  if (comicId.empty()) return;
  const std::string uid = LoginState::userID().empty() ? "0" : LoginState::userID();
  // Each variable part is escaped separately, so a "/" inside an id becomes part of its segment
  // instead of starting a new one: "a/b" is sent as "a%2Fb". Without a login the user segment is
  // "0".
  auto request = HttpRequest::requestWithURL("http://" + NSBundle::mainBundle().buildSetting("KLApiHost") +
                                             "/qz/bookshelf_action/" + bookshelfSegment(uid) + "/" + bookshelfSegment(comicId) + "/1/" +
                                             bookshelfSegment(PostSourceTag) + "/" + bookshelfSegment(Utils::getIphoneUDID()));
  Utils::addCommonHeaderWithRequest(*request);
  std::weak_ptr<MyBookshelfViewController> weak =
      std::static_pointer_cast<MyBookshelfViewController>(shared_from_this());
  // The answer ends the removal even when the page has gone by then: the
  // comic is deleted, or shown again, as if the page had stayed.
  auto refused = [weak, comicId] {
    if (auto bar = notices()) bar->showError(NSLocalizedString("BookDeleteFailed"), kNoticeSeconds);
    auto shelf = BookshelfManager::sharedManager();
    // Clearing the hidden flag must come before the relayout, which would otherwise still leave
    // the comic out.
    if (auto entry = shelf->queryItemByComicId(comicId, shelf->mainThreadMOC())) entry.setIsHidden(false);
    if (auto self = weak.lock()) {
      self->relayoutAndKeepBookState();
    } else {
      // With this page gone, any other shelf page listening is told to lay out again, and the flag
      // lets it stay in editing mode.
      NSNotificationCenter::defaultCenter().postNotificationName(BookshelfChangedNotification, nullptr,
                                                                 Json{{BookshelfChangedKeepBookStateKey, true}});
    }
  };
  request->setCompletionBlock([comicId, refused](const std::shared_ptr<HttpRequest>& done) {
    const Json reply = JsonReading::parse(done->responseString());
    // Only 2 and 5 lead to the deletion. A body that is not a JSON object, or one without "sta",
    // reads as 0 and so puts the comic back.
    const int sta = reply.is_object() ? NSDictionaryAdditions::intValueForKey(reply, "sta", 0) : 0;
    if (sta != 2 && sta != 5) {
      refused();
      return;
    }
    auto shelf = BookshelfManager::sharedManager();
    shelf->deleteItemByComicId(comicId, shelf->mainThreadMOC());
    if (auto bar = notices()) bar->showSuccess(NSLocalizedString("BookDeleteSucessed"), kNoticeSeconds);
  });
  request->setFailedBlock([refused](const std::shared_ptr<HttpRequest>& failed) {
    // A request that got no usable answer is logged, then treated just like a refusal by the
    // server.
    RequestFailureLog::failed(*failed);
    refused();
  });
  request->startAsynchronous();
}

// ---------------------------------------------------------------- search

long MyBookshelfViewController::numberOfRowsInSection(UITableView&, long) {
  return static_cast<long>(searchResults_.size());
}

std::string MyBookshelfViewController::rowText(const BookshelfItem& item) {
  const BookItem book = item.isValid() ? item.bookItem() : BookItem{};
  if (!book) return "";
  const std::string name = book.name().value_or("");
  const BookAuthorItem author = book.inAuthorItem();
  const std::string authorName = author ? author.name().value_or("") : "";
  // A comic "Tale" with the author "Writer" reads "Tale(Writer)"; with no author, or one without a
  // name, the brackets are dropped.
  return authorName.empty() ? name : name + "(" + authorName + ")";
}

std::shared_ptr<UITableViewCell> MyBookshelfViewController::cellForRowAtIndexPath(UITableView& tableView,
                                                                                 const NSIndexPath& indexPath) {
  auto cell = tableView.dequeueReusableCellWithIdentifier(kCellId);
  if (!cell) cell = UITableViewCell::create(UITableViewCellStyleDefault, kCellId);
  applyThemeToResultCell(*cell);
  // The results can be replaced before the table reloads, so a row may lie past the end and is
  // then left blank. A negative row turns into a huge unsigned number and fails the same test.
  const auto row = static_cast<std::size_t>(indexPath.row);
  cell->textLabel()->setText(row < searchResults_.size() ? rowText(searchResults_[row]) : "");
  return cell;
}

void MyBookshelfViewController::didSelectRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) {
  const auto row = static_cast<std::size_t>(indexPath.row);
  // The same range test as for the cells; the row is deselected whether or not a comic was opened.
  if (row < searchResults_.size()) performOpenBook(searchResults_[row]);
  tableView.deselectRowAtIndexPath(indexPath, true);
}

void MyBookshelfViewController::textDidChange(UISearchBar&, const std::string& searchText) {
  // Each change of the text runs a new query, and one that fails leaves no rows rather than the
  // old ones.
  searchResults_ = BookshelfManager::sharedManager()->queryItemsByComicNameOrAuthorName(searchText)
                       .value_or(std::vector<BookshelfItem>{});
}

// Only gives up the keyboard; the frames and bars are restored in
// searchDisplayControllerWillEndSearch.
void MyBookshelfViewController::searchBarCancelButtonClicked(UISearchBar& searchBar) { searchBar.resignFirstResponder(); }

void MyBookshelfViewController::searchDisplayControllerWillBeginSearch(UISearchDisplayController&) {
  auto parent = parentVC();
  auto nav = parent ? parent->navigationController() : nullptr;
  if (nav) nav->setNavigationBarHidden(true, true);
  auto window = UIApplicationAdditions::mainWindow();
  const double statusBar = UIApplication::sharedApplication()->statusBarFrame().size.height;
  // The navigation controller's content area is the view that holds the
  // channel screen's view (this platform's navigation controller has no
  // wrapper between them). It moves to the top and takes the height under
  // the status bar, over the place of the bottom bar, which hides.
  if (parent && parent->isViewLoaded() && window) {
    if (auto content = parent->view()->superview()) {
      // In a window 480 high with a status bar of 20, the content area becomes 460 high from y 0,
      // and the channel view fills all of it because the navigation bar is hidden.
      CGRect f = content->frame();
      f.origin.y = 0;
      f.size.height = window->bounds().size.height - statusBar;
      content->setFrame(f);
      if (nav) parent->view()->setFrame(CGRectMake(0, 0, f.size.width, f.size.height));
    }
  }
  // From here on isSearchShowing answers true, so shelf changes also refresh the search results.
  if (auto bar = BottomNavigateBarViewController::fakeInstance()) bar->view()->setHidden(true);
  // A search does not run alongside editing: the mode is ended and the buttons are put back to
  // their normal state.
  if (bookshelfView_ && bookshelfView_->isEditingMode()) {
    bookshelfView_->cancelEditingMode();
    if (auto controls = channelControls()) {
      controls->setEditButtonSelected(false);
      controls->setRefreshButtonEnabled(true);
    }
  }
}

void MyBookshelfViewController::searchDisplayControllerWillEndSearch(UISearchDisplayController&) {
  auto parent = parentVC();
  auto nav = parent ? parent->navigationController() : nullptr;
  // Shown again before its height is used below to place the channel view.
  if (nav) nav->setNavigationBarHidden(false, true);
  auto window = UIApplicationAdditions::mainWindow();
  const double statusBar = UIApplication::sharedApplication()->statusBarFrame().size.height;
  // The content area gives the bottom bar its place back, and the channel
  // screen's view sits below the navigation bar in what remains: the same
  // frames as before the search began, however often it runs.
  if (parent && parent->isViewLoaded() && window) {
    if (auto content = parent->view()->superview()) {
      const double navBar = nav ? nav->navigationBar()->frame().size.height : 0;
      CGRect f = content->frame();
      // With the same window of 480, a status bar of 20 and a navigation bar of 44, the content
      // area gets 480 - 20 - 48 = 412, and the channel view sits at y 44 with a height of 368. The
      // std::max keeps that height from going negative in a very small window.
      f.size.height = window->bounds().size.height - statusBar - kBottomBarHeight;
      content->setFrame(f);
      parent->view()->setFrame(CGRectMake(0, navBar, f.size.width, std::max(0.0, f.size.height - navBar)));
    }
  }
  // Posted after the frames are final, so the covers are laid out for the restored size. The
  // bottom bar is still hidden at this point, so the handler also sees the search as showing and
  // queries its results again.
  NSNotificationCenter::defaultCenter().postNotificationName(BookshelfChangedNotification);
  if (auto bar = BottomNavigateBarViewController::fakeInstance()) bar->view()->setHidden(false);
}
