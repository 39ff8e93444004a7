#pragma once
// The content of one column page: the newest reply's slider items, the
// page items of every reply parsed into it (in arrival order), the total
// number of page items and the tile layout.
//
// Reply of "/qz/men": {"img_type": text (default "1"), "count": integer
// (default 0), "change_data": [item...], "page_data": [item...]}. A page
// makes a new object for the first page of a refresh and parses the next
// pages into the same one.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/store/PageData.h"
#include "foundation/Types.h"

class CustomColumnItem {
 public:
  CustomColumnItem();

  // Parses one reply: replaces the slider items, appends the page items.
  // True when the reply held at least one slider or page item. A reply
  // that is not JSON parses to false with the defaults and no slider items,
  // keeping the page items parsed before.
  bool parseCustomColumnData(const std::string& reply);
  // The same for a reply already parsed.
  bool parseCustomColumnObject(const Json& reply);
  // 1 (two landscape tiles a row) when imgType is nil or empty, else its
  // integer value (any other: three portrait tiles a row).
  int getImageType() const;

  const std::optional<std::string>& imgType() const { return imgType_; }
  int totalCount() const { return totalCount_; }
  const std::vector<std::shared_ptr<PageData>>& chapterDataArray() const { return chapterDataArray_; }
  const std::vector<std::shared_ptr<PageData>>& pageDataArray() const { return pageDataArray_; }

 private:
  std::optional<std::string> imgType_;
  int totalCount_ = 0;
  std::vector<std::shared_ptr<PageData>> chapterDataArray_;
  std::vector<std::shared_ptr<PageData>> pageDataArray_;
};
