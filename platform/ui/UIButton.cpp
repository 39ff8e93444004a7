/*
 * Keeps a title, title colour, shadow colour, image and background image per control state, and
 * shows those of the current state in three subviews. Setters write into maps keyed by masked
 * state bits; applyState then looks up the current values, pushes them into the views and asks for
 * layout and drawing. Changes of the control's state reach the same step through stateDidChange.
 * Layout and sizeThatFits measure the same looked-up title and image, so frames follow the state.
 * The factories build the subviews after construction, and ensureSubviews builds them later if
 * they are still lacking.
 */
#include "ui/UIButton.h"

#include <algorithm>
#include <cmath>

#include "graphics/CGContext.h"
#include "graphics/CGPath.h"
#include "graphics/NSStringDrawing.h"

namespace {
// State arguments are cut down to these three bits before they become map keys, so setters and
// lookup agree on the key.
constexpr unsigned kStateMask = UIControlStateHighlighted | UIControlStateDisabled | UIControlStateSelected;
}

UIButton::Ptr UIButton::buttonWithType(UIButtonType type) {
  auto button = makeView<UIButton>(CGRectZero, type);
  button->ensureSubviews();
  // Custom buttons keep the constructor's white title. Highlighted with selected (5) has no colour
  // under 5 or 4 here, so it falls back to the blue of normal.
  if (type != UIButtonTypeCustom) {
    button->setTitleColor(UIColor::colorWithRGBA(0.22, 0.33, 0.53, 1), UIControlStateNormal);
    button->setTitleColor(UIColor::whiteColor(), UIControlStateHighlighted);
  }
  return button;
}

UIButton::Ptr UIButton::create(CGRect frame) {
  auto button = makeView<UIButton>(frame, UIButtonTypeCustom);
  button->ensureSubviews();
  return button;
}

UIButton::UIButton(CGRect frame, UIButtonType type) : UIControl(frame), type_(type) {
  setOpaque(false);
  titleColors_[UIControlStateNormal] = UIColor::whiteColor();
}

void UIButton::ensureSubviews() {
  // One view stands for the whole set, so repeated calls add nothing twice.
  if (backgroundView_) return;
  backgroundView_ = UIImageView::create(CGRectZero);
  imageView_ = UIImageView::create(CGRectZero);
  imageView_->setContentMode(UIViewContentModeCenter);
  titleLabel_ = UILabel::create(CGRectZero);
  titleLabel_->setBackgroundColor(UIColor::clearColor());
  titleLabel_->setFont(UIFont::boldSystemFontOfSize(15));
  titleLabel_->setTextAlignment(NSTextAlignmentCenter);
  titleLabel_->setLineBreakMode(NSLineBreakByTruncatingMiddle);
  // The order of adding sets the stacking: background at the back, then image, then title.
  addSubview(backgroundView_);
  addSubview(imageView_);
  addSubview(titleLabel_);
  // Brings in values set before the views existed, when applyState returned early.
  applyState();
}

// Text, text colour and shadow colour set directly on the label last only until the next
// applyState, which overwrites them from the state maps. The font is left alone there.
const UILabel::Ptr& UIButton::titleLabel() {
  ensureSubviews();
  return titleLabel_;
}

const UIImageView::Ptr& UIButton::imageView() {
  ensureSubviews();
  return imageView_;
}

const UIImageView::Ptr& UIButton::backgroundImageView() {
  ensureSubviews();
  return backgroundView_;
}

// State 5 (highlighted and selected) tries keys 5, 4, 0; state 3 (highlighted and disabled) tries
// 3, then 0, but not 1 or 2. A null or nullopt entry counts as absent in the first two steps,
// while the normal entry is returned as it is. An empty string is a value, so it hides the normal
// title.
template <class T>
T UIButton::lookup(const std::map<unsigned, T>& table, unsigned state) {
  state &= kStateMask;
  if (auto it = table.find(state); it != table.end() && it->second) return it->second;
  if (state & UIControlStateSelected) {
    if (auto it = table.find(UIControlStateSelected); it != table.end() && it->second) return it->second;
  }
  if (auto it = table.find(UIControlStateNormal); it != table.end()) return it->second;
  return T{};
}

void UIButton::setTitle(std::optional<std::string> title, unsigned state) {
  titles_[state & kStateMask] = std::move(title);
  applyState();
}
std::optional<std::string> UIButton::titleForState(unsigned state) const { return lookup(titles_, state); }

void UIButton::setTitleColor(UIColor::Ptr color, unsigned state) {
  titleColors_[state & kStateMask] = std::move(color);
  applyState();
}
UIColor::Ptr UIButton::titleColorForState(unsigned state) const { return lookup(titleColors_, state); }

void UIButton::setTitleShadowColor(UIColor::Ptr color, unsigned state) {
  shadowColors_[state & kStateMask] = std::move(color);
  applyState();
}
UIColor::Ptr UIButton::titleShadowColorForState(unsigned state) const { return lookup(shadowColors_, state); }

void UIButton::setImage(UIImage::Ptr image, unsigned state) {
  images_[state & kStateMask] = std::move(image);
  applyState();
}
UIImage::Ptr UIButton::imageForState(unsigned state) const { return lookup(images_, state); }

void UIButton::setBackgroundImage(UIImage::Ptr image, unsigned state) {
  backgroundImages_[state & kStateMask] = std::move(image);
  applyState();
}
UIImage::Ptr UIButton::backgroundImageForState(unsigned state) const { return lookup(backgroundImages_, state); }

// Looks for the exact state key, without lookup's fallback: in state 5, images stored only under 4
// and 0 still get dimmed. An entry in either map for the exact state turns dimming off for both
// views.
bool UIButton::isImageAdjusted() const {
  const unsigned s = state() & kStateMask;
  if ((s & UIControlStateHighlighted) && adjustsImageWhenHighlighted_) return !images_.count(s) && !backgroundImages_.count(s);
  if ((s & UIControlStateDisabled) && adjustsImageWhenDisabled_) return !images_.count(s) && !backgroundImages_.count(s);
  return false;
}

void UIButton::stateDidChange() {
  applyState();
  UIControl::stateDidChange();
}

void UIButton::applyState() {
  if (!titleLabel_) return;
  const unsigned s = state();
  titleLabel_->setText(titleForState(s).value_or(""));
  titleLabel_->setTextColor(titleColorForState(s));
  titleLabel_->setShadowColor(titleShadowColorForState(s));
  imageView_->setImage(imageForState(s));
  backgroundView_->setImage(backgroundImageForState(s));
  // A darkened image stands for the highlighted or disabled look.
  const double adjust = isImageAdjusted() ? 0.6 : 1.0;
  imageView_->setAlpha(adjust);
  backgroundView_->setAlpha(adjust);
  // Title and image can differ in size between states, so the frames must be worked out again;
  // drawRect depends on the highlight and the background image.
  setNeedsLayout();
  setNeedsDisplay();
}

void UIButton::drawRect(CGRect) {
  if (type_ != UIButtonTypeRoundedRect || currentBackgroundImage()) return;
  auto context = UIGraphicsGetCurrentContext();
  if (!context) return;
  // A stroke of width 1 lies half on each side of its path, so the inset keeps it within the
  // bounds: 100x40 gives a 99x39 box whose stroke ends at the outer edges.
  const CGRect box = CGRectInset(bounds(), 0.5, 0.5);
  if (box.size.width <= 0 || box.size.height <= 0) return;
  // Capped at half the shorter side so the corner arcs fit: a box 10 high gets 5, one 39 high gets
  // 8.
  const CGFloat radius = std::min<CGFloat>(8, std::min(box.size.width, box.size.height) / 2);
  CGContextSaveGState(context);
  CGContextAddPath(context, CGPathCreateWithRoundedRect(box, radius, radius));
  CGContextSetFillColorWithColor(context, isHighlighted() ? UIColor::colorWithRGBA(0.02, 0.45, 0.92, 1)
                                                          : UIColor::whiteColor());
  CGContextSetStrokeColorWithColor(context, UIColor::colorWithWhite(0.6, 1));
  CGContextSetLineWidth(context, 1);
  CGContextDrawPath(context, kCGPathFillStroke);
  CGContextRestoreGState(context);
}

CGSize UIButton::titleSize() const {
  const auto title = titleForState(state());
  // The layout methods take a zero size to mean that there is no title.
  if (!title || title->empty()) return CGSizeZero;
  // The fallback equals the font ensureSubviews sets, so measuring also works before the label
  // exists.
  const auto font = titleLabel_ ? titleLabel_->font() : UIFont::boldSystemFontOfSize(15);
  return NSStringDrawing::sizeWithFont(*title, font);
}

CGSize UIButton::imageSize() const {
  const auto image = imageForState(state());
  return image ? image->size() : CGSizeZero;
}

CGRect UIButton::contentRectForBounds(CGRect b) const { return UIEdgeInsetsInsetRect(b, contentInsets_); }

namespace {
// Places a block of `size` in `area` by the control's alignments.
CGRect alignIn(CGRect area, CGSize size, UIControlContentHorizontalAlignment h, UIControlContentVerticalAlignment v) {
  // A size larger than the area gives a negative offset when centred: 120 in 100 starts at -10.
  // Callers reset the x origin for that case.
  CGRect r{area.origin, size};
  switch (h) {
    case UIControlContentHorizontalAlignmentCenter: r.origin.x += (area.size.width - size.width) / 2; break;
    case UIControlContentHorizontalAlignmentRight: r.origin.x += area.size.width - size.width; break;
    case UIControlContentHorizontalAlignmentFill: r.size.width = area.size.width; break;
    case UIControlContentHorizontalAlignmentLeft: break;
  }
  switch (v) {
    case UIControlContentVerticalAlignmentCenter: r.origin.y += (area.size.height - size.height) / 2; break;
    case UIControlContentVerticalAlignmentBottom: r.origin.y += area.size.height - size.height; break;
    case UIControlContentVerticalAlignmentFill: r.size.height = area.size.height; break;
    case UIControlContentVerticalAlignmentTop: break;
  }
  return r;
}
}  // namespace

// With content 100x40, image 20x20, title 50x18 and centred alignment, the block is 70x20 and
// starts at x 15, so the image lands at (15, 10). The title method computes the same block and
// starts at 35.
CGRect UIButton::imageRectForContentRect(CGRect content) const {
  const CGSize image = imageSize();
  if (image == CGSizeZero) return CGRectZero;
  const CGSize title = titleSize();
  // Image and title stand side by side, the pair aligned as one block.
  CGSize block{image.width + title.width, std::max(image.height, title.height)};
  CGRect blockRect = alignIn(content, block, contentHorizontalAlignment(), contentVerticalAlignment());
  // An image larger than the content shrinks to fit it, keeping its shape,
  // and stays inside it: a block wider than the content starts at its left.
  const double scale = std::min({1.0, content.size.width / std::max(1.0, image.width),
                                 content.size.height / std::max(1.0, image.height)});
  // An image of 200x80 in content 100x40 gets scale 0.5. The divisors are at least 1, which rules
  // out division by zero, and the scale stays at or below 1, so small images are not enlarged.
  CGSize fitted{image.width * scale, image.height * scale};
  if (block.width > content.size.width) blockRect.origin.x = content.origin.x;
  // The x position is already settled, hence Left; the full content height is passed so that the
  // vertical alignment acts on the image alone, not on the block.
  CGRect r = alignIn(CGRectMake(blockRect.origin.x, content.origin.y, fitted.width, content.size.height), fitted,
                     UIControlContentHorizontalAlignmentLeft, contentVerticalAlignment());
  if (contentHorizontalAlignment() == UIControlContentHorizontalAlignmentFill && title == CGSizeZero) r = content;
  // Applied last, so the insets move or resize the image without shifting the title.
  return UIEdgeInsetsInsetRect(r, imageInsets_);
}

CGRect UIButton::titleRectForContentRect(CGRect content) const {
  const CGSize title = titleSize();
  if (title == CGSizeZero) return CGRectZero;
  const CGSize image = imageSize();
  CGSize block{image.width + title.width, std::max(image.height, title.height)};
  CGRect blockRect = alignIn(content, block, contentHorizontalAlignment(), contentVerticalAlignment());
  // A block wider than the content starts at the content's left edge, so the
  // title keeps within the content rect (and shrinks or truncates there)
  // instead of hanging out on both sides.
  if (block.width > content.size.width) blockRect.origin.x = content.origin.x;
  const CGFloat left = blockRect.origin.x + image.width;
  // With content 100 wide, image 40 and title 80, the title starts at 40 and is cut to 60. If the
  // image's own width uses up the content, the difference is negative and the width becomes 0.
  const CGFloat width = std::max<CGFloat>(0, std::min(title.width, CGRectGetMaxX(content) - left));
  CGRect r = alignIn(CGRectMake(left, content.origin.y, width, content.size.height), CGSize{width, title.height},
                     UIControlContentHorizontalAlignmentLeft, contentVerticalAlignment());
  return UIEdgeInsetsInsetRect(r, titleInsets_);
}

// Ignores the proposed size. Content insets are added after the comparison with the background: a
// 70x20 block over a 60x30 background gives 70x30, and insets of 5 on each side make it 80x40.
// Title and image insets do not count.
CGSize UIButton::sizeThatFits(CGSize) const {
  const CGSize title = titleSize(), image = imageSize();
  CGSize size{title.width + image.width, std::max(title.height, image.height)};
  if (auto background = backgroundImageForState(state())) {
    size.width = std::max(size.width, background->size().width);
    size.height = std::max(size.height, background->size().height);
  }
  size.width += contentInsets_.left + contentInsets_.right;
  size.height += contentInsets_.top + contentInsets_.bottom;
  return size;
}

void UIButton::layoutSubviews() {
  // Must come first, since the frames below are set through the view pointers.
  ensureSubviews();
  const CGRect b = bounds();
  const CGRect content = contentRectForBounds(b);
  backgroundView_->setFrame(backgroundRectForBounds(b));
  imageView_->setFrame(imageRectForContentRect(content));
  titleLabel_->setFrame(titleRectForContentRect(content));
}
