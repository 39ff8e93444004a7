#include "reader/CartoonViewController.h"

#include <cstdlib>

#include "ui/UINavigationController.h"

namespace {
std::weak_ptr<CartoonViewController>& liveReader() {
  static std::weak_ptr<CartoonViewController> reader;
  return reader;
}
// Set from construction until destruction, so a reader still being torn
// down also blocks a second one.
bool& readerExists() {
  static bool exists = false;
  return exists;
}
}  // namespace

CartoonViewController::CartoonViewController() : StatisticsViewController("") {}

CartoonViewController::~CartoonViewController() { readerExists() = false; }

CartoonViewController::Ptr CartoonViewController::create() {
  if (readerExists()) return nullptr;
  auto reader = std::make_shared<CartoonViewController>();
  readerExists() = true;
  liveReader() = reader;
  return reader;
}

CartoonViewController::Ptr CartoonViewController::current() { return liveReader().lock(); }

void CartoonViewController::showVCWithProps(const Json& props, bool isOnline,
                                            std::weak_ptr<CartoonViewCtlDelegate> delegate, bool isFromStore,
                                            const std::shared_ptr<UINavigationController>& navCtl) {
  auto reader = create();
  if (!reader) return;
  reader->props_ = props.is_object() ? props : Json::object();
  reader->isOnline_ = isOnline;
  reader->isFromStore_ = isFromStore;
  reader->delegate_ = std::move(delegate);
  int pageNo = 1;
  if (auto page = reader->props_.find(ReaderPropsKey::pageNo); page != reader->props_.end()) {
    if (page->is_number()) pageNo = page->get<int>();
    else if (page->is_string()) pageNo = std::atoi(page->get<std::string>().c_str());
  }
  reader->currentPage_ = pageNo - 1;
  if (navCtl) navCtl->pushViewController(reader, true);
}
