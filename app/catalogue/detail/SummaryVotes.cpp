// Votes and tickets on the detail page: the red and black votes of the
// first row, the monthly and urge-update tickets of the bottom bar with the
// VIP prompt, and the count badges over the two ticket buttons.

#include <algorithm>
#include <cstdlib>

#include "QuoralSDK/Additions/NSDictionary+Additions.h"
#include "catalogue/detail/SummaryActionRequest.h"
#include "catalogue/detail/SummaryViewController.h"
#include "QuoralSDK/RequestFailureLog.h"
#include "common/Utils.h"
#include "common/VipTicketNotice.h"
#include "common/WebViewController.h"
#include "foundation/NSBundle.h"
#include "graphics/NSStringDrawing.h"
#include "net/HttpRequest.h"
#include "services/Analytics.h"
#include "shell/AppContext.h"
#include "shell/UIBGNavigationController.h"
#include "ui/UILabel.h"
#include "widgets/BottomStatusBar.h"

namespace {

namespace D = NSDictionaryAdditions;

// The request runs on its own: the HTTP client keeps it alive, and its
// blocks hold the page weakly.
void start(const std::shared_ptr<HttpRequest>& request, std::function<void(const Json& reply)> answer,
           std::function<void()> failed) {
  // Both outcomes run one of the caller's two callbacks. Here `answer` gets an object even for an
  // unreadable body, so handlers look keys up without a null check. An empty object has no code,
  // which a vote treats as refused and a ticket as a plain dismissal.
  request->setCompletionBlock([answer, failed](const std::shared_ptr<HttpRequest>& done) {
    auto reply = SummaryActionRequest::replyObject(*done);
    if (reply) {
      answer(*reply);
    } else {
      // A body that is no JSON object reads as an empty reply.
      answer(Json::object());
    }
  });
  request->setFailedBlock([failed](const std::shared_ptr<HttpRequest>& lost) {
    RequestFailureLog::failed(*lost);
    failed();
  });
  // Started last, once both blocks are in place, so no outcome can arrive without its handler.
  request->startAsynchronous();
}

}  // namespace

// An absent count, or text with no leading number, counts as 0. So "12" with 1 gives "13", and no
// count with 1 gives "1".
std::string SummaryViewController::calculateVoteCount(const std::optional<std::string>& count, int increaseNum) {
  const long value = count ? std::atol(count->c_str()) : 0;
  return std::to_string(value + increaseNum);
}

// ---------------------------------------------------------------- votes

void SummaryViewController::voteEvent(int tag) {
  // Any tag other than the red one is sent as a black vote.
  const bool red = tag == kRedVoteTag;
  Analytics::sharedInstance().event("Sum_Red_Black", red ? "投红票" : "投黑票");
  auto weak = weakSelf();
  // The login answer may come after the page has closed, so the page is locked again here and
  // nothing is sent without it.
  AppContext::sharedContext()->userLoginWithBlock([weak, red](bool loggedIn) {
    auto self = weak.lock();
    if (!self || !loggedIn) return;
    BottomStatusBar::shared()->showProgress(NSLocalizedString("Sending"));
    start(SummaryActionRequest::voteRequest(self->bookId_, red),
          [weak, red](const Json& reply) {
            // May be null by now. The status bar is shared, so the outcome is still announced;
            // just the count update below needs the page.
            auto self = weak.lock();
            const std::string data = D::stringValueForKey(reply, "data").value_or("");
            // A reply without a code reads as 0 and takes the refusal path, with the server's text
            // as the message.
            if (D::intValueForKey(reply, "code", 0) != 1) {
              BottomStatusBar::shared()->showError(data, kNoticeSeconds);
              return;
            }
            BottomStatusBar::shared()->showSuccess(data, kNoticeSeconds);
            if (!self) return;
            // Read when the reply arrives, not at the tap, so the increment applies to the record
            // the page holds now.
            auto& item = *self->manager_;
            const std::string count = calculateVoteCount(red ? item.redTicketCount() : item.blackTicketCount(), 1);
            if (red) {
              item.setRedTicketCount(count);
            } else {
              item.setBlackTicketCount(count);
            }
            // The row is held weakly. If it is gone, the new count lives in the record alone.
            if (auto cell = self->basicCell_.lock()) {
              if (auto button = std::dynamic_pointer_cast<UIButton>(cell->viewWithTag(red ? kRedVoteTag : kBlackVoteTag)))
                button->setTitle(count, UIControlStateNormal);
            }
          },
          []() {
            BottomStatusBar::shared()->dismiss();
            Utils::notifyNetworkConnectFailed();
          });
  });
}

// ---------------------------------------------------------------- tickets

void SummaryViewController::bottomBarBtnEvent(int tag) {
  // Sharing returns before the login step, so it needs no account.
  if (tag == kShareTag) {
    shareEvent();
    return;
  }
  if (tag != kMonthlyTicketTag && tag != kUrgeTag) return;
  if (tag == kMonthlyTicketTag) {
    Analytics::sharedInstance().event("Sum_Monthly_Ticket", "点击投月票");
  } else {
    Analytics::sharedInstance().event("Sum_Urgency", "点击催更新");
  }
  auto weak = weakSelf();
  AppContext::sharedContext()->userLoginWithBlock([weak, tag](bool loggedIn) {
    auto self = weak.lock();
    if (self && loggedIn) self->bottomBarVoteById(tag);
  });
}

// Sends one ticket; the login check is done by bottomBarBtnEvent. Code 1 raises the count in the
// record and on the badge, -6 brings up the VIP prompt, and any other code just clears the
// progress message.
void SummaryViewController::bottomBarVoteById(int tag) {
  const bool monthly = tag == kMonthlyTicketTag;
  auto weak = weakSelf();
  // Switches both ticket buttons together, so neither kind can be tapped while a request of the
  // other is pending.
  auto setTicketButtons = [weak](bool on) {
    auto self = weak.lock();
    if (!self) return;
    for (const auto& button : {self->voteButton_, self->urgeButton_}) {
      if (button) button->setUserInteractionEnabled(on);
    }
  };
  start(SummaryActionRequest::ticketRequest(bookId_, monthly ? 1 : 2),
        [weak, monthly, setTicketButtons](const Json& reply) {
          auto self = weak.lock();
          const std::string mobileUrl = D::stringValueForKey(reply, "moblie_url", "");
          // Stored before the code is examined, because the VIP prompt's answer reads it later. A
          // reply without the key clears the old value.
          if (self) self->moblieUrl_ = mobileUrl;
          // Read as text and then parsed, so a missing code becomes 0 and falls to the last
          // branch.
          const int code = std::atoi(D::stringValueForKey(reply, "code", "").c_str());
          const std::string data = D::stringValueForKey(reply, "data", "");
          if (code == 1) {
            BottomStatusBar::shared()->showSuccess(data, kNoticeSeconds);
            if (monthly) {
              Analytics::sharedInstance().event("Sum_Monthly_Ticket", "投月票成功");
            } else {
              Analytics::sharedInstance().event("Sum_Urgency", "催更新成功");
            }
            if (self) {
              auto& item = *self->manager_;
              const std::string count =
                  calculateVoteCount(monthly ? item.monthlyTicketCount() : item.urgeTicketCount(), 1);
              if (monthly) {
                item.setMonthlyTicketCount(count);
              } else {
                item.setUrgeTicketCount(count);
              }
              resetCountView(count, monthly ? self->voteCountView_ : self->urgeCountView_);
            }
          } else if (code == -6) {
            // Only an "is_vip" of 1 names a member here.
            const bool member = std::atoi(D::stringValueForKey(reply, "is_vip", "").c_str()) == 1;
            VipTicketNotice::show(monthly, member, [weak](bool yes) {
              if (auto page = weak.lock()) page->vipAlertClickedButtonAtIndex(yes ? 1 : 0);
            });
          } else {
            BottomStatusBar::shared()->dismiss();
          }
          // Runs for every code, even while the VIP prompt is up; a branch that returned early
          // would leave the buttons dead.
          setTicketButtons(true);
        },
        [setTicketButtons]() {
          BottomStatusBar::shared()->dismiss();
          setTicketButtons(true);
          Utils::notifyNetworkConnectFailed();
        });
  BottomStatusBar::shared()->showProgress(NSLocalizedString("Sending"));
  // Must take effect before either block runs, since those blocks are what turn the buttons on
  // again.
  setTicketButtons(false);
}

void SummaryViewController::vipAlertClickedButtonAtIndex(int index) {
  if (index == 0) return;
  // Without a members page nothing is presented.
  if (auto browser = VipTicketNotice::membersPage(moblieUrl_))
    presentOnVisibleScreen(UIBGNavigationController::initWithRootViewController(browser));
}

// ---------------------------------------------------------------- badges

void SummaryViewController::resetCountView(const std::string& count, const UIView::Ptr& view) {
  // Fits the badge to its text while keeping its centre. A missing view or label leaves everything
  // as it was.
  if (!view) return;
  auto label = std::dynamic_pointer_cast<UILabel>(view->viewWithTag(kBadgeLabelTag));
  if (!label) return;
  const std::string text = count.empty() ? "0" : count;
  label->setText(text);
  const double width = NSStringDrawing::sizeWithFont(text, label->font()).width;
  // Taken before the frame changes, since the new width is applied from the left edge.
  const CGPoint center = view->center();
  CGRect frame = view->frame();
  // Short text gets a fixed badge of 18, so narrow counts share one size.
  if (width <= 13) {
    label->setFrame(CGRectMake(0, 1, 18, label->frame().size.height));
    frame.size.width = 18;
  } else {
    // Wider text gets a margin of 2 on each side: a width of 30 gives a badge of 34. The cap of 80
    // limits the badge to 84.
    const double labelWidth = std::min(width, 80.0);
    label->setFrame(CGRectMake(2, 1, labelWidth, label->frame().size.height));
    frame.size.width = labelWidth + 4;
  }
  view->setFrame(frame);
  // Must follow setFrame. A badge at x 100 growing from 18 to 34 would shift its centre from 109
  // to 117; restoring the centre moves x to 92.
  view->setCenter(center);
}
