/*
 * Runs the page shown at a chapter's end: viewDidLoad saves the portrait outlets and asks the
 * server for recommended comics and counts. The reply fills myArray_, which the table shows as
 * rows of covers, and the saved count texts, which showCounts copies into whichever labels are
 * bound. interfaceOrientation swaps the portrait and landscape layouts, carries over the typed
 * text and the two options, then refreshes counts and rows. Parts of a layout are found by tag, so
 * the same theme and editing code serves either one.
 */
#include "reader/EndRecommendViewController.h"

#include <charconv>
#include <climits>
#include <cstdlib>
#include <map>

#include "QuoralSDK/Additions/NSDictionary+Additions.h"
#include "QuoralSDK/URLHelper.h"
#include "catalogue/detail/CommunityScreens.h"
#include "common/LoginState.h"
#include "QuoralSDK/RequestFailureLog.h"
#include "common/ThemeManager.h"
#include "common/Utils.h"
#include "foundation/JsonReading.h"
#include "foundation/NSBundle.h"
#include "net/HttpRequest.h"
#include "net/RemoteImageLoader.h"
#include "reader/CartoonViewController.h"
#include "shell/AppContext.h"
#include "ui/CAAnimation.h"
#include "ui/LayoutLoader.h"
#include "ui/UIApplication.h"
#include "ui/UIDevice.h"
#include "ui/UIScreen.h"
#include "ui/UITapGestureRecognizer.h"
#include "widgets/BottomStatusBar.h"

namespace {

namespace D = NSDictionaryAdditions;

constexpr char kCoverPlaceholder[] = "end_bookBg";
constexpr char kCoverFailed[] = "end_bookBg_failed";
constexpr double kRowHeight = 132;

// A cover's load, one per button, so that a later load for the same button
// can cancel it.
class CoverLoad : public RemoteImageRequester {};

// Keyed by the button's address, which is compared but not dereferenced, so an entry may outlive
// its button. If a new button gets the same address, loadCover cancels the old load first.
std::map<const UIView*, std::shared_ptr<CoverLoad>>& coverLoads() {
  static std::map<const UIView*, std::shared_ptr<CoverLoad>> loads;
  return loads;
}

template <class T>
std::shared_ptr<T> tagged(const UIView::Ptr& holder, int tag) {
  // A null holder, an unknown tag and a view of another type all give null, so callers need a
  // single check.
  return holder ? std::dynamic_pointer_cast<T>(holder->viewWithTag(tag)) : nullptr;
}

double screenHeight() { return UIScreen::mainScreen().bounds().size.height; }
double screenWidth() { return UIScreen::mainScreen().bounds().size.width; }

// The transparent view laid over the page while a comment box is edited: a
// tap on it ends the editing, except on the send button, which takes the
// tap itself so that one tap sends.
class EndEditTapCatcher : public UIView {
 public:
  using UIView::UIView;
  std::weak_ptr<UIView> passThrough;
  UIView::Ptr hitTest(CGPoint point, const std::shared_ptr<UIEvent>& event) override {
    // Returning null makes the touch pass to whatever lies beneath, here the send button. The
    // button is held weakly: once it has gone or is hidden, the catcher takes the tap itself.
    if (auto button = passThrough.lock(); button && !button->isHidden()) {
      // The point arrives in the catcher's coordinates and must be in the button's before
      // pointInside can judge it.
      const CGPoint inButton = button->convertPointFromView(point, sharedView());
      if (button->pointInside(inButton, event)) return nullptr;
    }
    return UIView::hitTest(point, event);
  }
};

// A vote count shown as text: its leading whole number, checked. A count
// that is negative or has no digits counts 0; one past 64 bits counts as the
// largest, so the bar's share always lies within its track.
double voteCountOfLabelText(const std::string& text) {
  const char* first = text.data();
  const char* last = first + text.size();
  while (first != last && (*first == ' ' || *first == '\t')) ++first;
  // std::from_chars accepts neither leading blanks nor a plus sign, so both are stepped over by
  // hand. " +12 x" gives 12, "-3" gives 0 and "x" gives 0.
  if (first != last && *first == '+') ++first;
  long long value = 0;
  const auto [end, error] = std::from_chars(first, last, value);
  if (error == std::errc::result_out_of_range)
    return first != last && *first == '-' ? 0.0 : static_cast<double>(LLONG_MAX);
  if (error != std::errc() || value < 0) return 0.0;
  return static_cast<double>(value);
}

}  // namespace

EndRecommendViewController::Ptr EndRecommendViewController::initWithComicController(
    const std::shared_ptr<CartoonViewController>& reader) {
  auto page = std::make_shared<EndRecommendViewController>();
  page->parentController_ = reader;
  return page;
}

EndRecommendViewController::EndRecommendViewController() : StatisticsViewController("EndRecommendViewController") {}

EndRecommendViewController::~EndRecommendViewController() {
  themeObserver_.reset();
  resignObserver_.reset();
  // The request may still be running when the page goes; it is cancelled because nobody is left to
  // read its answer.
  if (recommendRequest_) recommendRequest_->cancel();
  if (sharePlatformList_) sharePlatformList_->setPrevVC({});
  // The status bar is shared, so a notice put up by one of this page's actions would otherwise
  // stay on after the page has gone.
  BottomStatusBar::shared()->dismiss();
}

// The landscape layout is loaded with this page as its owner too, so loading it points members of
// matching names at the landscape views. portrait_ exists to undo that.
std::map<std::string, LayoutOwner::OutletSetter> EndRecommendViewController::outletBindings() {
  return {
      {"myTableView", bind(myTableView_)},     {"myRedLabel", bind(myRedLabel_)},
      {"myBlackLabel", bind(myBlackLabel_)},   {"myYuePiaoLabel", bind(myYuePiaoLabel_)},
      {"myGengLabel", bind(myGengLabel_)},     {"myRedImgView", bind(myRedImgView_)},
      {"textView", bind(textView_)},           {"hengTextView", bind(hengTextView_)},
  };
}

std::map<std::string, LayoutOwner::ActionCallback> EndRecommendViewController::actionBindings() {
  auto weak = weakSelf();
  // Fits a method without parameters to the two-argument callback. The weak pointer keeps a
  // layout's callbacks from holding the page alive, and a tap after the page has gone does
  // nothing.
  auto plain = [weak](void (EndRecommendViewController::*method)()) {
    return [weak, method](const std::shared_ptr<UIView>&, const std::shared_ptr<UIEvent>&) {
      if (auto page = weak.lock()) ((*page).*method)();
    };
  };
  return {
      {"imageBtnPress:",
       [weak](const std::shared_ptr<UIView>& sender, const std::shared_ptr<UIEvent>&) {
         if (auto page = weak.lock()) page->imageBtnPress(sender);
       }},
      {"voteRedBtnPress:", plain(&EndRecommendViewController::voteRedBtnPress)},
      {"voteBlackBtnPress:", plain(&EndRecommendViewController::voteBlackBtnPress)},
      {"voteYuePiaoBtnPress:", plain(&EndRecommendViewController::voteYuePiaoBtnPress)},
      {"voteGengBtnPress:", plain(&EndRecommendViewController::voteGengBtnPress)},
      {"shareBtnPress:", plain(&EndRecommendViewController::shareBtnPress)},
      {"bookShelfBtnPress:", plain(&EndRecommendViewController::bookShelfBtnPress)},
      {"commentBtnPress:", plain(&EndRecommendViewController::commentBtnPress)},
      {"dravoBtnPress:", plain(&EndRecommendViewController::dravoBtnPress)},
      {"atBtnPress:", plain(&EndRecommendViewController::atBtnPress)},
  };
}

// ---------------------------------------------------------------- loading

void EndRecommendViewController::viewDidLoad() {
  StatisticsViewController::viewDidLoad();
  // Has to be taken before layoutLandscape first loads its layout, which rebinds these outlets;
  // layoutPortrait restores from this copy.
  portrait_ = {myTableView_, myRedLabel_, myBlackLabel_, myYuePiaoLabel_, myGengLabel_, myRedImgView_};
  if (myTableView_) {
    myTableView_->setBackgroundColor(UIColor::clearColor());
    myTableView_->setDataSource(weakSelf());
    myTableView_->setDelegate(weakSelf());
  }
  if (textView_) textView_->setDelegate(weakSelf());
  // Four covers a row need landscape and a screen height above 480; in all other cases there are
  // three. The count is a divisor in the row arithmetic, so it must not be zero.
  itemCount_ = (!UIInterfaceOrientationIsPortrait(UIViewController::interfaceOrientation()) && screenHeight() > 480) ? 4 : 3;
  myArray_.clear();
  applyTheme(view());
  sendRecommendRequest();
  auto weak = weakSelf();
  themeObserver_ = NSNotificationCenter::defaultCenter().addObserver(ThemeChangedEventKey, [weak](const NSNotification&) {
    if (auto page = weak.lock()) page->themeChanged();
  });
  resignObserver_ = NSNotificationCenter::defaultCenter().addObserver(
      "ForceResignFirstResponderNotifyKey", [weak](const NSNotification&) {
        if (auto page = weak.lock()) page->forceResignFirstResponder();
      });
}

void EndRecommendViewController::forceResignFirstResponder() {
  // On other devices the notification leaves editing as it is.
  if (UIDevice::currentDevice().userInterfaceIdiom() == UIUserInterfaceIdiomPhone) cancelEdit();
}

// ---------------------------------------------------------------- recommendations

void EndRecommendViewController::sendRecommendRequest() {
  auto reader = parentController();
  const std::string apiHost = NSBundle::mainBundle().buildSetting("KLApiHost");
  auto request = HttpRequest::requestWithURL("http://" + apiHost + "/qz/beginAndEnd");
  RequestFailureLog::nameRequest(*request, "end page");
  request->setRequestMethod("POST");
  Utils::addCommonHeaderWithRequest(*request);
  Utils::addDefalutPostDataRequest(*request);
  request->addRequestHeader("referer", apiHost);
  request->addPostValue("readerid", LoginState::userID());
  request->addPostValue("comicid", reader ? reader->bookId() : std::string());
  request->addPostValue("cat", "1");
  request->addPostValue("chapterid", reader ? reader->chapterId() : std::string());
  auto weak = weakSelf();
  request->setCompletionBlock([weak](const std::shared_ptr<HttpRequest>& done) {
    auto page = weak.lock();
    if (!page) return;
    // The request is finished, so the reference is dropped and the destructor has nothing left to
    // cancel. The failure block does the same.
    page->recommendRequest_.reset();
    // Only a 2xx answer is a reply; anything else changes nothing.
    const int status = done->responseStatusCode();
    if (status >= 200 && status < 300 && !done->responseData().empty()) {
      page->readRecommendReply(JsonReading::parse(done->responseString()));
    }
    // Runs for a rejected status as well; the table then shows what myArray_ already held.
    if (page->myTableView_) page->myTableView_->reloadData();
  });
  request->setFailedBlock([weak](const std::shared_ptr<HttpRequest>& failed) {
    RequestFailureLog::failed(*failed);
    if (auto page = weak.lock()) page->recommendRequest_.reset();
  });
  // Stored before the start: if a block ran at once, its reset would come first and a later
  // assignment would keep a finished request.
  recommendRequest_ = request;
  request->startAsynchronous();
}

void EndRecommendViewController::readRecommendReply(const Json& reply) {
  if (!reply.is_object() || reply.empty()) return;
  // Each cover's address is the base path, "/" and its name; one longer than
  // an address can be is left empty (the cover is not asked for).
  const std::string base = D::stringValueForKeyPath(reply, "comic_list.cover_base_path", "");
  // The name occurs twice in the reply: an object "comic_list" holds the base path and, inside it,
  // the array "comic_list".
  const Json* group = D::dictionaryValueForKey(reply, "comic_list");
  if (const Json* list = group ? D::arrayValueForKey(*group, "comic_list") : nullptr) {
    for (const auto& entry : *list) {
      // An entry that is no object is skipped without losing the rest. Its id may be text or a
      // whole number; with neither the id stays empty and the comic is still listed.
      if (!entry.is_object()) continue;
      std::string id;
      if (auto text = D::stringValueForKey(entry, "comic_id")) {
        id = *text;
      } else if (entry.contains("comic_id") && entry["comic_id"].is_number_integer()) {
        id = std::to_string(entry["comic_id"].get<long long>());
      }
      const std::string cover = D::stringValueForKey(entry, "m_cover", "");
      // Entries are appended to what is there. viewDidLoad empties the array before its request,
      // and another request would have to do so too or the comics would appear twice.
      myArray_.emplace_back(id, URLHelper::addressFromReply({base, "/", cover}), D::stringValueForKey(entry, "name", ""));
    }
  }
  const Json* extra = D::dictionaryValueForKey(reply, "extra");
  auto textAt = [extra](const char* key) -> std::optional<std::string> {
    // A count is taken when it is a JSON string. A number or a missing key gives no value, and the
    // text saved so far stays.
    if (!extra || !extra->contains(key) || !(*extra)[key].is_string()) return std::nullopt;
    return (*extra)[key].get<std::string>();
  };
  if (auto red = textAt("ticket_red_num")) redLabel_ = *red;
  if (auto black = textAt("ticket_black_num")) blackLabel_ = *black;
  if (auto monthly = textAt("monthly_ticket")) {
    yuePiaoLabel_ = Utils::changeArabic(*monthly);
    // The plain number is kept beside the formatted text because ticket adds to it after a
    // successful vote.
    yuePiaoCount_ = std::atoll(monthly->c_str());
  }
  if (auto urge = textAt("urge_ticket")) {
    gengLabel_ = Utils::changeArabic(*urge);
    gengCount_ = std::atoll(urge->c_str());
  }
  showCounts();
}

// Puts the saved texts back into the four count labels and redraws the bar.
void EndRecommendViewController::showCounts() {
  // The pairs point at the saved strings, so the loop can copy in both directions: an empty saved
  // text takes over what the layout shows, and one that is filled is written to the label. This
  // carries counts across a change of layout.
  const std::pair<UILabel::Ptr, std::string*> labels[] = {
      {myRedLabel_, &redLabel_}, {myBlackLabel_, &blackLabel_}, {myYuePiaoLabel_, &yuePiaoLabel_}, {myGengLabel_, &gengLabel_}};
  for (const auto& [label, text] : labels) {
    if (!label) continue;
    if (text->empty()) {
      *text = label->text();
    } else {
      label->setText(*text);
    }
  }
  voteProgressChange();
}

void EndRecommendViewController::voteProgressChange() {
  if (!myRedImgView_ || !myRedLabel_ || !myBlackLabel_) return;
  auto background = viewInShownLayout(kVoteBarBgTag);
  if (!background) return;
  const double r = voteCountOfLabelText(myRedLabel_->text());
  const double b = voteCountOfLabelText(myBlackLabel_->text());
  // The bar's track is 8 narrower than its background. With a background of 208 the track is 200,
  // so 30 red and 10 black votes give a red part of 150.
  const double w = background->frame().size.width - 8;
  CGRect frame = myRedImgView_->frame();
  // Without votes the bar is split in half, which also avoids dividing zero by zero.
  frame.size.width = (r + b) == 0 ? w * 0.5 : w * (r / (r + b));
  myRedImgView_->setFrame(frame);
  // The separator marks where red ends.
  if (auto separator = viewInShownLayout(kVoteBarSeparatorTag)) {
    CGRect mark = separator->frame();
    // Centres the separator on the red part's right edge: a red part from 4 to 154 and a separator
    // 10 wide give an origin of 149.
    mark.origin.x = CGRectGetMaxX(frame) - mark.size.width / 2;
    separator->setFrame(mark);
  }
}

// ---------------------------------------------------------------- rows

long EndRecommendViewController::numberOfRowsInSection(UITableView&, long) {
  // Rounds up so that a last, partly filled row is counted: 7 comics by 3 give (3 + 7 - 1) / 3 = 3
  // rows, and no comics give 2 / 3 = 0.
  return (itemCount_ + static_cast<long>(myArray_.size()) - 1) / itemCount_;
}

CGFloat EndRecommendViewController::heightForRowAtIndexPath(UITableView&, const NSIndexPath&) { return kRowHeight; }

std::shared_ptr<UITableViewCell> EndRecommendViewController::cellForRowAtIndexPath(UITableView& tableView,
                                                                                   const NSIndexPath& indexPath) {
  auto cell = tableView.dequeueReusableCellWithIdentifier(kCellId);
  if (!cell) {
    auto loaded = LayoutLoader::load(kCellsLayout, nullptr);
    // The layout's first object is the cell and its second the cover item. A plain cell stands in
    // when the first cannot be used, so the table still gets one.
    if (loaded && !loaded->empty()) cell = std::dynamic_pointer_cast<UITableViewCell>(loaded->front());
    if (!cell) cell = UITableViewCell::create(UITableViewCellStyleDefault, kCellId);
  }
  auto content = cell->contentView();
  // A reused cell still holds the covers of its former row. The loop walks a copy because removing
  // a view changes the cell's own list.
  for (const auto& sub : std::vector<UIView::Ptr>(content->subviews())) {
    if (sub->tag() == kCoverItemTag) sub->removeFromSuperview();
  }
  auto& theme = ThemeManager::sharedInstance();
  // Row 2 with three covers a row starts at index 6 and takes 6 to 8; the loop also stops at the
  // end of the array, which leaves the last row short.
  const std::size_t first = static_cast<std::size_t>(indexPath.row) * static_cast<std::size_t>(itemCount_);
  for (std::size_t i = first; i < first + static_cast<std::size_t>(itemCount_) && i < myArray_.size(); ++i) {
    // The layout is loaded anew for each cover, since a view can sit in one place at a time.
    auto loaded = LayoutLoader::load(kCellsLayout, nullptr);
    if (!loaded || loaded->size() < 2) break;
    auto item = (*loaded)[1];
    item->setTag(kCoverItemTag);
    const int column = static_cast<int>(i % static_cast<std::size_t>(itemCount_));
    const CGSize size = item->frame().size;
    // Covers stand 20 apart after a margin of 25: with a width of 80, the columns begin at 25, 125
    // and 225.
    item->setFrame(CGRectMake(size.width * column + column * 20 + 25, 0, size.width, size.height));
    content->addSubview(item);
    const EndRecommendItem& record = myArray_[i];
    for (const auto& sub : item->subviews()) {
      if (auto label = std::dynamic_pointer_cast<UILabel>(sub)) {
        label->setTextColor(theme.labelColor());
        theme.setShadowInfo(*label);
        label->setText(record.comicName());
        break;
      }
    }
    for (const auto& sub : item->subviews()) {
      auto button = std::dynamic_pointer_cast<UIButton>(sub);
      if (!button) continue;
      // imageBtnPress looks the comic up by this tag. The target added below does not depend on
      // it, as it carries its own copy of the record.
      button->setTag(std::atoi(record.comicId().c_str()));
      auto weak = weakSelf();
      // The tap opens this cover's comic by its record's id and name.
      button->addTarget(
          this,
          [weak, record]() {
            if (auto page = weak.lock()) page->openRecommended(record);
          },
          UIControlEventTouchUpInside);
      button->setClipsToBounds(true);
      button->layer()->setBorderColor(theme.borderColor());
      button->layer()->setBorderWidth(1);
      button->layer()->setCornerRadius(1);
      loadCover(button, record);
    }
  }
  return cell;
}

void EndRecommendViewController::loadCover(const UIButton::Ptr& button, const EndRecommendItem& item) {
  auto& loader = RemoteImageLoader::shared();
  auto& loads = coverLoads();
  if (auto running = loads.find(button.get()); running != loads.end()) {
    // Without the cancel, a slow load for the button's earlier comic could finish later and
    // replace the new cover.
    loader.cancelForRequester(running->second);
    loads.erase(running);
  }
  auto& theme = ThemeManager::sharedInstance();
  const std::string url = item.comicUrl();
  // No address means there is nothing to load, so the failure picture is shown at once and no load
  // is registered.
  if (url.empty()) {
    button->setBackgroundImage(theme.imageNamed(kCoverFailed), UIControlStateNormal);
    return;
  }
  auto positive = [](const UIImage::Ptr& image) { return image && image->size().width > 0 && image->size().height > 0; };
  if (auto cached = loader.imageFromCache(url)) {
    if (positive(cached)) {
      button->setBackgroundImage(cached, UIControlStateNormal);
      return;
    }
    // A cached image without width or height would come back on each attempt, so it is dropped and
    // the cover is downloaded again.
    loader.removeImageForURL(url);
  }
  button->setBackgroundImage(theme.imageNamed(kCoverPlaceholder), UIControlStateNormal);
  auto load = std::make_shared<CoverLoad>();
  // Registered before the download starts, so that a block called at once finds its entry and
  // removes it.
  loads[button.get()] = load;
  std::weak_ptr<UIButton> weakButton = button;
  const UIView* key = button.get();
  loader.downloadWithURL(
      url, load, RemoteImageRetryFailed | RemoteImageLowPriority,
      [weakButton, positive, key, load](const UIImage::Ptr& image, bool fromCache) {
        // The entry is removed if it still belongs to this load. The button may have been given a
        // newer one meanwhile, and dropping that entry would make it impossible to cancel.
        if (auto it = coverLoads().find(key); it != coverLoads().end() && it->second == load) coverLoads().erase(it);
        auto target = weakButton.lock();
        if (!target) return;
        if (!positive(image)) {
          target->setBackgroundImage(ThemeManager::sharedInstance().imageNamed(kCoverFailed), UIControlStateNormal);
          return;
        }
        target->setBackgroundImage(image, UIControlStateNormal);
        // A cover from the cache appears without a fade; one that was fetched fades in from 0.3 to
        // full opacity.
        if (fromCache) return;
        auto fade = CABasicAnimation::animationWithKeyPath("opacity");
        fade->setFromValue(0.3);
        fade->setToValue(1.0);
        fade->setDuration(kCoverFadeSeconds);
        target->layer()->addAnimation(fade, "opacityAnimation");
      },
      [weakButton, key, load](const Error&) {
        if (auto it = coverLoads().find(key); it != coverLoads().end() && it->second == load) coverLoads().erase(it);
        if (auto target = weakButton.lock())
          target->setBackgroundImage(ThemeManager::sharedInstance().imageNamed(kCoverFailed), UIControlStateNormal);
      });
}

// ---------------------------------------------------------------- theme

void EndRecommendViewController::themeChanged() {
  // The portrait view stays beneath the landscape layout, so both are restyled; otherwise turning
  // back would show old colours. The covers take their theme when the rows are built, hence the
  // reload.
  applyTheme(view());
  if (auto land = hengSubView()) applyTheme(land);
  if (myTableView_) myTableView_->reloadData();
}

// Works on whichever layout is passed in, and skips a tag that the layout lacks or that names a
// view of another type.
void EndRecommendViewController::applyTheme(const UIView::Ptr& layout) {
  if (!layout) return;
  auto& theme = ThemeManager::sharedInstance();
  layout->setBackgroundColor(UIColor::colorWithPatternImage(Utils::backgroundImage()));
  auto image = [&](int tag, const char* name) {
    if (auto view = tagged<UIImageView>(layout, tag)) view->setImage(theme.imageNamed(name));
  };
  auto buttonImage = [&](int tag, const char* name, bool withColour) -> UIButton::Ptr {
    auto button = tagged<UIButton>(layout, tag);
    if (!button) return nullptr;
    button->setImage(theme.imageNamed(name), UIControlStateNormal);
    if (withColour) button->setTitleColor(theme.buttonColor(), UIControlStateNormal);
    return button;
  };
  for (const auto& [tag, name] : {std::pair{kRedVoteTag, "end_VoteRed"}, std::pair{kBlackVoteTag, "end_VoteBlack"}}) {
    if (auto button = tagged<UIButton>(layout, tag)) {
      button->setBackgroundImage(theme.imageNamed(name), UIControlStateNormal);
      button->setBackgroundImage(theme.imageNamed(name), UIControlStateHighlighted);
    }
  }
  image(kVoteBarBgTag, "end_VoteProgressBg");
  image(kVoteBarFillTag, "end_VoteProgress");
  image(kVoteBarSeparatorTag, "end_progress_separate");
  image(kCommentBgTag, "end_comment_bg");
  image(kCaptionTag, "end_moreWord");
  image(kSeparatorTag, "end_sep_heng");
  for (int tag : {71, 72, 73}) image(tag, "tableviewcell_sepline");
  for (int tag : {90, 95}) image(tag, "summary_prompt_panel");
  for (int tag : {91, 96}) image(tag, "summary_prompt_arrow");
  for (int tag : {92, 97}) {
    if (auto label = tagged<UILabel>(layout, tag)) label->setTextColor(theme.badgeTextColor());
  }
  for (const auto& [tag, title] : {std::pair{kDravoOptionTag, "  同步到Dravo"}, std::pair{kAtOptionTag, "  同时@作者"}}) {
    if (auto button = buttonImage(tag, "comment_write_unchecked", true)) {
      button->setImage(theme.imageNamed("comment_write_checked"), UIControlStateSelected);
      button->setTitle(title, UIControlStateNormal);
      // The two check boxes line up on their left edges.
      button->setContentHorizontalAlignment(UIControlContentHorizontalAlignmentLeft);
    }
  }
  if (auto send = tagged<UIButton>(layout, kSendTag)) {
    send->setBackgroundImage(theme.imageNamed("special_normal_button_bg"), UIControlStateNormal);
    send->setBackgroundImage(theme.imageNamed("special_highlight_button_bg"), UIControlStateHighlighted);
    send->setTitleColor(UIColor::whiteColor(), UIControlStateNormal);
    send->setTitle("发 表", UIControlStateNormal);
  }
  buttonImage(kMonthlyTag, "summary_vote_monthly_pass", true);
  buttonImage(kUrgeTag, "summary_urge_updata", true);
  buttonImage(kShareTag, "share_icon", true);
  if (auto shelf = tagged<UIButton>(layout, kShelfTag)) {
    shelf->setBackgroundImage(theme.imageNamed("common_button_normal_bg"), UIControlStateNormal);
    shelf->setBackgroundImage(theme.imageNamed("common_button_highlight_bg"), UIControlStateHighlighted);
    shelf->setTitleColor(theme.buttonColor(), UIControlStateNormal);
    shelf->setTitle("返    回", UIControlStateNormal);
  }
  if (auto placeholder = tagged<UILabel>(layout, kPlaceholderTag)) placeholder->setTextColor(theme.titleColor());
  // These labels are reached through the outlets and not through the layout's tags, so the ones
  // styled are those bound at the time of the call. The outlets must be set before this runs.
  for (const auto& label : {myRedLabel_, myBlackLabel_, myYuePiaoLabel_, myGengLabel_}) {
    if (!label) continue;
    label->setTextColor(theme.labelColor());
    theme.setShadowInfo(*label);
  }
}

// ---------------------------------------------------------------- editing

UIView::Ptr EndRecommendViewController::shownLayout() {
  // A landscape layout, while there is one, lies over the portrait view and is what the user sees.
  if (auto land = hengSubView()) return land;
  return view();
}

UIView::Ptr EndRecommendViewController::viewInShownLayout(int tag) {
  auto layout = shownLayout();
  return layout ? layout->viewWithTag(tag) : nullptr;
}

UITextView::Ptr EndRecommendViewController::shownTextView() const {
  // hengSubView_ is a weak reference: the view hierarchy keeps the landscape layout alive, and
  // once it has gone the portrait box is the answer.
  return hengSubView_.lock() ? hengTextView_ : textView_;
}

void EndRecommendViewController::removeTapCatcher() {
  // Asking for view() could load the page; a page not yet loaded has no catcher to remove.
  if (!isViewLoaded()) return;
  if (auto catcher = view()->viewWithTag(kTapCatcherTag)) catcher->removeFromSuperview();
}

void EndRecommendViewController::cancelEdit() {
  // Either box may have the keyboard, depending on the layout in which editing began, so both are
  // tried.
  for (const auto& box : {textView_, hengTextView_}) {
    if (box && box->isFirstResponder()) box->resignFirstResponder();
  }
  removeTapCatcher();
}

bool EndRecommendViewController::textViewShouldBeginEditing(UITextView&) {
  auto layout = shownLayout();
  if (auto placeholder = tagged<UIView>(layout, kPlaceholderTag)) placeholder->setHidden(true);
  // Removes a catcher left from an earlier edit, so that they do not pile up and one tap is enough
  // to end editing.
  removeTapCatcher();
  auto catcher = UIView::makeView<EndEditTapCatcher>(layout->frame());
  // Taken from the layout on screen, since the other layout may have a send button under the same
  // tag.
  catcher->passThrough = tagged<UIView>(layout, kSendTag);
  catcher->setTag(kTapCatcherTag);
  catcher->setBackgroundColor(UIColor::clearColor());
  auto weak = weakSelf();
  catcher->addGestureRecognizer(UITapGestureRecognizer::create(this, [weak](UIGestureRecognizer&) {
    if (auto page = weak.lock()) page->cancelEdit();
  }));
  // Added last, so it lies above the layout and receives the taps first.
  view()->addSubview(catcher);
  return true;
}

void EndRecommendViewController::textViewDidEndEditing(UITextView& box) {
  // A box with text keeps the placeholder hidden, because the two would be drawn over each other.
  if (!box.text().empty()) return;
  if (auto placeholder = tagged<UIView>(shownLayout(), kPlaceholderTag)) placeholder->setHidden(false);
}

void EndRecommendViewController::updatePlaceholder(const UIView::Ptr& layout, const UITextView::Ptr& box) {
  auto placeholder = tagged<UILabel>(layout, kPlaceholderTag);
  if (!placeholder) return;
  placeholder->setTextColor(ThemeManager::sharedInstance().titleColor());
  // Without a box there is no text to cover, so the placeholder is shown.
  placeholder->setHidden(box && !box->text().empty());
}

// ---------------------------------------------------------------- orientation

void EndRecommendViewController::interfaceOrientation(int orientation) {
  (void)view();
  // The catcher has the frame of the layout being left and would no longer fit the new one.
  removeTapCatcher();
  if (UIInterfaceOrientationIsPortrait(orientation)) {
    layoutPortrait();
  } else {
    layoutLandscape();
  }
  // Follows the layout change because the count labels may be new views that do not yet show the
  // saved texts. The rows are reloaded because the number of covers a row may differ.
  showCounts();
  if (myTableView_) myTableView_->reloadData();
}

void EndRecommendViewController::layoutLandscape() {
  cancelEdit();
  // Turning from one landscape side to the other: the new landscape layout
  // takes the text and options of the one it replaces, which the user has
  // been editing (the portrait box has not followed them).
  auto previous = hengSubView();
  // Held before the load below, which points hengTextView_ at the new box and would lose the typed
  // text.
  const UITextView::Ptr previousBox = previous ? hengTextView_ : nullptr;
  if (previous) previous->removeFromSuperview();
  auto loaded = LayoutLoader::load(kLandLayout, this);
  if (!loaded || loaded->empty()) return;
  auto land = loaded->front();
  hengSubView_ = land;
  // The page's view takes the landscape size too, so that the layout laid
  // over it stays inside it and takes its touches.
  const CGRect frame = view()->frame();
  // The long side serves as the width: a screen of 320 by 568 gives a view of 568 by 300.
  view()->setFrame(CGRectMake(frame.origin.x, 0, screenHeight(), screenWidth() - 20));
  land->setFrame(CGRectMake(0, 0, screenHeight(), screenWidth() - 20));
  applyTheme(land);
  view()->addSubview(land);
  for (int tag : {kDravoOptionTag, kAtOptionTag}) {
    auto from = previous ? tagged<UIButton>(previous, tag) : nullptr;
    // On a turn from portrait there is no earlier landscape layout, so the options come from the
    // page's own view.
    if (!from) from = tagged<UIButton>(view(), tag);
    auto to = tagged<UIButton>(land, tag);
    // The new layout is already inside the page's view, so the search by tag can return the
    // landscape button itself; that case is skipped.
    if (from && to && from != to) to->setSelected(from->isSelected());
  }
  if (hengTextView_) {
    hengTextView_->setDelegate(weakSelf());
    // Coming from portrait the text is in textView_; coming from the other landscape side it is in
    // the box that was replaced.
    const UITextView::Ptr& source = previousBox ? previousBox : textView_;
    hengTextView_->setText(source ? source->text() : std::string());
  }
  updatePlaceholder(land, hengTextView_);
  // Loading the layout may have bound a new table, which has no data source or delegate until they
  // are set here.
  if (myTableView_) {
    myTableView_->setBackgroundColor(UIColor::clearColor());
    myTableView_->setDataSource(weakSelf());
    myTableView_->setDelegate(weakSelf());
  }
  // On a screen of 480 or less the count stays as it was.
  if (screenHeight() > 480) itemCount_ = 4;
}

void EndRecommendViewController::layoutPortrait() {
  if (auto land = hengSubView()) {
    for (int tag : {kDravoOptionTag, kAtOptionTag}) {
      // Options and text are copied back while the landscape layout still exists; the lines after
      // this remove it.
      auto from = tagged<UIButton>(land, tag);
      auto to = tagged<UIButton>(view(), tag);
      if (from && to) to->setSelected(from->isSelected());
    }
    if (hengTextView_ && hengTextView_->isFirstResponder()) hengTextView_->resignFirstResponder();
    if (textView_ && hengTextView_) textView_->setText(hengTextView_->text());
    land->removeFromSuperview();
    // From here on shownLayout and shownTextView answer with the portrait views, even if something
    // else still holds the old layout.
    hengSubView_.reset();
    hengTextView_.reset();
  }
  itemCount_ = 3;
  const CGRect frame = view()->frame();
  view()->setFrame(CGRectMake(frame.origin.x, 0, screenWidth(), screenHeight() - 20));
  // Every outlet the landscape layout rebound goes back to the portrait view.
  myTableView_ = portrait_.table;
  myYuePiaoLabel_ = portrait_.yuePiao;
  myGengLabel_ = portrait_.geng;
  myRedImgView_ = portrait_.redImg;
  if (auto red = tagged<UILabel>(view(), kPortraitRedLabelTag)) myRedLabel_ = red;
  if (auto black = tagged<UILabel>(view(), kPortraitBlackLabelTag)) myBlackLabel_ = black;
  // Comes after the outlets are restored, so that the portrait count labels get the colours and
  // not those of the layout just removed.
  applyTheme(view());
  updatePlaceholder(view(), textView_);
}
