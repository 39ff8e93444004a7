/*
 * Links image views to the shared remote-image loader. A view gets one ViewRequester at its first
 * load, and the loader delivers pictures to that object, which passes them to the view. The
 * setImageWithURL forms all end in the longest one, which cancels earlier loads before it starts
 * another. Cancelling works because it looks up the same requester the loads were started with.
 */
#include "QuoralSDK/Additions/UIImageView+AsyncRemoteImage.h"

#include "QuoralSDK/Additions/NSObject+AssociatedObjects.h"
#include "ui/UIImageView.h"

namespace UIImageViewAsyncRemoteImage {
namespace {

constexpr char kRequesterKey[] = "UIImageViewAsyncRemoteImageRequester";

// Stands for the view with the loader, which knows requesters only; kept
// with the view for as long as it lives.
class ViewRequester : public RemoteImageRequester {
 public:
  explicit ViewRequester(std::weak_ptr<UIImageView> view) : view_(std::move(view)) {}
  void remoteImageDidProgressWithPartialImage(const UIImage::Ptr& image, const std::string&) override { show(image); }
  void remoteImageDidFinishWithImage(const UIImage::Ptr& image, const std::string&) override { show(image); }

 private:
  void show(const UIImage::Ptr& image) {
    auto view = view_.lock();
    // The view may be gone by the time a picture arrives.
    if (!view) return;
    view->setImage(image);
    view->setNeedsLayout();
    // The search by tag can answer the view itself, which must not be removed from its parent.
    if (auto indicator = view->viewWithTag(LoadingIndicatorTag); indicator && indicator != view) {
      indicator->removeFromSuperview();
    }
  }
  // Weak because the view holds the requester; a strong pointer back would keep both alive for
  // good.
  std::weak_ptr<UIImageView> view_;
};

// With create false a view that never loaded anything gets no requester, so cancelling leaves no
// trace on it.
std::shared_ptr<ViewRequester> requesterFor(const std::shared_ptr<UIImageView>& view, bool create) {
  auto requester = NSObjectAssociatedObjects::associatedObjectAs<ViewRequester>(view, kRequesterKey);
  if (!requester && create) {
    requester = std::make_shared<ViewRequester>(view);
    NSObjectAssociatedObjects::setAssociatedObject(view, kRequesterKey, requester);
  }
  return requester;
}

}  // namespace

void setImageWithURL(const std::shared_ptr<UIImageView>& view, const std::string& url, unsigned options) {
  setImageWithURL(view, url, options, nullptr, nullptr);
}

void setImageWithURL(const std::shared_ptr<UIImageView>& view, const std::string& url,
                     RemoteImageLoader::SuccessBlock success, RemoteImageLoader::FailureBlock failure) {
  setImageWithURL(view, url, 0, std::move(success), std::move(failure));
}

void setImageWithURL(const std::shared_ptr<UIImageView>& view, const std::string& url, unsigned options,
                     RemoteImageLoader::SuccessBlock success, RemoteImageLoader::FailureBlock failure) {
  if (!view) return;
  // Comes before the check for an empty URL, so an empty one still stops the load under way.
  cancelCurrentImageLoad(view);
  if (url.empty()) return;
  RemoteImageLoader::shared().downloadWithURL(url, requesterFor(view, true), options, std::move(success),
                                              std::move(failure));
}

void cancelCurrentImageLoad(const std::shared_ptr<UIImageView>& view) {
  if (auto requester = requesterFor(view, false)) RemoteImageLoader::shared().cancelForRequester(requester);
}

}  // namespace UIImageViewAsyncRemoteImage
