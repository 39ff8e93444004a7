/*
 * Hands the library's requests to open a comic on to CartoonViewController and answers its
 * orientation questions from the current reader. It keeps no state of its own, so each answer
 * reflects the reader at the moment of the call.
 */
#include "reader/CartoonReaderServices.h"

#include "reader/CartoonViewController.h"

void CartoonReaderServices::registerForProcess() {
  // Repeated calls register the same instance again.
  static const auto instance = std::make_shared<CartoonReaderServices>();
  ReaderServices::setShared(instance);
}

void CartoonReaderServices::showVCWithProps(const Json& props, bool isOnline,
                                            std::weak_ptr<CartoonViewCtlDelegate> delegate, bool isFromStore,
                                            const std::shared_ptr<UINavigationController>& navCtl) {
  CartoonViewController::showVCWithProps(props, isOnline, std::move(delegate), isFromStore, navCtl);
}

void CartoonReaderServices::showImportComic(const std::string& bookId, const std::string& bookName,
                                            const std::vector<std::string>& imagePaths, int pageNo) {
  auto reader = CartoonViewController::create();
  if (!reader) return;
  // Id and name are set before the comic is shown.
  reader->setBookId(bookId);
  reader->setBookName(bookName);
  reader->showImportComic(imagePaths, pageNo);
}

bool CartoonReaderServices::lockScreen() const {
  auto reader = CartoonViewController::current();
  return reader && reader->lockScreen();
}

int CartoonReaderServices::myInterFaceOrientation() const {
  auto reader = CartoonViewController::current();
  // With no reader, or one that still reports 0, the answer is 1.
  return reader && reader->myInterFaceOrientation() != 0 ? reader->myInterFaceOrientation() : 1;
}
