#pragma once
// What the shell and the library ask of the catalogue: the store channel
// and its columns, the custom column page, the comic detail page, and the
// start-up requests of the column list and the hot search words. The wiring
// registers the catalogue's implementation at start-up; with none
// registered the calls do nothing and the screens are null.

#include <memory>
#include <optional>
#include <string>

#include "common/ServiceRegistry.h"
#include "ui/UIViewController.h"

class CatalogueServices {
 public:
  virtual ~CatalogueServices() = default;

  // Channel 2 of the root screen.
  virtual UIViewController::Ptr bookStoreChannel() = 0;
  // 10 to 13 select the store channel's first, second, added or senior
  // column; other values do nothing.
  virtual void locatedTabByClickType(const UIViewController::Ptr& bookStoreChannel, int clickType) = 0;

  virtual UIViewController::Ptr customColumnController(const std::string& title, const std::string& cateId) = 0;
  // The detail page of a comic; `order` sets its starting chapter sort (1
  // the first sort button), left as the page's own without it.
  virtual UIViewController::Ptr summaryViewController(const std::string& bookName, const std::string& bookId,
                                                      std::optional<int> order) = 0;

  virtual void requestColumn() = 0;
  virtual void preRequestHotKeys() = 0;

  static std::shared_ptr<CatalogueServices> shared() { return ServiceRegistry<CatalogueServices>::get(); }
  static void setShared(std::shared_ptr<CatalogueServices> catalogue) {
    ServiceRegistry<CatalogueServices>::set(std::move(catalogue));
  }
};
