/*
 * Keeps each comic's comments as a list of JSON objects, filled on first use from the state file
 * or else from built-in samples. Public methods take mutex_, which isn't recursive, and then call
 * the private helpers, which expect it to be held; a public method must therefore not call
 * another. thread() is the way to a single comic's list: it restores, looks up and, if need be,
 * seeds. Changes are made in memory first, then keep() writes the whole thread out. addReply and
 * remove look only through threads already in memory, so a sample thread must have been loaded by
 * count, page or addComment before its ids are found.
 */
#include "CommentBoard.h"

#include <algorithm>
#include <ctime>

namespace {

struct SampleCommenter {
  const char* uid;
  const char* name;  // as served: entities stay
  int badge;         // 0 none, 1 verified type 0, 2 verified type 220, 3 VIP, 4 verified false with VIP
  bool avatar;
};

// Floor f of the sample thread is written by kUsers[f % 6]; the demo reader
// ("2001000001") writes floors 6, 12, 18 and 24.
constexpr SampleCommenter kUsers[] = {
    {"2001000001", "KoluReader", 0, true},
    {"2001000101", "漫画迷", 0, true},
    {"2001000102", "追更小队", 1, true},
    {"2001000103", "Tom &amp; Jerry", 2, true},
    {"2001000104", "&lt;画师&gt;小林", 3, true},
    {"2001000105", "&quot;夜猫子&quot;", 4, false},
};
// Each floor adds an hour, so floor 25 is written at 1370090000 and a higher floor is always the
// later one, in line with the newest-first order.
constexpr long long kSampleCommentTime = 1370000000LL;
// Documents of the state file: a thread per comic, and the id counter.
const std::string kThreadPrefix = "comments/";
const std::string kCommentCounterDocument = "comment_ids";

// Ids are stored as numbers (100125) or strings ("1003-10", "r90002"), while callers pass text;
// comparing through this makes both kinds match.
std::string idText(const ServiceJson& value) {
  if (value.is_string()) return value.get<std::string>();
  if (value.is_number_integer()) return std::to_string(value.get<long long>());
  return "";
}

// Each input character is looked at once, so the "&" of an entity just written isn't escaped
// again. The bytes of multi-byte UTF-8 characters match no case and pass through unchanged.
std::string escapeCommentHtml(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

}  // namespace

ServiceJson CommentBoard::user(const std::string& uid, const std::string& name) const {
  return ServiceJson{{"kolu_user_id", uid}, {"nickname", name}, {"avatar", "/avatar/" + uid + ".jpg"}};
}

// The counter is handed to the store before the id is used, so ids kept there aren't given out
// again after a restart. Comments and replies share it; the first id of a fresh board is 90001.
std::string CommentBoard::nextId() {
  ++nextId_;
  store_.keepDocument(kCommentCounterDocument, ServiceJson{{"last_id", nextId_}});
  return std::to_string(nextId_);
}

void CommentBoard::restoreOnce() {
  if (restored_) return;
  restored_ = true;
  for (const auto& [name, document] : store_.keptDocuments(kThreadPrefix)) {
    // A document of another shape is skipped, and thread() then seeds that comic as if nothing had
    // been kept.
    if (!document.is_object() || !document.contains("comments") || !document["comments"].is_array()) continue;
    const std::string comicId = name.substr(kThreadPrefix.size());
    threads_[comicId].assign(document["comments"].begin(), document["comments"].end());
    floors_[comicId] = document.value("floor", 0);
  }
  for (const auto& [name, document] : store_.keptDocuments(kCommentCounterDocument)) {
    // Taking the larger value means a kept counter can only move the ids forward.
    if (name == kCommentCounterDocument && document.is_object()) nextId_ = std::max(nextId_, document.value("last_id", nextId_));
  }
}

// Writes samples along with sent comments, since a restored thread isn't seeded again. The last
// floor goes with them because it can't be told from the list once the newest comment is deleted.
void CommentBoard::keep(const std::string& comicId) {
  auto found = threads_.find(comicId);
  if (found == threads_.end()) return;
  store_.keepDocument(kThreadPrefix + comicId, ServiceJson{{"floor", floors_[comicId]}, {"comments", found->second}});
}

void CommentBoard::seed(const std::string& comicId, std::vector<ServiceJson>& comments) {
  // Joins a sample user with a comment's own fields. Top-level comments pass their floor, so floor
  // 25 goes to 25 % 6 = 1, "2001000101"; replies pass the user's index directly.
  auto written = [this](int index, ServiceJson fields) {
    const SampleCommenter& u = kUsers[index % 6];
    ServiceJson comment = user(u.uid, u.name);
    if (!u.avatar) comment["avatar"] = "";
    switch (u.badge) {
      case 1: comment["verified"] = true; comment["verified_type"] = 0; break;
      case 2: comment["verified"] = true; comment["verified_type"] = 220; break;
      case 3: comment["is_vip"] = 1; break;
      case 4: comment["verified"] = false; comment["is_vip"] = 1; break;
      default: break;
    }
    // Copied last, so a field given by the caller wins over one set from the user.
    for (auto& [key, value] : fields.items()) comment[key] = value;
    return comment;
  };
  // Sets no floor: the first comment sent here finds 0 in floors_ and becomes floor 1.
  if (comicId == kComicWithoutComments) return;
  if (comicId != kSampleComic) {
    const int plain = comicId == kComicWithTen ? 10 : 2;
    // Counting down puts the newest comment at the front, the order that page() and addComment
    // rely on.
    for (int floor = plain; floor >= 1; --floor) {
      comments.push_back(written(floor, {{"comment_id", comicId + "-" + std::to_string(floor)},
                                         {"content", floor % 2 == 0 ? "期待下一话" : "好看"},
                                         {"create_time", kSampleCommentTime + floor * 3600},
                                         {"floor", floor}}));
    }
    // The last floor used, from which addComment counts on: 11 comes next in the comic with ten.
    floors_[comicId] = plain;
    return;
  }
  for (int floor = 25; floor >= 1; --floor) {
    ServiceJson fields{{"comment_id", 100100 + floor}, {"create_time", kSampleCommentTime + floor * 3600}, {"floor", floor}};
    switch (floor) {
      case 25: fields["content"] = "<p>这一话<b>太燃了</b>！</p>"; break;
      case 24: fields["content"] = "我自己的书评 &amp; 感想"; break;
      case 23: break;  // a picture comment: no text
      case 22:
        fields["content"] =
            "从第一话追到现在，画风越来越细腻，分镜也越来越有电影感。希望作者保重身体，慢慢画，我们都会等的。";
        break;
      // The mark makes remove() answer Closed to this comment's author; anyone else gets
      // NotAuthor.
      case 20: fields["content"] = "这条书评已被删除"; fields["is_delete"] = 1; break;
      default: fields["content"] = "第" + std::to_string(floor) + "楼：坐等更新"; break;
    }
    ServiceJson replies = ServiceJson::array();
    if (floor == 25) {
      replies.push_back(written(0, {{"comment_id", "r100125-1"}, {"content", "同感 &lt;3"},
                                    {"create_time", kSampleCommentTime + 25 * 3600 + 60}}));
      replies.push_back(written(3, {{"comment_id", "r100125-2"}, {"content", "<i>下一话</i>什么时候出？"},
                                    {"create_time", kSampleCommentTime + 25 * 3600 + 120}}));
    }
    if (floor == 22) {
      replies.push_back(written(4, {{"comment_id", "r100122-1"},
                                    {"content", "说得太好了，分镜确实越来越好看，尤其是最后一页的大场面。"},
                                    {"create_time", kSampleCommentTime + 22 * 3600 + 60}}));
    }
    if (floor == 18) {
      replies.push_back(written(2, {{"comment_id", "r100118-1"}, {"content", "楼主说得对"},
                                    {"create_time", kSampleCommentTime + 18 * 3600 + 60}}));
    }
    // Comments without replies have no "reply_list" at all, so code reading it must check for the
    // key first.
    if (!replies.empty()) fields["reply_list"] = replies;
    comments.push_back(written(floor, std::move(fields)));
  }
  floors_[comicId] = 25;
}

std::vector<ServiceJson>& CommentBoard::thread(const std::string& comicId) {
  restoreOnce();
  auto found = threads_.find(comicId);
  if (found != threads_.end()) return found->second;
  // The entry is made before seeding, so an empty list counts as loaded and is not filled again.
  // References into the map stay valid when other comics are added.
  auto& comments = threads_[comicId];
  if (catalogue_.comic(comicId)) seed(comicId, comments);
  return comments;
}

int CommentBoard::count(const std::string& comicId) {
  std::lock_guard lock(mutex_);
  // Checked before thread(), which would otherwise leave an empty entry behind for an unknown
  // comic.
  if (!catalogue_.comic(comicId)) return 0;
  return static_cast<int>(thread(comicId).size());
}

ServiceJson CommentBoard::page(const std::string& comicId, int page, int size) {
  std::lock_guard lock(mutex_);
  const auto& comments = thread(comicId);
  ServiceJson list = ServiceJson::array();
  if (page >= 1 && size >= 1) {
    // Page 3 of size 10 starts at index 20 and ends early at 24 in a thread of 25; a page past the
    // end gives an empty list. Widening before multiplying avoids int overflow for large page
    // numbers.
    const std::size_t first = static_cast<std::size_t>(page - 1) * static_cast<std::size_t>(size);
    for (std::size_t i = first; i < comments.size() && i < first + static_cast<std::size_t>(size); ++i)
      list.push_back(comments[i]);
  }
  return list;
}

std::string CommentBoard::addComment(const std::string& comicId, const std::string& chapterId, const Author& author,
                                     const std::string& typedText) {
  std::lock_guard lock(mutex_);
  auto& comments = thread(comicId);
  // Must follow thread(), since seeding sets the floor. Deleting doesn't lower it, so floor
  // numbers aren't reused: after floor 11 is removed the next comment is 12.
  const int floor = ++floors_[comicId];
  ServiceJson comment = user(author.uid, escapeCommentHtml(author.name));
  const std::string id = nextId();
  comment["comment_id"] = std::stoll(id);
  comment["content"] = escapeCommentHtml(typedText);
  comment["chapter_id"] = chapterId;
  comment["create_time"] = static_cast<long long>(std::time(nullptr));
  comment["floor"] = floor;
  comment["is_delete"] = 0;
  comments.insert(comments.begin(), std::move(comment));
  keep(comicId);
  return id;
}

bool CommentBoard::addReply(const std::string& parentId, const Author& author, const std::string& typedText) {
  std::lock_guard lock(mutex_);
  restoreOnce();
  for (auto& [comicId, comments] : threads_) {
    for (auto& comment : comments) {
      // A reply's id leads to the comment holding it, so an answer to a reply joins the same flat
      // list rather than nesting deeper.
      bool holds = idText(comment["comment_id"]) == parentId;
      if (!holds && comment.contains("reply_list")) {
        for (const auto& reply : comment["reply_list"]) holds = holds || idText(reply["comment_id"]) == parentId;
      }
      if (!holds) continue;
      ServiceJson reply = user(author.uid, escapeCommentHtml(author.name));
      reply["comment_id"] = "r" + nextId();
      reply["content"] = escapeCommentHtml(typedText);
      reply["create_time"] = static_cast<long long>(std::time(nullptr));
      // Most comments start without a list; it is created with the first reply.
      if (!comment.contains("reply_list") || !comment["reply_list"].is_array()) comment["reply_list"] = ServiceJson::array();
      comment["reply_list"].push_back(std::move(reply));
      keep(comicId);
      return true;
    }
  }
  return false;
}

CommentBoard::DeleteResult CommentBoard::remove(const std::string& commentId, const std::string& uid) {
  std::lock_guard lock(mutex_);
  restoreOnce();
  for (auto& [comicId, comments] : threads_) {
    for (auto it = comments.begin(); it != comments.end(); ++it) {
      if (idText((*it)["comment_id"]) == commentId) {
        // The author is checked before the mark, so a stranger learns nothing about whether the
        // comment is closed.
        if ((*it).value("kolu_user_id", "") != uid) return DeleteResult::NotAuthor;
        if ((*it).value("is_delete", 0) != 0) return DeleteResult::Closed;
        // Takes the comment's replies with it. The iterator is invalid afterwards, which is why
        // the method returns without going on with the loop.
        comments.erase(it);
        keep(comicId);
        return DeleteResult::Deleted;
      }
      if (!it->contains("reply_list") || !(*it)["reply_list"].is_array()) continue;
      auto& replies = (*it)["reply_list"];
      for (std::size_t i = 0; i < replies.size(); ++i) {
        if (idText(replies[i]["comment_id"]) != commentId) continue;
        if (replies[i].value("kolu_user_id", "") != uid) return DeleteResult::NotAuthor;
        // Later replies move down one index, which does no harm as the search ends here.
        replies.erase(i);
        keep(comicId);
        return DeleteResult::Deleted;
      }
    }
  }
  return DeleteResult::NotFound;
}

void CommentBoard::grant(const std::string& uid, const std::string& token, const std::string& name) {
  std::lock_guard lock(mutex_);
  // Granting the same uid and token again replaces the name. Grants live in memory only and are
  // never written to the store.
  grants_[{uid, token}] = name;
}

std::optional<std::string> CommentBoard::grantedName(const std::string& uid, const std::string& token) const {
  std::lock_guard lock(mutex_);
  auto found = grants_.find({uid, token});
  // An empty token is refused even if it was granted.
  if (found == grants_.end() || token.empty()) return std::nullopt;
  return found->second;
}

void CommentBoard::reset() {
  std::lock_guard lock(mutex_);
  threads_.clear();
  floors_.clear();
  // Nothing is left to read back, so the next use of a comic goes straight to seeding. nextId_ and
  // the grants stay as they are, so ids go on rising after a reset.
  restored_ = true;
  store_.forgetDocuments(kThreadPrefix);
}
