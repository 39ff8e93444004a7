#include "community/comments/CommentViewController.h"

#include "QuoralSDK/Additions/NSString+HTML.h"
#include "shell/PlaceholderContent.h"

CommentViewController::CommentViewController() : StatisticsViewController("") {}

void CommentViewController::viewDidLoad() {
  setTitle(bookName_);
  placeholder_ = PlaceholderContent::install(view(), bookName_);
}

CommentViewController::Ptr CommentViewController::initWithBookId(const std::string& bookId,
                                                                 const std::string& bookName,
                                                                 const std::string& lastReadChapterId,
                                                                 bool commentEmpty) {
  auto list = std::make_shared<CommentViewController>();
  list->bookId_ = bookId;
  list->bookName_ = NSStringHTML::stringByConvertingHTMLToPlainText(bookName);
  list->lastReadChapterId_ = lastReadChapterId;
  list->isPerformWriteComment_ = commentEmpty;
  return list;
}
