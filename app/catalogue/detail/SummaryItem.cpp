/*
 * Turns the body of a detail reply into the record's fields. Both parseSummaryData overloads parse
 * the bytes and pass the JSON to parseReply, which reads the reply part by part and skips an
 * absent one, so a missing "history" does not stop the chapters from being read. isSummaryReply
 * parses the body on its own and keeps nothing, so an accepted body is parsed a second time when
 * the record is filled.
 */
#include "catalogue/detail/SummaryItem.h"

#include "QuoralSDK/Additions/NSDictionary+Additions.h"
#include "QuoralSDK/Additions/NSString+HTML.h"
#include "foundation/JsonReading.h"
#include "foundation/NSBundle.h"

namespace {

namespace D = NSDictionaryAdditions;

std::string plainText(const std::string& text) { return NSStringHTML::stringByConvertingHTMLToPlainText(text); }

Json parseBody(const char* begin, const char* end) { return JsonReading::parse(begin, end); }

}  // namespace

bool SummaryItem::isSummaryReply(const Data& body) {
  const char* begin = reinterpret_cast<const char*>(body.data());
  const Json reply = parseBody(begin, begin + body.size());
  return reply.is_object() && D::dictionaryValueForKey(reply, "comic") != nullptr;
}

void SummaryItem::parseSummaryData(const Data& body) {
  const char* begin = reinterpret_cast<const char*>(body.data());
  parseReply(parseBody(begin, begin + body.size()));
}

void SummaryItem::parseSummaryData(const std::string& body) {
  parseReply(parseBody(body.data(), body.data() + body.size()));
}

void SummaryItem::parseReply(const Json& reply) {
  if (!reply.is_object()) return;
  // Read as a number and kept as text: 12 becomes "12", a missing count "0".
  commentCount_ = std::to_string(D::intValueForKey(reply, "comment_num", 0));
  // Any value other than 0 counts as being on the shelf.
  isInBookShelf_ = D::intValueForKey(reply, "add_book_sta", 0) != 0;

  if (const Json* comic = D::dictionaryValueForKey(reply, "comic")) {
    bookId_ = D::stringValueForKey(*comic, "comic_id", "");
    bookName_ = plainText(D::stringValueForKey(*comic, "name", ""));
    author_ = plainText(D::stringValueForKey(*comic, "kolu_nickname", ""));
    authorId_ = D::stringValueForKey(*comic, "kolu_user_id", "");
    description_ = plainText(D::stringValueForKey(*comic, "description", ""));
    cover_ = D::stringValueForKey(*comic, "cover", "");
    isEnd_ = D::stringValueForKey(*comic, "is_end", NSLocalizedString("SerializedIn"));
  }

  if (const Json* extra = D::dictionaryValueForKey(reply, "extra")) {
    redTicketCount_ = D::stringValueForKey(*extra, "ticket_red_num", "0");
    blackTicketCount_ = D::stringValueForKey(*extra, "ticket_black_num", "0");
    monthlyTicketCount_ = D::stringValueForKey(*extra, "monthly_ticket", "0");
    urgeTicketCount_ = D::stringValueForKey(*extra, "urge_ticket", "0");
    readCount_ = D::stringValueForKey(*extra, "click_num", "0");
  }

  // The list sits one level down: "chapter_name" inside "chapter_data" is the array of chapter
  // elements, not a name.
  if (const Json* chapterData = D::dictionaryValueForKey(reply, "chapter_data")) {
    if (const Json* chapters = D::arrayValueForKey(*chapterData, "chapter_name")) {
      // Counts the chapters already held because the loop appends and does not replace them.
      chaptersArray_.reserve(chaptersArray_.size() + chapters->size());
      int index = 0;
      for (const Json& element : *chapters) {
        // Tags follow the array order and start at 0 in each parse.
        chaptersArray_.push_back(std::make_shared<SummaryChapterItem>(SummaryChapterItem::fromJson(element, index++)));
      }
    }
  }

  if (const Json* history = D::dictionaryValueForKey(reply, "history")) {
    historyName_ = plainText(D::stringValueForKey(*history, "chapter_name", ""));
    historyId_ = D::stringValueForKey(*history, "chapter_id", "");
    historyPath_ = D::stringValueForKey(*history, "history_path", "");
    historyJsonUrl_ = D::stringValueForKey(*history, "JsonUrl", "");
    historyCurrentPage_ = D::intValueForKey(*history, "currentpage", 0);
  }
}

SummaryItem::OptionalText SummaryItem::firstId() const {
  // An empty history id counts as no history: with "" and chapters "7" and "8" the answer is "7".
  if (historyId_ && !historyId_->empty()) return historyId_;
  if (chaptersArray_.empty()) return std::nullopt;
  return chaptersArray_.front()->chapterId();
}
