/*
 * Puts a picture on a button in up to two steps. A usable cached image is set at once and ends the
 * call; otherwise the placeholder goes up and a download may replace it later. The URL tagged on
 * the button links the two, since the completion compares its own URL with that tag before
 * touching the button.
 */
#include "community/microblog/DravoAvatarLoader.h"

#include "QuoralSDK/Additions/NSObject+RefTag.h"
#include "common/ThemeManager.h"
#include "net/RemoteImageLoader.h"
#include "ui/CAAnimation.h"
#include "ui/UIButton.h"

void DravoAvatarLoader::loadIntoButton(const std::shared_ptr<UIButton>& button, const std::string& url,
                                       const std::shared_ptr<RemoteImageRequester>& requester) {
  if (!button) return;
  // Tagged ahead of the early returns, so a cache hit or an empty URL also disowns a download
  // still running for this button.
  NSObjectRefTag::setStrongRefTag(button, std::make_shared<std::string>(url));
  auto& loader = RemoteImageLoader::shared();
  if (!url.empty()) {
    if (auto cached = loader.imageFromCache(url)) {
      if (cached->size().width > 0 && cached->size().height > 0) {
        button->setImage(cached, UIControlStateNormal);
        return;
      }
      loader.removeImageForURL(url);
    }
  }
  button->setImage(ThemeManager::sharedInstance().imageNamed(kPlaceholder), UIControlStateNormal);
  if (url.empty()) return;
  // Held weakly, so a pending download does not keep the button alive.
  std::weak_ptr<UIButton> weakButton = button;
  auto stillWanted = [weakButton, url]() -> std::shared_ptr<UIButton> {
    auto b = weakButton.lock();
    auto wanted = b ? NSObjectRefTag::strongRefTagAs<std::string>(b) : nullptr;
    return wanted && *wanted == url ? b : nullptr;
  };
  loader.downloadWithURL(
      url, requester, RemoteImageRetryFailed | RemoteImageLowPriority,
      [stillWanted](const UIImage::Ptr& image, bool fromCache) {
        auto b = stillWanted();
        if (!b || !image || image->size().width <= 0 || image->size().height <= 0) return;
        b->setImage(image, UIControlStateNormal);
        if (fromCache) return;
        auto fade = CABasicAnimation::animationWithKeyPath("opacity");
        fade->setFromValue(kFadeFrom);
        fade->setToValue(1.0);
        fade->setDuration(kFadeDuration);
        b->layer()->addAnimation(fade, "opacityAnimation");
      },
      {});
}
