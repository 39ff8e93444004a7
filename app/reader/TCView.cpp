/*
 * Lays out a comment's bubble from two inputs, the frame of the shown image and the size of the
 * area around it. The arrow point comes from the image frame and the comment's fractions, the font
 * from the ratio of image to area, the text size from the font, and the bubble's frame from all of
 * these. Creation runs the whole chain and also fixes the arrow's sides; a later relayout repeats
 * the chain but keeps those sides. The background is found again by its tag, the label through a
 * member.
 */
#include "reader/TCView.h"

#include <algorithm>
#include <cmath>

#include "common/ThemeManager.h"
#include "graphics/NSStringDrawing.h"

namespace {

// The wrap width: ten of the same CJK character.
constexpr char kWrapMeasure[] = "我我我我我我我我我我";
constexpr double kTextPadding = 8;   // label inset 4 on either side
constexpr double kArrowHeight = 24;  // extra height: the arrow and margins
constexpr double kLabelTopUp = 16;   // label top below an arrow on the top edge
constexpr double kLabelTopDown = 4;

}  // namespace

TCView::TCView() : UIView(CGRectZero) {}

TCView::Ptr TCView::create(const TCItem::Ptr& item, CGRect imgFrame, CGRect showRect, bool isMyTC) {
  auto bubble = makeView<TCView>();
  bubble->winSize_ = showRect.size;
  bubble->myItem_ = item;
  bubble->isSelfTC_ = isMyTC;
  bubble->isFriendTC_ = item && item->isFriend;
  bubble->imageFrame_ = imgFrame;
  bubble->showRect_ = showRect;
  bubble->setUserInteractionEnabled(false);
  bubble->setBackgroundColor(UIColor::clearColor());

  // The order matters: the sides are read from the arrow point, the text is measured with the
  // font, and the frame needs both the text size and the sides.
  bubble->computeArrowPoint();
  // A point in the left half makes the bubble grow to the right, one in the upper half makes it
  // hang below the point. A point exactly in the middle counts as right or lower.
  bubble->arrowIsLeft_ = bubble->arrowX_ < bubble->winSize_.width * 0.5;
  bubble->arrowIsUp_ = bubble->arrowY_ < bubble->winSize_.height * 0.5;
  bubble->caculateFontSize();
  const CGSize text = bubble->getStringSize();
  const CGRect frame = bubble->bubbleFrame(text);
  bubble->setFrame(frame);

  auto background = UIImageView::create(CGRectMake(0, 0, frame.size.width, frame.size.height));
  background->setTag(kBackgroundTag);
  background->setImage(bubble->getBgImage());
  bubble->addSubview(background);

  auto label = UILabel::create(
      CGRectMake(4, bubble->arrowIsUp_ ? kLabelTopUp : kLabelTopDown, text.width, text.height));
  label->setText(item ? item->textStr : "");
  label->setBackgroundColor(UIColor::clearColor());
  label->setFont(bubble->myFont_);
  label->setTextColor(UIColor::blackColor());
  label->setLineBreakMode(NSLineBreakByWordWrapping);
  label->setTextAlignment(NSTextAlignmentLeft);
  label->setNumberOfLines(bubble->labelLines(text));
  bubble->addSubview(label);
  bubble->myLabel_ = label;
  return bubble;
}

void TCView::computeArrowPoint() {
  // Without an item the arrow falls on the image's top-left corner.
  const float xPercent = myItem_ ? myItem_->xPercent : 0;
  const float yPercent = myItem_ ? myItem_->yPercent : 0;
  arrowX_ = imageFrame_.origin.x + imageFrame_.size.width * xPercent;
  arrowY_ = imageFrame_.origin.y + imageFrame_.size.height * yPercent;
}

void TCView::caculateFontSize() {
  double ratio = 0;
  // An area without size leaves the ratio at 0, which the clamp turns into the smallest font. An
  // image as wide as the area and no taller gives 12; at twice that size the 24 is cut to 20.
  if (winSize_.width > 0 && winSize_.height > 0)
    ratio = std::max(imageFrame_.size.width / winSize_.width, imageFrame_.size.height / winSize_.height);
  const double size = std::clamp(kBaseFontSize * ratio, kMinFontSize, kMaxFontSize);
  myFont_ = UIFont::systemFontOfSize(size);
}

CGSize TCView::getStringSize() const {
  if (!myItem_ || myItem_->textStr.empty()) return CGSizeZero;
  const double wrap = NSStringDrawing::sizeWithFont(kWrapMeasure, myFont_).width;
  // The height of 99999 is in effect no limit, so only the width forces line breaks.
  return NSStringDrawing::sizeWithFont(myItem_->textStr, myFont_, CGSizeMake(wrap, 99999), NSLineBreakByWordWrapping);
}

CGRect TCView::bubbleFrame(CGSize text) const {
  // An image 320 wide sets a minimum width of 64. Text of 100 x 30 gives a bubble of 108 x 54;
  // with the arrow at (200, 300) on the lower right, its origin is (200 - 96, 300 - 54) = (104,
  // 246), which leaves the tip 12 from the right side.
  const double width = std::max(text.width + kTextPadding, imageFrame_.size.width / 5);
  const double height = text.height + kArrowHeight;
  const double x = arrowIsLeft_ ? arrowX_ - kArrowInset : arrowX_ - (width - kArrowInset);
  const double y = arrowIsUp_ ? arrowY_ : arrowY_ - height;
  return CGRectMake(x, y, width, height);
}

int TCView::labelLines(CGSize text) const {
  const double point = myFont_ ? myFont_->pointSize() : kBaseFontSize;
  // Dividing by the point size rather than the line height tends to overestimate the lines, as a
  // line is usually taller than its point size. Empty text gives 0, which a UILabel takes as no
  // limit.
  return point > 0 ? static_cast<int>(text.height / point) : 0;
}

std::string TCView::backgroundImageName(bool isSelf, bool isFriend, bool arrowIsUp, bool arrowIsLeft) {
  // The user's own comment wins over the friend flag when both are set.
  const char* colour = isSelf ? "red" : (isFriend ? "yellow" : "blue");
  return std::string("tcBg_") + colour + (arrowIsUp ? "_up" : "_down") + (arrowIsLeft ? "_left" : "_right");
}

UIImage::Ptr TCView::getBgImage() const {
  auto image = ThemeManager::sharedInstance().imageNamed(
      backgroundImageName(isSelfTC_, isFriendTC_, arrowIsUp_, arrowIsLeft_));
  if (!image) return nullptr;
  const CGSize size = image->size();
  // The caps of one third keep the corners and the arrow end unstretched while the middle grows
  // with the text.
  return image->stretchableImageWithLeftCapWidth(static_cast<int>(size.width / 3), static_cast<int>(size.height / 3));
}

UIImageView::Ptr TCView::backgroundView() const {
  for (const auto& child : subviews()) {
    if (child->tag() == kBackgroundTag) return std::dynamic_pointer_cast<UIImageView>(child);
  }
  return nullptr;
}

void TCView::setTCPositionWithimgFrame(CGRect imgFrame, CGSize winSize) {
  imageFrame_ = imgFrame;
  winSize_ = winSize;
  caculateFontSize();
  const CGSize text = getStringSize();
  computeArrowPoint();
  const CGRect frame = bubbleFrame(text);
  setFrame(frame);
  // The bubble and its background take the new size at once; only the label's change is animated
  // below.
  if (auto background = backgroundView()) background->setFrame(CGRectMake(0, 0, frame.size.width, frame.size.height));
  auto label = myLabel_;
  if (!label) return;
  auto font = myFont_;
  const int lines = labelLines(text);
  // The block holds its own references to label and font, so it does not depend on the bubble
  // staying alive. The label keeps its y because that depends only on the arrow's vertical side,
  // which relayout leaves alone.
  UIView::animateWithDuration(kRelayoutDuration, [label, font, lines, text] {
    label->setFont(font);
    label->setNumberOfLines(lines);
    label->setFrame(CGRectMake(4, label->frame().origin.y, text.width, text.height));
  });
}

bool TCView::arrowInside(CGRect area) const {
  // With half-open edges, a point on the border between two adjoining areas belongs to just one of
  // them. The area must be in the same coordinates as the image frame.
  return arrowX_ >= area.origin.x && arrowX_ < area.origin.x + area.size.width && arrowY_ >= area.origin.y &&
         arrowY_ < area.origin.y + area.size.height;
}
