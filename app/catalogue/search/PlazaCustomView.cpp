/*
 * Lays words out as buttons in lines that wrap within a fixed column, over a background stretched
 * to fit. Both loaders turn their entries into text and entry pairs and pass them to layOut, which
 * replaces the earlier buttons and sets the view's own size, so a host should read the frame only
 * after loading. A tap posts a notification carrying the button, whose tag gives the list and
 * whose strong reference gives the entry.
 */
#include "catalogue/search/PlazaCustomView.h"

#include <algorithm>

#include "QuoralSDK/Additions/NSObject+RefTag.h"
#include "QuoralSDK/Additions/NSString+HTML.h"
#include "common/ThemeManager.h"
#include "graphics/UIFont.h"

void PlazaCustomView::loadSelfViewByArray(const std::vector<SearchHotKeyItem>& entries) {
  std::vector<Word> words;
  // The entry is copied to the heap, so a button can still hand it out after the caller's list is
  // gone.
  for (const auto& entry : entries) words.push_back({entry.text().value_or(""), std::make_shared<SearchHotKeyItem>(entry)});
  layOut(words, 0);
}

void PlazaCustomView::loadSelfViewByArray(const std::vector<SearchHistoryKeyItem>& entries) {
  std::vector<Word> words;
  // History is walked backwards, so the entry stored last comes first in the cloud.
  for (auto it = entries.rbegin(); it != entries.rend(); ++it)
    words.push_back({it->text().value_or(""), std::make_shared<SearchHistoryKeyItem>(*it)});
  layOut(words, 1);
}

void PlazaCustomView::layOut(const std::vector<Word>& words, int type) {
  for (const auto& button : buttonArray_) button->removeFromSuperview();
  buttonArray_.clear();
  if (background_) background_->removeFromSuperview();

  std::weak_ptr<PlazaCustomView> weak = std::static_pointer_cast<PlazaCustomView>(sharedView());
  themeObserver_ = NSNotificationCenter::defaultCenter().addObserver(ThemeChangedEventKey, [weak](const NSNotification&) {
    if (auto self = weak.lock()) self->setThemeInfo();
  });
  background_ = ThemeImageView::initWithNamed(kBackgroundImage);
  if (!background_) background_ = ThemeImageView::create();
  background_->setImageName(kBackgroundImage, 6, 6);
  addSubview(background_);
  // Read before the background is stretched: the image's own width becomes the width of the whole
  // cloud, and an empty cloud keeps this size.
  const CGRect natural = background_->frame();
  if (words.empty()) {
    setFrame(natural);
    return;
  }

  const double imageWidth = natural.size.width;
  const double left = (imageWidth - kColumnWidth) / 2;
  double x = left;
  double y = kMargin;
  for (std::size_t i = 0; i < words.size(); ++i) {
    auto button = UIButton::buttonWithType(UIButtonTypeCustom);
    button->titleLabel()->setFont(UIFont::systemFontOfSize(kFontSize));
    // Only the title is converted, so "&amp;" shows as "&" while the attached entry keeps its
    // stored text.
    const std::string title = NSStringHTML::stringByConvertingHTMLToPlainText(words[i].text);
    button->setTitle(title, UIControlStateNormal);
    button->setTitle(title, UIControlStateHighlighted);
    NSObjectRefTag::setStrongRefTag(button, words[i].entry);
    button->setTag(type);
    std::weak_ptr<UIButton> weakButton = button;
    button->addTarget(this, [weak, weakButton] {
      auto self = weak.lock();
      auto sender = weakButton.lock();
      if (self && sender) self->buttonEvent(sender);
    }, UIControlEventTouchUpInside);
    button->sizeToFit();
    const double bw = button->frame().size.width;
    const double bh = button->frame().size.height;
    buttonArray_.push_back(button);
    addSubview(button);

    const bool last = i + 1 == words.size();
    // With a column from 10 to 290 and a gap of 10, words of 120 and 100 go to 10 and 140. The
    // next would start at 250, and at 80 wide it would end at 330, so it opens a new line.
    if (x + bw <= left + kColumnWidth) {
      button->setFrame(CGRectMake(x, y, bw, bh));
      x += bw + kButtonGap;
    } else {
      // When x is still at the left the line is empty, as after an overlong word, and moving down
      // again would leave a blank line.
      if (x != left) y += bh + kLineGap;
      if (bw <= kColumnWidth) {
        button->setFrame(CGRectMake(left, y, bw, bh));
        x = left + bw + kButtonGap;
      } else {
        // A word wider than the column is cut to its width and has the line to itself.
        button->setFrame(CGRectMake(left, y, kColumnWidth, bh));
        x = left;
        if (!last) y += bh + kLineGap;
      }
    }
    // From here y is the bottom of the last button, to which the closing margin is added.
    if (last) y = CGRectGetMaxY(button->frame());
  }
  const CGRect whole = CGRectMake(0, 0, imageWidth, y + kMargin);
  background_->setFrame(whole);
  setFrame(whole);
  setThemeInfo();
}

void PlazaCustomView::setThemeInfo() {
  auto& theme = ThemeManager::sharedInstance();
  for (const auto& button : buttonArray_) {
    button->setTitleColor(theme.labelColor(), UIControlStateNormal);
    button->setTitleColor(theme.highlightColor(), UIControlStateHighlighted);
  }
}

void PlazaCustomView::buttonEvent(const UIButton::Ptr& sender) {
  NSNotification note;
  note.name = PlazaCustomViewSearch;
  note.object = sender;
  NSNotificationCenter::defaultCenter().postNotification(note);
}
