// The end-of-chapter page's actions: a cover tapped, the red and black
// votes, the monthly and urge-update tickets with the VIP prompt, the quick
// comment and its two options, sharing and the shelf button.

#include <algorithm>
#include <cstdlib>

#include "QuoralSDK/Additions/NSDictionary+Additions.h"
#include "catalogue/detail/CommunityScreens.h"
#include "catalogue/detail/SummaryActionRequest.h"
#include "catalogue/detail/SummaryViewController.h"
#include "common/ComicCommentRequest.h"
#include "common/LoginState.h"
#include "QuoralSDK/RequestFailureLog.h"
#include "common/Utils.h"
#include "common/VipTicketNotice.h"
#include "common/WebViewController.h"
#include "common/WriterParts.h"
#include "foundation/NSBundle.h"
#include "library/shelf/ReadingRecord.h"
#include "net/HttpRequest.h"
#include "reader/CartoonViewController.h"
#include "reader/EndRecommendViewController.h"
#include "services/Analytics.h"
#include "shell/AppContext.h"
#include "shell/AppDelegate.h"
#include "shell/UIBGNavigationController.h"
#include "widgets/BottomStatusBar.h"
#include "widgets/PopTipView.h"

namespace {

namespace D = NSDictionaryAdditions;

// Presents on the visible screen of the application's root navigation
// controller, else on the reader's own.
void presentOnVisibleScreen(const UIViewController::Ptr& controller, const std::shared_ptr<CartoonViewController>& reader) {
  auto app = AppDelegate::shared();
  auto nav = app ? app->navController() : nullptr;
  // Each fallback is tried when the step before it gave nothing. With no host at the end the
  // controller is simply not presented, and the caller is not told.
  UIViewController::Ptr host = nav ? nav->visibleViewController() : nullptr;
  if (!host && reader) {
    auto own = reader->navigationController();
    host = own ? own->visibleViewController() : nullptr;
    if (!host) host = own;
  }
  if (host) host->presentModalViewController(controller, true);
}

// A reply's JSON object; a body that is none reads as an empty reply.
Json replyOf(const HttpRequest& done) {
  auto reply = SummaryActionRequest::replyObject(done);
  return reply ? *reply : Json::object();
}

}  // namespace

// ---------------------------------------------------------------- covers

void EndRecommendViewController::imageBtnPress(const std::shared_ptr<UIView>& sender) {
  if (!sender) return;
  // cellForRowAtIndexPath puts the comic's id through atoi into the button's tag, so the lookup
  // compares against the tag written in decimal: an id of "123" is found again, one with leading
  // zeros is not.
  const std::string id = std::to_string(sender->tag());
  const auto found = std::find_if(myArray_.begin(), myArray_.end(),
                                  [&](const EndRecommendItem& item) { return item.comicId() == id; });
  // An id without a record still opens its summary, with an empty name.
  openRecommended(found != myArray_.end() ? *found : EndRecommendItem(id, "", ""));
}

void EndRecommendViewController::openRecommended(const EndRecommendItem& item) {
  Analytics::sharedInstance().event("End_ComicItem");
  auto reader = parentController();
  if (reader) {
    // The reader's modal screen goes away without animation before the summary is presented.
    // presentOnVisibleScreen looks for its host after this, so it starts from what is visible once
    // the dismissal has been asked for.
    if (auto nav = reader->navigationController()) nav->dismissModalViewControllerAnimated(false);
  }
  NSNotificationCenter::defaultCenter().postNotificationName(NotifyModalViewDismissKey);
  auto summary = SummaryViewController::initWithBookName(item.comicName(), item.comicId());
  presentOnVisibleScreen(UIBGNavigationController::initWithRootViewController(summary), reader);
}

// ---------------------------------------------------------------- votes

void EndRecommendViewController::voteRedBtnPress() { vote(true); }
void EndRecommendViewController::voteBlackBtnPress() { vote(false); }

// Raises the count on screen once the server has accepted the vote, not at the tap. A login that
// fails or a page that has gone ends the vote before a request is made.
void EndRecommendViewController::vote(bool red) {
  Analytics::sharedInstance().event("End_Red_Black", red ? "投红票" : "投黑票");
  auto weak = weakSelf();
  AppContext::sharedContext()->userLoginWithBlock([weak, red](bool loggedIn) {
    auto page = weak.lock();
    if (!page || !loggedIn) return;
    auto reader = page->parentController();
    auto request = SummaryActionRequest::voteRequest(reader ? reader->bookId() : std::string(), red);
    request->setCompletionBlock([weak, red](const std::shared_ptr<HttpRequest>& done) {
      const Json reply = replyOf(*done);
      const std::string data = D::stringValueForKey(reply, "data").value_or("");
      // A reply without a code reads as 0 and so counts as a refusal; the notice then shows the
      // reply's "data" text, which may be empty.
      if (D::intValueForKey(reply, "code", 0) != 1) {
        BottomStatusBar::shared()->showError(data, kNoticeSeconds);
        return;
      }
      BottomStatusBar::shared()->showSuccess(data, kNoticeSeconds);
      // The notice needs no page, but the labels do. The page may have closed while the request
      // ran, so it is locked again here.
      auto page = weak.lock();
      if (!page) return;
      const UILabel::Ptr& label = red ? page->myRedLabel_ : page->myBlackLabel_;
      // The saved text changes together with the label because showCounts writes the saved texts
      // back after a rotation; a label changed alone would fall back to its old count. A label of
      // "12" becomes "13", and one without digits becomes "1".
      std::string& saved = red ? page->redLabel_ : page->blackLabel_;
      if (label) {
        saved = std::to_string(std::atoll(label->text().c_str()) + 1);
        label->setText(saved);
      }
      // The bar's share is computed from the label texts, so it is redrawn after they change.
      page->voteProgressChange();
      auto reader = page->parentController();
      if (reader && !reader->bookId().empty()) {
        NSNotificationCenter::defaultCenter().postNotificationName(NotifyViewRefresh, nullptr,
                                                                 Json{{"bookId", reader->bookId()}});
      }
    });
    request->setFailedBlock([](const std::shared_ptr<HttpRequest>& failed) {
      RequestFailureLog::failed(*failed);
      Utils::notifyNetworkConnectFailed();
    });
    request->startAsynchronous();
  });
}

// ---------------------------------------------------------------- tickets

void EndRecommendViewController::voteYuePiaoBtnPress() { ticket(true); }
void EndRecommendViewController::voteGengBtnPress() { ticket(false); }

// Serves the monthly ticket and the urge ticket; the flag picks the request kind (1 or 2), the
// events, and the count, text and label to update.
void EndRecommendViewController::ticket(bool monthly) {
  Analytics::sharedInstance().event(monthly ? "End_Monthly_Ticket" : "End_Urgency", monthly ? "点击投月票" : "点击催更新");
  auto weak = weakSelf();
  AppContext::sharedContext()->userLoginWithBlock([weak, monthly](bool loggedIn) {
    auto page = weak.lock();
    if (!page || !loggedIn) return;
    BottomStatusBar::shared()->showProgress(NSLocalizedString("Sending"));
    auto reader = page->parentController();
    auto request = SummaryActionRequest::ticketRequest(reader ? reader->bookId() : std::string(), monthly ? 1 : 2);
    request->setCompletionBlock([weak, monthly](const std::shared_ptr<HttpRequest>& done) {
      const Json reply = replyOf(*done);
      auto page = weak.lock();
      // Kept before the code is examined, because the VIP prompt's answer comes later and
      // vipAlertClickedButtonAtIndex then opens this address.
      if (page) page->moblieUrl_ = D::stringValueForKey(reply, "moblie_url", "");
      // A missing code turns into 0 and ends in the last branch, which takes the progress notice
      // down without a message.
      const int code = std::atoi(D::stringValueForKey(reply, "code", "").c_str());
      if (code == 1) {
        BottomStatusBar::shared()->showSuccess(D::stringValueForKey(reply, "data", ""), kNoticeSeconds);
        Analytics::sharedInstance().event(monthly ? "End_Monthly_Ticket" : "End_Urgency",
                                          monthly ? "投月票成功" : "催更新成功");
        if (!page) return;
        // The count is raised as a number and its text made anew with Utils::changeArabic. Nothing
        // is parsed back from the label, unlike in vote, so the form of the displayed text does
        // not matter here.
        long long& count = monthly ? page->yuePiaoCount_ : page->gengCount_;
        ++count;
        std::string& saved = monthly ? page->yuePiaoLabel_ : page->gengLabel_;
        saved = Utils::changeArabic(std::to_string(count));
        if (const UILabel::Ptr& label = monthly ? page->myYuePiaoLabel_ : page->myGengLabel_) label->setText(saved);
      } else if (code == -6) {
        // Any non-zero "is_vip" names a member here.
        const bool member = std::atoi(D::stringValueForKey(reply, "is_vip", "").c_str()) != 0;
        // The prompt is answered after this block has returned, so it holds the page weakly. Yes
        // is passed on as index 1, no as index 0.
        VipTicketNotice::show(monthly, member, [weak](bool yes) {
          if (auto page = weak.lock()) page->vipAlertClickedButtonAtIndex(yes ? 1 : 0);
        });
      } else {
        BottomStatusBar::shared()->dismiss();
      }
    });
    request->setFailedBlock([](const std::shared_ptr<HttpRequest>& failed) {
      RequestFailureLog::failed(*failed);
      // The progress notice put up before the request is still showing and has to go before the
      // network failure is announced.
      BottomStatusBar::shared()->dismiss();
      Utils::notifyNetworkConnectFailed();
    });
    request->startAsynchronous();
  });
}

void EndRecommendViewController::vipAlertClickedButtonAtIndex(int index) {
  if (index == 0) return;
  // Without a members' page for the stored address there is nothing to present, and the tap ends
  // here.
  if (auto browser = VipTicketNotice::membersPage(moblieUrl_))
    presentOnVisibleScreen(UIBGNavigationController::initWithRootViewController(browser), parentController());
}

// ---------------------------------------------------------------- quick comment

UIButton::Ptr EndRecommendViewController::option(int tag) {
  // Both layouts use the same tags, so the search goes through the layout on screen. A missing
  // view, or one that is no button, gives null, and callers check for that.
  return std::dynamic_pointer_cast<UIButton>(viewInShownLayout(tag));
}

// Together with atBtnPress this keeps one rule: the second option is not selected without the
// first. From both off, atBtnPress turns both on, and dravoBtnPress then turns both off.
void EndRecommendViewController::dravoBtnPress() {
  auto dravo = option(kDravoOptionTag);
  if (!dravo) return;
  dravo->setSelected(!dravo->isSelected());
  if (!dravo->isSelected()) {
    if (auto at = option(kAtOptionTag)) at->setSelected(false);
  }
}

// The other half of the rule: selecting this option selects the first one too, while clearing it
// leaves the first as it was.
void EndRecommendViewController::atBtnPress() {
  auto at = option(kAtOptionTag);
  if (!at) return;
  at->setSelected(!at->isSelected());
  if (at->isSelected()) {
    if (auto dravo = option(kDravoOptionTag)) dravo->setSelected(true);
  }
}

void EndRecommendViewController::commentBtnPress() {
  // sendComment posts the text of textView_ in either orientation, so text typed in the landscape
  // box has to be copied over before the blank check.
  auto shown = shownTextView();
  // The box shown holds what the user typed; the portrait box follows it.
  if (shown && shown != textView_ && textView_) textView_->setText(shown->text());
  const std::string text = textView_ ? textView_->text() : std::string();
  if (WriterParts::isBlank(text)) {
    auto tip = PopTipView::create(kEmptyCommentTip);
    tip->setDismissTapAnywhere(true);
    auto target = shown ? UIView::Ptr(shown) : viewInShownLayout(kCommentBgTag);
    // The tip is placed relative to the page's view, so it is skipped when that view is not loaded
    // instead of loading it just for the tip.
    if (target && isViewLoaded()) {
      tip->presentPointingAtView(target, view(), true);
      tip->autoDismissAnimated(true, kEmptyTipSeconds);
    }
    return;
  }
  Analytics::sharedInstance().event("End_WComment", "进入写书评");
  auto weak = weakSelf();
  // The block carries no text or user data. sendComment reads the box, the options and the login
  // state when it runs, so a user who has just logged in is sent with the right id and token.
  AppContext::sharedContext()->userLoginWithBlock([weak](bool loggedIn) {
    auto page = weak.lock();
    if (page && loggedIn) page->sendComment();
  });
}

void EndRecommendViewController::sendComment() {
  BottomStatusBar::shared()->showProgress(NSLocalizedString("WriteCommentIsSending"));
  auto reader = parentController();
  // The options come from the layout now on screen; a button that is absent is sent as "0".
  auto dravo = option(kDravoOptionTag);
  auto at = option(kAtOptionTag);
  const ComicCommentRequest::Fields fields = {
      {"chapter_id", reader ? reader->chapterId() : std::string()},
      {"comic_id", reader ? reader->bookId() : std::string()},
      {"content", textView_ ? textView_->text() : std::string()},
      {"uid", LoginState::userID()},
      {"token", LoginState::userToken()},
      {"send_dravo", dravo && dravo->isSelected() ? "1" : "0"},
      {"at", at && at->isSelected() ? "1" : "0"},
  };
  auto request = ComicCommentRequest::formPost("/qz/sendComment", fields);
  auto weak = weakSelf();
  request->setCompletionBlock([weak](const std::shared_ptr<HttpRequest>& done) {
    const auto answer = ComicCommentRequest::readAnswer(*done);
    if (answer.outcome != ComicCommentRequest::Outcome::Sent) {
      // A refusal, an error status or a body that is no JSON object: the
      // text stays for another try.
      std::string message = ComicCommentRequest::textAt(answer.body, "send_comment.message");
      // The first text found wins: the nested message, then the top-level one, then the localized
      // default, so the notice does not stay blank for want of a server message.
      if (message.empty()) message = ComicCommentRequest::textAt(answer.body, "message");
      if (message.empty()) message = NSLocalizedString("WriteCommentFailed");
      BottomStatusBar::shared()->showError(message, kNoticeSeconds);
      return;
    }
    std::string message = ComicCommentRequest::textAt(answer.body, "send_comment.message");
    if (message.empty()) message = NSLocalizedString("WriteCommentSuccessed");
    BottomStatusBar::shared()->showSuccess(message, kNoticeSeconds);
    auto page = weak.lock();
    if (!page) return;
    // Both boxes are emptied because a rotation copies text from one to the other; a box left
    // filled would bring the sent comment back.
    for (const auto& box : {page->textView_, page->hengTextView_}) {
      if (box) box->setText("");
    }
    // Text set from code does not pass through textViewDidEndEditing, so the placeholder is
    // brought back here.
    if (auto placeholder = page->viewInShownLayout(kPlaceholderTag)) placeholder->setHidden(false);
  });
  request->setFailedBlock([](const std::shared_ptr<HttpRequest>& failed) {
    RequestFailureLog::failed(*failed);
    BottomStatusBar::shared()->dismiss();
    Utils::notifyNetworkConnectFailed();
  });
  request->startAsynchronous();
}

// ---------------------------------------------------------------- share and shelf

void EndRecommendViewController::shareBtnPress() {
  Analytics::sharedInstance().event("End_Shared", "点击分享");
  // The share list is made at the first press and kept. If none could be made, the press does
  // nothing and the next one tries again.
  if (!sharePlatformList_) {
    if (auto community = CommunityScreens::shared()) sharePlatformList_ = community->sharePlatformList(sharedController());
  }
  if (!sharePlatformList_) return;
  auto reader = parentController();
  if (!reader) return;
  sharePlatformList_->setSourcePage(4);
  // The kept list still holds the values of the last press, so the reader's current comic and
  // chapter are written again before it is shown.
  sharePlatformList_->setComicId(reader->bookId());
  sharePlatformList_->setAuthorId(reader->authorId());
  sharePlatformList_->setChapterId(reader->chapterId());
  sharePlatformList_->setShareImgUrl(reader->shareImgUrl());
  sharePlatformList_->setDescription(reader->description());
  sharePlatformList_->setComicName(reader->bookName());
  sharePlatformList_->show();
}

void EndRecommendViewController::bookShelfBtnPress() {
  Analytics::sharedInstance().event("End_Bookshelf");
  // The reader does the work itself; it gets null because no view of its own was tapped.
  if (auto reader = parentController()) reader->myDirBtnPress(nullptr);
}
