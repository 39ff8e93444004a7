#pragma once
// The reader as the library reaches it: its two entry points and the
// orientation lock of the reader that exists now. registerForProcess()
// makes the one instance and registers it; it lives for the whole run.

#include <memory>

#include "library/shelf/ReaderServices.h"

class CartoonReaderServices : public ReaderServices {
 public:
  static void registerForProcess();

  void showVCWithProps(const Json& props, bool isOnline, std::weak_ptr<CartoonViewCtlDelegate> delegate,
                       bool isFromStore, const std::shared_ptr<UINavigationController>& navCtl) override;
  void showImportComic(const std::string& bookId, const std::string& bookName,
                       const std::vector<std::string>& imagePaths, int pageNo) override;
  bool lockScreen() const override;
  int myInterFaceOrientation() const override;
};
