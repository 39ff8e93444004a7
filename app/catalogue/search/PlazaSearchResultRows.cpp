// The search result rows: cells from the "PlazaSearchResultItemCell"
// layout, covers, the keyword in red, and the detail page a row opens.

#include "QuoralSDK/Additions/UIImageView+AsyncRemoteImage.h"
#include "catalogue/detail/SummaryViewController.h"
#include "catalogue/search/PlazaSearchResultController.h"
#include "catalogue/search/SearchKeywordHighlight.h"
#include "common/CoreTextLabel.h"
#include "common/ThemeManager.h"
#include "common/Utils.h"
#include "net/RemoteImageLoader.h"
#include "shell/AppDelegate.h"
#include "shell/UIBGNavigationController.h"
#include "ui/CAAnimation.h"
#include "ui/LayoutLoader.h"
#include "ui/UIImageView.h"
#include "ui/UILabel.h"

namespace {

constexpr char kPlaceholder[] = "end_bookBg";
constexpr char kFailedPlaceholder[] = "end_bookBg_failed";

// A missing view, or one that is not a label, is skipped, so callers can pass the result of a tag
// lookup unchecked.
void styleLabel(const UIView::Ptr& view) {
  auto label = std::dynamic_pointer_cast<UILabel>(view);
  if (!label) return;
  auto& theme = ThemeManager::sharedInstance();
  label->setTextColor(theme.labelColor());
  theme.setShadowInfo(*label);
}

// A title or author label with `keyword` coloured where it occurs.
CoreTextLabel::Ptr highlightedLabel(CGRect frame, double fontSize, const std::string& text, const std::string& keyword,
                                    int tag) {
  auto label = CoreTextLabel::create(frame);
  label->setTag(tag);
  label->setBackgroundColor(UIColor::clearColor());
  // The label must not take touches, so that a tap on the title or author still selects the row.
  label->setUserInteractionEnabled(false);
  label->setTextAlignment(kCTTextAlignmentLeft);
  label->setLineBreakMode(kCTLineBreakByTruncatingTail);
  label->setTextColor(ThemeManager::sharedInstance().labelColor());
  label->setFont(Utils::coreTextFontWithSize(fontSize));
  label->setText(text);
  // Without ranges no block is set and the whole text keeps the theme's label colour.
  const auto ranges = SearchKeywordHighlight::rangesToColour(text, keyword);
  if (!ranges.empty()) {
    // The ranges are captured by copy, so the block stays valid after this function has returned.
    label->setMasCreatedBlock([ranges](NSMutableAttributedString& string) {
      for (const auto& range : ranges) string.addAttribute(kCTForegroundColorAttributeName, UIColor::redColor(), range);
    });
  }
  return label;
}

void loadCover(const UIImageView::Ptr& cover, const std::string& coverUrl) {
  auto& theme = ThemeManager::sharedInstance();
  // The placeholder goes in first because the cell may be reused; otherwise the previous row's
  // cover would stay up while this one loads.
  cover->setImage(theme.imageNamed(kPlaceholder));
  const std::string url = Utils::makeMiddleSizeCoverUrl(coverUrl);
  // Held weakly so that a pending download does not keep the image view of a closed screen alive.
  std::weak_ptr<UIImageView> weakCover = cover;
  UIImageViewAsyncRemoteImage::setImageWithURL(
      cover, url, RemoteImageRetryFailed,
      [weakCover, url](const UIImage::Ptr& image, bool fromCache) {
        auto view = weakCover.lock();
        if (!view) return;
        // An answer without a usable image counts as a failure: its entry is dropped from the
        // loader, so the empty image is not kept under this address, and the failure picture is
        // shown.
        if (!image || image->size().width <= 0 || image->size().height <= 0) {
          RemoteImageLoader::shared().removeImageForURL(url);
          view->setImage(ThemeManager::sharedInstance().imageNamed(kFailedPlaceholder));
          return;
        }
        // Only covers that were not in the cache fade in, from 0.3 to full opacity over 0.6
        // seconds; cached ones appear at once, so scrolling back does not flicker.
        if (fromCache) return;
        auto fade = CABasicAnimation::animationWithKeyPath("opacity");
        fade->setFromValue(0.3);
        fade->setToValue(1.0);
        fade->setDuration(0.6);
        view->layer()->addAnimation(fade, "opacityAnimation");
      },
      [weakCover](const Error&) {
        if (auto view = weakCover.lock()) view->setImage(ThemeManager::sharedInstance().imageNamed(kFailedPlaceholder));
      });
}

}  // namespace

// Takes the first top-level object of the layout. The result is null when loading fails, the
// layout is empty or that object is not a cell, and the caller then makes a plain cell.
std::shared_ptr<UITableViewCell> PlazaSearchResultController::makeCell() {
  auto loaded = LayoutLoader::load(kCellsLayout, nullptr);
  if (!loaded.ok() || loaded.value().empty()) return nullptr;
  return std::dynamic_pointer_cast<UITableViewCell>(loaded.value()[0]);
}

long PlazaSearchResultController::numberOfRowsInSection(UITableView&, long) { return rowCount_; }

CGFloat PlazaSearchResultController::heightForRowAtIndexPath(UITableView&, const NSIndexPath&) { return kRowHeight; }

std::shared_ptr<UITableViewCell> PlazaSearchResultController::cellForRowAtIndexPath(UITableView& tableView,
                                                                                   const NSIndexPath& indexPath) {
  // Three sources are tried in turn: a reused cell, one from the layout, then a plain one, so the
  // table is given a cell even if the layout cannot be loaded.
  auto cell = tableView.dequeueReusableCellWithIdentifier(kCellReuseIdentifier);
  if (!cell) {
    cell = makeCell();
    if (!cell) cell = UITableViewCell::create(UITableViewCellStyleDefault, kCellReuseIdentifier);
    // Needed only for a new cell; a reused one still has its selection background.
    cell->setSelectedBackgroundView(Utils::makeCellSelectBgWithHeight(kRowHeight));
  }
  const auto row = static_cast<std::size_t>(indexPath.row);
  // The table's row count and the item array are separate values, so the index is checked before
  // the item is read.
  if (row < manager_->itemArray().size()) fillCell(cell, manager_->itemArray()[row]);
  return cell;
}

// Views are found by tag and missing ones skipped, so this also works on the plain fallback cell,
// which then shows just the title and author labels added at the end.
void PlazaSearchResultController::fillCell(const std::shared_ptr<UITableViewCell>& cell, const SearchResultItem& item) {
  auto& theme = ThemeManager::sharedInstance();
  if (auto line = std::dynamic_pointer_cast<UIImageView>(cell->viewWithTag(kSeparatorTag)))
    line->setImage(theme.imageNamed("tableviewcell_sepline"));
  if (auto readNum = std::dynamic_pointer_cast<UILabel>(cell->viewWithTag(kReadNumTag))) readNum->setText(item.readNum);
  styleLabel(cell->viewWithTag(kReadNumTag));
  styleLabel(cell->viewWithTag(kCaptionTag));
  styleLabel(cell->viewWithTag(kAuthorCaptionTag));
  if (auto cover = std::dynamic_pointer_cast<UIImageView>(cell->viewWithTag(kCoverTag))) loadCover(cover, item.coverUrl);

  // The old title and author labels, from the layout or from an earlier fill, have to go before
  // new ones are added, or they would pile up each time the cell is reused.
  for (int tag : {kTitleTag, kAuthorTag}) {
    while (auto old = cell->viewWithTag(tag)) old->removeFromSuperview();
  }
  auto content = cell->contentView();
  // Both labels end at x = 300 (89 + 211 and 126 + 174); the author starts further right to leave
  // room for its caption.
  content->addSubview(highlightedLabel(CGRectMake(89, 16, 211, 18), 15, item.bookName, searchResultStr_, kTitleTag));
  content->addSubview(highlightedLabel(CGRectMake(126, 53, 174, 17), 14, item.upLoader, searchResultStr_, kAuthorTag));
}

void PlazaSearchResultController::didSelectRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) {
  // As in cellForRowAtIndexPath, a row without an item is not read; the tap then opens nothing.
  const auto row = static_cast<std::size_t>(indexPath.row);
  if (row < manager_->itemArray().size()) {
    const SearchResultItem& item = manager_->itemArray()[row];
    auto summary = SummaryViewController::initWithBookName(item.bookName, item.bookId);
    auto app = AppDelegate::shared();
    // The detail page is presented from whatever controller is visible in the app's main
    // navigation, wrapped in a navigation controller of its own. If any link of this chain is
    // missing, nothing is presented.
    auto nav = app ? app->navController() : nullptr;
    auto visible = nav ? nav->visibleViewController() : nullptr;
    if (visible) visible->presentViewController(UIBGNavigationController::initWithRootViewController(summary), true);
  }
  // Outside the check, so the row loses its highlight even when no page was opened.
  tableView.deselectRowAtIndexPath(indexPath, true);
}
