/*
 * Runs the software settings table: the comic update reminder, download options, cache clearing
 * and a group of notice switches. Moving a switch and tapping its row both end in the same
 * handler, which stores the choice and then tells whoever must act on it. Rows are filled from
 * stored values, so a reload brings the display back in line with them. The download count uses a
 * picker with a dark shade behind it, raised by a row tap and lowered when the picker cell reports
 * that it is done. Cache clearing is delayed and can be called off by closing the screen.
 */
#include "shell/SoftwareSettingViewController.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <system_error>

#include "QuoralSDK/Additions/NSObject+RefTag.h"
#include "QuoralSDK/Additions/NSString+Additions.h"
#include "QuoralSDK/QKConfig.h"
#include "common/StatusBarNotificationManager.h"
#include "common/ThemeManager.h"
#include "common/Utils.h"
#include "foundation/Dispatch.h"
#include "foundation/NSBundle.h"
#include "foundation/NSUserDefaults.h"
#include "graphics/NSStringDrawing.h"
#include "graphics/UIImage.h"
#include "net/HttpRequest.h"
#include "net/RemoteImageLoader.h"
#include "shell/CommunityServices.h"
#include "shell/LibraryServices.h"
#include "ui/UIApplication.h"
#include "ui/UIBarButtonItem.h"
#include "ui/UIImageView.h"
#include "ui/UILabel.h"
#include "ui/UINavigationController.h"
#include "ui/UINavigationItem.h"
#include "widgets/BottomStatusBar.h"

namespace {

// Stores the Wi-Fi switch; while it is unset the row reads it as true and shows the switch on.
constexpr char kOnlyWifiKey[] = "ConfigDownloadOnlyInWIFI";
// Read here through storedDownloadCount. New counts go to LibraryServices rather than being
// written to this key directly.
constexpr char kStackSizeKey[] = "ConfigDefaultDownloadStackSizeKey";
// Footnote shown when the system allows no notification types; kFooterOn is used in the other
// case.
constexpr char kFooterOff[] =
    "您的通知提醒已关闭，请在iPhone的“设置”-“通知”功能中，找到应用程序“KoluLumeta”进行更改";
constexpr char kFooterOn[] =
    "如果要修改通知提醒，请在iPhone的“设置”-“通知”功能中，找到应用程序“KoluLumeta”进行更改";

// Gives labels from the layout and labels made in code the same look. A null label is accepted,
// since a cell may lack a detail label.
void styleLabel(const UILabel::Ptr& label) {
  if (!label) return;
  auto& theme = ThemeManager::sharedInstance();
  label->setTextColor(theme.labelColor());
  theme.setShadowInfo(*label);
  label->setFont(UIFont::systemFontOfSize(15));
}

// The footnote's grey, toned for each theme's table so that it reads: the
// plain mid grey is too faint on both.
UIColor::Ptr footnoteColor() {
  // Grey 96 of 255 is about 0.38 for the day theme, and 170 of 255 about 0.67, a lighter tone, for
  // the others.
  return UIColor::colorWithWhite((ThemeManager::sharedInstance().isDayTheme() ? 96 : 170) / 255.0, 1);
}

// The narrowest width, at most `width`, that wraps `text` into as many lines
// as `width` does: the lines come out even, so the last one never holds a
// single character.
CGFloat evenWrapWidth(const std::string& text, const UIFont::Ptr& font, CGFloat width) {
  const int lines = NSStringDrawing::lineCount(text, font, width);
  // Text on a single line has nothing to even out and keeps the full width.
  if (lines <= 1) return width;
  // Bisection with two bounds: fits wraps into no more than the wanted lines, and tooNarrow is
  // taken to need more. It relies on the line count not rising as the width grows. From 280 the
  // gap halves to 140, 70 and so on, falling below 1 after nine measurements.
  CGFloat fits = width, tooNarrow = 0;
  while (fits - tooNarrow > 1) {
    const CGFloat middle = (fits + tooNarrow) / 2;
    if (NSStringDrawing::lineCount(text, font, middle) <= lines) fits = middle;
    else tooNarrow = middle;
  }
  // Rounded up, because rounding down could go below the width that was found to fit and add a
  // line.
  return std::ceil(fits);
}

}  // namespace

// This observer is registered at construction and captures this directly, so it depends on the
// destructor dropping its token. It can fire before viewDidLoad has built the shade, which the
// handler allows for.
SoftwareSettingViewController::SoftwareSettingViewController()
    : StatisticsViewController("SoftwareSettingViewController") {
  // The picker cell posts this when it stops being first responder.
  observers_.push_back(NSNotificationCenter::defaultCenter().addObserver(PickerInputTableViewCellDone,
                                                                         [this](const NSNotification&) {
                                                                           onPickerInputTableViewCellDone();
                                                                         }));
}

SoftwareSettingViewController::~SoftwareSettingViewController() {
  // The observers go first, as one of them holds a plain pointer to this object.
  observers_.clear();
  // The shade was added to the navigation controller's view, not to this screen's own, so it would
  // stay there if it were not taken out.
  if (tapBgCtl_) tapBgCtl_->removeFromSuperview();
  // The waiting block shares this flag and returns at once when it finds false.
  if (clearPending_) *clearPending_ = false;
}

// Locked inside blocks at the time they run, so a control, observer or delayed block does not keep
// the screen alive.
std::weak_ptr<SoftwareSettingViewController> SoftwareSettingViewController::weakSelf() {
  return std::static_pointer_cast<SoftwareSettingViewController>(sharedController());
}

// Outlets missing from the layout stay null, so the table code tests them and puts plain cells in
// place of the two layout cells.
std::map<std::string, LayoutOwner::OutletSetter> SoftwareSettingViewController::outletBindings() {
  auto bindings = StatisticsViewController::outletBindings();
  bindings["tableView"] = bind(tableView_);
  bindings["backBtn"] = bind(backBtn_);
  bindings["onlyWifiCell"] = bind(onlyWifiCell_);
  bindings["onlyWifiSwitch"] = bind(onlyWifiSwitch_);
  bindings["clearCacheCell"] = bind(clearCacheCell_);
  return bindings;
}

std::map<std::string, LayoutOwner::ActionCallback> SoftwareSettingViewController::actionBindings() {
  auto weak = weakSelf();
  return {
      {"onBackBtnTap:", [weak](const std::shared_ptr<UIView>&, const std::shared_ptr<UIEvent>&) {
         if (auto self = weak.lock()) self->onBackBtnTap();
       }},
      {"onOnlyWifiSwitchChanged:", [weak](const std::shared_ptr<UIView>& sender, const std::shared_ptr<UIEvent>&) {
         auto self = weak.lock();
         // The sender arrives as a general view, and the action is dropped if it is not a switch.
         auto toggle = std::dynamic_pointer_cast<UISwitch>(sender);
         if (self && toggle) self->onOnlyWifiSwitchChanged(toggle->isOn());
       }},
  };
}

int SoftwareSettingViewController::storedDownloadCount() {
  // Keeps an out-of-range stored number from reaching the label or the picker, whose rows run from
  // 0 to kMaxCount - 1. An unset key gives kMinCount.
  return std::clamp(QKConfig::readIntegerWithKey(kStackSizeKey, kMinCount), kMinCount, kMaxCount);
}

bool SoftwareSettingViewController::isRemoteNotificationTypeNone() {
  return UIApplication::sharedApplication()->enabledRemoteNotificationTypes() == UIRemoteNotificationTypeNone;
}

// ---------------------------------------------------------------- loading

void SoftwareSettingViewController::viewDidLoad() {
  auto weak = weakSelf();
  observers_.push_back(NSNotificationCenter::defaultCenter().addObserver(ThemeChangedEventKey, [weak](const NSNotification&) {
    if (auto self = weak.lock()) self->themeChanged();
  }));
  if (backBtn_) navigationItem()->setLeftBarButtonItem(UIBarButtonItem::createWithCustomView(backBtn_));

  // This cell is made once and kept for the life of the screen, unlike the reusable switch cells,
  // because it owns the picker and its selection.
  dlTogetherCountCell_ = PickerInputTableViewCell::create(UITableViewCellStyleValue1, "dlTogetherCountCell");
  styleLabel(dlTogetherCountCell_->textLabel());
  dlTogetherCountCell_->textLabel()->setText("同时允许下载文件数");
  styleLabel(dlTogetherCountCell_->detailTextLabel());
  const int count = storedDownloadCount();
  dlTogetherCountCell_->detailTextLabel()->setText(std::to_string(count));
  auto self = std::static_pointer_cast<SoftwareSettingViewController>(sharedController());
  dlTogetherCountCell_->setDelegate(std::static_pointer_cast<PickerInputTableViewCellDelegate>(self));
  dlTogetherCountCell_->picker()->setDataSource(std::static_pointer_cast<UIPickerViewDataSource>(self));
  dlTogetherCountCell_->picker()->setDelegate(std::static_pointer_cast<UIPickerViewDelegate>(self));
  // Picker rows count from 0 and downloads from 1, so a count of 3 selects row 2.
  dlTogetherCountCell_->picker()->selectRow(count - 1, 0, false);

  // The layout places the switch by hand inside its cell; as the cell's
  // accessory it stands in the same column as every other switch.
  if (onlyWifiCell_ && onlyWifiSwitch_) onlyWifiCell_->setAccessoryView(onlyWifiSwitch_);

  if (tableView_) {
    tableView_->setDataSource(std::static_pointer_cast<UITableViewDataSource>(self));
    tableView_->setDelegate(std::static_pointer_cast<UITableViewDelegate>(self));
  }

  // The shade is created hidden and without a parent; showShade gives it a frame and a place on
  // screen.
  tapBgCtl_ = UIControl::create();
  tapBgCtl_->setBackgroundColor(UIColor::blackColor());
  tapBgCtl_->setHidden(true);
  tapBgCtl_->addTarget(this, [weak] {
    if (auto self = weak.lock()) self->onTapBgCtlTap();
  }, UIControlEventTouchUpInside);
  // Comes after the count cell is made, so that its background is set in the same pass.
  setThemeInfo();
}

void SoftwareSettingViewController::setThemeInfo() {
  auto& theme = ThemeManager::sharedInstance();
  auto title = ThemeManager::sharedInstance().navigationTitleLabel(NSLocalizedString("SoftwareSetting"));
  navigationItem()->setTitleView(title);
  view()->setBackgroundColor(UIColor::colorWithPatternImage(Utils::backgroundImage()));
  if (tableView_) {
    tableView_->setBackgroundColor(UIColor::clearColor());
    tableView_->setSeparatorColor(theme.tableSeparatorColor());
  }
  // The count cell is styled here because cellForRowAtIndexPath returns it as it stands.
  if (dlTogetherCountCell_) {
    dlTogetherCountCell_->setBackgroundColor(theme.tableViewCellBgColor());
    styleLabel(dlTogetherCountCell_->textLabel());
    styleLabel(dlTogetherCountCell_->detailTextLabel());
  }
  if (backBtn_) backBtn_->setImage(theme.imageNamed("navitem_back_btn_icon"), UIControlStateNormal);
}

void SoftwareSettingViewController::themeChanged() {
  setThemeInfo();
  // The Wi-Fi and cache rows take their colours while being supplied to the table, so they need
  // this reload as well.
  if (tableView_) tableView_->reloadData();
}

// ---------------------------------------------------------------- table

long SoftwareSettingViewController::numberOfSectionsInTableView(UITableView&) { return 4; }

long SoftwareSettingViewController::numberOfRowsInSection(UITableView&, long section) {
  switch (section) {
    case 0: return 1;
    case 1: return 2;
    case 2: return 1;
    // Follows the manager's key list, which is also what turns a row number into a key when a row
    // is built or tapped.
    case 3: return static_cast<long>(StatusBarNotificationManager::allKeys().size());
    default: return 0;
  }
}

// Returns a cell whose accessory is a switch with no action left from this screen; the caller adds
// its own each time. The reminder and the notices use different identifiers, so the reminder's
// badge and disabled state cannot turn up on a reused notice cell.
UITableViewCell::Ptr SoftwareSettingViewController::switchCell(UITableView& table, const std::string& identifier) {
  auto cell = table.dequeueReusableCellWithIdentifier(identifier);
  if (!cell) {
    auto& theme = ThemeManager::sharedInstance();
    cell = UITableViewCell::create(UITableViewCellStyleDefault, identifier);
    cell->setSelectionStyle(UITableViewCellSelectionStyleNone);
    styleLabel(cell->textLabel());
    cell->setBackgroundColor(theme.tableViewCellBgColor());
    cell->setAccessoryView(UISwitch::create());
  }
  // A reused switch never carries two actions.
  if (auto toggle = std::dynamic_pointer_cast<UISwitch>(cell->accessoryView())) toggle->removeTarget(this);
  return cell;
}

UITableViewCell::Ptr SoftwareSettingViewController::cellForRowAtIndexPath(UITableView& table, const NSIndexPath& path) {
  auto weak = weakSelf();
  auto& theme = ThemeManager::sharedInstance();
  if (path.section == 0) {
    auto cell = switchCell(table, "gengCell");
    cell->textLabel()->setText("漫画更新提醒");
    // Used without a null test, which holds as long as switchCell puts a switch into each cell it
    // creates.
    auto toggle = std::dynamic_pointer_cast<UISwitch>(cell->accessoryView());
    toggle->addTarget(this, [weak](UIControl& sender, const std::shared_ptr<UIEvent>&) {
      auto self = weak.lock();
      if (self) self->onGengSwitchChanged(static_cast<UISwitch&>(sender).isOn());
    }, UIControlEventValueChanged);
    // When the system allows no notifications the switch shows off and cannot be moved, but the
    // stored choice is left alone. The other branch must enable both switch and cell again,
    // because a reused cell keeps its earlier state.
    if (isRemoteNotificationTypeNone()) {
      toggle->setEnabled(false);
      toggle->setOn(false);
      cell->setUserInteractionEnabled(false);
    } else {
      toggle->setEnabled(true);
      toggle->setOn(NSUserDefaults::standardUserDefaults().boolForKey(AppNotificationOfBookUpdateKey));
      cell->setUserInteractionEnabled(true);
    }
    // Stored before the badge is refreshed, as updateTipCellBadge finds the cell through this
    // member.
    updateTipCell_ = cell;
    updateTipCellBadge();
    return cell;
  }
  if (path.section == 1) {
    if (path.row == 1) return dlTogetherCountCell_;
    if (onlyWifiSwitch_) onlyWifiSwitch_->setOn(QKConfig::readBoolWithKey(kOnlyWifiKey, true));
    if (onlyWifiCell_) {
      styleLabel(onlyWifiCell_->textLabel());
      onlyWifiCell_->setBackgroundColor(theme.tableViewCellBgColor());
    }
    // The table needs a cell for each row it counts, so an empty one stands in when the layout has
    // none.
    return onlyWifiCell_ ? onlyWifiCell_ : UITableViewCell::create(UITableViewCellStyleDefault, "");
  }
  if (path.section == 2) {
    auto cell = clearCacheCell_ ? clearCacheCell_ : UITableViewCell::create(UITableViewCellStyleValue1, "");
    styleLabel(cell->textLabel());
    cell->textLabel()->setText(NSLocalizedString("ClearCache"));
    if (auto detail = cell->detailTextLabel()) {
      styleLabel(detail);
      // Measured each time the row is built, so the reload at the end of clearCache brings in the
      // new figure.
      detail->setText(NSStringAdditions::fileSizeByteToString(RemoteImageLoader::shared().diskSize()));
    }
    cell->setBackgroundColor(theme.tableViewCellBgColor());
    cell->setSelectedBackgroundView(Utils::makeCellSelectBgWithHeight(table.rowHeight()));
    return cell;
  }
  const auto& keys = StatusBarNotificationManager::allKeys();
  // A row outside the list gives an empty key instead of reading past the end.
  const std::string key = path.row >= 0 && path.row < static_cast<long>(keys.size()) ? keys[path.row] : "";
  auto cell = switchCell(table, "notificationCell");
  cell->textLabel()->setText(StatusBarNotificationManager::displayTextWithKey(key));
  auto toggle = std::dynamic_pointer_cast<UISwitch>(cell->accessoryView());
  // The key travels on the switch itself. The action reads it back from its sender, so it needs no
  // row number, and a reused cell acts for the key it was last given.
  NSObjectRefTag::setStrongRefTag(toggle, std::make_shared<std::string>(key));
  toggle->addTarget(this, [weak](UIControl& sender, const std::shared_ptr<UIEvent>&) {
    auto self = weak.lock();
    auto tag = NSObjectRefTag::strongRefTagAs<std::string>(sender.shared_from_this());
    if (self && tag) self->onSwitchValueChanged(*tag, static_cast<UISwitch&>(sender).isOn());
  }, UIControlEventValueChanged);
  toggle->setOn(StatusBarNotificationManager::readValueWithKey(key));
  return cell;
}

CGFloat SoftwareSettingViewController::heightForFooterInSection(UITableView&, long section) {
  return section == 0 ? 44 : 0;
}

UIView::Ptr SoftwareSettingViewController::viewForFooterInSection(UITableView& table, long section) {
  if (section != 0) return nullptr;
  const CGFloat w = table.bounds().size.width;
  // Its height of 44 must match heightForFooterInSection.
  auto footer = UIView::create(CGRectMake(0, 0, w, 44));
  const std::string text = isRemoteNotificationTypeNone() ? kFooterOff : kFooterOn;
  auto font = UIFont::systemFontOfSize(12);
  // Centred as before, in the narrowest width that keeps the line count.
  const CGFloat width = evenWrapWidth(text, font, w - 40);
  // With w = 320 the text may take 280; if 231 is enough, the label starts at floor(89 / 2) = 44.
  // Flooring keeps the left edge on a whole point.
  auto label = UILabel::create(CGRectMake(std::floor((w - width) / 2), 0, width, 44));
  label->setBackgroundColor(UIColor::clearColor());
  label->setTextColor(footnoteColor());
  label->setFont(font);
  label->setTextAlignment(NSTextAlignmentCenter);
  label->setNumberOfLines(0);
  label->setLineBreakMode(NSLineBreakByWordWrapping);
  ThemeManager::sharedInstance().setShadowInfo(*label);
  label->setText(text);
  footer->addSubview(label);
  return footer;
}

void SoftwareSettingViewController::didSelectRowAtIndexPath(UITableView& table, const NSIndexPath& path) {
  if (path.section == 0) {
    auto cell = updateTipCell_.lock();
    auto toggle = cell ? std::dynamic_pointer_cast<UISwitch>(cell->accessoryView()) : nullptr;
    if (toggle && !isRemoteNotificationTypeNone()) {
      // The new value is the opposite of the stored one, not of what the switch shows. The switch
      // is moved and then the handler called by hand, so a row tap has the same result as a flip.
      const bool next = !NSUserDefaults::standardUserDefaults().boolForKey(AppNotificationOfBookUpdateKey);
      toggle->setOn(next, true);
      onGengSwitchChanged(next);
    }
  } else if (path.section == 1 && path.row == 0) {
    if (onlyWifiSwitch_) {
      // The switch is changed first, so the handler receives the new position from isOn.
      onlyWifiSwitch_->setOn(!onlyWifiSwitch_->isOn(), true);
      onOnlyWifiSwitchChanged(onlyWifiSwitch_->isOn());
    }
  } else if (path.section == 1 && path.row == 1) {
    // Read again at each tap, so the label and the wheel start from the stored count.
    const int count = storedDownloadCount();
    dlTogetherCountCell_->detailTextLabel()->setText(std::to_string(count));
    dlTogetherCountCell_->picker()->selectRow(count - 1, 0, true);
    showShade();
  } else if (path.section == 2) {
    BottomStatusBar::shared()->showProgress("正在清空缓存...");
    // The flag is shared by the waiting block and clearPending_, through which the destructor can
    // cancel it. Waiting kClearDelay seconds gives the progress notice time to appear before the
    // clearing takes over the main queue.
    auto pending = std::make_shared<bool>(true);
    clearPending_ = pending;
    auto weak = weakSelf();
    Dispatch::afterMain(kClearDelay, [weak, pending] {
      if (!*pending) return;
      if (auto self = weak.lock()) self->clearCache();
    });
  } else if (path.section == 3) {
    const auto& keys = StatusBarNotificationManager::allKeys();
    if (path.row >= 0 && path.row < static_cast<long>(keys.size())) {
      const std::string key = keys[path.row];
      const bool next = !StatusBarNotificationManager::readValueWithKey(key);
      // The cell may be null when the row is off screen. The switch is then skipped, but the value
      // is still stored below.
      if (auto cell = table.cellForRowAtIndexPath(path))
        if (auto toggle = std::dynamic_pointer_cast<UISwitch>(cell->accessoryView())) toggle->setOn(next, true);
      onSwitchValueChanged(key, next);
    }
  }
  table.deselectRowAtIndexPath(path, true);
}

// ---------------------------------------------------------------- reminder

void SoftwareSettingViewController::updateTipCellBadge() {
  auto cell = updateTipCell_.lock();
  if (!cell) return;
  auto badge = cell->viewWithTag(kBadgeTag);
  // A stored choice of either kind, true or false, settles the matter and hides the badge.
  if (NSUserDefaults::standardUserDefaults().hasKey(AppNotificationOfBookUpdateKey)) {
    if (badge) badge->setHidden(true);
    return;
  }
  if (!badge) {
    auto view = UIImageView::create(UIImage::imageNamed("badge_icon"));
    view->setTag(kBadgeTag);
    cell->addSubview(view);
    badge = view;
  }
  badge->setHidden(false);
  badge->setFrame(CGRectMake(0, 0, 10, 10));
  // In a 44 point cell the centre is (116, 14), so the 10 point badge covers x from 111 to 121 and
  // y from 9 to 19.
  badge->setCenter(CGPointMake(116, cell->frame().size.height / 2 - 8));
}

// The value is stored before the badge is refreshed, because the badge goes by the key's presence.
// The server is told last, so the local choice does not wait for the network.
void SoftwareSettingViewController::onGengSwitchChanged(bool on) {
  auto& defaults = NSUserDefaults::standardUserDefaults();
  defaults.setBool(on, AppNotificationOfBookUpdateKey);
  (void)defaults.synchronize();
  updateTipCellBadge();
  sendSubscription(on);
}

// Sends "1" to subscribe and "0" to unsubscribe, with the common headers and phone fields added by
// Utils.
void SoftwareSettingViewController::sendSubscription(bool on) {
  const std::string host = NSBundle::mainBundle().buildSetting("KLApiHost");
  auto request = HttpRequest::requestWithURL("http://" + host + "/apis/client/setSubscribeUpdateNotice");
  Utils::addCommonHeaderWithRequest(*request);
  request->addRequestHeader("referer", host);
  Utils::addPostDataByPhoneKeyForRequest(*request);
  request->addPostValue("subscribe", on ? "1" : "0");
  // The answer is not read: the stored choice stands either way.
  request->startAsynchronous();
}

// ---------------------------------------------------------------- downloads

void SoftwareSettingViewController::onOnlyWifiSwitchChanged(bool on) {
  // Stored first, then passed to the library if it is running; without it the setting is still
  // kept.
  QKConfig::setBoolValue(on, kOnlyWifiKey);
  if (auto library = LibraryServices::shared()) library->userOperateOnlyDownloadInWifi(on);
}

void SoftwareSettingViewController::showShade() {
  auto nav = navigationController();
  if (!nav || !tapBgCtl_) return;
  // The navigation controller's bounds are used so that the shade also covers the title bar.
  // Without a navigation controller there is no shade.
  tapBgCtl_->setFrame(nav->view()->bounds());
  tapBgCtl_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight |
                                 UIViewAutoresizingFlexibleLeftMargin | UIViewAutoresizingFlexibleRightMargin |
                                 UIViewAutoresizingFlexibleTopMargin | UIViewAutoresizingFlexibleBottomMargin);
  nav->view()->addSubview(tapBgCtl_);
  tapBgCtl_->setHidden(false);
  // Set to 0 before the animation so that the fade starts from clear, including when the shade is
  // shown again after an earlier use.
  tapBgCtl_->setAlpha(0);
  auto shade = tapBgCtl_;
  UIView::animateWithDuration(kShadeFade, [shade] { shade->setAlpha(kShadeAlpha); });
}

void SoftwareSettingViewController::onTapBgCtlTap() {
  // Does not hide the shade itself. Giving up first responder makes the picker cell post its done
  // notification, and onPickerInputTableViewCellDone then fades the shade, so both ways of closing
  // share one path.
  if (dlTogetherCountCell_) dlTogetherCountCell_->resignFirstResponder();
}

void SoftwareSettingViewController::onPickerInputTableViewCellDone() {
  if (!tapBgCtl_) return;
  auto shade = tapBgCtl_;
  // Hidden only when the fade is over, since hiding it at once would cut the animation short. The
  // block holds its own pointer, so the shade outlives the screen if it closes midway.
  UIView::animateWithDuration(kShadeFade, [shade] { shade->setAlpha(0); },
                              [shade](bool) { shade->setHidden(true); });
}

long SoftwareSettingViewController::numberOfComponentsInPickerView(UIPickerView&) { return 1; }

// One row for each count from 1 to kMaxCount, so titleForRow shows row + 1.
long SoftwareSettingViewController::numberOfRowsInComponent(UIPickerView&, long) { return kMaxCount; }

std::optional<std::string> SoftwareSettingViewController::titleForRow(UIPickerView&, long row, long) {
  return std::to_string(row + 1);
}

void SoftwareSettingViewController::didSelectRow(UIPickerView& picker, long row, long component) {
  // Clamped as a long before narrowing to int, so an extreme row number cannot wrap around.
  const int count = static_cast<int>(std::clamp<long>(row + 1, kMinCount, kMaxCount));
  dlTogetherCountCell_->detailTextLabel()->setText(std::to_string(count));
  // Puts the wheel on the accepted count if clamping changed it; a row below the minimum moves to
  // row kMinCount - 1.
  picker.selectRow(count - 1, component, false);
  if (auto library = LibraryServices::shared()) library->setDownloadStackSize(count);
}

// Left empty because the picker's choices are handled row by row in didSelectRow.
void SoftwareSettingViewController::tableViewCell(PickerInputTableViewCell&, const std::string&) {}

// ---------------------------------------------------------------- notices

void SoftwareSettingViewController::onSwitchValueChanged(const std::string& key, bool on) {
  // Written before the reload, since the rebuilt rows read their switch positions back from the
  // manager. Section 3 is the one holding the notices.
  StatusBarNotificationManager::writeValue(on, key);
  if (tableView_) tableView_->reloadSections({3}, UITableViewRowAnimationAutomatic);
}

// ---------------------------------------------------------------- cache

void SoftwareSettingViewController::removeFolderEntries(const std::string& folder) {
  namespace fs = std::filesystem;
  std::error_code ec;
  // Empties the folder but keeps the folder itself. A folder that cannot be opened sets ec and
  // ends the loop before anything is removed, without an exception.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path entry = it->path();
    // Each entry has its own error code, so one that cannot be removed does not stop the rest.
    std::error_code one;
    // A symbolic link is removed as a link (remove never follows it); a real
    // folder is removed with its contents, which remove_all does not follow either.
    if (fs::is_symlink(it->symlink_status(one))) fs::remove(entry, one);
    else fs::remove_all(entry, one);
  }
}

void SoftwareSettingViewController::clearCache() {
  // The delayed block has run, so there is nothing left for the destructor to cancel.
  clearPending_.reset();
  auto& loader = RemoteImageLoader::shared();
  loader.clearDisk();
  loader.clearMemory();
  if (auto community = CommunityServices::shared()) removeFolderEntries(community->dravoImageCachePath());
  // Takes over from the progress notice put up by the row tap.
  BottomStatusBar::shared()->showSuccess(NSLocalizedString("ClearImageCacheSuccess"), kClearedNoticeSeconds);
  if (tableView_) tableView_->reloadData();
}

// ---------------------------------------------------------------- closing

void SoftwareSettingViewController::onBackBtnTap() {
  // Posted before the dismissal, and also when there is no navigation controller to dismiss.
  NSNotificationCenter::defaultCenter().postNotificationName(UpdateTipCellNotificationKey);
  if (auto nav = navigationController()) nav->dismissViewControllerAnimated(true);
}
