// The plaza's search mode: the search bar's calls, the hot-words and history
// panel in place of the grid, the search store's hot-word news, and opening
// the result page for a keyword.

#include "QuoralSDK/Additions/NSObject+RefTag.h"
#include "QuoralSDK/Additions/NSString+Additions.h"
#include "catalogue/search/HotWordsView.h"
#include "catalogue/search/PlazaCustomView.h"
#include "catalogue/search/PlazaSearchResultController.h"
#include "catalogue/search/SearchManager.h"
#include "common/ThemeImageView.h"
#include "community/plaza/PlazaInteractiveManager.h"
#include "community/plaza/PlazaViewController.h"
#include "foundation/TextEncoding.h"
#include "net/HttpRequest.h"
#include "shell/AppDelegate.h"
#include "ui/UINavigationController.h"
#include "ui/UITextInput.h"

namespace {

// The keyword a search asks for: trimmed of white space and line breaks
// (Unicode's, as the bar trims when it checks), at most the bar's length.
std::string plazaSearchKeyword(const std::string& keyword) {
  using NSStringAdditions::stringByTrimmingWhitespaceAndNewlines;
  // Trimmed before the cut, so that leading blanks do not use up the allowed length.
  const std::string word = stringByTrimmingWhitespaceAndNewlines(keyword);
  // The cut can leave a blank at the end, hence the second trim: with a limit of 5, "abcd efg"
  // becomes "abcd " and then "abcd".
  return stringByTrimmingWhitespaceAndNewlines(TextEncoding::truncateUtf16(word, PlazaCustomSearchBar::kMaxKeywordLength));
}

}  // namespace

void PlazaViewController::observeSearchPanel() {
  auto weak = weakSelf();
  auto& center = NSNotificationCenter::defaultCenter();
  // The panel's buttons report through the notification centre, not through a delegate; the button
  // comes as the notification's object and its entry as the button's reference tag.
  wordObserver_ = center.addObserver(PlazaCustomViewSearch, [weak](const NSNotification& note) {
    auto self = weak.lock();
    const auto* button = note.objectAs<UIButton::Ptr>();
    if (!self || !button || !*button) return;
    auto entry = NSObjectRefTag::strongRefTag(*button);
    // The casts below are unchecked and rely on the view tag alone, so a button with a tag other
    // than 0 must carry a history entry.
    if (!entry) return;
    // Hot words (view tag 0) and history entries (tag 1) both carry their text.
    std::optional<std::string> text = (*button)->tag() == 0
                                          ? std::static_pointer_cast<SearchHotKeyItem>(entry)->text()
                                          : std::static_pointer_cast<SearchHistoryKeyItem>(entry)->text();
    const std::string word = plazaSearchKeyword(text.value_or(""));
    if (word.empty()) return;
    // Stored before the panel is reloaded, so that the rebuilt history already holds the word.
    if (auto manager = SearchManager::sharedManager()) manager->pushHistoryKey(word);
    self->reloadSearchPanel();
    self->openSearchResult(word);
  });
  clearAllObserver_ = center.addObserver(PlazaCustomViewClearAll, [weak](const NSNotification&) {
    auto self = weak.lock();
    auto manager = SearchManager::sharedManager();
    if (!self || !manager) return;
    const auto history = manager->queryAllSearchHistoryKeys();
    if (!history || history->empty()) return;
    manager->removeAllHistoryKeys();
    self->reloadSearchPanel();
  });
}

// Decides both whether the search table has its one row and whether a background is shown instead,
// so the two cannot disagree. Without a manager there are no words.
bool PlazaViewController::hasSearchWords() const {
  auto manager = SearchManager::sharedManager();
  if (!manager) return false;
  const auto history = manager->queryAllSearchHistoryKeys();
  const auto hot = manager->queryAllSearchHotKeys();
  return (history && !history->empty()) || (hot && !hot->empty());
}

RefreshTableHeaderView::Ptr PlazaViewController::searchHeader() const {
  if (!searchTableView_) return nullptr;
  return std::dynamic_pointer_cast<RefreshTableHeaderView>(searchTableView_->viewWithTag(RefreshTableHeaderViewTag));
}

void PlazaViewController::reloadSearchPanel() {
  if (!searchTableView_) return;
  hiddenLoadErrBgView(searchTableView_);
  searchTableView_->reloadData();
}

// Made once and kept in blackBgView_; a tap takes it off the screen together with the keyboard,
// and the next use adds the same control again.
void PlazaViewController::ensureBlackBgView() {
  if (blackBgView_) return;
  blackBgView_ = UIControl::create();
  blackBgView_->setBackgroundColor(UIColor::blackColor());
  blackBgView_->setAlpha(kBlackBgAlpha);
  auto weak = weakSelf();
  blackBgView_->addTarget(this, [weak] {
    auto self = weak.lock();
    if (!self) return;
    if (self->searchBar_) self->searchBar_->hiddenKeyBoard();
    self->blackBgView_->removeFromSuperview();
  }, UIControlEventTouchUpInside);
}

// Switches between the modes: hidden true enters search, false returns to the grid. The tables are
// made on the first appearance, so a call before that does nothing.
void PlazaViewController::setNavBarIsHidden(bool hidden) {
  if (!plazaTableView_ || !searchTableView_) return;
  auto nav = navigationController();
  if (hidden) {
    // The cancelled request reports nothing more, so the header and the loading flag, which its
    // answer would have reset, are reset by hand below.
    if (req_) req_->clearDelegatesAndCancel();
    req_.reset();
    if (auto header = plazaHeader()) header->notifyDataSourceDidFinishedLoading(*plazaTableView_);
    plazaIsRequesting_ = false;
    currentType_ = SearchMode;
    plazaTableView_->removeFromSuperview();
    view()->addSubview(searchTableView_);
    searchTableView_->reloadData();
    // An existing background is raised over the reloaded table, not stacked with a second one.
    if (!hasSearchWords()) {
      if (auto background = searchTableView_->viewWithTag(kBackgroundTag)) searchTableView_->bringSubviewToFront(background);
      else showLoadErrBgView(searchTableView_, false);
    }
    ensureBlackBgView();
    // The search table starts at the top of the page, under the bar. The dark view is moved down
    // by the bar's height and shortened by as much, so it covers the table below the bar and ends
    // where the table ends.
    CGRect frame = searchTableView_->frame();
    frame.origin.y = kSearchBarHeight;
    frame.size.height -= kSearchBarHeight;
    blackBgView_->setFrame(frame);
    view()->addSubview(blackBgView_);
    if (nav) nav->setNavigationBarHidden(true, true);
  } else {
    // The mirror of the way in: the hot-word request is dropped, and its flag and header are reset
    // here because no answer will do it.
    if (auto manager = SearchManager::sharedManager()) manager->cancelRequestHotKeys();
    searchIsRequesting_ = false;
    if (auto header = searchHeader()) header->notifyDataSourceDidFinishedLoading(*searchTableView_);
    currentType_ = PlazaMode;
    if (nav) nav->setNavigationBarHidden(false, true);
    searchTableView_->removeFromSuperview();
    view()->addSubview(plazaTableView_);
    if (blackBgView_) blackBgView_->removeFromSuperview();
    // Returning does not ask for the items again: those already held are shown, and the error
    // background stands in when there are none.
    if (PlazaInteractiveManager::sharedManager().interactiveItemArray().empty()) {
      if (auto background = plazaTableView_->viewWithTag(kBackgroundTag)) plazaTableView_->bringSubviewToFront(background);
      else showLoadErrBgView(plazaTableView_, false);
    }
  }
  // The table and the dark view were added above the bar, so it is raised again. The tables are
  // fitted last, when the shown one is in the page and can be measured in its place.
  view()->bringSubviewToFront(searchBar_);
  searchBar_->sizeToFit();
  fitTablesToVisibleArea();
}

void PlazaViewController::addBlackBgView() {
  if (!searchTableView_) return;
  ensureBlackBgView();
  // Here the dark view keeps the table's origin and grows by the bar's height, so it reaches
  // behind the bar, which is then raised above it.
  CGRect frame = searchTableView_->frame();
  frame.size.height += kSearchBarHeight;
  blackBgView_->setFrame(frame);
  view()->addSubview(blackBgView_);
  view()->bringSubviewToFront(searchBar_);
}

void PlazaViewController::onSearchHotKeyBeforeRequest() {
  // A pull sets searchIsRequesting_ before it asks for the words, so this moves the header just
  // for requests that began in another way.
  if (currentType_ == SearchMode && !searchIsRequesting_ && searchTableView_)
    if (auto header = searchHeader()) header->becomeRefreshState(*searchTableView_);
}

void PlazaViewController::onSearchHotFaild() {
  // Outside search mode there is nothing to reset: leaving it has already cleared the flag and
  // told the header.
  if (currentType_ != SearchMode || !searchTableView_) return;
  searchIsRequesting_ = false;
  if (auto header = searchHeader()) header->notifyDataSourceDidFinishedLoading(*searchTableView_);
  if (!hasSearchWords()) showLoadErrBgView(searchTableView_, false);
}

void PlazaViewController::onSearchHotKeyResponse() {
  if (currentType_ == SearchMode && searchTableView_) {
    searchIsRequesting_ = false;
    if (auto header = searchHeader()) header->notifyDataSourceDidFinishedLoading(*searchTableView_);
  }
  // Done in either mode, so that the table also holds the new words when search is next entered.
  reloadSearchPanel();
}

void PlazaViewController::notifySearchWithKeyword(const std::string& keyword, UITextField&) {
  // Cleaned the same way as a tapped word, so the history and the result page get the same text
  // from both paths; a keyword of blanks alone is dropped.
  const std::string word = plazaSearchKeyword(keyword);
  if (word.empty()) return;
  openSearchResult(word);
  if (auto manager = SearchManager::sharedManager()) manager->pushHistoryKey(word);
  reloadSearchPanel();
}

void PlazaViewController::openSearchResult(const std::string& keyword) {
  auto app = AppDelegate::shared();
  if (!app || !app->navController()) return;
  auto results = PlazaSearchResultController::initWithNibName("PlazaSearchResultController", keyword);
  // The result page may outlive the plaza, so its callback holds the bar weakly.
  std::weak_ptr<PlazaCustomSearchBar> bar = searchBar_;
  results->setSearchResultDelegate([bar] {
    if (auto searchBar = bar.lock()) searchBar->clearInputText();
  });
  app->navController()->presentModalViewController(UIBGNavigationController::initWithRootViewController(results), true);
}
