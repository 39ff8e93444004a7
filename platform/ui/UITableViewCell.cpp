/*
 * Keeps the state of one table row and turns it into subviews, frames and highlights. The setters
 * here store a value, then request layout, update the selection views at once or, for the
 * separator, request a redraw. layoutSubviews does the arranging: backgrounds, editing views and
 * accessory come first, so that the content view can take the width they leave, and the labels and
 * image are then placed inside it. Optional views are made when first needed and kept in members,
 * so one taken off screen returns without being rebuilt. Taps on the editing control and the
 * delete button go to the enclosing table.
 */
#include "ui/UITableViewCell.h"

#include <algorithm>

#include "graphics/CGContext.h"
#include "graphics/NSStringDrawing.h"
#include "ui/UIButton.h"
#include "ui/UITableView.h"
#include "ui/UITableViewCellAccessoryView.h"
#include "ui/UITableViewCellEditingControl.h"
#include "ui/UITableViewCellSelectedBackground.h"

namespace {
constexpr CGFloat kMargin = 10;
constexpr CGFloat kEditingControlWidth = 32;
// A minimum: layoutEditingViews widens the button for a longer title.
constexpr CGFloat kDeleteButtonWidth = 63;
constexpr CGFloat kDeleteButtonHeight = 30;
constexpr CGFloat kDeleteButtonFontSize = 15;

// The table the cell is shown in, if any.
UITableView* tableOf(const UIView& cell) {
  // The table need not be the direct parent, so the walk goes up through every ancestor. The
  // result is a plain pointer that does not keep the table alive.
  for (auto view = cell.superview(); view; view = view->superview()) {
    if (auto table = dynamic_cast<UITableView*>(view.get())) return table;
  }
  return nullptr;
}

}  // namespace

UITableViewCell::UITableViewCell(UITableViewCellStyle style, std::string reuseIdentifier)
    : UIView(CGRectMake(0, 0, 320, 44)), style_(style), reuseIdentifier_(std::move(reuseIdentifier)) {
  setBackgroundColor(UIColor::whiteColor());
}

UITableViewCell::UITableViewCell(CGRect frame) : UIView(frame) { setBackgroundColor(UIColor::whiteColor()); }

// Safe to call repeatedly; contentView() and layoutSubviews both rely on it to make contentView_
// non-null.
void UITableViewCell::setUp() {
  if (contentView_) return;
  contentView_ = UIView::create(bounds());
  contentView_->setBackgroundColor(UIColor::clearColor());
  contentView_->setOpaque(false);
  // Made on first use, possibly after views were added to the cell itself:
  // the content view goes just above the backgrounds, never over those views.
  std::size_t index = 0;
  const auto& views = subviews();
  for (std::size_t i = 0; i < views.size(); ++i) {
    const auto& view = views[i];
    // The last match wins. With subviews background, selected background, button, the index ends
    // at 2 and the content view lands between the selected background and the button.
    if (view == backgroundView_ || view == selectedBackgroundView_ || view == defaultSelectedBackground_)
      index = i + 1;
  }
  insertSubviewAtIndex(contentView_, index);
}

const UIView::Ptr& UITableViewCell::contentView() {
  setUp();
  return contentView_;
}

// Goes through contentView(), so asking for a label also makes the content view. The frame stays
// empty until layoutSubviews places the label.
UILabel::Ptr UITableViewCell::makeLabel(double fontSize, bool bold) {
  auto label = UILabel::create(CGRectZero);
  label->setBackgroundColor(UIColor::clearColor());
  label->setFont(bold ? UIFont::boldSystemFontOfSize(fontSize) : UIFont::systemFontOfSize(fontSize));
  label->setHighlightedTextColor(UIColor::whiteColor());
  contentView()->addSubview(label);
  return label;
}

const UILabel::Ptr& UITableViewCell::textLabel() {
  if (!textLabel_) {
    // Value2 gets 12 points, the default style 20, value1 and subtitle 17.
    const double size = style_ == UITableViewCellStyleValue2 ? 12 : (style_ == UITableViewCellStyleDefault ? 20 : 17);
    textLabel_ = makeLabel(size, true);
    if (style_ == UITableViewCellStyleValue2) {
      textLabel_->setTextAlignment(NSTextAlignmentRight);
      textLabel_->setTextColor(UIColor::colorWithRGBA(0.32, 0.4, 0.57, 1));
    }
    // Layout gives the new label its frame and also, through updateSelectionViews, its highlight
    // if the cell is already lit.
    setNeedsLayout();
  }
  return textLabel_;
}

UILabel::Ptr UITableViewCell::detailTextLabel() {
  if (style_ == UITableViewCellStyleDefault) return nullptr;
  if (!detailTextLabel_) {
    switch (style_) {
      case UITableViewCellStyleValue1:
        detailTextLabel_ = makeLabel(17, false);
        detailTextLabel_->setTextAlignment(NSTextAlignmentRight);
        detailTextLabel_->setTextColor(UIColor::colorWithRGBA(0.22, 0.33, 0.53, 1));
        break;
      case UITableViewCellStyleValue2:
        detailTextLabel_ = makeLabel(15, true);
        break;
      // Only the subtitle style arrives here, as the default style has returned above.
      default:
        detailTextLabel_ = makeLabel(14, false);
        detailTextLabel_->setTextColor(UIColor::grayColor());
        break;
    }
    setNeedsLayout();
  }
  return detailTextLabel_;
}

const UIImageView::Ptr& UITableViewCell::imageView() {
  if (!imageView_) {
    imageView_ = UIImageView::create(CGRectZero);
    // Index 0 keeps the image behind the labels, whichever of them was made first.
    contentView()->insertSubviewAtIndex(imageView_, 0);
    setNeedsLayout();
  }
  return imageView_;
}

// Clears only selection, highlight and delete confirmation. Texts, image, accessories and editing
// state stay as they were, so whoever refills the cell must set them.
void UITableViewCell::prepareForReuse() {
  setSelected(false, false);
  setHighlighted(false, false);
  setShowingDeleteConfirmation(false);
}

void UITableViewCell::setBackgroundView(UIView::Ptr view) {
  if (backgroundView_) backgroundView_->removeFromSuperview();
  backgroundView_ = std::move(view);
  // Index 0 puts it beneath a selected background that is already there.
  if (backgroundView_) insertSubviewAtIndex(backgroundView_, 0);
  setNeedsLayout();
}

void UITableViewCell::setSelectedBackgroundView(UIView::Ptr view) {
  if (selectedBackgroundView_) selectedBackgroundView_->removeFromSuperview();
  selectedBackgroundView_ = std::move(view);
  if (selectedBackgroundView_) {
    if (backgroundView_) {
      // At index 0 it would lie under the background view and be covered by it.
      insertSubviewAboveSubview(selectedBackgroundView_, backgroundView_);
    } else {
      insertSubviewAtIndex(selectedBackgroundView_, 0);
    }
  }
  // Must follow the insertion: it hides or shows the new view at once and switches the default
  // selected background off, or back on if the view was cleared while the cell is lit.
  updateSelectionViews();
  setNeedsLayout();
}

void UITableViewCell::setAccessoryType(UITableViewCellAccessoryType type) {
  accessoryType_ = type;
  setNeedsLayout();
}

void UITableViewCell::setAccessoryView(UIView::Ptr view) {
  // The old view has to go now, because layoutSubviews knows only the current members and could
  // not find it later. The new one is added in layout, where editing and delete confirmation
  // decide whether it shows.
  if (accessoryView_ && accessoryView_ != view) accessoryView_->removeFromSuperview();
  accessoryView_ = std::move(view);
  setNeedsLayout();
}

void UITableViewCell::setEditingAccessoryView(UIView::Ptr view) {
  if (editingAccessoryView_ && editingAccessoryView_ != view) editingAccessoryView_->removeFromSuperview();
  editingAccessoryView_ = std::move(view);
  setNeedsLayout();
}

// The animation flag is ignored; the change shows at once.
void UITableViewCell::setSelected(bool selected, bool) {
  selected_ = selected;
  updateSelectionViews();
}

void UITableViewCell::setHighlighted(bool highlighted, bool) {
  highlighted_ = highlighted;
  updateSelectionViews();
}

void UITableViewCell::setSelectionStyle(UITableViewCellSelectionStyle style) {
  selectionStyle_ = style;
  updateSelectionViews();
}

void UITableViewCell::setSeparatorColor(UIColor::Ptr color) {
  if (separatorColor_ == color) return;
  separatorColor_ = std::move(color);
  setNeedsDisplay();
}

void UITableViewCell::updateSelectionViews() {
  // With selection style none a selected cell is not lit, so its labels, image and built-in
  // accessory stay unhighlighted too.
  const bool lit = (selected_ || highlighted_) && selectionStyle_ != UITableViewCellSelectionStyleNone;
  if (selectedBackgroundView_) selectedBackgroundView_->setHidden(!lit);
  // Without a selected background view of its own the cell shows the
  // style's, made the first time it is needed, above any background view.
  if (lit && !selectedBackgroundView_ && !defaultSelectedBackground_) {
    defaultSelectedBackground_ = UITableViewCellSelectedBackground::create();
    // Sized here because this can run outside a layout pass.
    defaultSelectedBackground_->setFrame(bounds());
    if (backgroundView_) insertSubviewAboveSubview(defaultSelectedBackground_, backgroundView_);
    else insertSubviewAtIndex(defaultSelectedBackground_, 0);
  }
  if (defaultSelectedBackground_) {
    defaultSelectedBackground_->setSelectionStyle(selectionStyle_);
    // A selected background view set by the caller takes precedence; the default one is kept but
    // hidden.
    defaultSelectedBackground_->setHidden(!lit || selectedBackgroundView_ != nullptr);
  }
  if (builtInAccessory_) builtInAccessory_->setHighlighted(lit);
  if (textLabel_) textLabel_->setHighlighted(lit);
  if (detailTextLabel_) detailTextLabel_->setHighlighted(lit);
  if (imageView_) imageView_->setHighlighted(lit);
}

void UITableViewCell::setEditing(bool editing, bool) {
  editing_ = editing;
  // Leaving editing also drops a pending delete confirmation; entering it leaves the confirmation
  // as it is.
  if (!editing) showingDeleteConfirmation_ = false;
  setNeedsLayout();
}

void UITableViewCell::setShowingDeleteConfirmation(bool on) {
  showingDeleteConfirmation_ = on;
  setNeedsLayout();
}

void UITableViewCell::setDeleteConfirmationTitle(std::string title) {
  deleteConfirmationTitle_ = std::move(title);
  if (deleteConfirmationButton_) deleteConfirmationButton_->setTitle(deleteConfirmationTitle_, UIControlStateNormal);
  // The button's width depends on its title, so it has to be measured again.
  setNeedsLayout();
}

void UITableViewCell::setShowsEditingControl(bool on) {
  if (showsEditingControl_ == on) return;
  showsEditingControl_ = on;
  setNeedsLayout();
}

// Adds, updates or removes the editing control and the delete button; a controlWidth of 0 means no
// control. layoutSubviews calls this before it works out the right-hand space, which it reads from
// the button's frame.
void UITableViewCell::layoutEditingViews(CGFloat controlWidth) {
  const CGRect b = bounds();
  if (controlWidth > 0) {
    if (!editingControl_) {
      editingControl_ = UITableViewCellEditingControl::create();
      // The cell owns the control and the control holds this handler, so a strong capture would
      // keep both alive for good. The table is looked up at the tap, since the cell may have moved
      // by then.
      std::weak_ptr<UITableViewCell> weak = std::static_pointer_cast<UITableViewCell>(sharedView());
      editingControl_->addTarget(this, [weak] {
        auto cell = weak.lock();
        auto table = cell ? tableOf(*cell) : nullptr;
        if (table) table->editingControlTappedInCell(cell);
      }, UIControlEventTouchUpInside);
    }
    if (editingControl_->superview().get() != this) addSubview(editingControl_);
    editingControl_->setStyle(editingStyle_);
    editingControl_->setConfirming(showingDeleteConfirmation_);
    editingControl_->setFrame(CGRectMake(0, 0, controlWidth, b.size.height));
  } else if (editingControl_) {
    editingControl_->removeFromSuperview();
  }

  if (showingDeleteConfirmation_) {
    if (!deleteConfirmationButton_) {
      deleteConfirmationButton_ = UIButton::buttonWithType(UIButtonTypeCustom);
      deleteConfirmationButton_->setBackgroundColor(UIColor::colorWithRGBA(0.84, 0.15, 0.13, 1));
      deleteConfirmationButton_->layer()->setCornerRadius(5);
      deleteConfirmationButton_->setTitleColor(UIColor::whiteColor(), UIControlStateNormal);
      deleteConfirmationButton_->titleLabel()->setFont(UIFont::boldSystemFontOfSize(kDeleteButtonFontSize));
      deleteConfirmationButton_->setTitle(deleteConfirmationTitle_, UIControlStateNormal);
      std::weak_ptr<UITableViewCell> weak = std::static_pointer_cast<UITableViewCell>(sharedView());
      deleteConfirmationButton_->addTarget(this, [weak] {
        auto cell = weak.lock();
        auto table = cell ? tableOf(*cell) : nullptr;
        if (table) table->deleteConfirmationTappedInCell(cell);
      }, UIControlEventTouchUpInside);
    }
    // The title's width plus a margin on each side, but at least 63: a title 40 wide gives 63, one
    // 100 wide gives 120.
    const CGFloat width = std::max<CGFloat>(
        kDeleteButtonWidth,
        NSStringDrawing::sizeWithFont(deleteConfirmationTitle_, UIFont::boldSystemFontOfSize(kDeleteButtonFontSize)).width + 2 * kMargin);
    // Leaves 8 points of the row free when it is low: a 44 point row gives 30, a 32 point row 24,
    // and the height never goes below 0.
    const CGFloat height = std::min<CGFloat>(kDeleteButtonHeight, std::max<CGFloat>(0, b.size.height - 8));
    deleteConfirmationButton_->setFrame(
        CGRectMake(b.size.width - kMargin - width, (b.size.height - height) / 2, width, height));
    addSubview(deleteConfirmationButton_);  // on top of everything else
  } else if (deleteConfirmationButton_) {
    deleteConfirmationButton_->removeFromSuperview();
  }
}

void UITableViewCell::layoutSubviews() {
  setUp();
  const CGRect b = bounds();
  if (backgroundView_) backgroundView_->setFrame(b);
  if (selectedBackgroundView_) selectedBackgroundView_->setFrame(b);
  if (defaultSelectedBackground_) defaultSelectedBackground_->setFrame(b);
  updateSelectionViews();

  // Left: room for the editing control; right: the accessory or the delete button.
  const bool showsControl = editing_ && editingStyle_ != UITableViewCellEditingStyleNone && showsEditingControl_;
  // Without indenting, the control still shows but the content makes no room for it. Indentation
  // is added on top: level 2 at width 10 gives 32 + 20 = 52.
  CGFloat left = showsControl && shouldIndentWhileEditing_ ? kEditingControlWidth : 0;
  layoutEditingViews(showsControl ? kEditingControlWidth : 0);
  left += indentationLevel_ * indentationWidth_;

  // Editing has its own accessory pair with no fall back to the normal one, so a cell with only a
  // normal accessory shows none while editing.
  UIView::Ptr accessory = editing_ ? editingAccessoryView_ : accessoryView_;
  const UITableViewCellAccessoryType type = editing_ ? editingAccessoryType_ : accessoryType_;
  if (!accessory && type != UITableViewCellAccessoryNone) {
    const CGSize size = UITableViewCellAccessoryView::sizeForType(type);
    if (!builtInAccessory_) builtInAccessory_ = UITableViewCellAccessoryView::create();
    builtInAccessory_->setType(type);
    builtInAccessory_->setBounds(CGRectMake(0, 0, size.width, size.height));
    accessory = builtInAccessory_;
  }
  // Takes off accessories that lost their place, for instance after editing began. One that has
  // since moved to another parent is left alone.
  for (const auto& candidate : {accessoryView_, editingAccessoryView_, UIView::Ptr(builtInAccessory_)}) {
    if (candidate && candidate != accessory && candidate->superview().get() == this) candidate->removeFromSuperview();
  }
  CGFloat right = 0;
  if (showingDeleteConfirmation_) {
    // The button's left edge marks where the content must end: in a 320 point cell a 63 point
    // button starts at 247, so right is 73.
    right = deleteConfirmationButton_ ? b.size.width - deleteConfirmationButton_->frame().origin.x
                                      : kDeleteButtonWidth + kMargin;
    if (accessory) accessory->removeFromSuperview();
  } else if (accessory) {
    if (accessory->superview().get() != this) addSubview(accessory);
    // The accessory keeps its own size and is only positioned. A disclosure indicator of 10 by 14
    // in a 320 by 44 cell goes to (300, 15) and reserves 30 points.
    const CGSize size = accessory->bounds().size;
    accessory->setFrame(CGRectMake(b.size.width - kMargin - size.width, (b.size.height - size.height) / 2, size.width,
                                   size.height));
    right = size.width + 2 * kMargin;
  }
  contentView_->setFrame(CGRectMake(left, 0, std::max<CGFloat>(0, b.size.width - left - right), b.size.height));

  // From here on frames are in the content view's coordinates, so left and right no longer count.
  const CGSize content = contentView_->bounds().size;
  CGFloat textLeft = kMargin;
  if (imageView_ && imageView_->image()) {
    const CGSize image = imageView_->image()->size();
    // A tall image is limited to the row's height while its width stays: 60 by 80 in a 44 point
    // row gets a 60 by 44 frame, and the text starts at 80.
    const CGFloat height = std::min(image.height, content.height);
    imageView_->setFrame(CGRectMake(kMargin, (content.height - height) / 2, image.width, height));
    textLeft = kMargin * 2 + image.width;
  } else if (imageView_) {
    imageView_->setFrame(CGRectZero);
  }
  const CGFloat textWidth = std::max<CGFloat>(0, content.width - textLeft - kMargin);
  switch (style_) {
    case UITableViewCellStyleDefault:
      if (textLabel_) textLabel_->setFrame(CGRectMake(textLeft, 0, textWidth, content.height));
      break;
    case UITableViewCellStyleSubtitle: {
      // At height 44 the title runs from 4.4 to 24 and the detail from 24 to 39.6, leaving a tenth
      // free above and below.
      const CGFloat top = content.height * 0.1;
      const CGFloat half = content.height * 0.4;
      if (textLabel_) textLabel_->setFrame(CGRectMake(textLeft, top, textWidth, half + 2));
      if (detailTextLabel_) detailTextLabel_->setFrame(CGRectMake(textLeft, top + half + 2, textWidth, half - 2));
      break;
    }
    case UITableViewCellStyleValue1: {
      // The detail takes its natural width first and the title gets the rest: of 300 points, a
      // detail of 80 leaves 220.
      const CGFloat detailWidth =
          detailTextLabel_ ? std::min(textWidth, detailTextLabel_->sizeThatFits(CGSizeZero).width) : 0;
      if (textLabel_) textLabel_->setFrame(CGRectMake(textLeft, 0, std::max<CGFloat>(0, textWidth - detailWidth), content.height));
      if (detailTextLabel_)
        detailTextLabel_->setFrame(CGRectMake(content.width - kMargin - detailWidth, 0, detailWidth, content.height));
      break;
    }
    case UITableViewCellStyleValue2: {
      // The title column is 67 wide, less if the row is narrow. With no image the detail starts at
      // 10 + 67 + 6 = 83.
      const CGFloat titleWidth = std::min<CGFloat>(67, textWidth);
      if (textLabel_) textLabel_->setFrame(CGRectMake(textLeft, 0, titleWidth, content.height));
      if (detailTextLabel_)
        detailTextLabel_->setFrame(CGRectMake(textLeft + titleWidth + 6, 0,
                                              std::max<CGFloat>(0, textWidth - titleWidth - 6), content.height));
      break;
    }
  }
}

void UITableViewCell::drawRect(CGRect) {
  auto c = UIGraphicsGetCurrentContext();
  if (!c || !separatorColor_) return;
  const CGRect b = bounds();
  CGContextSetFillColorWithColor(c, separatorColor_);
  CGContextFillRect(c, CGRectMake(b.origin.x, CGRectGetMaxY(b) - kSeparatorHeight, b.size.width, kSeparatorHeight));
}
