/*
 * Fills and runs the narrow tag table, reading the tags from the shared column manager whenever
 * they are needed instead of keeping a copy. Loading the view connects the table to this object;
 * later column and theme notifications reload it. A tap on another row moves the marker and hands
 * the new and the previous row to the parent, which swaps its content lists. Row numbers are
 * therefore positions in the parent's list array, and both sides return to 0 when new columns
 * arrive.
 */
#include "catalogue/store/BookStoreSeniorTagController.h"

#include "catalogue/store/BookStoreSeniorViewController.h"
#include "catalogue/store/ColumnManager.h"
#include "common/ThemeImageView.h"
#include "common/ThemeManager.h"
#include "foundation/NSBundle.h"
#include "graphics/UIColor.h"
#include "graphics/UIFont.h"
#include "graphics/UIImage.h"
#include "services/Analytics.h"
#include "ui/UILabel.h"

namespace {
constexpr char kCell[] = "Cell";
constexpr double kLabelWidth = 40;
constexpr double kLabelHeight = 18;
// Centres the label in the row: (50 - 18) / 2 = 16.
constexpr double kLabelTop = 16;
}  // namespace

BookStoreSeniorTagController::BookStoreSeniorTagController(std::weak_ptr<BookStoreSeniorViewController> parent)
    : UIViewController("BookStoreSeniorTagController"), parentVC_(std::move(parent)) {}

BookStoreSeniorTagController::Ptr BookStoreSeniorTagController::initWithParentVC(
    const std::shared_ptr<BookStoreSeniorViewController>& parent) {
  auto list = std::make_shared<BookStoreSeniorTagController>(parent);
  // The observer is added here and not in the constructor, because a weak pointer to the object
  // exists only once a shared pointer owns it. Capturing it weakly keeps the callback from holding
  // the controller alive.
  std::weak_ptr<BookStoreSeniorTagController> weak = list;
  list->columnObserver_ = NSNotificationCenter::defaultCenter().addObserver(
      ColumnRequestSuccessNotificationKey, [weak](const NSNotification&) {
        if (auto self = weak.lock()) self->columnRequestSuccessEvent();
      });
  return list;
}

std::map<std::string, LayoutOwner::OutletSetter> BookStoreSeniorTagController::outletBindings() {
  auto bindings = UIViewController::outletBindings();
  bindings["tableView"] = bind(tableView_);
  return bindings;
}

void BookStoreSeniorTagController::viewDidLoad() {
  UIViewController::viewDidLoad();
  std::weak_ptr<BookStoreSeniorTagController> weak =
      std::static_pointer_cast<BookStoreSeniorTagController>(sharedController());
  themeObserver_ = NSNotificationCenter::defaultCenter().addObserver(ThemeChangedEventKey, [weak](const NSNotification&) {
    if (auto self = weak.lock()) self->setThemeInfo();
  });
  if (tableView_) {
    auto self = weak.lock();
    tableView_->setScrollsToTop(false);
    tableView_->setDataSource(std::static_pointer_cast<UITableViewDataSource>(self));
    tableView_->setDelegate(std::static_pointer_cast<UITableViewDelegate>(self));
  }
  setThemeInfo();
}

void BookStoreSeniorTagController::setThemeInfo() {
  if (!tableView_) return;
  tableView_->setBackgroundColor(ThemeManager::sharedInstance().classifyBgColor());
  // Text colours are read from the theme while cells are built, so the rows need a reload to take
  // the new ones.
  tableView_->reloadData();
}

void BookStoreSeniorTagController::columnRequestSuccessEvent() {
  // The rows may now stand for other tags, so the old selection is dropped before the reload draws
  // the marker.
  curSelect_ = 0;
  if (tableView_) tableView_->reloadData();
}

std::string BookStoreSeniorTagController::tagText(long row) const {
  const auto& tags = ColumnManager::sharedManager()->thirdColumnArray();
  if (tags.empty()) return NSLocalizedString(row == 1 ? "Ranking" : "sort");
  if (row < 0 || row >= static_cast<long>(tags.size())) return "";
  return tags[static_cast<std::size_t>(row)]->cateNameC();
}

long BookStoreSeniorTagController::numberOfRowsInSection(UITableView&, long) {
  const auto count = ColumnManager::sharedManager()->thirdColumnArray().size();
  // Two rows match the two fixed lists the parent builds when there are no tags.
  return count == 0 ? 2 : static_cast<long>(count);
}

CGFloat BookStoreSeniorTagController::heightForRowAtIndexPath(UITableView&, const NSIndexPath&) { return kRowHeight; }

std::shared_ptr<UITableViewCell> BookStoreSeniorTagController::cellForRowAtIndexPath(UITableView& tableView,
                                                                                   const NSIndexPath& indexPath) {
  auto cell = tableView.dequeueReusableCellWithIdentifier(kCell);
  if (!cell) {
    cell = UITableViewCell::create(UITableViewCellStyleDefault, kCell);
    cell->setSelectionStyle(UITableViewCellSelectionStyleNone);
    cell->setBackgroundColor(UIColor::clearColor());
  }
  // A reused cell still carries its former label and marker, which would show through the new
  // ones. The loop walks a copy of the subview list because each removal changes the original.
  const auto old = cell->contentView()->subviews();
  for (const auto& sub : old) sub->removeFromSuperview();
  auto& theme = ThemeManager::sharedInstance();
  const double width = tableView.bounds().size.width;

  auto label = UILabel::create(CGRectMake((width - kLabelWidth) / 2, kLabelTop, kLabelWidth, kLabelHeight));
  label->setTag(kLabelTag);
  label->setFont(UIFont::systemFontOfSize(15));
  label->setTextColor(theme.titleColor());
  label->setTextAlignment(NSTextAlignmentCenter);
  label->setBackgroundColor(UIColor::clearColor());
  label->setText(tagText(indexPath.row));
  cell->contentView()->addSubview(label);

  auto marker = ThemeImageView::initWithNamed("triangle");
  if (marker) {
    marker->setTag(kMarkerTag);
    const CGSize size = marker->frame().size;
    marker->setFrame(CGRectMake(width - size.width, (kRowHeight - size.height) / 2, size.width, size.height));
    marker->setAlpha(indexPath.row == curSelect_ ? 1 : 0);
    cell->contentView()->addSubview(marker);
  }
  return cell;
}

std::shared_ptr<UIView> BookStoreSeniorTagController::markerOfRow(long row) const {
  if (!tableView_) return nullptr;
  // Gives null when the table has no cell for the row; the fade then skips that marker.
  auto cell = tableView_->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(row, 0));
  return cell ? cell->viewWithTag(kMarkerTag) : nullptr;
}

void BookStoreSeniorTagController::didSelectRowAtIndexPath(UITableView&, const NSIndexPath& indexPath) {
  const int row = static_cast<int>(indexPath.row);
  auto& analytics = Analytics::sharedInstance();
  if (row == 1) analytics.event("Click_Ranking");
  else if (row == 0) analytics.event("Click_Sort");
  else analytics.event("Click_Other", tagText(row));
  // A tap on the selected row is counted above but stops here, so the parent is not asked to swap
  // a list with itself.
  if (row == curSelect_) return;

  auto oldMarker = markerOfRow(curSelect_);
  auto newMarker = markerOfRow(row);
  if (oldMarker) oldMarker->setAlpha(1);
  if (newMarker) newMarker->setAlpha(0);
  UIView::animateWithDuration(kMarkerSeconds, [oldMarker, newMarker] {
    if (oldMarker) oldMarker->setAlpha(0);
    if (newMarker) newMarker->setAlpha(1);
  });
  // Saved before it is overwritten, since the parent needs both rows to choose the slide
  // direction.
  const int previous = curSelect_;
  curSelect_ = row;
  if (auto parent = parentVC_.lock()) parent->changeSeniorColumnByCurSelect(row, previous);
}
