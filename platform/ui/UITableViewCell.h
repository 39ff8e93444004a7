#pragma once
// UITableViewCell: one row of a table view. Its labels and image view are
// made on first use and live in the content view; the accessory stands at the
// right; the selected background (a view of the cell's own, else the
// selection style's blue or grey) shows while the cell is selected or
// highlighted (unless the selection style is none). The table gives the cell
// its separator colour; the cell draws the line along its bottom edge.

#include <memory>
#include <string>

#include "ui/UIImageView.h"
#include "ui/UILabel.h"
#include "ui/UIView.h"

class UIButton;
class UITableViewCellAccessoryView;
class UITableViewCellEditingControl;
class UITableViewCellSelectedBackground;

enum UITableViewCellStyle : int {
  UITableViewCellStyleDefault = 0,
  UITableViewCellStyleValue1 = 1,
  UITableViewCellStyleValue2 = 2,
  UITableViewCellStyleSubtitle = 3,
};

enum UITableViewCellAccessoryType : int {
  UITableViewCellAccessoryNone = 0,
  UITableViewCellAccessoryDisclosureIndicator = 1,
  UITableViewCellAccessoryDetailDisclosureButton = 2,
  UITableViewCellAccessoryCheckmark = 3,
};

enum UITableViewCellSelectionStyle : int {
  UITableViewCellSelectionStyleNone = 0,
  UITableViewCellSelectionStyleBlue = 1,
  UITableViewCellSelectionStyleGray = 2,
};

enum UITableViewCellEditingStyle : int {
  UITableViewCellEditingStyleNone = 0,
  UITableViewCellEditingStyleDelete = 1,
  UITableViewCellEditingStyleInsert = 2,
};

class UITableViewCell : public UIView {
 public:
  using Ptr = std::shared_ptr<UITableViewCell>;

  static Ptr create(UITableViewCellStyle style, std::string reuseIdentifier) {
    return makeView<UITableViewCell>(style, std::move(reuseIdentifier));
  }
  UITableViewCell(UITableViewCellStyle style, std::string reuseIdentifier);
  // For cells loaded from layout files: default style, no reuse identifier.
  explicit UITableViewCell(CGRect frame = CGRectMake(0, 0, 320, 44));

  UITableViewCellStyle style() const { return style_; }
  const std::string& reuseIdentifier() const { return reuseIdentifier_; }
  void setReuseIdentifier(std::string identifier) { reuseIdentifier_ = std::move(identifier); }
  // Called when the table hands the cell out again from its reuse pool.
  virtual void prepareForReuse();

  // Holds the cell's content (the views of a layout-loaded cell too); it
  // lies behind views added to the cell itself and is sized in layout.
  const UIView::Ptr& contentView();
  // Made on first use (subtitle, value1 and value2 have a detail label).
  const UILabel::Ptr& textLabel();
  // nullptr for the default style.
  UILabel::Ptr detailTextLabel();
  const UIImageView::Ptr& imageView();
  bool hasTextLabel() const { return textLabel_ != nullptr; }

  const UIView::Ptr& backgroundView() const { return backgroundView_; }
  void setBackgroundView(UIView::Ptr view);
  const UIView::Ptr& selectedBackgroundView() const { return selectedBackgroundView_; }
  void setSelectedBackgroundView(UIView::Ptr view);

  UITableViewCellAccessoryType accessoryType() const { return accessoryType_; }
  void setAccessoryType(UITableViewCellAccessoryType type);
  // A custom accessory replaces the accessory type's own.
  const UIView::Ptr& accessoryView() const { return accessoryView_; }
  void setAccessoryView(UIView::Ptr view);
  UITableViewCellAccessoryType editingAccessoryType() const { return editingAccessoryType_; }
  void setEditingAccessoryType(UITableViewCellAccessoryType type) { editingAccessoryType_ = type; setNeedsLayout(); }
  const UIView::Ptr& editingAccessoryView() const { return editingAccessoryView_; }
  void setEditingAccessoryView(UIView::Ptr view);

  UITableViewCellSelectionStyle selectionStyle() const { return selectionStyle_; }
  void setSelectionStyle(UITableViewCellSelectionStyle style);
  bool isSelected() const { return selected_; }
  void setSelected(bool selected) { setSelected(selected, false); }
  virtual void setSelected(bool selected, bool animated);
  bool isHighlighted() const { return highlighted_; }
  void setHighlighted(bool highlighted) { setHighlighted(highlighted, false); }
  virtual void setHighlighted(bool highlighted, bool animated);
  bool isEditing() const { return editing_; }
  void setEditing(bool editing) { setEditing(editing, false); }
  virtual void setEditing(bool editing, bool animated);
  // True while the delete confirmation button shows on this cell (after a
  // swipe across the row, or a tap on its delete control in editing mode).
  bool showingDeleteConfirmation() const { return showingDeleteConfirmation_; }
  void setShowingDeleteConfirmation(bool on);
  // Set by the table: the confirmation button's title ("Delete" by default).
  const std::string& deleteConfirmationTitle() const { return deleteConfirmationTitle_; }
  void setDeleteConfirmationTitle(std::string title);
  // Set by the table: whether editing shows the round control on the left
  // (editing mode) or not (a row swiped to delete).
  bool showsEditingControl() const { return showsEditingControl_; }
  void setShowsEditingControl(bool on);
  // The round delete or insert control, on show while editing (nullptr
  // before the cell first edits), and the red confirmation button (nullptr
  // before it first shows). Taps on them reach the cell's table.
  std::shared_ptr<UITableViewCellEditingControl> editingControl() const { return editingControl_; }
  std::shared_ptr<UIButton> deleteConfirmationButton() const { return deleteConfirmationButton_; }
  bool showsReorderControl() const { return showsReorderControl_; }
  void setShowsReorderControl(bool on) { showsReorderControl_ = on; }
  long indentationLevel() const { return indentationLevel_; }
  void setIndentationLevel(long level) { indentationLevel_ = level; setNeedsLayout(); }
  CGFloat indentationWidth() const { return indentationWidth_; }
  void setIndentationWidth(CGFloat width) { indentationWidth_ = width; setNeedsLayout(); }
  bool shouldIndentWhileEditing() const { return shouldIndentWhileEditing_; }
  void setShouldIndentWhileEditing(bool on) { shouldIndentWhileEditing_ = on; }

  // Set by the table: the editing style the cell shows while editing.
  UITableViewCellEditingStyle editingStyle() const { return editingStyle_; }
  void setEditingStyle(UITableViewCellEditingStyle style) { editingStyle_ = style; setNeedsLayout(); }

  // Set by the table: the colour of the line along the cell's bottom edge
  // (nullptr: no line).
  const UIColor::Ptr& separatorColor() const { return separatorColor_; }
  void setSeparatorColor(UIColor::Ptr color);
  // The separator line's thickness in points.
  static constexpr CGFloat kSeparatorHeight = 1;

  void layoutSubviews() override;
  void drawRect(CGRect rect) override;

 private:
  void setUp();
  void updateSelectionViews();
  UILabel::Ptr makeLabel(double fontSize, bool bold);
  void layoutEditingViews(CGFloat controlWidth);

  UITableViewCellStyle style_ = UITableViewCellStyleDefault;
  std::string reuseIdentifier_;
  UIView::Ptr contentView_;
  UILabel::Ptr textLabel_;
  UILabel::Ptr detailTextLabel_;
  UIImageView::Ptr imageView_;
  UIView::Ptr backgroundView_;
  UIView::Ptr selectedBackgroundView_;
  UIView::Ptr accessoryView_;
  UIView::Ptr editingAccessoryView_;
  std::shared_ptr<UITableViewCellAccessoryView> builtInAccessory_;
  std::shared_ptr<UITableViewCellEditingControl> editingControl_;
  std::shared_ptr<UIButton> deleteConfirmationButton_;
  std::string deleteConfirmationTitle_ = "Delete";
  // Shown while lit when no selected background view is set.
  std::shared_ptr<UITableViewCellSelectedBackground> defaultSelectedBackground_;
  UIColor::Ptr separatorColor_;
  UITableViewCellAccessoryType accessoryType_ = UITableViewCellAccessoryNone;
  UITableViewCellAccessoryType editingAccessoryType_ = UITableViewCellAccessoryNone;
  UITableViewCellSelectionStyle selectionStyle_ = UITableViewCellSelectionStyleBlue;
  UITableViewCellEditingStyle editingStyle_ = UITableViewCellEditingStyleNone;
  bool selected_ = false;
  bool highlighted_ = false;
  bool editing_ = false;
  bool showingDeleteConfirmation_ = false;
  bool showsEditingControl_ = true;
  bool showsReorderControl_ = false;
  bool shouldIndentWhileEditing_ = true;
  long indentationLevel_ = 0;
  CGFloat indentationWidth_ = 10;
};
