#pragma once
// What the rows of the comic lists built from a layout share: the first
// cell of the row layout (or a plain cell when the layout has none) with
// the selection background of the row's height, and a cover that shows a
// placeholder while it loads.

#include <memory>
#include <string>

class UIImageView;
class UIView;
class UITableView;
class UITableViewCell;

namespace ListRowParts {

// The first cell of `layoutName`; null when the layout does not load.
std::shared_ptr<UITableViewCell> layoutCell(const std::string& layoutName);

// A reused cell of `identifier`, else a new one from `layoutName` (a plain
// cell of `identifier` without it) given the selection background of `rowHeight`.
std::shared_ptr<UITableViewCell> dequeueLayoutCell(UITableView& tableView, const std::string& layoutName,
                                                   const std::string& identifier, double rowHeight);

// Shows "end_bookBg" and loads `url` (retrying failed addresses): a picture
// that did not come from the cache fades in; one without size shows
// "end_bookBg_failed" and leaves the loader's cache; a failed load shows
// "end_bookBg_failed".
// A picture just arrived from the network fades in from 0.3 over 0.6 s.
void fadeIn(UIView& view);
void loadCover(const std::shared_ptr<UIImageView>& cover, const std::string& url);

}  // namespace ListRowParts
