// A comic's comments on the API host, kept in the comment board:
//
//   GET  /qz/getComicCommentListHtml/<uid>/<comic>/<page>/<size>/create_time/1/<device mark>/<source>
//        {"result": {"code": 1, "pages": {"total", "page", "size"}}, "comment": [...]}
//        (segments read escaped, each decoded on its own)
//   POST /qz/deleteComment  "phone_mark", "source", "comment_id", "uid", "token":
//        {"code": 1, "message"} when the author with a valid token asks,
//        else a "code" other than 1 with the reason
//   POST /qz/sendComment    "chapter_id", "comic_id", "content", "uid", "send_dravo", "at",
//        "token" (+ "phone_mark", "source"): {"result": {"code": 1}, "send_comment": {"message"}}
//   POST /qz/sendReply      "parent_id", "content", "uid", "send_dravo", "is_public",
//        "token" (+ "phone_mark", "source"): {"result": {"code": 1, "message"}}
//
// A token is valid when the service's store knows the account (a Dravo
// login) or /test/comment_grant?uid=U&token=T[&name=N] made it valid.
// Sent comments and replies show at once.
//
// Test switches (/test/switch): "comment_list_mode", "comment_send_mode" and
// "comment_delete_mode": "garbage" a body that is not JSON, "error" status
// 500 with a well-formed answer, "array" a JSON array; the send and delete
// switches also take "refuse" (a refusal with a message) and the send
// switch "empty" (an empty JSON object; the comment is still kept), and
// both take "hold" (each request waits for one /test/comment_release, then
// goes on as usual). The list switch also takes "hold" (the same wait),
// "far_times" (the usual page with creation times far past any calendar)
// and "many_replies" (the first comment of page 1 with 5,000 replies).
// /test/comment_requests lists what these endpoints received (method,
// decoded path, raw target, headers, form fields in wire order);
// /test/comment_requests/clear forgets it; /test/comments/reset puts the
// comments back to the sample.

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <iterator>
#include <limits>
#include <mutex>
#include <string>
#include <vector>

#include "FormDecoding.h"
#include "JsonReply.h"
#include "RequestLog.h"
#include "Routes.h"

namespace {

RequestLog& commentLog() {
  static RequestLog* log = new RequestLog();
  return *log;
}

// Answers the failure modes every switch shares; true when it answered.
// `wellFormed` is what "error" sends with its 500.
bool answeredByMode(const std::string& mode, const ServiceJson& wellFormed, httplib::Response& res) {
  if (mode == "garbage") {
    res.set_content("<html><body>502 Bad Gateway</body></html>", "text/html");
    return true;
  }
  if (mode == "error") {
    sendJson(res, wellFormed, 500);
    return true;
  }
  if (mode == "array") {
    sendJson(res, ServiceJson::array({1, 2}));
    return true;
  }
  return false;
}

// The escaped path segments of `target` after `prefix`, each decoded.
std::vector<std::string> segments(const std::string& target, const std::string& prefix) {
  std::string path = target.substr(0, target.find('?'));
  if (path.rfind(prefix, 0) != 0) return {};
  path = path.substr(prefix.size());
  std::vector<std::string> out;
  std::size_t start = 0;
  while (true) {
    const std::size_t slash = path.find('/', start);
    out.push_back(FormDecoding::percentDecode(path.substr(start, slash == std::string::npos ? std::string::npos
                                                                                            : slash - start)));
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  return out;
}

// The author behind "uid" and "token", when the token is valid.
std::optional<CommentBoard::Author> author(ServiceContext& context, const httplib::Request& req) {
  const std::string uid = req.get_param_value("uid");
  const std::string token = req.get_param_value("token");
  if (uid.empty() || uid == "0" || token.empty()) return std::nullopt;
  if (auto name = context.comments.grantedName(uid, token)) return CommentBoard::Author{uid, *name};
  if (auto account = context.store.account(uid, token)) return CommentBoard::Author{uid, account->name};
  return std::nullopt;
}

// Avatar paths become addresses on the Dravo role.
void placeAvatars(ServiceJson& comments, const std::string& base) {
  for (auto& comment : comments) {
    if (!comment.is_object()) continue;
    if (auto avatar = comment.find("avatar"); avatar != comment.end() && avatar->is_string()) {
      const std::string path = avatar->get<std::string>();
      if (!path.empty() && path[0] == '/') *avatar = base + path;
    }
    if (auto replies = comment.find("reply_list"); replies != comment.end() && replies->is_array())
      placeAvatars(*replies, base);
  }
}

// The "hold" modes: a send or delete waits until the test lets one through,
// so a test can look at the client while the request runs. A release that
// comes before the request does is kept for it.
class HoldGate {
 public:
  void wait(const std::atomic<bool>& stopping) {
    std::unique_lock lock(mutex_);
    while (!stopping && passes_ == 0) changed_.wait_for(lock, std::chrono::milliseconds(20));
    if (passes_ > 0) --passes_;
  }
  void release() {
    std::lock_guard lock(mutex_);
    ++passes_;
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int passes_ = 0;
};

HoldGate& holdGate() {
  static HoldGate* gate = new HoldGate();
  return *gate;
}

// The "far_times" mode: comments and replies carry, in turn, creation times
// far past any calendar, as numbers and as a long digit string.
void giveFarTimes(ServiceJson& comments) {
  const ServiceJson times[] = {ServiceJson(6000000000000000LL), ServiceJson(std::numeric_limits<long long>::max()),
                               ServiceJson(1e308), ServiceJson("99999999999999999999999999999999"),
                               ServiceJson(-1e308)};
  std::size_t next = 0;
  for (auto& comment : comments) {
    if (!comment.is_object()) continue;
    comment["create_time"] = times[next++ % std::size(times)];
    if (auto replies = comment.find("reply_list"); replies != comment.end() && replies->is_array())
      for (auto& reply : *replies)
        if (reply.is_object()) reply["create_time"] = times[next++ % std::size(times)];
  }
}

// The "many_replies" mode: the first comment of the page carries 5,000
// replies ("第N条回复", every third one wrapping over two lines).
void giveManyReplies(ServiceJson& comments) {
  if (comments.empty() || !comments[0].is_object()) return;
  ServiceJson replies = ServiceJson::array();
  for (int i = 1; i <= 5000; ++i) {
    std::string text = "第" + std::to_string(i) + "条回复";
    if (i % 3 == 0) text += "：同感，这一话的分镜和节奏都很好，期待下一话";
    replies.push_back(ServiceJson{{"comment_id", 700000 + i}, {"kolu_user_id", std::to_string(92000 + i % 7)},
                                  {"nickname", "读者" + std::to_string(i % 7)}, {"content", text},
                                  {"create_time", 1700000000 + i}});
  }
  comments[0]["reply_list"] = std::move(replies);
}

bool blank(const std::string& text) { return text.find_first_not_of(" \t\r\n") == std::string::npos; }

}  // namespace

void addCommentRoutes(RecordingServer& server, ServiceContext& context) {
  server.Get(R"(/qz/getComicCommentListHtml/.*)", [&context](const httplib::Request& req, httplib::Response& res) {
    commentLog().add(RequestLog::entryOf(req));
    if (context.store.switchValue("comment_list_mode") == "hold") holdGate().wait(context.stopping);
    const auto parts = segments(req.target, "/qz/getComicCommentListHtml/");
    if (parts.size() != 8 || parts[4] != "create_time") {
      res.status = 404;
      return;
    }
    const std::string& comicId = parts[1];
    const int page = std::atoi(parts[2].c_str());
    const int size = std::atoi(parts[3].c_str());
    const int total = context.comments.count(comicId);
    ServiceJson comments = context.comments.page(comicId, page, size);
    placeAvatars(comments, context.baseUrlOf(ServiceRole::DravoOpenApi));
    if (context.store.switchValue("comment_list_mode") == "far_times") giveFarTimes(comments);
    if (context.store.switchValue("comment_list_mode") == "many_replies" && page == 1) giveManyReplies(comments);
    ServiceJson reply{{"result", {{"code", 1}, {"pages", {{"total", total}, {"page", page}, {"size", size}}}}},
                      {"comment", std::move(comments)}};
    if (answeredByMode(context.store.switchValue("comment_list_mode"), reply, res)) return;
    sendJson(res, reply);
  });

  server.Post("/qz/deleteComment", [&context](const httplib::Request& req, httplib::Response& res) {
    commentLog().add(RequestLog::entryOf(req));
    const std::string mode = context.store.switchValue("comment_delete_mode");
    if (mode == "hold") holdGate().wait(context.stopping);
    if (answeredByMode(mode, ServiceJson{{"code", 1}, {"message", "删除成功"}}, res)) return;
    if (mode == "refuse") return sendJson(res, ServiceJson{{"code", 0}, {"message", "暂时不能删除"}});
    auto who = author(context, req);
    if (!who) return sendJson(res, ServiceJson{{"code", -1}, {"message", "请先登录"}});
    switch (context.comments.remove(req.get_param_value("comment_id"), who->uid)) {
      case CommentBoard::DeleteResult::Deleted: return sendJson(res, ServiceJson{{"code", 1}, {"message", ""}});
      case CommentBoard::DeleteResult::NotAuthor:
        return sendJson(res, ServiceJson{{"code", 0}, {"message", "只能删除自己的书评"}});
      case CommentBoard::DeleteResult::Closed: return sendJson(res, ServiceJson{{"code", 0}, {"message", "书评已删除"}});
      case CommentBoard::DeleteResult::NotFound: return sendJson(res, ServiceJson{{"code", 0}, {"message", "书评不存在"}});
    }
  });

  server.Post("/qz/sendComment", [&context](const httplib::Request& req, httplib::Response& res) {
    commentLog().add(RequestLog::entryOf(req));
    const std::string mode = context.store.switchValue("comment_send_mode");
    if (mode == "hold") holdGate().wait(context.stopping);
    if (answeredByMode(mode, ServiceJson{{"result", {{"code", 1}}}}, res)) return;
    if (mode == "refuse") return sendJson(res, ServiceJson{{"result", {{"code", 0}, {"message", "发言太快了，休息一下"}}}});
    auto who = author(context, req);
    if (!who) return sendJson(res, ServiceJson{{"result", {{"code", -1}, {"message", "请先登录"}}}});
    const std::string comicId = req.get_param_value("comic_id");
    const std::string content = req.get_param_value("content");
    if (!context.catalogue.comic(comicId)) return sendJson(res, ServiceJson{{"result", {{"code", 0}, {"message", "漫画不存在"}}}});
    if (blank(content)) return sendJson(res, ServiceJson{{"result", {{"code", 0}, {"message", "书评内容不能为空"}}}});
    context.comments.addComment(comicId, req.get_param_value("chapter_id"), *who, content);
    if (mode == "empty") return sendJson(res, ServiceJson::object());
    sendJson(res, ServiceJson{{"result", {{"code", 1}}}, {"send_comment", {{"message", "书评发表成功"}}}});
  });

  server.Post("/qz/sendReply", [&context](const httplib::Request& req, httplib::Response& res) {
    commentLog().add(RequestLog::entryOf(req));
    const std::string mode = context.store.switchValue("comment_send_mode");
    if (mode == "hold") holdGate().wait(context.stopping);
    if (answeredByMode(mode, ServiceJson{{"result", {{"code", 1}, {"message", "回复成功"}}}}, res)) return;
    if (mode == "refuse") return sendJson(res, ServiceJson{{"result", {{"code", 0}, {"message", "发言太快了，休息一下"}}}});
    auto who = author(context, req);
    if (!who) return sendJson(res, ServiceJson{{"result", {{"code", -1}, {"message", "请先登录"}}}});
    const std::string content = req.get_param_value("content");
    if (blank(content)) return sendJson(res, ServiceJson{{"result", {{"code", 0}, {"message", "回复内容不能为空"}}}});
    if (!context.comments.addReply(req.get_param_value("parent_id"), *who, content))
      return sendJson(res, ServiceJson{{"result", {{"code", 0}, {"message", "书评不存在"}}}});
    if (mode == "empty") return sendJson(res, ServiceJson::object());
    sendJson(res, ServiceJson{{"result", {{"code", 1}, {"message", "回复成功"}}}});
  });

  server.Get("/test/comment_grant", [&context](const httplib::Request& req, httplib::Response& res) {
    const std::string name = req.has_param("name") ? req.get_param_value("name") : "KoluReader";
    context.comments.grant(req.get_param_value("uid"), req.get_param_value("token"), name);
    sendJson(res, ServiceJson{{"ok", true}});
  });
  server.Get("/test/comment_release", [](const httplib::Request&, httplib::Response& res) {
    holdGate().release();
    sendJson(res, ServiceJson{{"ok", true}});
  });
  server.Get("/test/comment_requests", [](const httplib::Request&, httplib::Response& res) {
    sendJson(res, commentLog().entries());
  });
  server.Get("/test/comment_requests/clear", [](const httplib::Request&, httplib::Response& res) {
    commentLog().clear();
    sendJson(res, ServiceJson{{"ok", true}});
  });
  server.Get("/test/comments/reset", [&context](const httplib::Request&, httplib::Response& res) {
    context.comments.reset();
    sendJson(res, ServiceJson{{"ok", true}});
  });
}
