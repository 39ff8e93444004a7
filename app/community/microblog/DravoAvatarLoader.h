#pragma once
// Avatars of Dravo users on buttons, shared by the feed rows and the post
// comments: "user_icon_bg" while none is known, a memory-cached picture at
// once, else a download through the remote-image loader (failed URLs
// retried, low priority) that fades in unless it came from the cache. A
// picture of no size is never shown (and is dropped from the cache).
//
// The button remembers the URL it waits for, so a reused cell drops an
// earlier row's late answer.

#include <memory>
#include <string>

class RemoteImageRequester;
class UIButton;

class DravoAvatarLoader {
 public:
  static constexpr char kPlaceholder[] = "user_icon_bg";
  static constexpr double kFadeFrom = 0.3;
  static constexpr double kFadeDuration = 0.6;

  static void loadIntoButton(const std::shared_ptr<UIButton>& button, const std::string& url,
                             const std::shared_ptr<RemoteImageRequester>& requester);
};
