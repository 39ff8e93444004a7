#pragma once
// A comic's detail reply as the detail page, the reader and the share sheet
// read it: name, author, description, cover, counts, shelf state, the
// user's last-read chapter and the chapter list.
//
// Fields that come from a part of the reply ("comic", "extra", "history")
// stay nil (nullopt) while the reply lacks that part; once the part is
// there, a missing key gives the default ("" or "0"; "is_end" the
// localized "SerializedIn"). Names, descriptions and chapter names are
// plain text (markup removed, entities decoded).

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/detail/SummaryChapterItem.h"
#include "foundation/Types.h"

// The value of "is_end" that marks a finished comic.
inline constexpr char SummaryFinishedText[] = "已完结";

class SummaryItem {
 public:
  using OptionalText = std::optional<std::string>;

  // The record of a new page: name, author and cover "", comment count
  // "0", no chapters, everything else nil, 0 or false.
  SummaryItem() = default;

  // Fills the record from the reply body. A body that is not JSON (or not
  // an object) leaves every field at its default. Call it on a fresh record.
  void parseSummaryData(const Data& body);
  void parseSummaryData(const std::string& body);
  // Whether a body is a reply at all: a JSON object carrying a "comic"
  // object. Anything else is a failed fetch, neither shown, held nor cached.
  static bool isSummaryReply(const Data& body);

  // The chapter the user is at: the history's chapter when there is one,
  // else the first chapter; nil when there are neither.
  OptionalText firstId() const;

  const std::string& bookName() const { return bookName_; }
  void setBookName(std::string v) { bookName_ = std::move(v); }
  const OptionalText& bookId() const { return bookId_; }
  void setBookId(OptionalText v) { bookId_ = std::move(v); }
  const std::string& commentCount() const { return commentCount_; }
  void setCommentCount(std::string v) { commentCount_ = std::move(v); }
  const OptionalText& redTicketCount() const { return redTicketCount_; }
  void setRedTicketCount(OptionalText v) { redTicketCount_ = std::move(v); }
  const OptionalText& blackTicketCount() const { return blackTicketCount_; }
  void setBlackTicketCount(OptionalText v) { blackTicketCount_ = std::move(v); }
  const std::string& author() const { return author_; }
  const OptionalText& authorId() const { return authorId_; }
  const OptionalText& description() const { return description_; }
  const std::string& cover() const { return cover_; }
  const OptionalText& monthlyTicketCount() const { return monthlyTicketCount_; }
  void setMonthlyTicketCount(OptionalText v) { monthlyTicketCount_ = std::move(v); }
  const OptionalText& urgeTicketCount() const { return urgeTicketCount_; }
  void setUrgeTicketCount(OptionalText v) { urgeTicketCount_ = std::move(v); }
  const OptionalText& is_end() const { return isEnd_; }
  bool isFinished() const { return isEnd_ == SummaryFinishedText; }
  const OptionalText& readCount() const { return readCount_; }
  const OptionalText& historyId() const { return historyId_; }
  const OptionalText& historyName() const { return historyName_; }
  const OptionalText& historyPath() const { return historyPath_; }
  const OptionalText& historyJsonUrl() const { return historyJsonUrl_; }
  int historyCurrentPage() const { return historyCurrentPage_; }
  bool isInBookShelf() const { return isInBookShelf_; }
  void setIsInBookShelf(bool v) { isInBookShelf_ = v; }
  const std::vector<std::shared_ptr<SummaryChapterItem>>& chaptersArray() const { return chaptersArray_; }
  std::vector<std::shared_ptr<SummaryChapterItem>>& chaptersArray() { return chaptersArray_; }

 private:
  void parseReply(const Json& reply);

  std::string bookName_;
  OptionalText bookId_;
  std::string commentCount_ = "0";
  OptionalText redTicketCount_;
  OptionalText blackTicketCount_;
  std::string author_;
  OptionalText authorId_;
  OptionalText description_;
  std::string cover_;
  OptionalText monthlyTicketCount_;
  OptionalText urgeTicketCount_;
  OptionalText isEnd_;
  OptionalText readCount_;
  OptionalText historyId_;
  OptionalText historyName_;
  OptionalText historyPath_;
  OptionalText historyJsonUrl_;
  int historyCurrentPage_ = 0;
  bool isInBookShelf_ = false;
  std::vector<std::shared_ptr<SummaryChapterItem>> chaptersArray_;
};
