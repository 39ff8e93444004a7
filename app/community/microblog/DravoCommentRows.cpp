// The post comment list's rows: cells from the "DravoComments" layout, the
// row height rule, avatars and badges, and the commenter's page.

#include "QuoralSDK/Additions/NSDictionary+Additions.h"
#include "QuoralSDK/Additions/NSObject+RefTag.h"
#include "QuoralSDK/Additions/NSString+HTML.h"
#include "common/ThemeManager.h"
#include "common/WebViewController.h"
#include "community/microblog/DravoAvatarLoader.h"
#include "community/microblog/DravoCommentViewController.h"
#include "graphics/NSStringDrawing.h"
#include "shell/AppContext.h"
#include "shell/UIBGNavigationController.h"
#include "ui/CAAnimation.h"
#include "ui/LayoutLoader.h"
#include "ui/UIImageView.h"

namespace {

// A comment without "text" yields an empty string, so the row height and the label both work from
// the same value.
std::string commentText(const Json& comment) { return NSDictionaryAdditions::stringValueForKey(comment, "text", ""); }

// Hands out a reference into the comment, or to one shared empty object when there is no "user"
// dictionary. The empty object is static so that the reference stays valid after the return, and
// lookups on it simply give their defaults.
const Json& userOf(const Json& comment) {
  static const Json none = Json::object();
  const Json* user = NSDictionaryAdditions::dictionaryValueForKey(comment, "user");
  return user ? *user : none;
}

// Measures the text in a column 240 wide, with 99999 as a height no ordinary comment reaches.
// Width, font size and character wrapping have to agree with the text label in the cell, or the
// last lines are cut off or leave a gap.
CGFloat textHeight(const std::string& text) {
  return NSStringDrawing::sizeWithFont(text, UIFont::systemFontOfSize(DravoCommentViewController::kTextFontSize),
                                       CGSizeMake(DravoCommentViewController::kTextWidth, 99999),
                                       NSLineBreakByCharWrapping)
      .height;
}

// The cell a control lies in.
std::shared_ptr<UITableViewCell> cellOf(std::shared_ptr<UIView> view) {
  // Climbs one superview at a time, so it does not matter how deeply the layout nests the control.
  // A view outside a cell ends the loop at the top and gives null.
  while (view) {
    if (auto cell = std::dynamic_pointer_cast<UITableViewCell>(view)) return cell;
    view = view->superview();
  }
  return nullptr;
}

}  // namespace

// The row is the measured text plus a fixed 45 for everything around it: text 34 high gives a row
// of 79. parseCell sizes the label with the same textHeight, which keeps row and label in step.
CGFloat DravoCommentViewController::calculateCellHeight(const Json& comment) {
  return textHeight(commentText(comment)) + kRowExtraHeight;
}

std::shared_ptr<UITableViewCell> DravoCommentViewController::makeCell() {
  auto loaded = LayoutLoader::load(kCellsLayout, nullptr);
  // A layout that fails to load, holds nothing or does not start with a cell gives null, and
  // cellForRowAtIndexPath then falls back to a plain cell.
  if (!loaded.ok() || loaded.value().empty()) return nullptr;
  return std::dynamic_pointer_cast<UITableViewCell>(loaded.value()[0]);
}

long DravoCommentViewController::numberOfRowsInSection(UITableView&, long) {
  return static_cast<long>(commentArray_.size());
}

CGFloat DravoCommentViewController::heightForRowAtIndexPath(UITableView&, const NSIndexPath& indexPath) {
  const auto row = static_cast<std::size_t>(indexPath.row);
  // A row past the end gets the bare 45 instead of reading outside the array. A negative row turns
  // into a huge unsigned number in the cast and takes the same way out.
  return row < commentArray_.size() ? calculateCellHeight(commentArray_[row]) : kRowExtraHeight;
}

std::shared_ptr<UITableViewCell> DravoCommentViewController::cellForRowAtIndexPath(UITableView& tableView,
                                                                                  const NSIndexPath& indexPath) {
  // Three sources in order: a cell scrolled out of view, a new one from the layout, and a default
  // cell, so the table is not handed null merely because the layout is unusable.
  auto cell = tableView.dequeueReusableCellWithIdentifier(kCellReuseIdentifier);
  if (!cell) cell = makeCell();
  if (!cell) cell = UITableViewCell::create(UITableViewCellStyleDefault, kCellReuseIdentifier);
  const auto row = static_cast<std::size_t>(indexPath.row);
  if (row < commentArray_.size()) parseCell(cell, commentArray_[row]);
  return cell;
}

// Fills a cell that may still show another comment, so whatever depends on the comment is set anew
// on each call. Views are found by tag and a missing one is skipped, which lets the plain fallback
// cell pass through as well.
void DravoCommentViewController::parseCell(const std::shared_ptr<UITableViewCell>& cell, const Json& comment) {
  auto& theme = ThemeManager::sharedInstance();
  const Json& user = userOf(comment);
  // The cell keeps its own copy of the commenter for the tap actions.
  NSObjectRefTag::setStrongRefTag(cell, std::make_shared<Json>(user));
  auto weak = weakSelf();

  auto addUserAction = [&](const std::shared_ptr<UIButton>& button) {
    // A reused cell still carries the action from its last filling; without the removal, targets
    // would pile up and one tap would run userBtnEvent several times.
    button->removeTarget(this, UIControlEventTouchUpInside);
    // The button owns this block, so a strong pointer to itself inside it would keep the button
    // alive for good.
    std::weak_ptr<UIButton> weakButton = button;
    button->addTarget(this, [weak, weakButton] {
      auto self = weak.lock();
      auto sender = weakButton.lock();
      if (self && sender) self->userBtnEvent(sender);
    }, UIControlEventTouchUpInside);
  };

  if (auto name = std::dynamic_pointer_cast<UIButton>(cell->viewWithTag(kNameTag))) {
    const std::string plain =
        NSStringHTML::stringByConvertingHTMLToPlainText(NSDictionaryAdditions::stringValueForKey(user, "name", ""));
    name->setTitle(plain, UIControlStateNormal);
    name->setTitleColor(theme.titleColor(), UIControlStateNormal);
    name->setTitleColor(theme.titleColor(), UIControlStateHighlighted);
    // Names start at the left edge, as in the comic comment list; the badge
    // sits on the avatar's corner.
    name->setContentHorizontalAlignment(UIControlContentHorizontalAlignmentLeft);
    addUserAction(name);
  }
  if (auto text = std::dynamic_pointer_cast<UILabel>(cell->viewWithTag(kTextTag))) {
    const std::string body = commentText(comment);
    text->setText(body);
    text->setNumberOfLines(0);
    text->setLineBreakMode(NSLineBreakByCharWrapping);
    // Only the height changes; position and width stay as the layout set them.
    CGRect frame = text->frame();
    frame.size.height = textHeight(body);
    text->setFrame(frame);
    text->setTextColor(theme.titleColor());
    theme.setShadowInfo(*text);
  }
  if (auto avatar = std::dynamic_pointer_cast<UIButton>(cell->viewWithTag(kAvatarTag))) {
    loadAvatar(avatar, NSDictionaryAdditions::stringValueForKey(user, "profile_image_url", ""));
    addUserAction(avatar);
  }
  if (auto badge = std::dynamic_pointer_cast<UIImageView>(cell->viewWithTag(kBadgeTag))) {
    const bool verified = NSDictionaryAdditions::boolValueForKey(user, "verified", false);
    // Set in both cases, because a reused cell may come from a commenter with the other status.
    badge->setHidden(!verified);
    if (verified) {
      // Only type 0 gets the yellow badge. A missing type reads as -1 and so gets the blue one, as
      // does 2 or 3.
      const int type = NSDictionaryAdditions::intValueForKey(user, "verified_type", -1);
      badge->setImage(theme.imageNamed(type != 0 ? "vip_status_blue" : "vip_status_yellow"));
    }
  }
  if (auto line = std::dynamic_pointer_cast<UIImageView>(cell->viewWithTag(kSeparatorTag)))
    line->setImage(theme.imageNamed("tableviewcell_sepline"));
}

void DravoCommentViewController::loadAvatar(const std::shared_ptr<UIButton>& button, const std::string& url) {
  DravoAvatarLoader::loadIntoButton(button, url, std::static_pointer_cast<RemoteImageRequester>(weakSelf().lock()));
}

void DravoCommentViewController::userBtnEvent(const std::shared_ptr<UIView>& sender) {
  auto cell = cellOf(sender);
  // The commenter comes from the cell's tag rather than from a row index, so a list reloaded in
  // the meantime cannot lead to somebody else's page.
  auto user = cell ? NSObjectRefTag::strongRefTagAs<Json>(cell) : nullptr;
  const std::string url = user ? userPageURL(*user) : "";
  // No cell, no stored commenter or no id ends here, before the user is asked to log in.
  if (url.empty()) return;
  auto weak = weakSelf();
  // The address is captured by value, since the cell may show another comment by the time the
  // login answers. The screen is held weakly and may be gone by then.
  AppContext::sharedContext()->userLoginWithBlock([weak, url](bool loggedIn) {
    auto self = weak.lock();
    if (!self || !loggedIn) return;
    // Only the in-app browser opens the page: nothing leaves the program.
    auto browser = WebViewController::initWithTitle("UserHomePage");
    browser->openURL(url);
    self->presentOnVisibleScreen(UIBGNavigationController::initWithRootViewController(browser));
  });
}
