// The page view: what a selected roast-comment bubble's menu does. The
// user's own comment is deleted ("/qz/delete_tc"); anyone else's is
// forwarded to the comic service with a snapshot of the page and a
// thumbnail cut around the bubble ("/qz/share_tc").
#include "QuoralSDK/Additions/NSObject+RefTag.h"
#include "QuoralSDK/RequestFailureLog.h"
#include "common/Utils.h"
#include "foundation/Crypto.h"
#include "foundation/NSBundle.h"
#include "graphics/CGContext.h"
#include "net/HttpRequest.h"
#include "reader/CartoonPlayView.h"
#include "shell/AppContext.h"
#include "ui/LayoutLoader.h"
#include "widgets/BottomStatusBar.h"

namespace {

constexpr char kDeletingText[] = "正在删除吐槽...";
constexpr char kDeletedText[] = "吐槽删除成功";
constexpr char kDeleteFailedText[] = "吐槽删除失败";
constexpr char kForwardingText[] = "正在转发吐槽...";
constexpr char kForwardedText[] = "吐槽转发成功";
constexpr char kForwardFailedText[] = "吐槽转发失败";
constexpr int kShareThumbImageTag = 10;
// Why an answer other than "success" is logged.
constexpr char kRoastAnswerNotSuccess[] = "the reply is not \"success\"";

// No context, no user id and an empty user id all give "0", so the uid field is never sent empty.
std::string accountUid() {
  auto context = AppContext::sharedContext();
  const std::string uid = context ? context->userID().value_or("") : "";
  return uid.empty() ? "0" : uid;
}

// Builds the part that delete and forward share. The caller adds its own fields and both
// callbacks, stores the request in its member and starts it.
std::shared_ptr<HttpRequest> roastPost(const std::string& path, const std::string& name) {
  const std::string apiHost = NSBundle::mainBundle().buildSetting("KLApiHost");
  auto request = HttpRequest::requestWithURL("http://" + apiHost + path);
  RequestFailureLog::nameRequest(*request, name);
  request->setRequestMethod("POST");
  Utils::addCommonHeaderWithRequest(*request);
  request->addRequestHeader("referer", apiHost);
  Utils::addPostDataByPhoneKeyForRequest(*request);
  return request;
}

// A missing image or one without a bitmap gives an empty string, which the forward still posts as
// an empty field.
std::string pngBase64(const UIImage::Ptr& image) {
  if (!image || !image->CGImage()) return "";
  return Crypto::base64Encode(UIImagePNGRepresentation(image));
}

}  // namespace

// ---------------------------------------------------------------- delete

void CartoonPlayView::removeSelectTC() {
  auto selected = firstSelectedTCView();
  // The menu goes even when no bubble is selected any more; in that case nothing is sent.
  removeTCViewMenu();
  if (selected) sendDeleteTCRequest(selected);
}

// The bubble stays on screen until the service answers "success", so a failed delete leaves the
// overlay as it was.
void CartoonPlayView::sendDeleteTCRequest(const TCView::Ptr& bubble) {
  BottomStatusBar::shared()->showProgress(kDeletingText);
  auto request = roastPost("/qz/delete_tc", "roast comment delete");
  request->addPostValue("itemId", bubble->myItem() ? bubble->myItem()->itmeId : "");
  request->addPostValue("uid", accountUid());
  auto weak = weakPlayView();
  // The bubble may be removed while the request runs, for instance when another group is loaded;
  // the weak pointer lets it go and the answer then skips the list and the view.
  std::weak_ptr<TCView> weakBubble = bubble;
  request->setCompletionBlock([weak, weakBubble](const std::shared_ptr<HttpRequest>& done) {
    auto self = weak.lock();
    if (!self) return;
    // A second delete may have taken over the member since, so it is cleared only if it still
    // holds this request. The answer is handled either way.
    if (self->tcDeleteReq_ == done) self->tcDeleteReq_.reset();
    // The whole body must equal this word; anything else, an error page included, counts as a
    // failed delete.
    if (done->responseString() != "success") {
      RequestFailureLog::unusable(*done, kRoastAnswerNotSuccess);
      BottomStatusBar::shared()->showError(kDeleteFailedText, 1.5);
      return;
    }
    BottomStatusBar::shared()->showSuccess(kDeletedText, 1.5);
    if (auto bubble = weakBubble.lock()) {
      auto item = NSObjectRefTag::weakRefTagAs<TCItem>(bubble);
      std::erase(self->textArray_, item);
      bubble->removeFromSuperview();
    }
    // Lowered even when the bubble is gone, because the comment no longer exists at the service.
    self->totalTcCount_ -= 1;
    if (auto target = self->delegate()) target->setTCLabel(self->totalTcCount_);
  });
  request->setFailedBlock([weak](const std::shared_ptr<HttpRequest>& failed) {
    RequestFailureLog::failed(*failed);
    auto self = weak.lock();
    if (self && self->tcDeleteReq_ == failed) self->tcDeleteReq_.reset();
    // The progress text was put up before the request started, so it is taken down here even when
    // the view is gone.
    BottomStatusBar::shared()->dismiss();
    Utils::notifyNetworkConnectFailed();
  });
  tcDeleteReq_ = request;
  request->startAsynchronous();
}

// ---------------------------------------------------------------- forward

void CartoonPlayView::forwardTCView() {
  removeTCViewMenu();
  auto context = AppContext::sharedContext();
  if (!context) return;
  auto weak = weakPlayView();
  // The login may finish much later, so no bubble is passed along; sendForwardTCRequest looks up
  // the selected one again. A refused login sends nothing.
  context->userLoginWithBlock([weak](bool loggedIn) {
    auto self = weak.lock();
    if (self && loggedIn) self->sendForwardTCRequest();
  });
}

// Draws the view's layer at scale 1, so one point is one pixel. getTCImageBase64String depends on
// this when it uses a bubble's frame as a pixel rect. The image must be taken before the context
// is ended, and each begin needs its end.
UIImage::Ptr CartoonPlayView::imageFromView(UIView& view) {
  UIGraphicsBeginImageContextWithOptions(view.bounds().size, false, 1);
  auto context = UIGraphicsGetCurrentContext();
  if (context) view.layer()->renderInContext(context);
  auto image = UIGraphicsGetImageFromCurrentImageContext();
  UIGraphicsEndImageContext();
  return image;
}

// Cuts a thumbnail out of a fresh picture of the page and sets it into the share layout. It should
// run after the other bubbles are hidden, since it draws whatever the view shows at that moment.
std::string CartoonPlayView::getTCImageBase64String(const TCView::Ptr& bubble) {
  auto page = imageFromView(*this);
  if (!page || !bubble) return "";
  const CGRect b = bubble->frame();
  // Half the difference in size is taken off the origin, which centres the cut on the bubble. If
  // the thumbnail were 200 wide, a bubble at x 100 and 80 wide would give x = 100 - (200 - 80) / 2
  // = 40, with 60 to spare on each side.
  const CGRect cut = CGRectMake(b.origin.x - (kTCThumbWidth - b.size.width) / 2,
                                b.origin.y - (kTCThumbHeight - b.size.height) / 2, kTCThumbWidth, kTCThumbHeight);
  auto thumb = page->croppedToPixelRect(cut);
  auto loaded = LayoutLoader::load("ShareTCView", nullptr);
  // Without the layout the bare cut is sent, so the forward still carries a picture.
  if (!loaded.ok() || loaded.value().empty()) return pngBase64(thumb);
  auto frame = loaded.value().front();
  if (auto holder = std::dynamic_pointer_cast<UIImageView>(frame->viewWithTag(kShareThumbImageTag)))
    holder->setImage(thumb);
  // The layout was never put on screen, so it is laid out by hand before it is drawn.
  frame->layoutIfNeeded();
  return pngBase64(imageFromView(*frame));
}

// With no selected bubble left (they were removed while the login ran) the
// forward sends nothing and puts the bubbles and the status bar back.
void CartoonPlayView::sendForwardTCRequest() {
  auto forwarded = firstSelectedTCView();
  if (!forwarded || !forwarded->myItem()) {
    showAllTCView();
    BottomStatusBar::shared()->dismiss();
    return;
  }
  BottomStatusBar::shared()->showProgress(kForwardingText);
  // Must come before both pictures are taken, so that they show just the forwarded comment. The
  // menu button is already gone, as forwardTCView removed it before the login.
  hideTCViewExceptSelected();
  const std::string snapshot = pngBase64(imageFromView(*this));
  const std::string thumbnail = getTCImageBase64String(forwarded);
  const TCItem& item = *forwarded->myItem();
  auto context = AppContext::sharedContext();
  auto request = roastPost("/qz/share_tc", "roast comment share");
  request->addPostValue("uid", accountUid());
  request->addPostValue("txtStr", item.textStr);
  request->addPostValue("imgId", item.imgId);
  request->addPostValue("itemId", item.itmeId);
  request->addPostValue("thumNailImg", thumbnail);
  // A missing token is sent as an empty field and does not stop the request.
  request->addPostValue("token", context ? context->userToken().value_or("") : "");
  request->addPostValue("shareImg", snapshot);
  request->addPostValue("isRuntime", "1");
  auto weak = weakPlayView();
  request->setCompletionBlock([weak](const std::shared_ptr<HttpRequest>& done) {
    auto self = weak.lock();
    if (!self) return;
    if (self->tcForwardReq_ == done) self->tcForwardReq_.reset();
    if (done->responseString() == "success") {
      BottomStatusBar::shared()->showSuccess(kForwardedText, 1.5);
    } else {
      RequestFailureLog::unusable(*done, kRoastAnswerNotSuccess);
      BottomStatusBar::shared()->showError(kForwardFailedText, 1.5);
    }
    // Brings back the bubbles hidden for the pictures, after a refusal as well as after a success;
    // the failed block does the same.
    self->showAllTCView();
  });
  request->setFailedBlock([weak](const std::shared_ptr<HttpRequest>& failed) {
    RequestFailureLog::failed(*failed);
    auto self = weak.lock();
    if (!self) return;
    // As with the delete, a newer forward that has taken over the member is left in place.
    if (self->tcForwardReq_ == failed) self->tcForwardReq_.reset();
    BottomStatusBar::shared()->dismiss();
    Utils::notifyNetworkConnectFailed();
    self->showAllTCView();
  });
  tcForwardReq_ = request;
  request->startAsynchronous();
}
