#pragma once
// Pictures from URLs in any image view, through the shared remote-image
// loader with the view as the requester. No placeholder: the view keeps its
// picture until the new one arrives, and a failed load leaves it as it was.
// Starting a load cancels the view's earlier ones first, so a reused cell
// never shows the picture of its earlier row. No loading indicator is added
// (so none can stay behind after a failure); a subview tagged 9900 that a
// caller added goes when a picture arrives.

#include <memory>
#include <string>

#include "net/RemoteImageLoader.h"

class UIImageView;

namespace UIImageViewAsyncRemoteImage {

inline constexpr int LoadingIndicatorTag = 9900;

// An empty URL starts nothing and calls no block.
void setImageWithURL(const std::shared_ptr<UIImageView>& view, const std::string& url, unsigned options = 0);
void setImageWithURL(const std::shared_ptr<UIImageView>& view, const std::string& url,
                     RemoteImageLoader::SuccessBlock success, RemoteImageLoader::FailureBlock failure);
void setImageWithURL(const std::shared_ptr<UIImageView>& view, const std::string& url, unsigned options,
                     RemoteImageLoader::SuccessBlock success, RemoteImageLoader::FailureBlock failure);
// Cancels every load of the view; neither block is called afterwards.
void cancelCurrentImageLoad(const std::shared_ptr<UIImageView>& view);

}  // namespace UIImageViewAsyncRemoteImage
