#pragma once
// A comic's comment list. Its list, writer and menus come later; for now it
// keeps what its openers give it and shows the comic's name.

#include <memory>
#include <string>

#include "common/StatisticsViewController.h"
#include "foundation/NSNotificationCenter.h"

class CommentViewController : public StatisticsViewController {
 public:
  using Ptr = std::shared_ptr<CommentViewController>;
  CommentViewController();
  std::string className() const override { return "CommentViewController"; }
  void viewDidLoad() override;

  // `bookName` is kept as plain text; `commentEmpty` asks to open the writer
  // for a new comment right after loading.
  static Ptr initWithBookId(const std::string& bookId, const std::string& bookName,
                            const std::string& lastReadChapterId, bool commentEmpty);

  const std::string& bookId() const { return bookId_; }
  const std::string& bookName() const { return bookName_; }
  const std::string& lastReadChapterId() const { return lastReadChapterId_; }
  bool isPerformWriteComment() const { return isPerformWriteComment_; }

  void setAuthorId(const std::string& authorId) { authorId_ = authorId; }
  const std::string& authorId() const { return authorId_; }
  void setShareImgUrl(const std::string& url) { shareImgUrl_ = url; }
  const std::string& shareImgUrl() const { return shareImgUrl_; }
  void setDescription(const std::string& text) { description_ = text; }
  const std::string& description() const { return description_; }

 private:
  ObserverToken placeholder_;
  std::string bookId_;
  std::string bookName_;
  std::string lastReadChapterId_;
  bool isPerformWriteComment_ = false;
  std::string authorId_;
  std::string shareImgUrl_;
  std::string description_;
};
