// The comment list's rows: cells and reply views from the "CommentCells"
// layout, their heights from the measured texts, badges, avatars and the
// taps that open the menu.

#include <algorithm>
#include <map>

#include "QuoralSDK/Additions/NSDate+Additions.h"
#include "QuoralSDK/Additions/NSDictionary+Additions.h"
#include "QuoralSDK/Additions/NSObject+RefTag.h"
#include "QuoralSDK/Additions/NSString+HTML.h"
#include "QuoralSDK/Additions/UIView+Addtions.h"
#include "common/ThemeImageView.h"
#include "common/ThemeManager.h"
#include "common/Utils.h"
#include "community/comments/CommentViewController.h"
#include "foundation/NSDate.h"
#include "graphics/NSStringDrawing.h"
#include "ui/CAAnimation.h"
#include "ui/LayoutLoader.h"
#include "ui/UILabel.h"
#include "ui/UIScreen.h"
#include "ui/UITapGestureRecognizer.h"
#include "ui/UITouch.h"

namespace {

constexpr char kAvatarPlaceholder[] = "user_icon_bg";

// Falls back to one static empty array, so callers can hold a reference and test empty() without a
// null check.
const Json& repliesOf(const Json& comment) {
  static const Json none = Json::array();
  const Json* replies = NSDictionaryAdditions::arrayValueForKey(comment, "reply_list");
  return replies ? *replies : none;
}

std::string relativeTime(const Json& item) {
  const auto seconds = NSDictionaryAdditions::longLongValueForKey(item, "create_time", 0);
  return NSDateAdditions::stringLikeDravoFormat(NSDate(static_cast<double>(seconds)));
}

// The row a cell's reply container shows, and the reply views it holds now,
// by reply index (kept as the container's tag object).
struct RepliesShown {
  // -1 stands for no row; showRepliesNearVisibleArea does nothing for it.
  long row = -1;
  // The index as key lets a scroll step drop the views that left the range and skip the ones
  // already built.
  std::map<std::size_t, std::shared_ptr<UIView>> views;
};

// A null holder, a missing tag and a view of another class all give nullptr, so callers test each
// result and a layout without that view is simply filled less.
template <class T>
std::shared_ptr<T> viewIn(const std::shared_ptr<UIView>& holder, int tag) {
  return holder ? std::dynamic_pointer_cast<T>(holder->viewWithTag(tag)) : nullptr;
}

}  // namespace

std::string CommentViewController::displayedContent(const Json& item) {
  const std::string plain =
      NSStringHTML::stringByConvertingHTMLToPlainText(NSDictionaryAdditions::stringValueForKey(item, "content", ""));
  return plain.empty() ? kNoTextContent : plain;
}

// The 99999 only caps the height; in practice the result depends on how the text wraps at the
// given width.
double CommentViewController::textHeight(const std::string& text, double width) {
  return NSStringDrawing::sizeWithFont(text, UIFont::systemFontOfSize(kTextFontSize), CGSizeMake(width, 99999),
                                       NSLineBreakByWordWrapping)
      .height;
}

// The 38 is the part of a reply view that its text does not use. showRepliesNearVisibleArea takes
// the same 38 off again for the content label: a text 20 high gives a view of 58 and a label of
// 20. Change both together.
double CommentViewController::replyHeight(const Json& reply) {
  return textHeight(displayedContent(reply), kReplyTextWidth) + 38;
}

// A text 40 high without replies gives 40 + 34 + 11 = 85. With two replies of 58 each it gives 40
// + 44 + 116 + 11 = 211. heightForRowAtIndexPath and fillCell repeat this sum from the cached
// reply heights, so a change here must be made there too, or cells and rows no longer fit each
// other.
double CommentViewController::rowHeight(const Json& comment) {
  const double text = textHeight(displayedContent(comment), kCommentTextWidth);
  const Json& replies = repliesOf(comment);
  if (replies.empty()) return text + 34 + 11;
  double sum = 0;
  for (const auto& reply : replies) sum += replyHeight(reply);
  return text + 44 + sum + 11;
}

// When "verified" is present it decides alone: false means no badge even if "is_vip" is 1, and
// true picks blue for a nonzero type and yellow for 0. Only items without the key fall back to
// "is_vip". An empty name tells fillItemViews to hide the badge.
std::string CommentViewController::badgeImageName(const Json& item) {
  if (item.is_object() && item.contains("verified")) {
    if (!NSDictionaryAdditions::boolValueForKey(item, "verified", false)) return "";
    return NSDictionaryAdditions::intValueForKey(item, "verified_type", 0) != 0 ? "vip_status_blue"
                                                                                : "vip_status_yellow";
  }
  return NSDictionaryAdditions::intValueForKey(item, "is_vip", 0) == 1 ? "piktor_vip" : "";
}

// ---------------------------------------------------------------- table

long CommentViewController::numberOfRowsInSection(UITableView&, long) { return static_cast<long>(comments_.size()); }

CGFloat CommentViewController::heightForRowAtIndexPath(UITableView&, const NSIndexPath& indexPath) {
  const auto row = static_cast<std::size_t>(indexPath.row);
  // A negative row becomes a huge value in the cast above, so this one test covers both ends of
  // the range.
  if (row >= comments_.size()) return 45;
  const Json& comment = comments_[row];
  if (repliesOf(comment).empty()) return rowHeight(comment);
  // rowHeight's sum, with the replies measured once.
  return textHeight(displayedContent(comment), kCommentTextWidth) + 44 + replyTops(indexPath.row).back() + 11;
}

// Running sums of the reply heights: entry i is the top of reply i and the last entry is the
// height of them all, so heights 58 and 70 give {0, 58, 128}. The result is cached by row number,
// so code that replaces or shifts rows must clear the cache, as pageArrived does on a refresh;
// appended rows leave earlier entries right. Callers check the row first, because a row outside
// the list would be cached as {0}.
const std::vector<double>& CommentViewController::replyTops(long row) {
  auto found = replyTops_.find(row);
  if (found != replyTops_.end()) return found->second;
  std::vector<double> tops{0};
  if (row >= 0 && static_cast<std::size_t>(row) < comments_.size()) {
    for (const auto& reply : repliesOf(comments_[static_cast<std::size_t>(row)])) {
      tops.push_back(tops.back() + replyHeight(reply));
    }
  }
  return replyTops_.emplace(row, std::move(tops)).first->second;
}

// The menu is opened by the recognizer from addMenuTap, so a selection only has its highlight
// taken away again.
void CommentViewController::didSelectRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) {
  tableView.deselectRowAtIndexPath(indexPath, true);
}

// The cell is the first top-level object of the layout. A failed load or an object of another
// class gives nullptr, and cellForRowAtIndexPath then uses a plain cell.
std::shared_ptr<UITableViewCell> CommentViewController::makeCell() {
  auto loaded = LayoutLoader::load(kCellsLayout, nullptr);
  if (!loaded.ok() || loaded.value().empty()) return nullptr;
  return std::dynamic_pointer_cast<UITableViewCell>(loaded.value()[0]);
}

// The reply view is the second top-level object of the same layout. Each call loads the layout
// again, so the cost grows with the number of replies built; this is why only those near the
// screen are made.
std::shared_ptr<UIView> CommentViewController::makeReplyView() {
  auto loaded = LayoutLoader::load(kCellsLayout, nullptr);
  if (!loaded.ok() || loaded.value().size() < 2) return nullptr;
  return std::dynamic_pointer_cast<UIView>(loaded.value()[1]);
}

std::shared_ptr<UITableViewCell> CommentViewController::cellForRowAtIndexPath(UITableView& tableView,
                                                                             const NSIndexPath& indexPath) {
  auto cell = tableView.dequeueReusableCellWithIdentifier(kCellReuseIdentifier);
  if (!cell) cell = makeCell();
  if (!cell) cell = UITableViewCell::create(UITableViewCellStyleDefault, kCellReuseIdentifier);
  if (static_cast<std::size_t>(indexPath.row) < comments_.size()) fillCell(cell, indexPath.row);
  return cell;
}

// Runs for new and for reused cells, so whatever one row hides or shows must be set again for the
// next. With a text 40 high and replies of 116 in all, the container starts at 84, the panel
// behind it runs from 75 to 203, and the separator sits at 210 in a row of 211. The caller has
// checked the row.
void CommentViewController::fillCell(const std::shared_ptr<UITableViewCell>& cell, long row) {
  auto& theme = ThemeManager::sharedInstance();
  const Json& comment = comments_[static_cast<std::size_t>(row)];
  const double text = textHeight(displayedContent(comment), kCommentTextWidth);
  const Json& replies = repliesOf(comment);
  const double replyHeights = replies.empty() ? 0 : replyTops(row).back();
  const double height = replies.empty() ? text + 34 + 11 : text + 44 + replyHeights + 11;
  fillItemViews(cell, comment, false);

  if (auto time = viewIn<UILabel>(cell, kTimeTag)) {
    time->setText(relativeTime(comment) + " 第" +
                  std::to_string(NSDictionaryAdditions::intValueForKey(comment, "floor", 0)) + "楼");
  }
  if (auto content = viewIn<UILabel>(cell, kContentTag)) {
    CGRect frame = content->frame();
    frame.size.width = kCommentTextWidth;
    frame.size.height = text + 2;
    content->setFrame(frame);
  }
  auto panel = viewIn<UIImageView>(cell, kReplyPanelTag);
  auto container = viewIn<UIView>(cell, kReplyContainerTag);
  // A reused cell still holds the earlier row's reply views and their record. Both go together:
  // views left behind would stay on screen, and a record left behind would let a later scroll fill
  // this cell with another row's replies. Without a record, showRepliesNearVisibleArea returns at
  // once.
  if (container) {
    UIViewAddtions::removeAllSubviews(*container);
    NSObjectRefTag::setStrongRefTag(container, nullptr);
  }
  if (replies.empty()) {
    if (panel) panel->setHidden(true);
    if (container) container->setHidden(true);
  } else {
    if (container) {
      container->setHidden(false);
      container->setFrame(CGRectMake(60, text + 44, kReplyWidth, replyHeights));
      auto shown = std::make_shared<RepliesShown>();
      shown->row = row;
      NSObjectRefTag::setStrongRefTag(container, shown);
    }
    if (panel) {
      panel->setHidden(false);
      panel->setImage(cachedCommentReplyBgImg_);
      panel->setFrame(CGRectMake(57, text + 35, 251, replyHeights + 12));
    }
    // Comes after the container's frame and record are set, since both are read to find out which
    // replies are near.
    showRepliesNearVisibleArea(cell);
  }
  if (auto line = viewIn<UIImageView>(cell, kSeparatorTag)) {
    line->setImage(theme.imageNamed("tableviewcell_sepline"));
    line->setFrame(CGRectMake(0, height - 1, cell->bounds().size.width, 1));
  }
  // The background is made for one height, so it is built anew for each row the cell shows.
  cell->setSelectedBackgroundView(Utils::makeCellSelectBgWithHeight(height));
  addMenuTap(cell, false);
}

// Called when a cell is filled and again on each scroll step. It keeps the reply views still in
// range, removes the others and builds the missing ones, so a comment with hundreds of replies
// holds only a few screens of views.
void CommentViewController::showRepliesNearVisibleArea(const std::shared_ptr<UITableViewCell>& cell) {
  auto container = viewIn<UIView>(cell, kReplyContainerTag);
  auto shown = container ? NSObjectRefTag::strongRefTagAs<RepliesShown>(container) : nullptr;
  // The record may name a row that has since gone from comments_, for instance while a refresh
  // empties the list.
  if (!shown || shown->row < 0 || static_cast<std::size_t>(shown->row) >= comments_.size()) return;
  const Json& replies = repliesOf(comments_[static_cast<std::size_t>(shown->row)]);
  const std::vector<double>& tops = replyTops(shown->row);
  // The loop below reads tops[i + 1] for the last reply, so there must be exactly one more top
  // than replies.
  if (replies.empty() || tops.size() != replies.size() + 1) return;

  // The visible part of the list with a screen above and below it, in the
  // container's coordinates; without a list, the first screen of replies.
  double from = 0;
  double to = UIScreen::mainScreen().bounds().size.height;
  if (commentListView_) {
    const CGRect rowRect = commentListView_->rectForRowAtIndexPath(NSIndexPath::indexPathForRow(shown->row, 0));
    // The container's top in the list's content coordinates; taking it off turns scroll positions
    // into container positions. For a list 480 high scrolled to 1000 and a top of 900, the range
    // is -380 to 1060.
    const double top = rowRect.origin.y + container->frame().origin.y;
    const double screen = commentListView_->bounds().size.height;
    from = commentListView_->contentOffset().y - screen - top;
    to = commentListView_->contentOffset().y + 2 * screen - top;
  }
  // Replies whose bottom is below `from` and whose top is above `to`.
  const auto first = static_cast<std::size_t>(std::upper_bound(tops.begin() + 1, tops.end(), from) - (tops.begin() + 1));
  const auto end = static_cast<std::size_t>(std::lower_bound(tops.begin(), tops.end() - 1, to) - tops.begin());

  for (auto it = shown->views.begin(); it != shown->views.end();) {
    if (it->first >= first && it->first < end) {
      ++it;
      continue;
    }
    it->second->removeFromSuperview();
    // erase returns the next entry, so the loop itself steps forward only for views it keeps.
    it = shown->views.erase(it);
  }
  for (std::size_t i = first; i < end; ++i) {
    if (shown->views.count(i)) continue;
    auto view = makeReplyView();
    // The failed reply is not recorded, so the next scroll step tries it again.
    if (!view) break;
    const Json& reply = replies[i];
    const double h = tops[i + 1] - tops[i];
    view->setFrame(CGRectMake(0, tops[i], kReplyWidth, h));
    fillItemViews(view, reply, true);
    if (auto time = viewIn<UILabel>(view, kTimeTag)) time->setText(relativeTime(reply));
    if (auto content = viewIn<UILabel>(view, kContentTag)) {
      CGRect frame = content->frame();
      frame.size.width = kReplyTextWidth;
      frame.size.height = h - 38;
      content->setFrame(frame);
    }
    // The reply view keeps its own copy of the reply for its menu.
    NSObjectRefTag::setStrongRefTag(view, std::make_shared<Json>(reply));
    addMenuTap(view, true);
    container->addSubview(view);
    shown->views.emplace(i, std::move(view));
  }
}

// The views a comment row and a reply view share: avatar, name, badge,
// content text and colours.
void CommentViewController::fillItemViews(const std::shared_ptr<UIView>& holder, const Json& item, bool isReply) {
  auto& theme = ThemeManager::sharedInstance();
  const std::string userId = NSDictionaryAdditions::stringValueForKey(item, "kolu_user_id", "");
  auto weak = weakSelf();
  auto carryUser = [&](const std::shared_ptr<UIButton>& button) {
    // onAvatarButtonAction reads the user id from this tag. Storing null for an empty id also
    // wipes the id of the row the button served before, so a tap then opens nothing.
    NSObjectRefTag::setStrongRefTag(button, userId.empty() ? nullptr : std::make_shared<std::string>(userId));
    // Without this, each refill of a reused cell would add one more target and a single tap would
    // run the action several times.
    button->removeTarget(this, UIControlEventTouchUpInside);
    // The button keeps this closure, so a strong pointer in it would make the button keep itself
    // alive.
    std::weak_ptr<UIButton> weakButton = button;
    button->addTarget(this, [weak, weakButton] {
      auto self = weak.lock();
      auto sender = weakButton.lock();
      if (self && sender) self->onAvatarButtonAction(sender);
    }, UIControlEventTouchUpInside);
  };
  if (auto name = viewIn<UIButton>(holder, kNicknameTag)) {
    name->setTitle(NSStringHTML::stringByConvertingHTMLToPlainText(
                       NSDictionaryAdditions::stringValueForKey(item, "nickname", "")),
                   UIControlStateNormal);
    name->setTitleColor(theme.titleColor(), UIControlStateNormal);
    name->setTitleColor(theme.titleColor(), UIControlStateHighlighted);
    name->setContentHorizontalAlignment(UIControlContentHorizontalAlignmentLeft);
    carryUser(name);
  }
  if (auto avatar = viewIn<UIButton>(holder, kAvatarTag)) {
    loadAvatar(avatar, NSDictionaryAdditions::stringValueForKey(item, "avatar", ""));
    carryUser(avatar);
  }
  if (auto badge = viewIn<UIImageView>(holder, isReply ? kReplyBadgeTag : kBadgeTag)) {
    const std::string name = badgeImageName(item);
    badge->setHidden(name.empty());
    if (!name.empty()) badge->setImage(theme.imageNamed(name));
  }
  for (int tag : {int(kTimeTag), int(kContentTag)}) {
    if (auto label = viewIn<UILabel>(holder, tag)) {
      label->setTextColor(theme.labelColor());
      theme.setShadowInfo(*label);
    }
  }
  if (auto content = viewIn<UILabel>(holder, kContentTag)) {
    content->setText(displayedContent(item));
    // No line limit and word wrapping match the way textHeight measures; other settings could cut
    // the text or leave a gap.
    content->setNumberOfLines(0);
    content->setLineBreakMode(NSLineBreakByWordWrapping);
  }
}

// Shows a usable cached picture at once, otherwise the placeholder until the download answers. The
// awaited address is kept on the layer because the button's own tag already holds the user id.
void CommentViewController::loadAvatar(const std::shared_ptr<UIButton>& button, const std::string& url) {
  auto& loader = RemoteImageLoader::shared();
  auto placeholder = ThemeManager::sharedInstance().imageNamed(kAvatarPlaceholder);
  // The button's layer remembers the picture it waits for: a reused cell
  // drops an earlier row's late answer.
  NSObjectRefTag::setStrongRefTag(button->layer(), std::make_shared<std::string>(url));
  if (url.empty()) {
    button->setImage(placeholder, UIControlStateNormal);
    return;
  }
  if (auto cached = loader.imageFromCache(url)) {
    if (cached->size().width > 0 && cached->size().height > 0) {
      button->setImage(cached, UIControlStateNormal);
      return;
    }
    // A cached picture without a size cannot be shown; it is removed so that it is not found
    // again, and the download below takes over.
    loader.removeImageForURL(url);
  }
  button->setImage(placeholder, UIControlStateNormal);
  std::weak_ptr<UIButton> weakButton = button;
  // Gives the button back only while it is alive and its layer still names this address. If the
  // cell was reused for picture B while A was loading, the answer for A finds B's address and is
  // dropped.
  auto stillWanted = [weakButton, url]() -> std::shared_ptr<UIButton> {
    auto b = weakButton.lock();
    auto wanted = b ? NSObjectRefTag::strongRefTagAs<std::string>(b->layer()) : nullptr;
    return wanted && *wanted == url ? b : nullptr;
  };
  loader.downloadWithURL(
      url, std::static_pointer_cast<RemoteImageRequester>(weakSelf().lock()),
      RemoteImageRetryFailed | RemoteImageLowPriority,
      [stillWanted](const UIImage::Ptr& image, bool fromCache) {
        auto b = stillWanted();
        // A failed or empty picture leaves the placeholder in place.
        if (!b || !image || image->size().width <= 0 || image->size().height <= 0) return;
        b->setImage(image, UIControlStateNormal);
        // Only pictures that had to be fetched fade in; one from the cache appears at once.
        if (fromCache) return;
        auto fade = CABasicAnimation::animationWithKeyPath("opacity");
        fade->setFromValue(0.3);
        fade->setToValue(1.0);
        fade->setDuration(0.6);
        b->layer()->addAnimation(fade, "opacityAnimation");
      },
      {});
}

// ---------------------------------------------------------------- taps

void CommentViewController::addMenuTap(const std::shared_ptr<UIView>& view, bool isReply) {
  // Reused cells already have their recognizer, and a second would open the menu twice. Keeping
  // the first is right for any row, because the handler stores no row number and asks the list for
  // the cell's place when the tap comes.
  for (const auto& recognizer : view->gestureRecognizers()) {
    if (std::dynamic_pointer_cast<UITapGestureRecognizer>(recognizer)) return;
  }
  auto weak = weakSelf();
  std::weak_ptr<UIView> weakView = view;
  auto tap = UITapGestureRecognizer::create(this, [weak, weakView, isReply](UIGestureRecognizer& recognizer) {
    auto self = weak.lock();
    auto tapped = weakView.lock();
    if (!self || !tapped || recognizer.state() != UIGestureRecognizerStateRecognized) return;
    if (isReply) {
      self->showMenuForReplyView(tapped);
      return;
    }
    auto cell = std::dynamic_pointer_cast<UITableViewCell>(tapped);
    auto path = cell && self->commentListView_ ? self->commentListView_->indexPathForCell(cell) : std::nullopt;
    if (path) self->showMenuForCommentAtRow(path->row);
  });
  // The delegate is what brings gestureRecognizerShouldReceiveTouch into play; without it, taps on
  // avatars and replies would also open the row's menu.
  tap->setDelegate(std::static_pointer_cast<UIGestureRecognizerDelegate>(weak.lock()));
  view->addGestureRecognizer(tap);
}

// Walks from the touched view up to the recognizer's own view, which is not tested itself. A
// refusal leaves the touch to the button, or to the recognizer of the reply view.
bool CommentViewController::gestureRecognizerShouldReceiveTouch(UIGestureRecognizer& recognizer, const UITouch& touch) {
  auto owner = recognizer.view();
  const bool onRow = std::dynamic_pointer_cast<UITableViewCell>(owner) != nullptr;
  for (auto view = touch.view(); view && view != owner; view = view->superview()) {
    // The avatar and the name open the commenter's page; in a row, the
    // reply views take the taps on the replies.
    if (std::dynamic_pointer_cast<UIButton>(view) && (view->tag() == kAvatarTag || view->tag() == kNicknameTag))
      return false;
    if (onRow && view->tag() == kReplyContainerTag) return false;
  }
  return true;
}
