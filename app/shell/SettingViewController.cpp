/*
 * Runs the settings list: it builds the rows, keeps three attention badges current and carries out
 * what a row tap asks for. Notifications and row taps both lead to a few refresh methods, which
 * read stored values again instead of keeping copies. Cells are built anew on each request and
 * held weakly, so a badge method does nothing until its row exists or after it is gone. Colours
 * are given to cells when they are made, so a login, logout or skin change is followed by a table
 * reload. An update check passes through checkUpdate, appUpdate and showUpdateAlert, sharing
 * isCheckingUpdate_ and openURL_.
 */
#include "shell/SettingViewController.h"

#include <climits>

#include "QuoralSDK/Additions/UIApplication+Additions.h"
#include "QuoralSDK/QKConfig.h"
#include "common/ThemeImageView.h"
#include "common/ThemeManager.h"
#include "common/Utils.h"
#include "common/WebViewController.h"
#include "foundation/Dispatch.h"
#include "foundation/NSBundle.h"
#include "foundation/NSURL.h"
#include "foundation/NSUserDefaults.h"
#include "net/NetworkMonitor.h"
#include "services/Analytics.h"
#include "shell/AboutViewController.h"
#include "shell/AppContext.h"
#include "shell/AppDelegate.h"
#include "shell/BottomNavigateBarViewController.h"
#include "shell/LibraryServices.h"
#include "shell/OpenWebURL.h"
#include "shell/SoftwareSettingViewController.h"
#include "shell/UIBGNavigationController.h"
#include "ui/UIActionSheet.h"
#include "ui/UIAlertView.h"
#include "ui/UIApplication.h"
#include "ui/UIBarButtonItem.h"
#include "ui/UILabel.h"
#include "ui/UINavigationItem.h"
#include "widgets/BottomStatusBar.h"

namespace {

// Written by the software settings screen; its absence asks for attention.
constexpr char kBookUpdateKey[] = "AppNotificationOfBookUpdateKey";
// Number kept in QKConfig: nonzero shows the feedback badge, and openFeedback puts it back to 0.
constexpr char kFeedBackRespKey[] = "FeedBackResp";
// Posted by openFeedback and observed by this same screen, so clearing the number also hides the
// badge through feedBackRespNotify.
constexpr char kFeedBackCountChanged[] = "NotiKeyFeedBackCountChanged";
constexpr char kUpdateTipCellKey[] = "UpdateTipCellNotificationKey";

// Accepts "update" as a boolean, a number or a string: true, 1 and "1" offer an update, while 0
// and "yes" do not. A missing key, null, array or object counts as no update, so an odd answer
// ends in the "newest version" notice rather than an alert.
bool answerOffersUpdate(const Json& answer) {
  auto it = answer.find("update");
  if (it == answer.end()) return false;
  if (it->is_boolean()) return it->get<bool>();
  if (it->is_number()) return it->get<double>() != 0;
  if (it->is_string()) return it->get<std::string>() == "true" || it->get<std::string>() == "1";
  return false;
}

// Gives display text for whatever type arrives: "2.1" comes back without quotes, the number 3 as
// "3", and a missing or null value as an empty string. Strings are taken with get because dump
// would keep their JSON quotes.
std::string settingTextOf(const Json& answer, const char* key) {
  auto it = answer.find(key);
  if (it == answer.end() || it->is_null()) return "";
  return it->is_string() ? it->get<std::string>() : it->dump();
}

// Shows or hides the badge (tag 100) of a cell, making it on first need.
void refreshBadge(const UITableViewCell::Ptr& cell, bool due, const std::function<UIImage::Ptr()>& image,
                  CGSize size, CGPoint center) {
  // Callers pass a weak cell they have just locked. The badge is found by its tag, so repeated
  // calls on one cell reuse a single image view.
  if (!cell) return;
  auto badge = cell->viewWithTag(SettingViewController::kBadgeTag);
  // A badge that is not due is hidden rather than removed, and none is created just to be hidden.
  if (!due) {
    if (badge) badge->setHidden(true);
    return;
  }
  if (!badge) {
    // The image is asked for here only, so its loading cost falls on the first showing and not on
    // each refresh.
    auto view = UIImageView::create(image());
    view->setTag(SettingViewController::kBadgeTag);
    cell->addSubview(view);
    badge = view;
  }
  badge->setHidden(false);
  // The frame gives the size and the centre then moves it, so the order matters: setting the frame
  // last would put the badge back at the cell's corner.
  badge->setFrame(CGRectMake(0, 0, size.width, size.height));
  badge->setCenter(center);
}

}  // namespace

SettingViewController::SettingViewController() : StatisticsViewController("SettingViewController") {}

// Dropping the tokens ends the subscriptions made in viewDidLoad.
SettingViewController::~SettingViewController() { observers_.clear(); }

// Callbacks capture this weak pointer and lock it when they run. A strong one stored in an
// observer or a pending block would keep the screen alive, and a plain this could outlast it.
std::weak_ptr<SettingViewController> SettingViewController::weakSelf() {
  return std::static_pointer_cast<SettingViewController>(sharedController());
}

// Adds this screen's views to the base class's map. A view the layout does not supply leaves its
// member null, which is why later code tests tableView_, logoutBtn_ and logoutBtnVw_ before use.
std::map<std::string, LayoutOwner::OutletSetter> SettingViewController::outletBindings() {
  auto bindings = StatisticsViewController::outletBindings();
  bindings["tableView"] = bind(tableView_);
  bindings["logoutBtnVw"] = bind(logoutBtnVw_);
  bindings["logoutBtn"] = bind(logoutBtn_);
  return bindings;
}

std::map<std::string, LayoutOwner::ActionCallback> SettingViewController::actionBindings() {
  auto weak = weakSelf();
  // The sender and the event are ignored, since the logout action needs neither.
  return {{"onLogoutButtonTap:", [weak](const std::shared_ptr<UIView>&, const std::shared_ptr<UIEvent>&) {
             if (auto self = weak.lock()) self->onLogoutButtonTap();
           }}};
}

// ---------------------------------------------------------------- loading

void SettingViewController::viewDidLoad() {
  auto weak = weakSelf();
  auto& center = NSNotificationCenter::defaultCenter();
  // Registers one parameterless method for one notification name. The token goes into observers_,
  // whose lifetime is that of the subscription, and the weak pointer is locked at each delivery.
  auto on = [&](const std::string& name, void (SettingViewController::*method)()) {
    observers_.push_back(center.addObserver(name, [weak, method](const NSNotification&) {
      if (auto self = weak.lock()) ((*self).*method)();
    }));
  };
  // Notifications may arrive before the table has built its cells. The handlers cope because they
  // test tableView_ or lock a weak cell first.
  on(UserLoginNotificationKey, &SettingViewController::onUserLoginNotificationResp);
  on(UserLogoutNotificationKey, &SettingViewController::onUserLogoutNotificationResp);
  on(kFeedBackCountChanged, &SettingViewController::feedBackRespNotify);
  on(kNetworkReachabilityChangedNotification, &SettingViewController::reachabilityChanged);
  on(kUpdateTipCellKey, &SettingViewController::updateSoftwareSettingCellBadge);
  on(AnalyticsFeedbackViewClosedNotification, &SettingViewController::backFromFeedbackView);

  isCheckingUpdate_ = false;
  if (tableView_) {
    // This strong pointer is local to the block and is needed to turn the controller into the
    // table's two interface types.
    auto self = std::static_pointer_cast<SettingViewController>(sharedController());
    tableView_->setDataSource(std::static_pointer_cast<UITableViewDataSource>(self));
    tableView_->setDelegate(std::static_pointer_cast<UITableViewDelegate>(self));
  }
  setThemeInfo();
  if (tableView_) tableView_->reloadData();
}

// Restyles what belongs to the screen itself. Cells are not touched here, so viewDidLoad and
// skinSwitch follow it with reloadData.
void SettingViewController::setThemeInfo() {
  auto& theme = ThemeManager::sharedInstance();
  navigationItem()->setTitleView(ThemeManager::sharedInstance().navigationTitleLabel(NSLocalizedString("More")));
  view()->setBackgroundColor(UIColor::colorWithPatternImage(Utils::backgroundImage()));
  if (tableView_) {
    tableView_->setBackgroundColor(UIColor::clearColor());
    tableView_->setSeparatorColor(theme.tableSeparatorColor());
  }
  if (logoutBtn_) logoutBtn_->setBackgroundImage(theme.imageNamed("setting_logout_btn_bg"), UIControlStateNormal);
}

// ---------------------------------------------------------------- table

long SettingViewController::numberOfSectionsInTableView(UITableView&) {
  // The fifth section exists only during a login and serves to show the logout panel, so login and
  // logout must reload the table for the count to be read again.
  return AppContext::sharedContext()->isUserLogined() ? 5 : 4;
}

long SettingViewController::numberOfRowsInSection(UITableView&, long section) {
  // Row counts of sections 0 to 3. Section 4 falls outside the range test and gets 0 rows, leaving
  // just its header. A row added here also needs its case in cellForRowAtIndexPath and
  // didSelectRowAtIndexPath.
  static constexpr long rows[] = {2, 1, 3, 2};
  return section >= 0 && section < 4 ? rows[section] : 0;
}

CGFloat SettingViewController::heightForHeaderInSection(UITableView&, long section) {
  // The height follows the panel as laid out. Without a panel it is 0, which agrees with the null
  // view returned by viewForHeaderInSection.
  return section == 4 && logoutBtnVw_ ? logoutBtnVw_->frame().size.height : 0;
}

UIView::Ptr SettingViewController::viewForHeaderInSection(UITableView&, long section) {
  return section == 4 ? logoutBtnVw_ : nullptr;
}

// Builds a new cell without asking the table for a reusable one, so no badge or old theme colour
// carries over from another row. The height is needed for the selection background, and titleKey
// is a localization key, not the text shown.
UITableViewCell::Ptr SettingViewController::makeOrdinaryCell(const std::string& titleKey, bool accessory,
                                                             CGFloat height) {
  auto& theme = ThemeManager::sharedInstance();
  auto cell = UITableViewCell::create(UITableViewCellStyleDefault, "cellId");
  cell->setBackgroundColor(theme.tableViewCellBgColor());
  auto label = cell->textLabel();
  label->setText(NSLocalizedString(titleKey));
  label->setTextColor(theme.labelColor());
  theme.setShadowInfo(*label);
  label->setFont(UIFont::systemFontOfSize(15));
  cell->setSelectedBackgroundView(Utils::makeCellSelectBgWithHeight(height));
  cell->setClipsToBounds(true);
  if (accessory) cell->setAccessoryView(UIImageView::create(theme.imageNamed("cell_accessory_white_icon")));
  return cell;
}

UITableViewCell::Ptr SettingViewController::makeSkinCell(CGFloat h) {
  auto& theme = ThemeManager::sharedInstance();
  auto cell = UITableViewCell::create(UITableViewCellStyleDefault, "changeSkinCellId");
  cell->setBackgroundColor(theme.tableViewCellBgColor());
  cell->setSelectedBackgroundView(Utils::makeCellSelectBgWithHeight(h));
  cell->setClipsToBounds(true);
  auto icon = ThemeImageView::initWithNamed("change_skin_icon");
  // The icon is centred vertically: with h = 44 its top is (44 - 23) / 2 = 10.5. It covers x from
  // 12 to 35, and the label starts at 37, two points further on.
  icon->setFrame(CGRectMake(12, (h - 23) / 2, 23, 23));
  cell->contentView()->addSubview(icon);
  auto label = UILabel::create(CGRectMake(37, 0, 262, h));
  label->setFont(UIFont::systemFontOfSize(15));
  label->setTextColor(theme.labelColor());
  // The title is a separate label, not the cell's textLabel, so it borrows that label's
  // highlighted colour to change on selection as ordinary rows do.
  label->setHighlightedTextColor(cell->textLabel()->highlightedTextColor());
  label->setBackgroundColor(UIColor::clearColor());
  theme.setShadowInfo(*label);
  label->setText(NSLocalizedString("ChangeSkin"));
  cell->contentView()->addSubview(label);
  return cell;
}

// Rows with a badge follow a fixed order: make the cell, store it in its weak member, then call
// the refresh method. The refresh finds the cell through that member, so calling it earlier would
// reach the previous cell or nothing. The local pointer keeps the new cell alive until the table
// receives it.
UITableViewCell::Ptr SettingViewController::cellForRowAtIndexPath(UITableView& table, const NSIndexPath& path) {
  const CGFloat h = table.rowHeight();
  const bool logged = AppContext::sharedContext()->isUserLogined();
  switch (path.section) {
    case 0:
      // The same row opens the account page or starts a login, and its title follows the login
      // state at the time of building.
      if (path.row == 0) return makeOrdinaryCell(logged ? "PersonalCenter" : "DravoLogin", true, h);
      {
        auto cell = makeOrdinaryCell("Feedback", true, h);
        feedBackCell_ = cell;
        feedBackRespNotify();
        return cell;
      }
    case 1: {
      auto cell = makeSkinCell(h);
      changeSkinCell_ = cell;
      updateSkinCellBadge();
      return cell;
    }
    case 2:
      if (path.row == 0) {
        auto cell = makeOrdinaryCell("DownloadManager", true, h);
        downloadCell_ = cell;
        return cell;
      }
      if (path.row == 1) {
        auto cell = makeOrdinaryCell("SoftwareSetting", true, h);
        softwareSettingCell_ = cell;
        // Besides setting the row's badge, this call makes the bottom bar update its own count, so
        // each build of the row refreshes the bar too.
        updateSoftwareSettingCellBadge();
        return cell;
      }
      return makeOrdinaryCell("CheckUpdate", false, h);
    // Section 3 lands here, with row 0 for rating and row 1 for About.
    default:
      return makeOrdinaryCell(path.row == 0 ? "GiveRating" : "About", true, h);
  }
}

// Mirrors the section and row layout of cellForRowAtIndexPath by number, so the two must change
// together. Each branch ends in the shared deselect at the bottom, which clears the highlight once
// the action has started.
void SettingViewController::didSelectRowAtIndexPath(UITableView& table, const NSIndexPath& path) {
  auto context = AppContext::sharedContext();
  switch (path.section) {
    case 0:
      if (path.row == 1) {
        openFeedback();
      } else if (context->isUserLogined()) {
        auto web = WebViewController::initWithTitle(NSLocalizedString("PersonalCenter"));
        // A user without an id or token still gets a page address, with that segment left empty.
        web->openURL(personalCenterURL(NSBundle::mainBundle().buildSetting("KLWebHost"),
                                       context->userID().value_or(""), context->userToken().value_or("")));
        presentModal(web);
      } else {
        auto weak = weakSelf();
        // Login finishes later, perhaps after this screen has gone, hence the weak pointer. A
        // cancelled or failed login leaves the table as it is.
        context->userLoginWithBlock([weak](bool loggedIn) {
          auto self = weak.lock();
          if (loggedIn && self && self->tableView_) self->tableView_->reloadData();
        });
      }
      break;
    case 1: {
      auto& defaults = NSUserDefaults::standardUserDefaults();
      // The count must be zero before the two refreshes below. updateSkinCellBadge reads this key
      // again, so in the other order the badge would stay visible until the next refresh.
      defaults.setInteger(0, AppNewSkinCountKey);
      (void)defaults.synchronize();
      updateSkinCellBadge();
      if (auto bar = BottomNavigateBarViewController::fakeInstance()) bar->updateSettingBadgeCount();
      skinSwitch();
      break;
    }
    case 2:
      // Without library services a null screen is passed, which presentModal ignores, so the tap
      // has no effect.
      if (path.row == 0) presentModal(LibraryServices::shared() ? LibraryServices::shared()->downloadManagerViewController() : nullptr);
      else if (path.row == 1) presentModal(std::make_shared<SoftwareSettingViewController>());
      else checkUpdate();
      break;
    default:
      if (path.row == 0) rate();
      else presentModal(std::make_shared<AboutViewController>());
      break;
  }
  table.deselectRowAtIndexPath(path, true);
}

// One path segment: everything but unreserved characters escaped, and a
// segment of only dots escaped too, since "." and ".." would otherwise be
// taken as "this folder" and "the parent folder" and change the page asked for.
static std::string escapedPathSegment(const std::string& value) {
  // Tests for a value made of dots alone: ".." becomes "%2E%2E", while "a..b" goes on to the
  // ordinary escape. Empty text also goes there, since the search would report npos for it as
  // well.
  if (!value.empty() && value.find_first_not_of('.') == std::string::npos) {
    std::string dots;
    for (std::size_t i = 0; i < value.size(); ++i) dots += "%2E";
    return dots;
  }
  return NSURL::percentEscape(value, NSURL::reservedForQueryValue());
}

std::string SettingViewController::personalCenterURL(const std::string& webHost, const std::string& userId,
                                                     const std::string& token) {
  return "http://" + webHost + "/u/" + escapedPathSegment(userId) + "/" + escapedPathSegment(token);
}

// Wraps the screen in its own navigation controller, giving it a title bar, and presents it from
// the application's main one. A null screen, or a delegate without a navigation controller, makes
// this a no-op.
void SettingViewController::presentModal(const UIViewController::Ptr& screen) {
  auto delegate = AppDelegate::shared();
  if (!screen || !delegate || !delegate->navController()) return;
  delegate->navController()->presentViewController(UIBGNavigationController::initWithRootViewController(screen), true);
}

// ---------------------------------------------------------------- badges

UIView::Ptr SettingViewController::visibleBadge(const UITableViewCell::Ptr& cell) {
  // Finding the tag is not enough, because refreshBadge leaves a hidden badge on the cell.
  if (!cell) return nullptr;
  auto badge = cell->viewWithTag(kBadgeTag);
  return badge && !badge->isHidden() ? badge : nullptr;
}

// Reads the stored number and shows or hides the badge to match, so it serves both as notification
// handler and as the last step of building the row. The centre lies 8 points above mid-height: in
// a 44 point cell that is (86, 14).
void SettingViewController::feedBackRespNotify() {
  auto cell = feedBackCell_.lock();
  if (!cell) return;
  const CGFloat h = cell->frame().size.height;
  refreshBadge(cell, QKConfig::readIntegerWithKey(kFeedBackRespKey, 0) != 0,
               [] { return UIImage::imageNamed("badge_icon"); }, CGSizeMake(10, 10), CGPointMake(86, h / 2 - 8));
}

void SettingViewController::updateSkinCellBadge() {
  auto cell = changeSkinCell_.lock();
  if (!cell) return;
  const CGFloat h = cell->frame().size.height;
  // Half the badge's width is added to the wanted left edge, as the position is given by its
  // centre: 24.5 + 106 = 130.5 puts the left edge at 106.
  refreshBadge(cell, NSUserDefaults::standardUserDefaults().integerForKey(AppNewSkinCountKey) != 0,
               [] { return ThemeManager::sharedInstance().imageNamed("click_me_try"); }, CGSizeMake(49, 14),
               CGPointMake(49.0 / 2 + 106, h / 2 - 8));
}

void SettingViewController::updateSoftwareSettingCellBadge() {
  if (auto cell = softwareSettingCell_.lock()) {
    const CGFloat h = cell->frame().size.height;
    // It is the key's presence that counts, not its value: a stored false hides the badge just as
    // true does.
    refreshBadge(cell, !NSUserDefaults::standardUserDefaults().hasKey(kBookUpdateKey),
                 [] { return ThemeManager::sharedInstance().imageNamed("click_me_try"); }, CGSizeMake(49, 14),
                 CGPointMake(49.0 / 2 + 80, h / 2 - 8));
  }
  // Runs even when the row has not been built, because the bar's count does not depend on this
  // cell.
  if (auto bar = BottomNavigateBarViewController::fakeInstance()) bar->updateSettingBadgeCount();
}

// ---------------------------------------------------------------- account

void SettingViewController::onUserLoginNotificationResp() {
  if (tableView_) tableView_->reloadData();
}

void SettingViewController::onUserLogoutNotificationResp() {
  if (tableView_) tableView_->reloadData();
}

// Asks before logging out. The sheet's block captures nothing of this screen, and the table is
// rebuilt later by onUserLogoutNotificationResp instead of here.
void SettingViewController::onLogoutButtonTap() {
  auto sheet = UIActionSheet::create(NSLocalizedString("ConfirmLogout"), {}, NSLocalizedString("Cancel"),
                                     NSLocalizedString("Logout"));
  sheet->setClickedButtonBlock([](UIActionSheet& s, int index) {
    // Cancelling or closing the sheet gives another index and changes nothing.
    if (index == s.destructiveButtonIndex()) AppContext::sharedContext()->userLogoutAndWaitResult();
  });
  if (auto window = UIApplicationAdditions::mainWindow()) sheet->showInView(window);
}

// ---------------------------------------------------------------- feedback

void SettingViewController::openFeedback() {
  // The number is cleared before the post, because feedBackRespNotify reads it during the
  // notification and would otherwise keep the badge.
  QKConfig::setIntegerValue(0, kFeedBackRespKey);
  NSNotificationCenter::defaultCenter().postNotificationName(kFeedBackCountChanged);
  AppContext::sharedContext()->loopCheckFeedBack(true);
  if (auto delegate = AppDelegate::shared(); delegate && delegate->navController())
    Analytics::sharedInstance().showFeedback(delegate->navController(),
                                             NSBundle::mainBundle().buildSetting("KLAnalyticsKey"));
  auto& defaults = NSUserDefaults::standardUserDefaults();
  // backFromFeedbackView sets this flag to true again when the feedback view closes and passes
  // false to loopCheckFeedBack, undoing the two changes made here. A change to one method needs
  // its match in the other.
  defaults.setBool(false, FeedBackPendingKey);
  (void)defaults.synchronize();
}

// Runs on the analytics client's closed notification, so it also applies when the view was opened
// from elsewhere.
void SettingViewController::backFromFeedbackView() {
  auto& defaults = NSUserDefaults::standardUserDefaults();
  defaults.setBool(true, FeedBackPendingKey);
  (void)defaults.synchronize();
  AppContext::sharedContext()->loopCheckFeedBack(false);
}

// ---------------------------------------------------------------- skin

void SettingViewController::skinSwitch() {
  BottomStatusBar::shared()->showProgress(NSLocalizedString("ChangingSkinTip"));
  auto weak = weakSelf();
  // The theme changes in a later turn of the main queue, kSkinSwitchDelay seconds on, so the
  // progress notice can appear before the restyling occupies that queue.
  Dispatch::afterMain(kSkinSwitchDelay, [weak] {
    auto self = weak.lock();
    if (!self) return;
    auto& theme = ThemeManager::sharedInstance();
    // Switches between two themes: from the day theme to number 1, and from whatever else is set
    // to number 0. The screen must be restyled and reloaded afterwards, since both steps read the
    // current theme.
    theme.setTheme(theme.isDayTheme() ? 1 : 0);
    self->setThemeInfo();
    if (self->tableView_) self->tableView_->reloadData();
    BottomStatusBar::shared()->dismiss();
  });
}

// ---------------------------------------------------------------- rating

void SettingViewController::rate() {
  // Stored before the page is tried, so the choice holds even if opening fails.
  QKConfig::setIntegerValue(kNeverPromptAgain, BaseCounterKey);
  // The store's review page opens outside the program; when no program
  // answers (there is no application store here), the user is told so, as
  // the rating prompt does.
  const std::string format = NSBundle::mainBundle().buildSetting("KLStoreReviewURLFormat");
  std::string url = format;
  // Replaces the first "%@", two characters long, with the store id: "x/%@/y" and id "5" give
  // "x/5/y". A format without the marker is used unchanged.
  if (auto at = url.find("%@"); at != std::string::npos)
    url.replace(at, 2, NSBundle::mainBundle().buildSetting("KLStoreAppId"));
  auto parsed = NSURL::URLWithString(url);
  // An address that cannot be parsed and one that nothing opens end alike, in the alert below.
  if (parsed && UIApplication::sharedApplication()->openURL(*parsed)) return;
  UIAlertView::create(NSLocalizedString("Tips"), NSLocalizedString("RateMeError"), {}, NSLocalizedString("Back"))->show();
}

// ---------------------------------------------------------------- update check

void SettingViewController::checkUpdate() {
  // Starts from a clean state, so an address left by an earlier answer cannot be opened after this
  // check.
  openURL_.clear();
  isCheckingUpdate_ = false;
  if (!NetworkMonitor::shared().isReachable()) {
    Utils::notifyNetworkConnectFailed();
    return;
  }
  // Set once the network test has passed and before the request starts. While it is true,
  // reachabilityChanged may end the check, and appUpdate clears it on arrival.
  isCheckingUpdate_ = true;
  auto weak = weakSelf();
  Analytics::sharedInstance().checkUpdate([weak](const Json& answer) {
    if (auto self = weak.lock()) self->appUpdate(answer);
  });
  BottomStatusBar::shared()->showProgress(NSLocalizedString("CheckAppVersionPrompt"));
}

void SettingViewController::appUpdate(const Json& answer) {
  // Cleared first on each path, so that losing the network after the answer does not report a
  // failed check.
  isCheckingUpdate_ = false;
  // The type test comes first because the lookups that follow expect an object. An "error" key
  // counts as failure whatever its value.
  if (!answer.is_object() || answer.contains("error")) {
    // A failed check is not a "newest version" answer: it ends as a lost
    // network does.
    BottomStatusBar::shared()->dismiss();
    Utils::notifyNetworkConnectFailed();
    return;
  }
  if (!answerOffersUpdate(answer)) {
    BottomStatusBar::shared()->showSuccess(NSLocalizedString("AppIsNewestVersionPrompt"), kNewestNoticeSeconds);
    return;
  }
  BottomStatusBar::shared()->dismiss();
  // Filled before the alert is shown, as the alert's block reads the address from this member. A
  // missing "path" leaves it empty.
  openURL_ = settingTextOf(answer, "path");
  showUpdateAlert(answer);
}

// The version is appended straight to the localized title and the log becomes the message. Either
// may be missing and then contributes empty text.
void SettingViewController::showUpdateAlert(const Json& answer) {
  auto alert = UIAlertView::create(NSLocalizedString("HasNewVersion") + settingTextOf(answer, "version"),
                                   settingTextOf(answer, "update_log"), {}, NSLocalizedString("CheckNextTime"),
                                   {NSLocalizedString("GoUpdateVersion")});
  auto weak = weakSelf();
  alert->setClickedButtonBlock([weak](UIAlertView&, int index) {
    auto self = weak.lock();
    // Index 1 is the "GoUpdateVersion" button; the other choice leaves openURL_ in place until the
    // next check clears it.
    if (!self || index != 1) return;
    // Only http and https addresses leave the program.
    openWebURLExternally(self->openURL_);
    self->openURL_.clear();
  });
  alert->show();
}

void SettingViewController::reachabilityChanged() {
  // Network changes matter only during a check, and gaining a connection does not end one. Without
  // these two tests, ordinary changes would raise a failure notice.
  if (!isCheckingUpdate_) return;
  if (NetworkMonitor::shared().isReachable()) return;
  // The check ends here: its progress notice goes with it rather than
  // spinning on until the request times out.
  BottomStatusBar::shared()->dismiss();
  Utils::notifyNetworkConnectFailed();
  isCheckingUpdate_ = false;
}
