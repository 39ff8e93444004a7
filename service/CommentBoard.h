#pragma once
// The comics' comments, kept in memory per comic and shared by every route
// that shows them: the comment list pages, the sends and deletes, and the
// comment count that the detail reply and the count endpoint report.
//
// Each comic of the catalogue is seeded on first use: "1001" with a
// 25-comment sample thread (replies, HTML and entities in texts and names,
// one comment without text, verified users of both types, VIP users, one
// comment marked "is_delete"), "1002" with none, "1003" with exactly ten,
// every other comic with two plain comments. Comments are stored in their wire shape, newest first;
// sent texts are stored HTML-escaped so that the client shows them back as
// they were typed. A comic's thread is kept in the store's state file (when
// it has one) each time a comment is added or removed, and comes back from
// there after a restart. Thread-safe.

#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Catalogue.h"
#include "MemoryStore.h"

class CommentBoard {
 public:
  static constexpr char kSampleComic[] = "1001";
  static constexpr char kComicWithoutComments[] = "1002";
  static constexpr char kComicWithTen[] = "1003";

  // Avatars are stored as paths ("/avatar/<uid>.jpg") of the Dravo role,
  // whose address the routes put in front when they serve them.
  CommentBoard(const Catalogue& catalogue, MemoryStore& store) : catalogue_(catalogue), store_(store) {}

  // Top-level comments of the comic (0 for a comic the catalogue lacks).
  int count(const std::string& comicId);
  // Page `page` (from 1) of `size` comments, newest first.
  ServiceJson page(const std::string& comicId, int page, int size);

  struct Author {
    std::string uid;
    std::string name;
  };
  // Adds a new comment on top; its id.
  std::string addComment(const std::string& comicId, const std::string& chapterId, const Author& author,
                         const std::string& typedText);
  // Adds a reply to the thread holding `parentId` (a comment or a reply);
  // false when no such comment exists.
  bool addReply(const std::string& parentId, const Author& author, const std::string& typedText);

  enum class DeleteResult { Deleted, NotFound, NotAuthor, Closed };
  // Removes the comment or reply `commentId` when `uid` wrote it and it is
  // not marked "is_delete".
  DeleteResult remove(const std::string& commentId, const std::string& uid);

  // Tokens made valid for a user by the test route (besides the accounts of
  // the service's store), with the name new comments show.
  void grant(const std::string& uid, const std::string& token, const std::string& name);
  std::optional<std::string> grantedName(const std::string& uid, const std::string& token) const;

  // Back to the seeded state (tests), in the state file too.
  void reset();

 private:
  std::vector<ServiceJson>& thread(const std::string& comicId);
  void seed(const std::string& comicId, std::vector<ServiceJson>& comments);
  ServiceJson user(const std::string& uid, const std::string& name) const;
  std::string nextId();
  // Takes in what the state file kept, the first time the board is used.
  void restoreOnce();
  // Writes the comic's thread to the state file.
  void keep(const std::string& comicId);

  const Catalogue& catalogue_;
  MemoryStore& store_;
  bool restored_ = false;
  mutable std::mutex mutex_;
  std::map<std::string, std::vector<ServiceJson>> threads_;
  std::map<std::string, int> floors_;
  std::map<std::pair<std::string, std::string>, std::string> grants_;
  long long nextId_ = 90000;
};
