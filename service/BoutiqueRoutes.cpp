// The boutique feed of Dravo posts (api role).
//
//   GET  /qz/get_mid_norepeat/<count>/<offset>/<uid>/<device>/<source>[/<anchor>]
//        {"data":[...],"total":N}: `count` items, newest first, starting
//        after the item whose "id" is `anchor` when it is held, else at
//        `offset`. 32 sample items: with and without text and pictures,
//        picture sizes given, missing or only as thumbnail sizes, wide,
//        narrow and low pictures, GIFs, reposts with and without a picture,
//        a repost of a repost with a long text, a repost whose original
//        has no user, HTML in names and sources, both verified types and
//        "share_content" missing. Pictures, avatars and comment threads
//        (by the post's "idstr") come from the Dravo role, and so does each
//        post's "comments_count": the comments its thread has now.
//   POST /qz/is_mind_new   form "id": {"code":1,"num":N}, the items newer
//        than that id (0 for an unknown or malformed id).
//
// Test routes:
//   /test/boutique/add_newer?count=N   adds N newer posts at the top
//   /test/boutique/reset               drops them and the request log
//   /test/boutique_requests            the feed and check requests so far:
//        "method", "path", raw "target", "fields" and wire "headers"
// Switch "boutique_mode" (/test/switch): "garbage" answers a body that is
// not JSON, "nodata" an object whose "data" is no array, "error" a status
// 500, "odd" puts an item without "content" and one whose post has no
// "user" at the top of the first page, "nonobjects" puts a text, a number,
// a bool, an array and a null among every page's items. Switch
// "boutique_limit" (a number)
// serves only that many of the items.

#include <mutex>
#include <vector>

#include "FormDecoding.h"
#include "JsonReply.h"
#include "RequestLog.h"
#include "Routes.h"

namespace {

constexpr long long kFirstItemId = 880100;
constexpr int kSampleCount = 32;

RequestLog& boutiqueLog() {
  static RequestLog* log = new RequestLog();
  return *log;
}

struct Author {
  const char* uid;
  const char* name;
  bool verified;
  int verifiedType;
};
constexpr Author kAuthors[] = {
    {"2001000201", "漫画君", true, 220},
    {"2001000202", "Tom &amp; Jerry", true, 0},
    {"2001000203", "&lt;b&gt;画师&lt;/b&gt;小林", false, 0},
    {"2001000204", "追更小队", false, 0},
    {"2001000205", "夜猫子", true, 3},
};

// The feed's mutable part: the newer posts added by tests.
class BoutiqueFeed {
 public:
  explicit BoutiqueFeed(const ServiceContext& context) : context_(context) {}

  ServiceJson items() {
    std::lock_guard lock(mutex_);
    ServiceJson all = ServiceJson::array();
    for (int i = added_; i >= 1; --i) all.push_back(newerItem(kFirstItemId + i));
    for (int i = 0; i < kSampleCount; ++i) all.push_back(sampleItem(i));
    return all;
  }
  void addNewer(int count) {
    std::lock_guard lock(mutex_);
    added_ += count;
  }
  void reset() {
    std::lock_guard lock(mutex_);
    added_ = 0;
  }

 private:
  std::string dravo() const { return context_.baseUrlOf(ServiceRole::DravoOpenApi); }
  std::string picture(const std::string& name) const { return dravo() + "/pic/bmiddle/" + name; }

  ServiceJson user(const Author& who) const {
    ServiceJson one{{"id", std::stoll(who.uid)},
                    {"idstr", who.uid},
                    {"name", who.name},
                    {"screen_name", who.name},
                    {"profile_image_url", dravo() + "/avatar/" + who.uid + ".jpg"},
                    {"verified", who.verified}};
    if (who.verified) one["verified_type"] = who.verifiedType;
    return one;
  }
  // `comments` is the sample count, used only when no Dravo role counts
  // the post's comments.
  ServiceJson post(const std::string& postId, const std::string& text, const Author& who, int comments) const {
    if (context_.dravoCommentCount) comments = context_.dravoCommentCount(postId);
    return ServiceJson{{"id", std::stoll(postId)},
                       {"idstr", postId},
                       {"created_at", "Sat Mar 02 20:30:00 +0800 2013"},
                       {"text", text},
                       {"source", "<a href=\"http://app.dravo.example/\" rel=\"nofollow\">KoluLumeta &amp; 漫画</a>"},
                       {"comments_count", comments},
                       {"user", user(who)}};
  }
  static void setPicture(ServiceJson& record, const std::string& url) {
    record["bmiddle_pic"] = url;
    record["thumbnail_pic"] = url;
  }

  ServiceJson newerItem(long long id) const {
    const std::string idText = std::to_string(id);
    ServiceJson content = post("36" + idText, "新鲜出炉的第" + std::to_string(id - kFirstItemId) + "条精选", kAuthors[0], 0);
    return ServiceJson{{"id", idText}, {"share_content", "新的精选"}, {"content", content}};
  }

  ServiceJson sampleItem(int index) const {
    const std::string id = std::to_string(kFirstItemId - index);
    // The first three posts carry the comment threads the Dravo role knows.
    const char* known[] = {"3551000000000025", "3551000000000002", "3551000000000000"};
    const std::string postId = index < 3 ? known[index] : "35520000000" + std::to_string(10000 + index);
    const Author& who = kAuthors[index % std::size(kAuthors)];
    ServiceJson item{{"id", id}, {"share_content", "精选漫画分享 #" + std::to_string(index)}};
    ServiceJson content = post(postId, "第" + std::to_string(index) + "条精选：今天的更新太精彩了，强烈推荐！", who,
                               index * 3 % 40);
    auto sized = [&](const char* name, int w, int h) {
      setPicture(content, picture(name));
      item["bmiddle_pic_width"] = w;
      item["bmiddle_pic_height"] = h;
    };
    switch (index % 16) {
      case 0: sized("wide.jpg", 640, 480); break;
      case 1: content["text"] = "只有文字的一条：<b>这不是粗体</b> &amp; 这也不是实体。"; break;
      case 2:
        content["text"] = "";
        sized("narrow.jpg", 200, 150);
        break;
      case 3:  // sizes only as thumbnail sizes
        setPicture(content, picture("narrow.jpg"));
        item["thumbnail_pic_width"] = 150;
        item["thumbnail_pic_height"] = 200;
        break;
      case 4:  // no sizes at all
        setPicture(content, picture("wide.jpg"));
        break;
      case 5: sized("anim.gif", 120, 90); break;
      case 6: sized("big.gif", 480, 640); break;
      case 7: sized("short.jpg", 640, 160); break;
      case 8: {  // a repost with a picture
        ServiceJson original = post("3553000000000" + std::to_string(100 + index), "原帖：新连载开坑啦", kAuthors[2], 5);
        setPicture(original, picture("wide.jpg"));
        original["bmiddle_pic_width"] = 640;
        original["bmiddle_pic_height"] = 480;
        content["text"] = "转发一下，大家快来看";
        content["retweeted_status"] = original;
        break;
      }
      case 9: {  // a repost without a picture
        content["retweeted_status"] =
            post("3553000000000" + std::to_string(100 + index), "原帖只有文字：周末一起追番吧！", kAuthors[1], 2);
        break;
      }
      case 10: {  // a repost of a repost, with a long text
        // With "//@漫画君" before it, the emoji straddles the 110th unit.
        std::string longText = "//@追更小队:";
        for (int i = 0; i < 9; ++i) longText += "这部漫画真的太好看了";
        longText += "超级好看啊😀结尾再多说几句";
        content["text"] = longText;
        ServiceJson original = post("3553000000000" + std::to_string(100 + index), "最初的原帖：第一话上线", kAuthors[4], 9);
        setPicture(original, picture("narrow.jpg"));
        content["retweeted_status"] = original;
        item["thumbnail_pic_width"] = 200;
        item["thumbnail_pic_height"] = 150;
        break;
      }
      case 11: {  // the original was deleted: no user, no panel
        content["retweeted_status"] = ServiceJson{{"idstr", "0"}, {"text", "此微博已被删除"}, {"deleted", "1"}};
        break;
      }
      case 12: item.erase("share_content"); break;
      case 13:
        item["share_content"] = "";
        sized("anim.GIF", 120, 90);
        break;
      default: break;
    }
    item["content"] = content;
    return item;
  }

  const ServiceContext& context_;
  std::mutex mutex_;
  int added_ = 0;
};

void logBoutiqueRequest(const httplib::Request& req) {
  ServiceJson entry = RequestLog::entryOf(req);
  entry["target"] = RecordingServer::requestTarget();
  boutiqueLog().add(std::move(entry));
}

// The decoded segments of a raw target after `prefix` (query left out).
std::vector<std::string> boutiqueSegments(const std::string& target, const std::string& prefix) {
  std::string rest = target.rfind(prefix, 0) == 0 ? target.substr(prefix.size()) : "";
  rest = rest.substr(0, rest.find('?'));
  std::vector<std::string> out;
  std::size_t at = 0;
  while (true) {
    const std::size_t slash = rest.find('/', at);
    out.push_back(FormDecoding::percentDecode(rest.substr(at, slash == std::string::npos ? std::string::npos : slash - at)));
    if (slash == std::string::npos) break;
    at = slash + 1;
  }
  return out;
}

long long numberOr(const std::string& text, long long fallback) {
  if (text.empty() || text.size() > 18 || text.find_first_not_of("0123456789") != std::string::npos) return fallback;
  return std::stoll(text);
}

}  // namespace

void addBoutiqueRoutes(RecordingServer& server, ServiceContext& context) {
  static BoutiqueFeed* feed = new BoutiqueFeed(context);
  // Matched on the raw target: a segment may hold an escaped "/".
  server.Get(R"(/qz/get_mid_norepeat/.*)", [&context](const httplib::Request& req, httplib::Response& res) {
    logBoutiqueRequest(req);
    std::vector<std::string> segments = boutiqueSegments(RecordingServer::requestTarget(), "/qz/get_mid_norepeat/");
    if (segments.size() < 5 || segments.size() > 6) {
      res.status = 404;
      return res.set_content("no such feed page", "text/plain");
    }
    const std::string mode = context.store.switchValue("boutique_mode");
    if (mode == "garbage") return res.set_content("<html><body>502 Bad Gateway</body></html>", "text/html");
    if (mode == "error") return sendJson(res, ServiceJson{{"data", ServiceJson::array()}}, 500);
    ServiceJson all = feed->items();
    const long long limit = numberOr(context.store.switchValue("boutique_limit"), -1);
    if (limit >= 0 && limit < static_cast<long long>(all.size())) all.erase(all.begin() + limit, all.end());
    const long long total = static_cast<long long>(all.size());
    if (mode == "nodata") return sendJson(res, ServiceJson{{"data", "busy"}, {"total", total}});
    const long long count = std::min<long long>(numberOr(segments[0], 10), 50);
    long long start = std::min(numberOr(segments[1], 0), total);
    const std::string anchor = segments.size() == 6 ? segments[5] : "";
    if (!anchor.empty()) {
      for (long long i = 0; i < total; ++i) {
        if (all[static_cast<std::size_t>(i)]["id"] == anchor) start = i + 1;
      }
    }
    ServiceJson data = ServiceJson::array();
    for (long long i = start; i < std::min(total, start + count); ++i) data.push_back(all[static_cast<std::size_t>(i)]);
    if (mode == "odd" && start == 0 && data.size() >= 2) {
      data[0].erase("content");
      data[1]["content"].erase("user");
    }
    if (mode == "nonobjects") {
      const ServiceJson odd[] = {"post", 7, true, ServiceJson::array({1, 2}), nullptr};
      for (std::size_t i = 0; i < std::size(odd); ++i)
        data.insert(data.begin() + static_cast<std::ptrdiff_t>(std::min(2 * i, data.size())), odd[i]);
    }
    sendJson(res, ServiceJson{{"code", 1}, {"data", data}, {"total", total}});
  });
  server.Post("/qz/is_mind_new", [](const httplib::Request& req, httplib::Response& res) {
    logBoutiqueRequest(req);
    std::string id;
    for (const auto& pair : FormDecoding::pairs(req.body)) {
      if (pair[0] == "id") id = pair[1].get<std::string>();
    }
    const long long since = numberOr(id, -1);
    long long newer = 0;
    if (since >= 0) {
      for (const auto& item : feed->items()) {
        if (numberOr(item["id"].get<std::string>(), 0) > since) ++newer;
      }
    }
    sendJson(res, ServiceJson{{"code", 1}, {"num", newer}});
  });
  server.Get("/test/boutique/add_newer", [](const httplib::Request& req, httplib::Response& res) {
    feed->addNewer(static_cast<int>(numberOr(req.get_param_value("count"), 1)));
    sendJson(res, ServiceJson{{"ok", true}});
  });
  server.Get("/test/boutique/reset", [](const httplib::Request&, httplib::Response& res) {
    feed->reset();
    boutiqueLog().clear();
    sendJson(res, ServiceJson{{"ok", true}});
  });
  server.Get("/test/boutique_requests", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(boutiqueLog().entries().dump(), "application/json");
  });
}
