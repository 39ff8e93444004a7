#pragma once
// The speech bubble of one roast comment over the page image. Its arrow
// points at the comment's point on the image; its font follows how large
// the image is shown; its colour says whose comment it is (red: the user's
// own, yellow: a friend's, blue: anyone else's). The side the bubble grows
// to is fixed at creation by the half of the area the point lies in, so a
// bubble never flips while the image moves.
//
// The bubble takes no touches itself: the page view hit-tests taps.

#include <memory>
#include <string>

#include "graphics/Geometry.h"
#include "graphics/UIFont.h"
#include "graphics/UIImage.h"
#include "reader/TCItem.h"
#include "ui/UIImageView.h"
#include "ui/UILabel.h"
#include "ui/UIView.h"

class TCView : public UIView {
 public:
  using Ptr = std::shared_ptr<TCView>;

  static constexpr int kBackgroundTag = 50;
  static constexpr double kBaseFontSize = 12;
  static constexpr double kMinFontSize = 8;
  static constexpr double kMaxFontSize = 20;
  // Where the arrow's tip sits from the bubble's near side.
  static constexpr double kArrowInset = 12;
  static constexpr double kRelayoutDuration = 0.7;

  // initWithTextItem:imgFrame:showRect:isMyTC:
  static Ptr create(const TCItem::Ptr& item, CGRect imgFrame, CGRect showRect, bool isMyTC);
  TCView();

  // Lays the bubble out again for a new image frame and area size; the
  // arrow's sides and the background stay as they were.
  void setTCPositionWithimgFrame(CGRect imgFrame, CGSize winSize);

  // The background for the present flags ("tcBg_<colour>_<up|down>_<left|right>").
  UIImage::Ptr getBgImage() const;
  static std::string backgroundImageName(bool isSelf, bool isFriend, bool arrowIsUp, bool arrowIsLeft);
  // Sets myFont from the image frame's size against the area's.
  void caculateFontSize();
  // The text's size wrapped at the width of ten CJK characters.
  CGSize getStringSize() const;

  const UILabel::Ptr& myLabel() const { return myLabel_; }
  const UIFont::Ptr& myFont() const { return myFont_; }
  const TCItem::Ptr& myItem() const { return myItem_; }
  CGRect imageFrame() const { return imageFrame_; }
  CGRect showRect() const { return showRect_; }
  CGSize winSize() const { return winSize_; }
  bool arrowIsUp() const { return arrowIsUp_; }
  bool arrowIsLeft() const { return arrowIsLeft_; }
  bool isSelfTC() const { return isSelfTC_; }
  bool isFriendTC() const { return isFriendTC_; }
  bool isSelect() const { return isSelect_; }
  void setIsSelect(bool selected) { isSelect_ = selected; }
  double arrowX() const { return arrowX_; }
  double arrowY() const { return arrowY_; }
  CGSize imgOriginSize() const { return imgOriginSize_; }
  void setImgOriginSize(CGSize size) { imgOriginSize_ = size; }
  UIImageView::Ptr backgroundView() const;
  // The arrow point within `area` by the overlay's rule: left and top edges
  // in, right and bottom edges out.
  bool arrowInside(CGRect area) const;

 private:
  void computeArrowPoint();
  // The bubble's frame from the text size and the arrow point.
  CGRect bubbleFrame(CGSize text) const;
  int labelLines(CGSize text) const;

  UILabel::Ptr myLabel_;
  UIFont::Ptr myFont_;
  TCItem::Ptr myItem_;
  CGRect imageFrame_ = CGRectZero;
  CGRect showRect_ = CGRectZero;
  CGSize winSize_ = CGSizeZero;
  bool arrowIsUp_ = false;
  bool arrowIsLeft_ = false;
  bool isSelfTC_ = false;
  bool isFriendTC_ = false;
  bool isSelect_ = false;
  double arrowX_ = 0;
  double arrowY_ = 0;
  CGSize imgOriginSize_ = CGSizeZero;
};
