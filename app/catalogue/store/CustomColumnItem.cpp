/*
 * Gathers the replies for one column page. Each parse overwrites the layout and total and rebuilds
 * the slider, while tile items accumulate. Text and already parsed JSON share one path.
 */
#include "catalogue/store/CustomColumnItem.h"

#include "QuoralSDK/Additions/NSDictionary+Additions.h"
#include "foundation/JsonReading.h"

namespace {
constexpr std::size_t kListCapacity = 10;
}

CustomColumnItem::CustomColumnItem() {
  chapterDataArray_.reserve(kListCapacity);
  pageDataArray_.reserve(kListCapacity);
}

bool CustomColumnItem::parseCustomColumnData(const std::string& reply) {
  return parseCustomColumnObject(JsonReading::parse(reply));
}

bool CustomColumnItem::parseCustomColumnObject(const Json& json) {
  namespace D = NSDictionaryAdditions;
  // The layout follows the latest reply: one without "img_type" goes back to "1", whatever an
  // earlier page said.
  imgType_ = D::stringValueForKey(json, "img_type", "1");
  totalCount_ = D::intValueForKey(json, "count", 0);
  chapterDataArray_ = {};
  chapterDataArray_.reserve(kListCapacity);

  // Tracks this reply alone: after a page of 12 tiles, an empty one returns false and leaves the
  // 12 in place.
  bool any = false;
  if (const Json* slider = D::arrayValueForKey(json, "change_data")) {
    for (const Json& object : *slider) {
      chapterDataArray_.push_back(std::make_shared<PageData>(PageData::sliderItem(object)));
      any = true;
    }
  }
  if (const Json* pages = D::arrayValueForKey(json, "page_data")) {
    for (const Json& object : *pages) {
      pageDataArray_.push_back(std::make_shared<PageData>(PageData::pageItem(object)));
      any = true;
    }
  }
  return any;
}

int CustomColumnItem::getImageType() const {
  if (!imgType_ || imgType_->empty()) return 1;
  return NSDictionaryAdditions::intFromString(*imgType_);
}
