#pragma once
// What the store's paged lists share (the column pages, the senior
// column's content lists and the category comic list): the status views
// centred in a list (load error, tag 10001; no data, tag 10002), the rule
// that asks for the next page on a scroll, the cover of a row (placeholder
// while loading, fade when it comes from the network, failure picture),
// the themed labels of a row and the reply cache file.

#include <memory>
#include <string>
#include <string_view>

class UIView;
class UIImageView;

namespace StoreListParts {

inline constexpr int kErrorViewTag = 10001;
inline constexpr int kEmptyViewTag = 10002;
inline constexpr char kErrorImage[] = "data_loading_error";
inline constexpr char kEmptyImage[] = "empty_data_prompt";

// Removes every view of `tag` under `host`, then adds the theme image
// `imageName` centred in `host` with that tag.
void showStatusView(UIView& host, int tag, const std::string& imageName);
void hideStatusView(UIView& host, int tag);

// Shows "end_bookBg" and loads `url` (retrying failed addresses): a picture
// with a size that did not come from the cache fades in; one without size
// shows "end_bookBg_failed" and leaves the loader's cache; a failed load
// shows "end_bookBg_failed".
void loadCover(const std::shared_ptr<UIImageView>& cover, const std::string& url);

// A label (if `view` is one) in `colour` with the theme's text shadow.
void styleLabel(const std::shared_ptr<UIView>& view, bool titleColour);

// The reply cache: the file named by the MD5 of `name` in Caches/bookStore.
// write replaces it; read answers false when there is none.
void writeCache(const std::string& name, std::string_view reply);
bool readCache(const std::string& name, std::string& reply);

}  // namespace StoreListParts
