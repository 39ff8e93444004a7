#include "catalogue/detail/SummaryViewController.h"

#include "QuoralSDK/Additions/NSString+HTML.h"
#include "shell/PlaceholderContent.h"

SummaryViewController::SummaryViewController() : StatisticsViewController("") {}

void SummaryViewController::viewDidLoad() {
  const std::string text = bookName_;
  setTitle(text);
  placeholder_ = PlaceholderContent::install(view(), text);
}

SummaryViewController::Ptr SummaryViewController::initWithBookName(const std::string& bookName,
                                                                   const std::string& bookId) {
  auto page = std::make_shared<SummaryViewController>();
  page->bookName_ = NSStringHTML::stringByConvertingHTMLToPlainText(bookName);
  page->bookId_ = bookId;
  return page;
}
