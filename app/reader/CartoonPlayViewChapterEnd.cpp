// The page view: the last-page alert request, the chapter-read report and
// the chapter-end tip view.
#include <cstdlib>

#include "common/LoginState.h"
#include "QuoralSDK/RequestFailureLog.h"
#include "common/StatusBarNotificationManager.h"
#include "common/Utils.h"
#include "foundation/JsonReading.h"
#include "foundation/NSBundle.h"
#include "net/HttpRequest.h"
#include "reader/CartoonPlayView.h"
#include "ui/LayoutLoader.h"
#include "widgets/BottomStatusBar.h"

namespace {

constexpr char kPointsText[] = "完整阅读一个漫画章节，积分+";

// A JSON value read as an integer: numbers and numeric texts; `fallback`
// for anything else.
long long integerOf(const Json& object, const char* key, long long fallback) {
  if (!object.is_object()) return fallback;
  const auto it = object.find(key);
  if (it == object.end()) return fallback;
  if (it->is_number()) return it->get<long long>();
  if (it->is_boolean()) return it->get<bool>() ? 1 : 0;
  // Only leading digits count: "12abc" gives 12, and a text without any gives 0 rather than the
  // fallback.
  if (it->is_string()) return std::atoll(it->get<std::string>().c_str());
  return fallback;
}

Json parsed(const Data& body) { return JsonReading::parse(body.begin(), body.end()); }

}  // namespace

// Asks the server whether the end of this chapter needs the tip view. The answer lands in
// needEndChapTips_, which loadNextChapter reads later to choose between addChapEndTipView and
// playNextChapter. setUpChapter calls this for each chapter it opens, after chapterId_ has
// changed.
void CartoonPlayView::sendChapEndTipRequest() {
  if (readType_ != ReadTypeDownloaded && readType_ != ReadTypeOnline) return;
  // An earlier request carries the chapter id of the time it was sent, so its answer may not fit
  // the chapter now open.
  if (chapEndTipReq_) chapEndTipReq_->cancel();
  auto request =
      HttpRequest::requestWithURL("http://" + NSBundle::mainBundle().buildSetting("KLApiHost") + "/qz/lastpagealert");
  RequestFailureLog::nameRequest(*request, "chapter end tip");
  request->setRequestMethod("POST");
  Utils::addCommonHeaderWithRequest(*request);
  Utils::addDefalutPostDataRequest(*request);
  request->addPostValue("chapterId", chapterId_);
  request->addPostValue("comicId", bookId_);
  // The view holds the request and the request holds its blocks; a strong capture here would close
  // that ring and keep both alive.
  std::weak_ptr<CartoonPlayView> weakSelf = std::static_pointer_cast<CartoonPlayView>(sharedView());
  request->setCompletionBlock([weakSelf](const std::shared_ptr<HttpRequest>& done) {
    auto self = weakSelf.lock();
    if (!self) return;
    self->chapEndTipReq_.reset();
    // An error answer is a failed request: the tip shows.
    const bool ok = RequestFailureLog::statusOk(*done);
    // Only a status of 0 turns the tip off. The default of 1 makes a missing status, or a body
    // that is no JSON object, count as "show": {"status":0} gives false, {} gives true.
    self->needEndChapTips_ = !ok || integerOf(parsed(done->responseData()), "status", 1) != 0;
  });
  request->setFailedBlock([weakSelf](const std::shared_ptr<HttpRequest>& failed) {
    RequestFailureLog::failed(*failed);
    auto self = weakSelf.lock();
    if (!self) return;
    self->chapEndTipReq_.reset();
    self->needEndChapTips_ = true;
  });
  // Stored before the start, so the reset in either block cannot be undone by this assignment.
  chapEndTipReq_ = request;
  request->startAsynchronous();
}

// Reports the current chapter as read and, if the reply grants points, shows them briefly in the
// bottom status bar. Nothing else waits for the answer, so a failure is only logged.
void CartoonPlayView::sendCompleReadChapReq() {
  if (readType_ != ReadTypeDownloaded && readType_ != ReadTypeOnline) return;
  auto request = HttpRequest::requestWithURL("http://" + NSBundle::mainBundle().buildSetting("KLStatisticsHost") +
                                             "/phclient/chapterend");
  RequestFailureLog::nameRequest(*request, "chapter end report");
  request->setRequestMethod("POST");
  Utils::addCommonHeaderWithRequest(*request);
  const std::string uid = LoginState::userID();
  request->addPostValue("userid", uid);
  request->addPostValue("chapterid", chapterId_);
  // Without a login the report still goes out, with an empty userid and status "0".
  request->addPostValue("status", uid.empty() ? "0" : "1");
  request->addPostValue("phone_mark", Utils::getIphoneUDID());
  std::weak_ptr<CartoonPlayView> weakSelf = std::static_pointer_cast<CartoonPlayView>(sharedView());
  request->setCompletionBlock([weakSelf](const std::shared_ptr<HttpRequest>& done) {
    auto self = weakSelf.lock();
    if (!self) return;
    self->compleReadReq_.reset();
    const Json reply = parsed(done->responseData());
    // A missing message reads as 0, so an unreadable reply ends here without a notice.
    if (integerOf(reply, "message", 0) != 1) return;
    if (!StatusBarNotificationManager::readValueWithKey(StatusBarNotificationIntegralKey)) return;
    // With a score of 5 the text ends in "+5"; a missing score shows as "+0".
    BottomStatusBar::shared()->showSuccess(kPointsText + std::to_string(integerOf(reply, "score", 0)), 1.5);
  });
  request->setFailedBlock([weakSelf](const std::shared_ptr<HttpRequest>& failed) {
    RequestFailureLog::failed(*failed);
    if (auto self = weakSelf.lock()) self->compleReadReq_.reset();
  });
  compleReadReq_ = request;
  request->startAsynchronous();
}

// ---------------------------------------------------------------- tip view

std::map<std::string, LayoutOwner::ActionCallback> CartoonPlayView::actionBindings() {
  // Maps action names to blocks for the layout that addChapEndTipView loads with this view as
  // owner. The blocks hold the view weakly, since controls inside its own subview would otherwise
  // keep it alive.
  std::weak_ptr<CartoonPlayView> weakSelf = std::static_pointer_cast<CartoonPlayView>(sharedView());
  return {
      {"closeEndTipView",
       [weakSelf](const std::shared_ptr<UIView>&, const std::shared_ptr<UIEvent>&) {
         if (auto self = weakSelf.lock()) self->closeEndTipView();
       }},
      {"playNextChapter",
       [weakSelf](const std::shared_ptr<UIView>&, const std::shared_ptr<UIEvent>&) {
         if (auto self = weakSelf.lock()) self->playNextChapter();
       }},
      // The reader screen is both the delegate and the responder that
      // handles these two.
      {"myShareBtnPress",
       [weakSelf](const std::shared_ptr<UIView>& sender, const std::shared_ptr<UIEvent>&) {
         auto self = weakSelf.lock();
         if (auto target = self ? self->delegate() : nullptr) target->myShareBtnPress(sender);
       }},
      {"myCommentBtnPress",
       [weakSelf](const std::shared_ptr<UIView>& sender, const std::shared_ptr<UIEvent>&) {
         auto self = weakSelf.lock();
         if (auto target = self ? self->delegate() : nullptr) target->myCommentBtnPress(sender);
       }},
  };
}

// Stretches the tip view over the whole page view and centres its panel without resizing it. With
// bounds of 320 by 480 and a panel of 280 by 200, the panel's origin becomes (20, 140). Without a
// panel, the tip view is still stretched and brought to the front.
void CartoonPlayView::centreTipPanel() {
  if (!endChapTipView_) return;
  endChapTipView_->setFrame(bounds());
  if (auto panel = endChapTipView_->viewWithTag(kTipPanelTag)) {
    const CGSize size = panel->frame().size;
    panel->setFrame(CGRectMake((bounds().size.width - size.width) / 2, (bounds().size.height - size.height) / 2,
                               size.width, size.height));
  }
  bringSubviewToFront(endChapTipView_);
}

void CartoonPlayView::addChapEndTipView() {
  if (endChapTipView_) return;
  // Comes before the load, so autoplay ends even when the layout cannot be loaded.
  stopAutoPlay();
  auto loaded = LayoutLoader::load("EndChapterView", this);
  if (!loaded.ok() || loaded->empty()) return;
  // Must be set before centreTipPanel, which does nothing while this is null.
  endChapTipView_ = loaded->front();
  addSubview(endChapTipView_);
  centreTipPanel();
  // Reached only once the tip is up; closeEndTipView is the counterpart that enables the controls
  // again.
  if (auto target = delegate()) target->setTCControlBtnEnable(false);
}

void CartoonPlayView::closeEndTipView() {
  // Makes closing harmless when no tip is up, which playNextChapter relies on: it calls this on
  // every chapter change, tip or not. Autoplay stays stopped after closing.
  if (!endChapTipView_) return;
  endChapTipView_->removeFromSuperview();
  endChapTipView_.reset();
  if (auto target = delegate()) target->setTCControlBtnEnable(true);
}
