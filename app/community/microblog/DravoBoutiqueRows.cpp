// The boutique feed's rows: the table, the row height rule with the heights
// stored in the records, filling a cell from the "DravoBoutiqueCells"
// layout, the repost panel, and the taps to the author's page, the picture
// viewers, the post's comments and the share sheet.

#include <algorithm>

#include "QuoralSDK/Additions/NSDictionary+Additions.h"
#include "QuoralSDK/Additions/NSObject+RefTag.h"
#include "QuoralSDK/Additions/NSString+HTML.h"
#include "QuoralSDK/URLHelper.h"
#include "common/ThemeImageView.h"
#include "common/ThemeManager.h"
#include "common/Utils.h"
#include "common/WebViewController.h"
#include "community/microblog/DravoAvatarLoader.h"
#include "community/microblog/DravoBoutiqueViewController.h"
#include "community/microblog/DravoCommentViewController.h"
#include "community/microblog/DravoPlayerViewController.h"
#include "community/microblog/GIFPlayViewController.h"
#include "community/share/SharePlatformListViewController.h"
#include "foundation/TextEncoding.h"
#include "shell/AppContext.h"
#include "shell/AppDelegate.h"
#include "shell/UIBGNavigationController.h"
#include "ui/LayoutLoader.h"
#include "ui/UIImageView.h"
#include "ui/UILabel.h"
#include "ui/UINavigationController.h"
#include "ui/UITapGestureRecognizer.h"

namespace {

// Keys the row code writes into the records besides the heights the feed
// reply format names: the laid-out text heights, so that filling a row
// measures nothing.
constexpr char kCellHeightKey[] = "custom_cell_height";
// Written by calculateCellHeight into the post and the reposted post separately. The filling code
// reads it back and falls back to the full picture width when it is missing.
constexpr char kPictureHeightKey[] = "calculate_height";
// Its presence, not its value, marks a record as measured: a stored 0 is returned as it is and not
// measured again.
constexpr char kTextHeightKey[] = "calculate_text_height";
constexpr double kFontSize = 14;
constexpr double kLineSpacing = 3;
// Distance from the row's bottom edge to the top of the comment and share buttons: in a row 200
// high they start at y = 158.
constexpr double kButtonsFromBottom = 42;

// Counts whole-row calculations, one for each calculateCellHeight call, and not single text
// measurements. A row whose stored height is reused leaves it unchanged.
int measurements = 0;

const Json* objectAt(const Json& record, const char* key) {
  return NSDictionaryAdditions::dictionaryValueForKey(record, key);
}
Json* objectAt(Json& record, const char* key) {
  // The cast is sound because the record came in as non-const, so the object found inside it may
  // be changed too. Null still means that there is no such object.
  return const_cast<Json*>(NSDictionaryAdditions::dictionaryValueForKey(record, key));
}

std::string text(const Json& record, const char* key) { return NSDictionaryAdditions::stringValueForKey(record, key, ""); }

// A picture or avatar address of a record: "" when missing or longer than an
// address can be (such a picture is neither shown nor asked for).
std::string pictureAddress(const Json& record, const char* key) {
  return URLHelper::addressFromReply(text(record, key));
}

std::string plainName(const Json& user) {
  return NSStringHTML::stringByConvertingHTMLToPlainText(text(user, "name"));
}

// The reposted post when it holds a "user" (shown in a panel), else null.
const Json* shownRepost(const Json& post) {
  const Json* retweeted = objectAt(post, "retweeted_status");
  return retweeted && objectAt(*retweeted, "user") ? retweeted : nullptr;
}

// The cell a view lies in.
std::shared_ptr<UITableViewCell> cellOf(std::shared_ptr<UIView> view) {
  // The climb starts at the view itself, so a cell finds itself. A null view, or one whose
  // ancestors include no cell, gives null.
  while (view) {
    if (auto cell = std::dynamic_pointer_cast<UITableViewCell>(view)) return cell;
    view = view->superview();
  }
  return nullptr;
}

CoreTextLabel& measuringLabel() {
  // One label per thread, built on first use and then reused for every measurement on that thread.
  // Its font, line spacing and alignment have to stay equal to those of the labels built for
  // display in parseItemToCell and retweetedViewWithInfo; if they differ, the stored heights no
  // longer fit the drawn text.
  static thread_local CoreTextLabel::Ptr label = [] {
    auto made = CoreTextLabel::create();
    made->setFont(Utils::coreTextFontWithSize(kFontSize));
    made->setLineSpacing(kLineSpacing);
    made->setTextAlignment(kCTTextAlignmentLeft);
    return made;
  }();
  return *label;
}

// A picture's height in a row: its size, else the item's thumbnail size
// (defaulting to the allowed width) through the size rule.
double pictureHeight(const Json& sized, const Json& item, double allowWidth) {
  double w = NSDictionaryAdditions::floatValueForKey(sized, "bmiddle_pic_width", 0);
  double h = NSDictionaryAdditions::floatValueForKey(sized, "bmiddle_pic_height", 0);
  // One missing side is enough to discard both. A thumbnail of 120 x 90 with 200 allowed becomes
  // 200 x 150, which gives a height of 150 before the minimum is applied. With no thumbnail size
  // either, both sides default to the allowed width and the picture is square.
  if (w == 0 || h == 0) {
    const CGSize size = DravoBoutiqueViewController::calculateImageSize(
        NSDictionaryAdditions::floatValueForKey(item, "thumbnail_pic_width", allowWidth),
        NSDictionaryAdditions::floatValueForKey(item, "thumbnail_pic_height", allowWidth), allowWidth);
    w = size.width;
    h = size.height;
  }
  return DravoBoutiqueViewController::calculateImageHeight(w, h, allowWidth);
}

// The stored text height of a record, measured (and stored) when missing.
double storedTextHeight(Json& record, const std::string& content, const std::string& user, double width) {
  // The width and user name are not part of the key, so a stored height holds only for the values
  // it was first measured with. That works because a post is measured at kTextWidth without a name
  // and a reposted post at kRepostTextWidth with its author's name. Code that changes a record's
  // text has to drop this key as well.
  if (record.contains(kTextHeightKey)) return NSDictionaryAdditions::floatValueForKey(record, kTextHeightKey, 0);
  const double height = DravoBoutiqueViewController::textHeight(content, user, width);
  record[kTextHeightKey] = height;
  return height;
}

}  // namespace

// ---------------------------------------------------------------- heights

int DravoBoutiqueViewController::measureCount() { return measurements; }

// Fits the size to the allowed width in both directions, so small pictures grow: 100 x 50 with 200
// allowed gives 200 x 100. An allowed width of 0 means no limit and returns the size untouched. A
// zero side gives a square, which also keeps the division below away from zero.
CGSize DravoBoutiqueViewController::calculateImageSize(double width, double height, double allowWidth) {
  if (allowWidth == 0) return CGSizeMake(width, height);
  if (width == 0 || height == 0) return CGSizeMake(allowWidth, allowWidth);
  return CGSizeMake(allowWidth, allowWidth * height / width);
}

// Unlike calculateImageSize this only shrinks: with 200 allowed, 400 x 300 gives 150, while 100 x
// 300 keeps its 300. A zero side gives the allowed width as height. The minimum height applies to
// all of these, but not when the allowed width is 0, where the height goes back unchanged.
double DravoBoutiqueViewController::calculateImageHeight(double width, double height, double allowWidth) {
  if (allowWidth == 0) return height;
  double result = height;
  if (width == 0 || height == 0) {
    result = allowWidth;
  } else if (width > allowWidth) {
    result = allowWidth * height / width;
  }
  return std::max(result, kMinimumPictureHeight);
}

void DravoBoutiqueViewController::setCoreTextLable(CoreTextLabel& label, const std::string& content,
                                                   const std::string& user) {
  if (user.empty()) {
    label.setText(content);
    // Labels are reused, both the measuring one and those in cells, so the block of an earlier
    // text with a name has to go. Otherwise it could colour the start of this text.
    label.setMasCreatedBlock(nullptr);
    return;
  }
  label.setText("@" + user + "：" + content);
  // Attribute ranges count UTF-16 units, so the byte length of the name would reach too far for
  // names outside ASCII. For "Tom" this is 3 + 1 = 4, which covers "@Tom" and leaves the colon in
  // the text colour.
  const std::size_t named = TextEncoding::utf16Length(user) + 1;
  label.setMasCreatedBlock([named](NSMutableAttributedString& string) {
    // Clamped to the string the block is given, so the range cannot run past its end.
    const std::size_t length = std::min(named, string.length());
    string.addAttribute(kCTForegroundColorAttributeName, ThemeManager::sharedInstance().highlightColor(),
                        NSMakeRange(0, length));
  });
}

double DravoBoutiqueViewController::textHeight(const std::string& content, const std::string& user, double width) {
  CoreTextLabel& label = measuringLabel();
  setCoreTextLable(label, content, user);
  // The height limit is large enough to be no limit in practice, so the width alone decides where
  // lines break.
  return label.sizeThatFits(CGSizeMake(width, 999999)).height;
}

CGFloat DravoBoutiqueViewController::calculateCellHeight(Json& item) {
  // Adds up the blocks that parseItemToCell later places, so a gap changed in one has to change in
  // the other. A post with a text 50 high and a picture 150 high takes kRowHeader + 51 + 160 +
  // kRowFooter. The text and picture heights are stored in the records on the way, but the total
  // is only returned; heightForRowAtIndexPath stores that.
  ++measurements;
  double height = kRowHeader;
  Json* post = objectAt(item, "content");
  // A row that cannot show its post shows nothing (and takes no more room).
  if (!post || !objectAt(*post, "user")) return kRowHeader + kRowFooter;
  const std::string body = text(*post, "text");
  if (!body.empty()) height += storedTextHeight(*post, body, "", kTextWidth) + 1;
  if (!pictureAddress(*post, "bmiddle_pic").empty()) {
    // The item stands in both places here: for the post's own picture the size and the thumbnail
    // size are both read from the item, not from the post inside it. The result is stored in the
    // post, where the filling code looks for it.
    const double picture = pictureHeight(item, item, kPictureWidth);
    (*post)[kPictureHeightKey] = picture;
    height += picture + 10;
  }
  if (const Json* shown = shownRepost(*post)) {
    // The repost lies inside the item, which is mutable here; shownRepost merely hands it out as
    // const. The heights below are written into it.
    Json& retweeted = *const_cast<Json*>(shown);
    // With a text of height T and a picture of height P the finished panel is T + P + 33 high,
    // while this branch adds T + P + 11 plus kRepostHeader. A change to the panel's margins in
    // retweetedViewWithInfo therefore needs a look at kRepostHeader too.
    height += kRepostHeader;
    const std::string inner = text(retweeted, "text");
    if (!inner.empty()) {
      // The user can be dereferenced without a check because shownRepost returns only reposts that
      // hold one. The name has to be part of the measurement, as it is drawn in front of the text
      // and can push it onto another line.
      height += storedTextHeight(retweeted, inner, plainName(*objectAt(retweeted, "user")), kRepostTextWidth) + 1;
    }
    if (!pictureAddress(retweeted, "bmiddle_pic").empty()) {
      const double picture = pictureHeight(retweeted, item, kRepostPictureWidth);
      retweeted[kPictureHeightKey] = picture;
      height += picture + 10;
    }
  }
  return height + kRowFooter;
}

// ---------------------------------------------------------------- table

long DravoBoutiqueViewController::numberOfRowsInSection(UITableView&, long) { return static_cast<long>(items_.size()); }

CGFloat DravoBoutiqueViewController::heightForRowAtIndexPath(UITableView&, const NSIndexPath& indexPath) {
  const auto row = static_cast<std::size_t>(indexPath.row);
  // A row past the end of the list gets the height of an empty row, in step with parseItemToCell,
  // which clears the cell for such an index.
  if (row >= items_.size()) return kRowHeader + kRowFooter;
  Json& item = *items_[row];
  const double stored = NSDictionaryAdditions::floatValueForKey(item, kCellHeightKey, 0);
  // Only a positive height counts as stored; a missing one reads as 0 and leads to a calculation.
  if (stored > 0) return stored;
  const double height = calculateCellHeight(item);
  // Kept in the record and not by row number, so the height stays right when records are added in
  // front and the rows move.
  item[kCellHeightKey] = height;
  return height;
}

std::shared_ptr<UITableViewCell> DravoBoutiqueViewController::makeCell() {
  auto loaded = LayoutLoader::load(kCellsLayout, nullptr);
  std::shared_ptr<UITableViewCell> cell;
  // The layout file's first root is the cell and its second is the repost panel, which
  // retweetedViewWithInfo takes; their order in the file matters.
  if (loaded.ok() && !loaded.value().empty()) cell = std::dynamic_pointer_cast<UITableViewCell>(loaded.value()[0]);
  // A bare cell still works when the layout cannot be used. The filling code checks each tagged
  // view before using it and creates the text label and the picture itself, so such a row only
  // lacks the avatar, name, source and buttons.
  if (!cell) cell = UITableViewCell::create(UITableViewCellStyleDefault, kCellReuseIdentifier);
  cell->setSelectionStyle(UITableViewCellSelectionStyleNone);
  cell->setSelectedBackgroundView(Utils::makeCellSelectBgWithHeight(cell->frame().size.height));
  return cell;
}

std::shared_ptr<UITableViewCell> DravoBoutiqueViewController::cellForRowAtIndexPath(UITableView& tableView,
                                                                                   const NSIndexPath& indexPath) {
  auto cell = tableView.dequeueReusableCellWithIdentifier(kCellReuseIdentifier);
  if (!cell) cell = makeCell();
  // Runs for new and reused cells alike, so filling has to set or clear everything an earlier row
  // may have left behind.
  parseItemToCell(cell, static_cast<std::size_t>(indexPath.row));
  return cell;
}

void DravoBoutiqueViewController::didSelectRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) {
  tableView.deselectRowAtIndexPath(indexPath, true);
}

// ---------------------------------------------------------------- filling

std::shared_ptr<DravoContentImageView> DravoBoutiqueViewController::pictureView(const UIView::Ptr& parent, int tag,
                                                                               CGRect frame) {
  // Searched by tag through all descendants, so the post's picture and the panel's picture need
  // different tags: the old panel is still in the cell when the post's picture is looked up. The
  // frame passed in counts only when the view is created, and callers set the real one before
  // showing a picture.
  auto picture = std::dynamic_pointer_cast<DravoContentImageView>(parent->viewWithTag(tag));
  if (!picture) {
    picture = DravoContentImageView::create(frame, progressCache_);
    picture->setTag(tag);
    parent->addSubview(picture);
  }
  return picture;
}

void DravoBoutiqueViewController::setButtonAction(const std::shared_ptr<UIButton>& button,
                                                  void (DravoBoutiqueViewController::*action)(const std::shared_ptr<UIView>&)) {
  // Cells are reused, so without this each fill would add another handler and one tap would run
  // the action several times.
  button->removeTarget(this, UIControlEventTouchUpInside);
  auto weak = weakSelf();
  // The button owns the handler, so a strong pointer to the button inside it would be a cycle that
  // keeps both alive. The controller is held weakly for the same reason.
  std::weak_ptr<UIButton> weakButton = button;
  button->addTarget(this, [weak, weakButton, action] {
    auto self = weak.lock();
    auto sender = weakButton.lock();
    if (self && sender) (self.get()->*action)(sender);
  }, UIControlEventTouchUpInside);
}

void DravoBoutiqueViewController::setPictureTap(const std::shared_ptr<DravoContentImageView>& picture,
                                                void (DravoBoutiqueViewController::*action)(const std::shared_ptr<UIView>&)) {
  // A copy of the list, because the loop removes entries from the view's own list while walking
  // it. Old recognizers have to go, or a reused picture would answer one tap several times.
  const auto old = picture->gestureRecognizers();
  for (const auto& recognizer : old) picture->removeGestureRecognizer(recognizer);
  auto weak = weakSelf();
  picture->addGestureRecognizer(UITapGestureRecognizer::create(this, [weak, action](UIGestureRecognizer& tap) {
    auto self = weak.lock();
    // The tapped picture itself is handed on as the sender, which is how the tap handlers reach
    // its loaded image and the cell around it.
    if (auto view = tap.view(); self && view) (self.get()->*action)(view);
  }));
  // Image views in UIKit start with touches switched off, and a recognizer on such a view gets no
  // taps.
  picture->setUserInteractionEnabled(true);
}

void DravoBoutiqueViewController::clearCell(const std::shared_ptr<UITableViewCell>& cell) {
  if (auto avatar = std::dynamic_pointer_cast<UIButton>(cell->viewWithTag(kAvatarTag))) {
    // The empty URL puts the placeholder back and also makes the button ignore a download still
    // running for an earlier row.
    DravoAvatarLoader::loadIntoButton(avatar, "", nullptr);
    avatar->removeTarget(this, UIControlEventTouchUpInside);
  }
  if (auto badge = cell->viewWithTag(kVerifiedTag)) badge->setHidden(true);
  if (auto name = std::dynamic_pointer_cast<UIButton>(cell->viewWithTag(kNameTag))) {
    name->setTitle(std::string(), UIControlStateNormal);
    name->removeTarget(this, UIControlEventTouchUpInside);
  }
  if (auto source = std::dynamic_pointer_cast<UILabel>(cell->viewWithTag(kSourceTag))) source->setText("");
  if (auto label = std::dynamic_pointer_cast<CoreTextLabel>(cell->viewWithTag(kTextTag))) {
    label->setText("");
    label->setHidden(true);
  }
  if (auto picture = std::dynamic_pointer_cast<DravoContentImageView>(cell->viewWithTag(kPictureTag))) {
    // Stopped as well as hidden, so that an earlier row's load does not go on for a row that has
    // no picture. The view stays in the cell for the next fill.
    picture->cancelLoad();
    picture->setHidden(true);
  }
  if (auto panel = cell->viewWithTag(kRepostPanelTag)) panel->removeFromSuperview();
  for (int tag : {kCommentTag, kShareTag}) {
    if (auto button = std::dynamic_pointer_cast<UIButton>(cell->viewWithTag(tag))) {
      // The avatar, the name and these buttons lose their handlers here, so an emptied row starts
      // no action. Filling the cell with a usable post attaches them again and shows the buttons.
      button->removeTarget(this, UIControlEventTouchUpInside);
      button->setHidden(true);
    }
  }
}

void DravoBoutiqueViewController::parseItemToCell(const std::shared_ptr<UITableViewCell>& cell, std::size_t index) {
  if (!cell) return;
  Item item = index < items_.size() ? items_[index] : nullptr;
  // Set before the early return, so that a cleared cell no longer leads to the record of its
  // previous row. The tag is weak: the cell does not keep a record alive after the list drops it,
  // and itemOfView then finds none.
  NSObjectRefTag::setWeakRefTag(cell, item);
  Json* post = item ? objectAt(*item, "content") : nullptr;
  const Json* user = post ? objectAt(*post, "user") : nullptr;
  // A missing record, a record without "content" and a post without "user" all end here, the last
  // two under the same test calculateCellHeight uses to give a row only its header and footer.
  if (!user) return clearCell(cell);
  auto& theme = ThemeManager::sharedInstance();
  auto content = cell->contentView();
  // Usually the table has asked for the height already and it is in the record. If not, it is
  // calculated here, which also stores the picture heights read further down, so this has to stay
  // ahead of them. The total is not stored on this path.
  const double rowHeight = NSDictionaryAdditions::floatValueForKey(*item, kCellHeightKey, 0) > 0
                               ? NSDictionaryAdditions::floatValueForKey(*item, kCellHeightKey, 0)
                               : calculateCellHeight(*item);

  if (auto avatar = std::dynamic_pointer_cast<UIButton>(cell->viewWithTag(kAvatarTag))) {
    DravoAvatarLoader::loadIntoButton(avatar, pictureAddress(*user, "profile_image_url"),
                                      std::static_pointer_cast<RemoteImageRequester>(weakSelf().lock()));
    setButtonAction(avatar, &DravoBoutiqueViewController::onUserHeaderIconTap);
  }
  if (auto badge = std::dynamic_pointer_cast<UIImageView>(cell->viewWithTag(kVerifiedTag))) {
    const bool verified = NSDictionaryAdditions::boolValueForKey(*user, "verified", false);
    badge->setHidden(!verified);
    if (verified) {
      // A missing type reads as 0, so a verified user without one gets the yellow badge.
      const int type = NSDictionaryAdditions::intValueForKey(*user, "verified_type", 0);
      badge->setImage(theme.imageNamed(type != 0 ? "vip_status_blue" : "vip_status_yellow"));
    }
  }
  if (auto name = std::dynamic_pointer_cast<UIButton>(cell->viewWithTag(kNameTag))) {
    name->setTitle(plainName(*user), UIControlStateNormal);
    name->setTitleColor(theme.titleColor(), UIControlStateNormal);
    name->setTitleColor(theme.titleColor(), UIControlStateHighlighted);
    name->setContentHorizontalAlignment(UIControlContentHorizontalAlignmentLeft);
    setButtonAction(name, &DravoBoutiqueViewController::onUserHeaderIconTap);
  }
  if (auto source = std::dynamic_pointer_cast<UILabel>(cell->viewWithTag(kSourceTag))) {
    source->setText("来自:" + NSStringHTML::stringByConvertingHTMLToPlainText(text(*post, "source")));
    source->setTextColor(theme.titleColor());
    theme.setShadowInfo(*source);
  }
  if (auto line = std::dynamic_pointer_cast<UIImageView>(cell->viewWithTag(kSeparatorTag))) {
    line->setImage(theme.imageNamed("tableviewcell_sepline"));
    CGRect frame = line->frame();
    frame.origin.y = rowHeight - frame.size.height;
    line->setFrame(frame);
  }

  // The post's text, without its author.
  const std::string body = text(*post, "text");
  auto label = std::dynamic_pointer_cast<CoreTextLabel>(cell->viewWithTag(kTextTag));
  // Built once per cell and found by its tag afterwards. The height of 0 is provisional; the frame
  // is set below on each fill.
  if (!label) {
    label = CoreTextLabel::create(CGRectMake(kTextLeft, kRowHeader, kTextWidth, 0));
    label->setTag(kTextTag);
    label->setFont(Utils::coreTextFontWithSize(kFontSize));
    label->setLineSpacing(kLineSpacing);
    label->setTextAlignment(kCTTextAlignmentLeft);
    label->setBackgroundColor(UIColor::clearColor());
    label->setUserInteractionEnabled(false);
    content->addSubview(label);
  }
  double textBlock = 0;
  // The same extra 1 as in calculateCellHeight. Without a text the block stays 0, so the picture
  // and the repost panel move up.
  if (!body.empty()) textBlock = storedTextHeight(*post, body, "", kTextWidth) + 1;
  setCoreTextLable(*label, body, "");
  label->setTextColor(theme.titleColor());
  label->setFrame(CGRectMake(kTextLeft, kRowHeader, kTextWidth, textBlock));
  label->setHidden(body.empty());

  // The post's picture.
  const std::string pictureUrl = pictureAddress(*post, "bmiddle_pic");
  auto picture = pictureView(content, kPictureTag, CGRectMake(kTextLeft, 0, kPictureWidth, kPictureWidth));
  double pictureBlock = 0;
  if (!pictureUrl.empty()) {
    const double height = NSDictionaryAdditions::floatValueForKey(*post, kPictureHeightKey, kPictureWidth);
    // The gap of 10 lies above the picture. After a text block of 51, a picture 150 high starts at
    // kRowHeader + 61, and its block of 160 places the panel directly below it.
    picture->setFrame(CGRectMake(kTextLeft, kRowHeader + textBlock + 10, kPictureWidth, height));
    picture->setHidden(false);
    setPictureTap(picture, &DravoBoutiqueViewController::onUserDravoImageTap);
    // A picture already on display is not loaded again.
    if (picture->imageUrl() != pictureUrl || !picture->image()) {
      picture->cancelLoad();
      picture->requestImageWithUrl(pictureUrl);
    }
    pictureBlock = height + 10;
  } else {
    picture->cancelLoad();
    picture->setHidden(true);
  }

  // The reposted post, in a panel rebuilt on every fill.
  if (auto old = cell->viewWithTag(kRepostPanelTag)) old->removeFromSuperview();
  if (const Json* retweeted = shownRepost(*post)) {
    // Without a usable layout there is no panel, and the row keeps its calculated height with that
    // space left empty.
    if (auto panel = retweetedViewWithInfo(*retweeted)) {
      CGRect frame = panel->frame();
      frame.origin = CGPointMake(kTextLeft, kRowHeader + textBlock + pictureBlock);
      panel->setFrame(frame);
      content->addSubview(panel);
    }
  }

  struct Action {
    int tag;
    const char* image;
    std::string title;
    void (DravoBoutiqueViewController::*handler)(const std::shared_ptr<UIView>&);
  };
  const Action actions[] = {
      {kCommentTag, "comment_for_boutique",
       "  评论  " + std::to_string(NSDictionaryAdditions::intValueForKey(*post, "comments_count", 0)),
       &DravoBoutiqueViewController::onCommentAction},
      {kShareTag, "retweeted_for_boutique", "  分享", &DravoBoutiqueViewController::onRetweetedAction},
  };
  for (const auto& action : actions) {
    auto button = std::dynamic_pointer_cast<UIButton>(cell->viewWithTag(action.tag));
    // These buttons come only from the layout, so a bare fallback cell has none to fill.
    if (!button) continue;
    button->setHidden(false);
    button->setTitle(action.title, UIControlStateNormal);
    button->setTitleColor(theme.buttonColor(), UIControlStateNormal);
    button->setImage(theme.imageNamed(action.image), UIControlStateNormal);
    // When the theme lacks the image, the button keeps the background it already has.
    if (auto normal = theme.imageNamed("common_button_normal_bg"))
      button->setBackgroundImage(normal->stretchableImageWithLeftCapWidth(10, 10), UIControlStateNormal);
    if (auto highlighted = theme.imageNamed("common_button_highlight_bg"))
      button->setBackgroundImage(highlighted->stretchableImageWithLeftCapWidth(10, 10), UIControlStateHighlighted);
    CGRect frame = button->frame();
    frame.origin.y = rowHeight - kButtonsFromBottom;
    button->setFrame(frame);
    setButtonAction(button, action.handler);
  }
}

UIView::Ptr DravoBoutiqueViewController::retweetedViewWithInfo(const Json& retweeted) {
  // Loaded anew for each call, so the panel never carries content from an earlier repost. That is
  // also why the caller removes the old panel first.
  auto loaded = LayoutLoader::load(kCellsLayout, nullptr);
  if (!loaded.ok() || loaded.value().size() < 2) return nullptr;
  UIView::Ptr panel = loaded.value()[1];
  panel->setTag(kRepostPanelTag);
  auto& theme = ThemeManager::sharedInstance();
  if (auto background = std::dynamic_pointer_cast<ThemeImageView>(panel->viewWithTag(kPanelBackgroundTag)))
    background->setImageName("comment_reply_panel_bg", 20, 20);
  const Json* user = objectAt(retweeted, "user");
  const std::string inner = text(retweeted, "text");
  // The lower edge of what has been placed so far, starting at the top margin. A text 34 high
  // moves it to 47, a picture 100 high then starts at 57 and moves it to 157, and the panel ends
  // up 167 high. Without a text the picture starts at 23.
  double y = 13;
  if (!inner.empty()) {
    const std::string name = user ? plainName(*user) : "";
    Json& record = const_cast<Json&>(retweeted);
    // Normally returns what calculateCellHeight stored. If it has to measure, the name must be the
    // same one used there, because it takes part in the line breaks.
    const double height = storedTextHeight(record, inner, name, kRepostTextWidth);
    auto label = std::dynamic_pointer_cast<CoreTextLabel>(panel->viewWithTag(kPanelTextTag));
    if (!label) {
      label = CoreTextLabel::create();
      label->setTag(kPanelTextTag);
      label->setLineSpacing(kLineSpacing);
      label->setTextAlignment(kCTTextAlignmentLeft);
      label->setFont(Utils::coreTextFontWithSize(kFontSize));
      label->setBackgroundColor(UIColor::clearColor());
      label->setUserInteractionEnabled(false);
      panel->addSubview(label);
    }
    label->setTextColor(theme.buttonColor());
    setCoreTextLable(*label, inner, name);
    label->setFrame(CGRectMake(8, 13, kRepostTextWidth, height + 1));
    y += height;
  }
  const std::string pictureUrl = pictureAddress(retweeted, "bmiddle_pic");
  auto picture = pictureView(panel, kPanelPictureTag, CGRectMake(8, 0, kRepostPictureWidth, kRepostPictureWidth));
  if (!pictureUrl.empty()) {
    const double height = NSDictionaryAdditions::floatValueForKey(retweeted, kPictureHeightKey, kRepostPictureWidth);
    picture->setFrame(CGRectMake(8, y + 10, kRepostPictureWidth, height));
    picture->setHidden(false);
    setPictureTap(picture, &DravoBoutiqueViewController::onRetweetdImageTap);
    // Asked for on each fill, since the panel is new each time and holds no picture from before;
    // the post's own picture can be kept.
    picture->requestImageWithUrl(pictureUrl);
    y += 10 + height;
  } else {
    picture->setHidden(true);
  }
  CGRect frame = panel->frame();
  frame.size.height = y + 10;
  panel->setFrame(frame);
  return panel;
}

// ---------------------------------------------------------------- taps

DravoBoutiqueViewController::Item DravoBoutiqueViewController::itemOfView(const std::shared_ptr<UIView>& view) const {
  // Goes from the tapped view up to its cell and from there through the weak tag to the record. It
  // gives null for a view outside a cell and for a record the list has dropped since the fill, so
  // every handler checks the result before using it.
  auto cell = cellOf(view);
  return cell ? NSObjectRefTag::weakRefTagAs<Json>(cell) : nullptr;
}

void DravoBoutiqueViewController::presentOnVisibleScreen(const UIViewController::Ptr& screen) {
  auto app = AppDelegate::shared();
  auto nav = app ? app->navController() : nullptr;
  UIViewController::Ptr host = nav ? nav->visibleViewController() : nullptr;
  // Without the application's navigation controller (a screen shown on its
  // own), the feed's own navigation controller is the visible screen.
  if (!host) host = navigationController();
  // The last resort for a feed outside any navigation controller: it presents on itself.
  if (!host) host = sharedController();
  host->presentModalViewController(screen, true);
}

void DravoBoutiqueViewController::onUserHeaderIconTap(const std::shared_ptr<UIView>& sender) {
  auto item = itemOfView(sender);
  const Json* post = item ? objectAt(*item, "content") : nullptr;
  const Json* user = post ? objectAt(*post, "user") : nullptr;
  // The id is escaped as one path segment; the page opens only in the
  // in-app browser.
  const std::string url = user ? DravoCommentViewController::userPageURL(*user) : "";
  // Checked before the login step, so a user without a page address is not asked to log in for
  // nothing.
  if (url.empty()) return;
  auto weak = weakSelf();
  // The login may end after the list has been reloaded or the feed closed. The block therefore
  // carries a copy of the address instead of the record, and a weak pointer to the feed.
  AppContext::sharedContext()->userLoginWithBlock([weak, url](bool loggedIn) {
    auto self = weak.lock();
    if (!self || !loggedIn) return;
    auto browser = WebViewController::initWithTitle("UserHomePage");
    browser->openURL(url);
    auto wrapped = UIBGNavigationController::initWithRootViewController(browser);
    auto app = AppDelegate::shared();
    if (auto nav = app ? app->navController() : nullptr) {
      nav->presentModalViewController(wrapped, true);
    } else {
      self->presentOnVisibleScreen(wrapped);
    }
  });
}

void DravoBoutiqueViewController::onUserDravoImageTap(const std::shared_ptr<UIView>& sender) {
  auto item = itemOfView(sender);
  const Json* post = item ? objectAt(*item, "content") : nullptr;
  auto picture = std::dynamic_pointer_cast<DravoContentImageView>(sender);
  if (!post || !picture) return;
  // The address comes from the record and the preview from the view, so the viewer starts with the
  // picture as it is on the row at that moment.
  processImageOpen(pictureAddress(*post, "bmiddle_pic"), picture->image());
}

void DravoBoutiqueViewController::onRetweetdImageTap(const std::shared_ptr<UIView>& sender) {
  auto item = itemOfView(sender);
  const Json* post = item ? objectAt(*item, "content") : nullptr;
  // The same test that decided whether to build the panel, so a tap in it leads to the repost it
  // shows.
  const Json* retweeted = post ? shownRepost(*post) : nullptr;
  auto picture = std::dynamic_pointer_cast<DravoContentImageView>(sender);
  if (!retweeted || !picture) return;
  processImageOpen(pictureAddress(*retweeted, "bmiddle_pic"), picture->image());
}

void DravoBoutiqueViewController::processImageOpen(const std::string& url, const UIImage::Ptr& preview) {
  // A picture that has not loaded yet opens no viewer.
  if (!preview) return;
  UIViewController::Ptr viewer;
  // A GIF needs its address as well as the preview. Any other picture is passed on as the image
  // already loaded, without its address.
  if (DravoContentImageView::isGIFUrl(url)) {
    viewer = GIFPlayViewController::create(url, preview);
  } else {
    viewer = DravoPlayerViewController::create(preview);
  }
  presentOnVisibleScreen(UIBGNavigationController::initWithRootViewController(viewer));
}

void DravoBoutiqueViewController::onCommentAction(const std::shared_ptr<UIView>& sender) {
  auto item = itemOfView(sender);
  const Json* post = item ? objectAt(*item, "content") : nullptr;
  if (!post) return;
  // Copied out before the login, because the record may be gone by the time the block runs.
  const std::string postId = text(*post, "idstr");
  auto weak = weakSelf();
  AppContext::sharedContext()->userLoginWithBlock([weak, postId](bool loggedIn) {
    auto self = weak.lock();
    if (!self || !loggedIn) return;
    auto comments = DravoCommentViewController::initWithDravoId(postId);
    self->presentOnVisibleScreen(UIBGNavigationController::initWithRootViewController(comments));
  });
}

std::string DravoBoutiqueViewController::repostText(const Json& post) {
  // Only the key's presence counts here, which is wider than shownRepost: a repost whose original
  // has lost its "user" shows no panel but still gets a repost text.
  if (!post.contains("retweeted_status")) return "";
  const Json* user = objectAt(post, "user");
  const std::string full = "//@" + (user ? plainName(*user) : std::string()) + text(post, "text");
  // Cut after joining, so the "//@" and the name use up part of the limit. The limit counts UTF-16
  // units, not bytes.
  return TextEncoding::truncateUtf16(full, kRepostTextUnits);
}

void DravoBoutiqueViewController::onRetweetedAction(const std::shared_ptr<UIView>& sender) {
  auto item = itemOfView(sender);
  const Json* post = item ? objectAt(*item, "content") : nullptr;
  if (!post) return;
  // The share title belongs to the item around the post, while the fields below come from the post
  // itself.
  std::string title = text(*item, "share_content");
  if (title.empty()) title = kDefaultShareTitle;
  const Json* user = objectAt(*post, "user");
  const bool reposts = post->contains("retweeted_status");
  const std::string author =
      user ? NSStringHTML::stringByConvertingHTMLToPlainText(text(*user, reposts ? "name" : "screen_name")) : "";
  // Created on the first share and kept for later ones. Since the sheet still holds the values of
  // the previous share, each field below is set every time, even to an empty string; one left out
  // would carry over from another post.
  if (!sharePlatformList_) sharePlatformList_ = SharePlatformListViewController::initWithPrevViewController(weakSelf());
  auto& sheet = *sharePlatformList_;
  sheet.setSourcePage(kShareSourcePage);
  sheet.setAuthorId(author);
  sheet.setComicName(title);
  sheet.setShareImgUrl(pictureAddress(*post, "thumbnail_pic"));
  sheet.setDistributeContent(repostText(*post));
  sheet.setDescription(text(*post, "text"));
  sheet.setDravoId(text(*post, "idstr"));
  sheet.setIsToDistribute(true);
  sheet.show();
}
