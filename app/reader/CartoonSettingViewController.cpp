/*
 * Shows the reader's settings in a table of three sections: a switch for the comment button, the
 * reading mode and the auto-play interval. viewDidLoad copies the stored values into fields, and
 * taps change just those fields and the marks on screen. Nothing is written to the user defaults
 * here; backBtnPress hands the three values to the delegate and closes. The cells are built from
 * the fields, so reloading the table after a theme change keeps choices not yet handed over.
 */
#include "reader/CartoonSettingViewController.h"

#include <cstdio>

#include "common/ThemeManager.h"
#include "graphics/CGContext.h"
#include "common/Utils.h"
#include "foundation/NSBundle.h"
#include "foundation/NSUserDefaults.h"
#include "reader/ReadType.h"
#include "ui/UIBarButtonItem.h"
#include "ui/UILabel.h"
#include "ui/UITableViewCell.h"
#include "ui/UITableViewCellAccessoryView.h"
#include "ui/UINavigationItem.h"

namespace {

constexpr char kCellId[] = "cellId";
// The position in this list is the mode number itself: currIndex_ is both the checked row and the
// value given to setReadMode. Reordering the names would change what stored settings mean.
const char* const kModeKeys[] = {"ModeForPage", "ModeForFrame", "ModeForMix"};
// Used for the row texts only. viewDidLoad and backBtnPress spell out the same seconds per row, so
// a change here has to be made there too.
const int kIntervals[] = {3, 5, 8};

std::string localized(const std::string& key) { return NSBundle::mainBundle().localizedString(key); }

// The tick of the chosen row, in a colour that reads on the theme's cells:
// the platform's dark blue by day, a light blue at night (the dark blue on
// the night cells would be hard to see).
class SettingTickView : public UIView {
 public:
  using UIView::UIView;
  // Nothing is drawn while this is null, so it has to be set once the view is made.
  UIColor::Ptr color;
  void drawRect(CGRect) override {
    auto c = UIGraphicsGetCurrentContext();
    if (!c || !color) return;
    UITableViewCellAccessoryView::strokeCheckmark(c, bounds(), color);
  }
};

// Marks a row chosen or not: the checkmark type (what the row means) and
// the theme's tick (what is drawn).
void markSettingRow(const UITableViewCell::Ptr& cell, bool chosen) {
  // didSelectRowAtIndexPath may pass null for a row with no cell on screen. Nothing is lost, as
  // cellForRowAtIndexPath marks the row when its cell is built.
  if (!cell) return;
  cell->setAccessoryType(chosen ? UITableViewCellAccessoryCheckmark : UITableViewCellAccessoryNone);
  if (!chosen) {
    cell->setAccessoryView(nullptr);
    return;
  }
  // A new tick is made each time, so its colour fits the theme in use now.
  auto tick = UIView::makeView<SettingTickView>(CGRectMake(0, 0, 14, 14));
  tick->setBackgroundColor(UIColor::clearColor());
  const bool day = ThemeManager::sharedInstance().themeStyle() == ThemeManager::Day;
  tick->color = day ? UIColor::colorWithRGBA(0.2, 0.31, 0.52, 1) : UIColor::colorWithRGBA(0.47, 0.67, 1.0, 1);
  cell->setAccessoryView(tick);
}

}  // namespace

CartoonSettingViewController::CartoonSettingViewController() : UIAnimatedViewController("CartoonSettingViewController") {}

CartoonSettingViewController::Ptr CartoonSettingViewController::create() {
  return std::make_shared<CartoonSettingViewController>();
}

std::weak_ptr<CartoonSettingViewController> CartoonSettingViewController::weakSelf() {
  return std::static_pointer_cast<CartoonSettingViewController>(sharedController());
}

std::map<std::string, LayoutOwner::OutletSetter> CartoonSettingViewController::outletBindings() {
  // The base class's outlets are kept and these three added, so the layout can fill both.
  auto bindings = UIAnimatedViewController::outletBindings();
  bindings["myTable"] = bind(myTable_);
  bindings["alwaysShowSwitch"] = bind(alwaysShowSwitch_);
  bindings["backBtn"] = bind(backBtn_);
  return bindings;
}

std::map<std::string, LayoutOwner::ActionCallback> CartoonSettingViewController::actionBindings() {
  auto weak = weakSelf();
  return {
      {"switchBtnPress:", [weak](const std::shared_ptr<UIView>&, const std::shared_ptr<UIEvent>&) {
         if (auto self = weak.lock()) self->switchBtnPress();
       }},
      {"backBtnPress:", [weak](const std::shared_ptr<UIView>&, const std::shared_ptr<UIEvent>&) {
         if (auto self = weak.lock()) self->backBtnPress();
       }},
  };
}

void CartoonSettingViewController::viewDidLoad() {
  UIAnimatedViewController::viewDidLoad();
  auto weak = weakSelf();
  // The reload is needed besides setThemeInfo because cells take their text colour, background and
  // tick colour when they are built.
  themeObserver_ = NSNotificationCenter::defaultCenter().addObserver(ThemeChangedEventKey, [weak](const NSNotification&) {
    auto self = weak.lock();
    if (!self) return;
    self->setThemeInfo();
    if (self->myTable_) self->myTable_->reloadData();
  });
  if (backBtn_) navigationItem()->setLeftBarButtonItem(UIBarButtonItem::createWithCustomView(backBtn_));

  auto& defaults = NSUserDefaults::standardUserDefaults();
  // Without a stored mode the second row, ModeForFrame, is chosen.
  currIndex_ = defaults.hasKey(ComicReadModeDefaultsKey) ? static_cast<int>(defaults.integerForKey(ComicReadModeDefaultsKey)) : 1;
  alwaysShow_ = !defaults.hasKey(AlwaysShowDefaultsKey) || defaults.boolForKey(AlwaysShowDefaultsKey);
  const double interval = defaults.hasKey(AutoPlayIntervalDefaultsKey) ? defaults.doubleForKey(AutoPlayIntervalDefaultsKey) : 3;
  // Turns seconds into a row: 5 gives 1, 8 gives 2, and 3 or any other stored value gives 0. The
  // field holds the row, not the seconds.
  intervalTimeIndex_ = interval == 5 ? 1 : (interval == 8 ? 2 : 0);
  if (alwaysShowSwitch_) {
    alwaysShowSwitch_->setOn(alwaysShow_, false);
    // disabelSwitchBtn may have been called before the layout was loaded, when there was no switch
    // to disable; the flag carries the request to this point.
    if (switchDisabled_) alwaysShowSwitch_->setEnabled(false);
  }
  if (myTable_) {
    auto self = std::static_pointer_cast<CartoonSettingViewController>(sharedController());
    myTable_->setDataSource(std::static_pointer_cast<UITableViewDataSource>(self));
    myTable_->setDelegate(std::static_pointer_cast<UITableViewDelegate>(self));
  }
  setThemeInfo();
}

// Runs at load and after each theme change. The title label is built anew each time and replaces
// the old one, while the table's cells are left to reloadData.
void CartoonSettingViewController::setThemeInfo() {
  auto& theme = ThemeManager::sharedInstance();
  auto title = UILabel::create(CGRectMake(0, 0, 100, 44));
  title->setText(localized("ComicSetting"));
  title->setTextAlignment(NSTextAlignmentCenter);
  title->setTextColor(theme.titleColor());
  theme.setShadowInfo(*title);
  title->setBackgroundColor(UIColor::clearColor());
  title->setFont(UIFont::boldSystemFontOfSize(17));
  navigationItem()->setTitleView(title);
  if (myTable_) {
    myTable_->setBackgroundColor(UIColor::clearColor());
    myTable_->setSeparatorColor(theme.tableSeparatorColor());
  }
  view()->setBackgroundColor(UIColor::colorWithPatternImage(Utils::backgroundImage()));
  if (backBtn_) backBtn_->setImage(theme.imageNamed("navitem_back_btn_icon"), UIControlStateNormal);
}

// The switch is kept in step with alwaysShow even while it is disabled, so
// a disabled switch shows the stored setting.
void CartoonSettingViewController::disabelSwitchBtn() {
  switchDisabled_ = true;
  if (alwaysShowSwitch_) alwaysShowSwitch_->setEnabled(false);
}

void CartoonSettingViewController::switchBtnPress() {
  // Takes over the state the user has just given the switch; a tap on the row works the other way
  // round and sets the switch from the field.
  if (alwaysShowSwitch_) alwaysShow_ = alwaysShowSwitch_->isOn();
}

void CartoonSettingViewController::backBtnPress() {
  // Without a delegate the screen closes and the choices are dropped.
  if (auto target = delegate()) {
    target->alwaysShowTCBtn(alwaysShow_);
    target->setReadMode(currIndex_);
    const int row = static_cast<int>(intervalTimeIndex_);
    // The reverse of the mapping in viewDidLoad: row 1 gives 5 seconds, row 2 gives 8 and row 0
    // gives 3.
    target->setAutoPlayIntervalTime(row == 1 ? 5.0f : (row == 2 ? 8.0f : 3.0f));
  }
  dismissModalViewControllerAnimated(true);
}

// ---------------------------------------------------------------- table

long CartoonSettingViewController::numberOfSectionsInTableView(UITableView&) { return 3; }

long CartoonSettingViewController::numberOfRowsInSection(UITableView&, long section) { return section == 0 ? 1 : 3; }

// Meant for sections 1 and 2. The switch section has no checked row, and both callers deal with it
// before they ask.
int CartoonSettingViewController::checkedRow(long section) const {
  return section == 1 ? currIndex_ : static_cast<int>(intervalTimeIndex_);
}

UITableViewCell::Ptr CartoonSettingViewController::cellForRowAtIndexPath(UITableView& table, const NSIndexPath& path) {
  auto cell = table.dequeueReusableCellWithIdentifier(kCellId);
  if (!cell) cell = UITableViewCell::create(UITableViewCellStyleDefault, kCellId);
  auto& theme = ThemeManager::sharedInstance();
  cell->setBackgroundColor(theme.tableViewCellBgColor());
  cell->setSelectionStyle(UITableViewCellSelectionStyleNone);
  auto label = cell->textLabel();
  label->setTextColor(theme.labelColor());
  theme.setShadowInfo(*label);
  label->setFont(UIFont::systemFontOfSize(kFontSize));
  label->setBackgroundColor(UIColor::clearColor());
  // A reused cell may still carry the switch or a tick from its former row, so both kinds of mark
  // are cleared before the new row is filled in.
  cell->setAccessoryView(nullptr);
  cell->setAccessoryType(UITableViewCellAccessoryNone);
  if (path.section == 0) {
    label->setText(localized("ShowTCButtonAlways"));
    cell->setAccessoryView(alwaysShowSwitch_);
    // Leaves before markSettingRow, which would replace the switch with a tick or with nothing.
    return cell;
  }
  if (path.section == 1) {
    // The clamp keeps the index within the three entries whatever row is asked for.
    label->setText(localized(kModeKeys[std::clamp<long>(path.row, 0, 2)]));
  } else {
    char text[32];
    std::snprintf(text, sizeof text, "%d", kIntervals[std::clamp<long>(path.row, 0, 2)]);
    label->setText(text + localized("Second"));
  }
  markSettingRow(cell, path.row == checkedRow(path.section));
  return cell;
}

CGFloat CartoonSettingViewController::heightForHeaderInSection(UITableView&, long section) {
  // The first section has no header: height 0 here and no view from viewForHeaderInSection.
  return section == 0 ? 0 : kHeaderHeight;
}

UIView::Ptr CartoonSettingViewController::viewForHeaderInSection(UITableView& table, long section) {
  if (section == 0) return nullptr;
  auto header = UIView::create(CGRectMake(0, 0, table.frame().size.width, kHeaderHeight));
  header->setBackgroundColor(UIColor::clearColor());
  // Starting at 15 with 30 taken off the width leaves the same margin on both sides.
  auto label = UILabel::create(CGRectMake(15, 0, table.frame().size.width - 30, kHeaderHeight));
  auto& theme = ThemeManager::sharedInstance();
  label->setText(localized(section == 1 ? "ComicReadMode" : "ComicAutoPlayInterval"));
  label->setFont(UIFont::systemFontOfSize(kFontSize));
  label->setTextColor(theme.titleColor());
  theme.setShadowInfo(*label);
  label->setBackgroundColor(UIColor::clearColor());
  header->addSubview(label);
  return header;
}

void CartoonSettingViewController::didSelectRowAtIndexPath(UITableView& table, const NSIndexPath& path) {
  table.deselectRowAtIndexPath(path, false);
  if (path.section == 0) {
    // A tap anywhere on the row works like the switch, so it must be ignored while the switch is
    // disabled or missing.
    if (!alwaysShowSwitch_ || !alwaysShowSwitch_->isEnabled()) return;
    alwaysShow_ = !alwaysShow_;
    alwaysShowSwitch_->setOn(alwaysShow_, true);
    return;
  }
  // Read before the field below changes, since checkedRow answers from that field and the old row
  // still has to lose its tick. With row 0 chosen, a tap on row 2 clears 0, marks 2 and then
  // stores 2.
  const int current = checkedRow(path.section);
  if (path.row == current) return;
  markSettingRow(table.cellForRowAtIndexPath(NSIndexPath::indexPathForRow(current, path.section)), false);
  markSettingRow(table.cellForRowAtIndexPath(path), true);
  if (path.section == 1) {
    currIndex_ = static_cast<int>(path.row);
  } else {
    intervalTimeIndex_ = static_cast<float>(path.row);
  }
}
