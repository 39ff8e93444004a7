#pragma once
// A reader that records how screens asked it to open, registered in place of
// the real one by tests of the screens that hand over to the reader.

#include <memory>
#include <string>
#include <vector>

#include "foundation/Types.h"
#include "shell/ReaderServices.h"

class RecordingReader : public ReaderServices {
 public:
  struct Opening {
    Json props;
    bool isOnline = true;
    bool hasDelegate = true;
    bool isFromStore = true;
    std::shared_ptr<UINavigationController> navCtl;
  };
  struct ImportOpening {
    std::string bookId, bookName;
    std::vector<std::string> pages;
    int pageNo = 0;
  };

  void showVCWithProps(const Json& props, bool isOnline, std::weak_ptr<CartoonViewCtlDelegate> delegate,
                       bool isFromStore, const std::shared_ptr<UINavigationController>& navCtl) override {
    openings.push_back({props, isOnline, delegate.lock() != nullptr, isFromStore, navCtl});
  }
  void showImportComic(const std::string& bookId, const std::string& bookName, const std::vector<std::string>& pages,
                       int pageNo) override {
    opened.push_back({bookId, bookName, pages, pageNo});
  }

  std::vector<Opening> openings;
  std::vector<ImportOpening> opened;
};
