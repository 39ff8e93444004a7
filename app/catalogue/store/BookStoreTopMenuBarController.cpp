/*
 * Runs the four-position top menu of the store: it binds the layout's buttons and labels, fills
 * the texts, colours them by theme and slides the marker under the chosen button. A tap reaches
 * onNavButtonTap, which turns the button's tag into a position for setSelectedIndex; that stores
 * the index, calls checkDelegate_ and starts the marker animation. The selected state and the
 * label colours follow only when the animation completes. Position is the shared key: buttons,
 * labels, columns, fallback texts and event names are all looked up by it, so their orders must
 * agree.
 */
#include "catalogue/store/BookStoreTopMenuBarController.h"

#include "catalogue/store/ColumnManager.h"
#include "common/ThemeManager.h"
#include "common/Utils.h"
#include "foundation/NSBundle.h"
#include "graphics/UIColor.h"
#include "services/Analytics.h"

namespace {
// Analytics events of a tap, by position.
constexpr const char* kTapEvents[] = {"Click_Primary", "Click_Junior", "Click_Senior", "Click_Recommend"};
}  // namespace

BookStoreTopMenuBarController::Ptr BookStoreTopMenuBarController::create() {
  return std::make_shared<BookStoreTopMenuBarController>();
}

// The registration of ThemeImageView happens here, ahead of the view's loading, because the
// topBarBackground and selectImgView outlets are of that type.
BookStoreTopMenuBarController::BookStoreTopMenuBarController() : StatisticsViewController("BookStoreTopMenuBarController") {
  ThemeImageView::registerWithLayoutLoader();
}

// Extends the base class's map, so its outlets stay bound too. The keys are matched as strings,
// odd spellings included; renaming a member is harmless, renaming a key is not.
std::map<std::string, LayoutOwner::OutletSetter> BookStoreTopMenuBarController::outletBindings() {
  auto b = StatisticsViewController::outletBindings();
  b["blockBtn1"] = bind(blockBtn1_);
  b["blockBtn2"] = bind(blockBtn2_);
  b["blockBtn3"] = bind(blockBtn3_);
  b["blockBtnAdd1"] = bind(blockBtnAdd1_);
  b["fristBigLab"] = bind(fristBigLab_);
  b["fristSmallLab"] = bind(fristSmallLab_);
  b["secendBigLab"] = bind(secendBigLab_);
  b["secendSmallLab"] = bind(secendSmallLab_);
  b["thirdBigLab"] = bind(thirdBigLab_);
  b["thirdSmallLab"] = bind(thirdSmallLab_);
  b["add1BigLab"] = bind(add1BigLab_);
  b["add1SmallLab"] = bind(add1SmallLab_);
  b["topBarBackground"] = bind(topBarBackground_);
  b["selectImgView"] = bind(selectImgView_);
  return b;
}

std::map<std::string, LayoutOwner::ActionCallback> BookStoreTopMenuBarController::actionBindings() {
  std::weak_ptr<BookStoreTopMenuBarController> weak =
      std::static_pointer_cast<BookStoreTopMenuBarController>(sharedController());
  // A sender that is not a UIButton becomes nullptr in the cast, and onNavButtonTap returns on
  // that.
  return {{"onNavButtonTap:", [weak](const std::shared_ptr<UIView>& sender, const std::shared_ptr<UIEvent>&) {
             if (auto self = weak.lock()) self->onNavButtonTap(std::dynamic_pointer_cast<UIButton>(sender));
           }}};
}

UIButton::Ptr BookStoreTopMenuBarController::buttonAtPosition(int position) const {
  switch (position) {
    case 0: return blockBtn1_;
    case 1: return blockBtn2_;
    case 2: return blockBtn3_;
    case 3: return blockBtnAdd1_;
    default: return nullptr;
  }
}

UILabel::Ptr BookStoreTopMenuBarController::bigLabelAtPosition(int position) const {
  // Listed by position, not by place on screen: index 2 is the third column and index 3 the added
  // one, as in buttonAtPosition.
  const UILabel::Ptr big[] = {fristBigLab_, secendBigLab_, thirdBigLab_, add1BigLab_};
  return position >= 0 && position < 4 ? big[position] : nullptr;
}

UILabel::Ptr BookStoreTopMenuBarController::smallLabelAtPosition(int position) const {
  const UILabel::Ptr small[] = {fristSmallLab_, secendSmallLab_, thirdSmallLab_, add1SmallLab_};
  return position >= 0 && position < 4 ? small[position] : nullptr;
}

std::array<UILabel::Ptr, 8> BookStoreTopMenuBarController::labels() const {
  return {fristBigLab_, fristSmallLab_, secendBigLab_, secendSmallLab_,
          thirdBigLab_, thirdSmallLab_, add1BigLab_,   add1SmallLab_};
}

void BookStoreTopMenuBarController::viewDidLoad() {
  StatisticsViewController::viewDidLoad();
  // Matches the initial selectedIndex_ of 0. It has to come before setThemeInfo, which picks label
  // colours from each button's selected flag.
  if (blockBtn1_) blockBtn1_->setSelected(true);
  std::weak_ptr<BookStoreTopMenuBarController> weak =
      std::static_pointer_cast<BookStoreTopMenuBarController>(sharedController());
  // The callback holds the controller weakly, so the registration kept in themeObserver_ does not
  // keep its own owner alive.
  themeObserver_ = NSNotificationCenter::defaultCenter().addObserver(ThemeChangedEventKey, [weak](const NSNotification&) {
    if (auto self = weak.lock()) self->setThemeInfo();
  });
  resetButtonsProperty();
  setThemeInfo();
}

void BookStoreTopMenuBarController::setSelectedIndex(int position) {
  if (position == selectedIndex_) return;
  const int old = selectedIndex_;
  // Stored before the delegate and the animation run, so both a callback that asks for
  // selectedIndex() and the completion block see the new position.
  selectedIndex_ = position;
  for (int p = 0; p < 4; ++p) {
    if (auto button = buttonAtPosition(p)) {
      // Every button is deselected at once, and none is selected again until the marker arrives.
      button->setSelected(false);
      button->setTitleColor(ThemeManager::sharedInstance().titleColor(), UIControlStateNormal);
    }
  }
  if (checkDelegate_) checkDelegate_(old, position);
  auto target = buttonAtPosition(position);
  if (!target || !selectImgView_) return;
  auto marker = selectImgView_;
  // Only x is taken from the button; the marker keeps its own y. This lines up only while the
  // marker and the buttons share a parent, or parents with the same x origin.
  const double x = target->center().x;
  std::weak_ptr<BookStoreTopMenuBarController> weak =
      std::static_pointer_cast<BookStoreTopMenuBarController>(sharedController());
  UIView::animateWithDuration(
      kMarkerSeconds, 0, 0,
      [marker, x] { marker->setCenter(CGPointMake(x, marker->center().y)); },
      [weak](bool) {
        auto self = weak.lock();
        if (!self) return;
        // Compares with the current selectedIndex_ rather than the position this animation began
        // with. If 1 is chosen and then 3 before the first slide ends, both completions select
        // button 3.
        for (int p = 0; p < 4; ++p)
          if (auto button = self->buttonAtPosition(p)) button->setSelected(p == self->selectedIndex_);
        self->setBlockTextColor();
      });
}

void BookStoreTopMenuBarController::onNavButtonTap(const UIButton::Ptr& button) {
  if (!button) return;
  // With kFirstTag at 100, tag 103 gives position 3 and the event "Click_Recommend". The range
  // check below keeps a button with another tag from reading past kTapEvents.
  const int position = button->tag() - kFirstTag;
  setSelectedIndex(position);
  if (position >= 0 && position < 4) Analytics::sharedInstance().event(kTapEvents[position]);
}

// Runs when the view loads, and again from the store page when the column list arrives or fails.
// It changes texts only, so colours and selection stay as they were.
void BookStoreTopMenuBarController::resetButtonsProperty() {
  auto manager = ColumnManager::sharedManager();
  const std::shared_ptr<ColumnItem> columns[] = {manager->fristColumn(), manager->secondColumn(),
                                                 manager->thirdColumn(), manager->add1Column()};
  const char* fallbackBig[] = {"Primary", "Junior", "sort", "Recommend"};
  const char* fallbackSmall[] = {"Primary", "Junior", "Classify", "Today"};
  for (int p = 0; p < 4; ++p) {
    auto big = bigLabelAtPosition(p);
    auto small = smallLabelAtPosition(p);
    if (!big || !small) continue;
    // While the first list is on its way the labels stay empty, rather
    // than show default names that its answer replaces a moment later;
    // once it fails, the defaults stand. A column the answered list left
    // out keeps the default labels.
    if (manager->isAwaitingList()) {
      big->setText("");
      small->setText("");
    } else if (manager->isRequestSuccess() && columns[p]) {
      big->setText(columns[p]->cateNameC());
      small->setText(columns[p]->cateNameN());
    } else {
      // Only the big fallback text goes through NSLocalizedString; the small one is shown as
      // written.
      big->setText(NSLocalizedString(fallbackBig[p]));
      small->setText(fallbackSmall[p]);
    }
  }
}

// Colours follow the buttons' selected flags, not selectedIndex_, so call this after changing the
// flags. A position without a button gets the plain title colour.
void BookStoreTopMenuBarController::setBlockTextColor() {
  auto& theme = ThemeManager::sharedInstance();
  for (int p = 0; p < 4; ++p) {
    auto button = buttonAtPosition(p);
    auto color = button && button->isSelected() ? theme.selectedBlockTextColor() : theme.titleColor();
    if (auto big = bigLabelAtPosition(p)) big->setTextColor(color);
    if (auto small = smallLabelAtPosition(p)) small->setTextColor(color);
  }
  for (const auto& label : labels())
    if (label) theme.setShadowInfo(*label);
}

// Used for the first set-up and for each theme change, so it must set everything here that depends
// on the theme. Texts are left to resetButtonsProperty.
void BookStoreTopMenuBarController::setThemeInfo() {
  setBlockTextColor();
  if (selectImgView_) selectImgView_->setImageName("bookstore_topbar_selectImg");
  if (topBarBackground_) topBarBackground_->setImageName("topbar_bg");
  auto highlighted = ThemeManager::sharedInstance().imageNamed("bookstore_topbar_img");
  for (int p = 0; p < 4; ++p)
    if (auto button = buttonAtPosition(p)) button->setBackgroundImage(highlighted, UIControlStateHighlighted);
  view()->setBackgroundColor(UIColor::colorWithPatternImage(Utils::backgroundImage()));
}
