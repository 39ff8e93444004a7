/*
 * Builds a panel of up to two stacked sections from the search store, hot words above history. The
 * factory only creates the view and its theme observer; loadSelfView must be called to fill it,
 * and again whenever the stored words change. A running y is carried down through the sections and
 * finally gives the panel its height. Section pointers are null when their list is empty, and
 * setThemeInfo relies on that to colour just what exists.
 */
#include "catalogue/search/HotWordsView.h"

#include <algorithm>

#include "QuoralSDK/Additions/UIView+Addtions.h"
#include "catalogue/search/SearchManager.h"
#include "common/ThemeManager.h"
#include "foundation/NSBundle.h"
#include "graphics/UIColor.h"
#include "graphics/UIFont.h"
#include "ui/UIScreen.h"

HotWordsView::Ptr HotWordsView::initWithFrame(CGRect frame) {
  auto view = makeView<HotWordsView>(frame);
  std::weak_ptr<HotWordsView> weak = view;
  view->themeObserver_ = NSNotificationCenter::defaultCenter().addObserver(ThemeChangedEventKey, [weak](const NSNotification&) {
    if (auto self = weak.lock()) self->setThemeInfo();
  });
  return view;
}

// Adds the label to the panel itself and returns it so the caller can keep it for theming. It gets
// no text colour here; setThemeInfo supplies that.
UILabel::Ptr HotWordsView::heading(double y, const std::string& key) {
  auto label = UILabel::create(CGRectMake(kHeadingX, y, 200, 17));
  label->setFont(UIFont::systemFontOfSize(17));
  label->setTextAlignment(NSTextAlignmentLeft);
  label->setBackgroundColor(UIColor::clearColor());
  label->setText(NSLocalizedString(key));
  addSubview(label);
  return label;
}

void HotWordsView::loadSelfView() {
  UIViewAddtions::removeAllSubviews(*this);
  // The pointers are cleared along with the subviews, so a section whose list has become empty is
  // not themed or reported through a label that is no longer on the panel.
  hotWordRecommend_.reset();
  historySearch_.reset();
  hotWordsCloud_.reset();
  historyCloud_.reset();
  clearAllButton_.reset();
  setBackgroundColor(UIColor::clearColor());
  const CGRect screen = UIScreen::mainScreen().bounds();
  const double width = screen.size.width;
  const double least = screen.size.height - kScreenReserve;
  double y = 0;
  double x0 = 0;

  auto search = SearchManager::sharedManager();
  // A failed query counts as an empty list, so the section is left out and no error is shown.
  const auto hotWords = search->queryAllSearchHotKeys().value_or(std::vector<SearchHotKeyItem>{});
  if (!hotWords.empty()) {
    hotWordRecommend_ = heading(kHeadingTop, "HotWordsRecommend");
    hotWordsCloud_ = PlazaCustomView::create();
    hotWordsCloud_->loadSelfViewByArray(hotWords);
    const CGSize size = hotWordsCloud_->frame().size;
    x0 = (width - size.width) / 2;
    // The 47 is the heading's top of 20 plus the cloud gap of 27, the same spacing the history
    // section uses below.
    hotWordsCloud_->setFrame(CGRectMake(x0, 47, size.width, size.height));
    addSubview(hotWordsCloud_);
    y = 47 + size.height;
  }

  const auto history = search->queryAllSearchHistoryKeys().value_or(std::vector<SearchHistoryKeyItem>{});
  if (!history.empty()) {
    // Without hot words y is still 0, so the history heading lands at 20, just where the hot words
    // heading would have been.
    y += 20;
    historySearch_ = heading(y, "History");
    clearAllButton_ = UnderlinedButton::underlinedButton();
    // The button reaches the right edge of the screen. Starting 7 points higher with a height of
    // 30 puts its middle at y + 8, level with the middle of the 17 point heading.
    clearAllButton_->setFrame(CGRectMake(width - 120, y - 7, 120, 30));
    clearAllButton_->setTag(kClearAllTag);
    clearAllButton_->titleLabel()->setFont(UIFont::systemFontOfSize(17));
    clearAllButton_->setTitle(NSLocalizedString("ClearAll"), UIControlStateNormal);
    clearAllButton_->setTitleColor(UIColor::colorWithRGBA(241 / 255.0, 241 / 255.0, 241 / 255.0, 1),
                                   UIControlStateHighlighted);
    // The tap only posts a notification. Nothing is deleted here, and the panel keeps its words
    // until loadSelfView runs again.
    clearAllButton_->addTarget(this, [] {
      NSNotificationCenter::defaultCenter().postNotificationName(PlazaCustomViewClearAll);
    }, UIControlEventTouchUpInside);
    addSubview(clearAllButton_);
    historyCloud_ = PlazaCustomView::create();
    historyCloud_->loadSelfViewByArray(history);
    const CGSize size = historyCloud_->frame().size;
    historyCloud_->setFrame(CGRectMake(x0, y + kCloudGap, size.width, size.height));
    addSubview(historyCloud_);
    y = y + kCloudGap + size.height + 20;
  }

  // Hot words 100 high end at 147, the history heading follows at 167 and its cloud at 194; with
  // 80 of height and 20 below, y is 294. On a screen 568 high the least is 456, so the panel
  // becomes 456 high.
  setFrame(CGRectMake(0, 0, width, std::max(y, least)));
  setThemeInfo();
}

void HotWordsView::setThemeInfo() {
  auto& theme = ThemeManager::sharedInstance();
  // The clear-all red; on the night page a lighter red, which stays
  // readable where the day's dark red would sink into the dark.
  if (clearAllButton_) {
    clearAllButton_->setTitleColor(theme.isDayTheme() ? UIColor::colorWithRGBA(166 / 255.0, 0, 2 / 255.0, 1)
                                                      : UIColor::colorWithRGBA(1, 102 / 255.0, 90 / 255.0, 1),
                                   UIControlStateNormal);
  }
  for (const auto& label : {hotWordRecommend_, historySearch_}) {
    if (!label) continue;
    label->setTextColor(theme.labelColor());
    theme.setShadowInfo(*label);
  }
}
