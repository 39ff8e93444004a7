/*
 * Runs the share editor from typing to closing: it keeps the text within its limit, posts it with
 * the comic's data and turns the answer into a notice. The return key and the send button meet in
 * myShareBtnPress, which turns back a blank text and passes the login gate before sendShare builds
 * the request. While request_ is set the screen counts as sending, and both outcomes clear it
 * before they unlock the editor. The login, request, theme and delayed-close callbacks hold the
 * screen weakly and do nothing to it once it is gone.
 */
#include "community/share/ShareViewController.h"

#include <cstdio>
#include <utility>

#include "QuoralSDK/Additions/NSDictionary+Additions.h"
#include "QuoralSDK/Additions/UIApplication+Additions.h"
#include "QuoralSDK/Additions/UnicodeText.h"
#include "QuoralSDK/RequestFailureLog.h"
#include "common/StatusBarNotificationManager.h"
#include "common/ThemeManager.h"
#include "common/Utils.h"
#include "common/WriterParts.h"
#include "foundation/DelayedPerform.h"
#include "foundation/JsonReading.h"
#include "foundation/NSBundle.h"
#include "foundation/TextEncoding.h"
#include "net/HttpRequest.h"
#include "services/Analytics.h"
#include "shell/AppContext.h"
#include "ui/UIBarButtonItem.h"
#include "ui/UINavigationController.h"
#include "ui/UINavigationItem.h"
#include "ui/UIWindow.h"
#include "widgets/BottomStatusBar.h"
#include "widgets/PopTipView.h"

namespace {

// Signed on purpose of the counter's subtraction: an unsigned length above the limit would wrap to
// a huge number instead of going negative.
int textLength(const std::string& text) { return static_cast<int>(TextEncoding::utf16Length(text)); }

// Code points that belong to the character before them: combining marks,
// variation selectors, the zero-width joiner, skin-tone modifiers and tags.
bool joinsPreviousCharacter(char32_t c) {
  static constexpr std::pair<char32_t, char32_t> kRanges[] = {
      {0x0300, 0x036F},   {0x0483, 0x0489},   {0x0591, 0x05BD},   {0x0610, 0x061A}, {0x064B, 0x065F},
      {0x0E31, 0x0E31},   {0x0E34, 0x0E3A},   {0x0E47, 0x0E4E},   {0x1AB0, 0x1AFF}, {0x1DC0, 0x1DFF},
      {0x200D, 0x200D},   {0x20D0, 0x20FF},   {0x3099, 0x309A},   {0xFE00, 0xFE0F}, {0xFE20, 0xFE2F},
      {0x1F3FB, 0x1F3FF}, {0xE0020, 0xE007F}, {0xE0100, 0xE01EF},
  };
  for (const auto& [first, last] : kRanges)
    if (c >= first && c <= last) return true;
  return false;
}

// The 26 flag letters; two in a row form one flag.
bool isRegionalIndicator(char32_t c) { return c >= 0x1F1E6 && c <= 0x1F1FF; }

// Code points above U+FFFF take a surrogate pair in UTF-16, so most emoji count as two.
std::size_t unitsOfCodePoint(char32_t c) { return c > 0xFFFF ? 2 : 1; }

// The longest run of whole characters from the start that fits in `units`
// UTF-16 units. A character is a code point with what joins it: marks,
// selectors and modifiers after it, whatever follows a joiner, the second
// of a pair of flag letters, a line feed after a carriage return.
std::string cutToWholeCharacters(const std::string& text, std::size_t units) {
  // Working on code points means a cut can't fall inside a surrogate pair.
  const std::u32string points = UnicodeText::decode(text);
  const std::size_t n = points.size();
  // The two counters differ in kind: used counts UTF-16 units against the limit, end is an index
  // into the code points.
  std::size_t used = 0, end = 0;
  while (end < n) {
    std::size_t next = end + 1;
    std::size_t width = unitsOfCodePoint(points[end]);
    if (points[end] == U'\r' && next < n && points[next] == U'\n') {
      ++next;
      ++width;
    } else {
      // Takes exactly one partner, so four flag letters in a row are two characters and a cut may
      // fall between the flags.
      if (isRegionalIndicator(points[end]) && next < n && isRegionalIndicator(points[next]))
        width += unitsOfCodePoint(points[next++]);
      while (next < n && joinsPreviousCharacter(points[next])) {
        const bool joiner = points[next] == 0x200D;
        width += unitsOfCodePoint(points[next++]);
        // A joiner also takes the code point after it, and the loop then goes on. Three two-unit
        // emoji linked by two joiners are thus one character of 2+1+2+1+2 = 8 units.
        if (joiner && next < n) width += unitsOfCodePoint(points[next++]);
      }
    }
    // With 79 units used and a limit of 80, a two-unit emoji would make 81, so the result stays at
    // 79. If even the first character is too wide, the result is empty.
    if (used + width > units) break;
    used += width;
    end = next;
  }
  return UnicodeText::encode(std::u32string_view(points).substr(0, end));
}

// "sta_share" true: the number true or the text "true".
bool isTrueShareState(const Json& state) {
  return (state.is_boolean() && state.get<bool>()) || (state.is_string() && state.get<std::string>() == "true");
}

}  // namespace

ShareViewController::ShareViewController() : StatisticsViewController("ShareViewController") {}

ShareViewController::~ShareViewController() {
  // The pending close is registered under this raw pointer, so it has to be withdrawn before the
  // object goes away.
  DelayedPerform::cancelPreviousPerformRequests(this);
  if (request_) request_->cancel();
  if (textView_) textView_->setDelegate({});
  // The status bar is shared by the app, so a progress text left by this screen would otherwise
  // stay behind.
  BottomStatusBar::shared()->dismiss();
}

// For callbacks that can outlive the screen. The request is owned by the screen, so a strong
// reference in its blocks would keep both alive.
std::weak_ptr<ShareViewController> ShareViewController::weakScreen() {
  return std::static_pointer_cast<ShareViewController>(sharedController());
}

bool ShareViewController::isClosePending() const { return DelayedPerform::hasPending(this, kClosePerformName); }

// The tip is held weakly and can be dismissed while its object still exists, so both conditions
// are checked.
std::shared_ptr<PopTipView> ShareViewController::emptyTip() const {
  auto tip = emptyTip_.lock();
  return tip && tip->isPresented() ? tip : nullptr;
}

std::string ShareViewController::sharedEventForSource(int sourcePage) {
  switch (sourcePage) {
    case 2: return "Sum_Shared";
    case 3: return "Comic_Shared";
    case 4: return "End_Shared";
    case 5: return "Com_Shared";
    default: return "";
  }
}

std::map<std::string, LayoutOwner::OutletSetter> ShareViewController::outletBindings() {
  // Extends the base class's outlets. The fields stay null until the layout binds them, which is
  // why the methods below test them before use.
  auto bindings = StatisticsViewController::outletBindings();
  bindings["textView"] = bind(textView_);
  bindings["numTextLabel"] = bind(numTextLabel_);
  bindings["backButton"] = bind(backButton_);
  bindings["sendButton"] = bind(sendButton_);
  bindings["leftMark"] = bind(leftMark_);
  bindings["rightMarkView"] = bind(rightMarkView_);
  return bindings;
}

std::map<std::string, LayoutOwner::ActionCallback> ShareViewController::actionBindings() {
  auto weak = weakScreen();
  // Adapts a member function without parameters to the layout's callback form, dropping the sender
  // and the event.
  auto action = [weak](void (ShareViewController::*method)()) {
    return [weak, method](const std::shared_ptr<UIView>&, const std::shared_ptr<UIEvent>&) {
      if (auto self = weak.lock()) ((*self).*method)();
    };
  };
  return {
      {"myBackBtnPress:", action(&ShareViewController::myBackBtnPress)},
      {"myShareBtnPress:", action(&ShareViewController::myShareBtnPress)},
  };
}

// ---------------------------------------------------------------- opening

void ShareViewController::viewDidLoad() {
  StatisticsViewController::viewDidLoad();
  auto weak = weakScreen();
  themeObserver_ = NSNotificationCenter::defaultCenter().addObserver(ThemeChangedEventKey, [weak](const NSNotification&) {
    if (auto self = weak.lock()) self->setThemeInfo();
  });
  if (backButton_) navigationItem()->setLeftBarButtonItem(UIBarButtonItem::createWithCustomView(backButton_));
  if (sendButton_) navigationItem()->setRightBarButtonItem(UIBarButtonItem::createWithCustomView(sendButton_));
  if (textView_) {
    textView_->setDelegate(std::static_pointer_cast<UITextViewDelegate>(weak.lock()));
    textView_->setReturnKeyType(UIReturnKeyDone);
    textView_->becomeFirstResponder();
  }
  // Shows the full 80 for an empty text before the first edit, since textViewDidChange has not run
  // yet.
  updateCounter();
  setThemeInfo();
}

// The editable test keeps the keyboard down if the screen appears again while a request has the
// text locked.
void ShareViewController::viewDidAppear(bool animated) {
  StatisticsViewController::viewDidAppear(animated);
  // The view was not in a window yet when it loaded: the keyboard comes up
  // now that it is.
  if (textView_ && textView_->isEditable() && !textView_->isFirstResponder()) textView_->becomeFirstResponder();
}

// Runs once at load and again at each theme change, so it may only set values that can be set
// repeatedly. Without a background image the present background stays.
void ShareViewController::setThemeInfo() {
  auto& theme = ThemeManager::sharedInstance();
  navigationItem()->setTitleView(theme.navigationTitleLabel(NSLocalizedString("Share")));
  if (backButton_) backButton_->setImage(theme.imageNamed("share_cacel"), UIControlStateNormal);
  if (sendButton_) sendButton_->setImage(theme.imageNamed("share_ok"), UIControlStateNormal);
  if (leftMark_) leftMark_->setImage(theme.imageNamed("share_left_mark"));
  if (rightMarkView_) rightMarkView_->setImage(theme.imageNamed("share_right_mark"));
  if (numTextLabel_) {
    numTextLabel_->setTextColor(theme.labelColor());
    theme.setShadowInfo(*numTextLabel_);
  }
  if (textView_) textView_->setTextColor(theme.titleColor());
  if (auto image = Utils::backgroundImage()) view()->setBackgroundColor(UIColor::colorWithPatternImage(image));
}

// ---------------------------------------------------------------- editing

void ShareViewController::updateCounter() {
  if (!textView_ || !numTextLabel_) return;
  numTextLabel_->setText(std::to_string(kMaxLength - textLength(textView_->text())));
}

// Only a replacement that is exactly one line feed counts as the return key; pasted text with line
// breaks among other characters goes in.
bool ShareViewController::shouldChangeTextInRange(UITextView&, UITextRange16, const std::string& replacementText) {
  // The return key sends (a blank text gets the tip) and inserts nothing.
  if (replacementText == "\n") {
    myShareBtnPress();
    return false;
  }
  return true;
}

void ShareViewController::textViewDidChange(UITextView& textView) {
  const std::string& text = textView.text();
  // Cuts between whole characters: a pair, an emoji sequence or a letter with
  // its marks that crosses the limit goes whole, leaving fewer units.
  if (textLength(text) > kMaxLength) textView.setText(cutToWholeCharacters(text, kMaxLength));
  // Comes after the cut, so the counter shows what was kept: an emoji typed at 79 units is removed
  // again and the counter reads 1.
  updateCounter();
}

// Serves the back button and the delayed close alike. It does not stop a running request; the
// destructor does that when the screen is freed.
void ShareViewController::myBackBtnPress() {
  BottomStatusBar::shared()->dismiss();
  if (auto nav = navigationController()) nav->dismissModalViewControllerAnimated(true);
}

// ---------------------------------------------------------------- sending

void ShareViewController::showEmptyTip() {
  auto window = UIApplicationAdditions::mainWindow();
  if (!window || !textView_) return;
  // An older tip goes at once, without animation, so that repeated blank sends don't stack tips.
  if (auto shown = emptyTip_.lock(); shown && shown->isPresented()) shown->dismissAnimated(false);
  auto tip = PopTipView::create(NSLocalizedString("ShareContentNotNil"));
  tip->setDismissTapAnywhere(true);
  tip->presentPointingAtView(textView_, window, true);
  tip->autoDismissAnimated(true, kTipSeconds);
  emptyTip_ = tip;
}

void ShareViewController::myShareBtnPress() {
  if (!textView_ || isSending()) return;
  // Checked before the login gate, so a blank text never leads to a login.
  if (WriterParts::isBlank(textView_->text())) {
    showEmptyTip();
    return;
  }
  auto weak = weakScreen();
  AppContext::sharedContext()->userLoginWithBlock([weak](bool loggedIn) {
    auto self = weak.lock();
    if (self && loggedIn) self->sendShare();
  });
}

void ShareViewController::setEditingLocked(bool locked) {
  if (sendButton_) sendButton_->setEnabled(!locked);
  if (textView_) textView_->setEditable(!locked);
}

void ShareViewController::sendShare() {
  // Checked again because the login answer may come later: two presses made before it both arrive
  // here, and the second must find the first request running.
  if (!textView_ || isSending()) return;
  textView_->resignFirstResponder();
  setEditingLocked(true);
  BottomStatusBar::shared()->showProgress(kSharingText);

  auto context = AppContext::sharedContext();
  const std::string host = NSBundle::mainBundle().buildSetting("KLApiHost");
  auto request = HttpRequest::requestWithURL("http://" + host + kSharePath);
  RequestFailureLog::nameRequest(*request, "share");
  request->setRequestMethod("POST");
  Utils::addCommonHeaderWithRequest(*request);
  Utils::addPostDataByPhoneKeyForRequest(*request);
  request->addRequestHeader("referer", host);
  // A missing user id or token is sent as an empty value; the request still goes out.
  request->addPostValue("uid", context->userID().value_or(""));
  request->addPostValue("type", "comic");
  request->addPostValue("innerUser", textView_->text());
  request->addPostValue("id", comicId_);
  request->addPostValue("author_id", authorId_);
  request->addPostValue("chapter_id", chapterId_);
  request->addPostValue("img", shareImgUrl_);
  request->addPostValue("comic_or_article", "comic");
  request->addPostValue("token", context->userToken().value_or(""));
  request->addPostValue("name", comicName_);
  request->addPostValue("comment_sta", "0");

  auto weak = weakScreen();
  request->setCompletionBlock([weak](const std::shared_ptr<HttpRequest>& done) {
    // Logged before the screen is looked up, so the outcome is recorded even when the screen is
    // gone.
    RequestFailureLog::replyIsJsonObject(*done);
    auto self = weak.lock();
    if (!self) return;
    // Cleared before the reply is handled, so that isSending() is already false when the editor
    // unlocks and a new send is accepted.
    self->request_.reset();
    self->requestFinished(done->responseData());
  });
  request->setFailedBlock([weak](const std::shared_ptr<HttpRequest>& failed) {
    RequestFailureLog::failed(*failed);
    auto self = weak.lock();
    if (!self) return;
    self->request_.reset();
    self->requestFailed();
  });
  // Stored before the start: a callback that ran during the start would clear the field first, and
  // storing afterwards would leave the screen sending for good.
  request_ = request;
  request->startAsynchronous();
}

void ShareViewController::requestFinished(const Data& body) {
  setEditingLocked(false);
  auto status = BottomStatusBar::shared();
  const Json reply = JsonReading::parse(body.begin(), body.end());
  // A body that is not a JSON object and a reply with a non-empty "error" end here, before the
  // text is emptied, so the user can send it again.
  if (!reply.is_object() || !NSDictionaryAdditions::stringValueForKey(reply, "error", "").empty()) {
    status->showError(NSLocalizedString("SharingFailed"), kNoticeSeconds);
    return;
  }
  if (textView_) textView_->setText("");
  updateCounter();
  const std::string data = NSDictionaryAdditions::stringValueForKey(reply, "data", "");
  // The type of "sta_share" picks the notice: a true value the credit text, an object a plain
  // success, anything else, including a missing key, an error.
  const Json state = NSDictionaryAdditions::valueForKey(reply, "sta_share", Json());
  if (isTrueShareState(state)) {
    if (StatusBarNotificationManager::readValueWithKey(StatusBarNotificationIntegralKey)) {
      char credit[64];
      // A data text of "OK" and a credit of 5 give "OK,积分+5". The longest int needs 11 characters,
      // so the result fits the buffer well.
      std::snprintf(credit, sizeof credit, kCreditFormat, NSDictionaryAdditions::intValueForKey(reply, "credit", 0));
      status->showSuccess(data + credit, kNoticeSeconds);
    }
  } else if (state.is_object()) {
    status->showSuccess(data.empty() ? NSLocalizedString("SharingCompleted") : data, kNoticeSeconds);
  } else {
    status->showError(data.empty() ? NSLocalizedString("SharingFailed") : data, kNoticeSeconds);
  }
  // Origins without an event, such as the default 0, skip the report.
  if (const std::string event = sharedEventForSource(sourcePage_); !event.empty())
    Analytics::sharedInstance().event(event, kSharedLabel);
  auto weak = weakScreen();
  // Registered under the name that isClosePending() asks for; the destructor's cancel covers it
  // too.
  DelayedPerform::perform(this, kClosePerformName, kCloseDelaySeconds, [weak] {
    if (auto self = weak.lock()) self->myBackBtnPress();
  });
}

void ShareViewController::requestFailed() {
  // Takes the progress text down before the network notice. The text is left as it was, so
  // unlocking is enough for another try.
  BottomStatusBar::shared()->dismiss();
  setEditingLocked(false);
  Utils::notifyNetworkConnectFailed();
}
