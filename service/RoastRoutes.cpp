// Roast comments: short remarks pinned to points of page images.
//
//   POST /qz/get_tc     "phone_mark", "uid", "source", "count", "group",
//        "imgId": {"total": N, "data": [{"itemId", "userId", "txtStr",
//        "imgId", "x", "y", "is_friend"}...]}, the "group"-th run of
//        "count" comments; "noData" for an image without comments.
//   POST /qz/post_tc    "phone_mark", "source", "uid", "txtStr", "imgId",
//        "x", "y", "pageDir", "needleDir": {"itemId": "<new id>"}; the
//        comment joins the image's list (last).
//   POST /qz/delete_tc  "phone_mark", "source", "itemId", "uid": "success"
//        when the comment exists and "uid" wrote it, else "fail".
//   POST /qz/share_tc   "phone_mark", "source", "uid", "txtStr", "imgId",
//        "itemId", "thumNailImg", "token", "shareImg", "isRuntime":
//        "success". The two pictures make this form larger than the ones
//        httplib parses itself, so its body is read by the handler.
//
// Sample comments, by the page's place in its chapter (image ids end in the
// page number, from 1): page 1 has 25 (three groups), page 2 three (the
// demo account's own, a friend's, a stranger's), pages 3 to 9 five each
// (one of them off the image), page 10 none ("noData"). Points are chosen
// as fractions of the image and sent in the service's coordinates for the
// page's style, the way the editor stores them.
//
// Test switches (/test/switch): "tc_get_mode" ("error" a 500, "garbage" not
// JSON), "tc_post_mode" ("fail", "empty", "error" a 500 with a JSON body,
// "garbage" not JSON, "noid" an object without "itemId"), "tc_delete_mode"
// ("fail", "error"), "tc_share_mode" ("fail", "error").
// /test/roast_requests lists every request (path, headers, fields in wire
// order); /test/roast_requests/clear forgets them and every posted or
// deleted comment.
//
// With a state file (--state) an image's list is kept there each time a
// comment is posted to or deleted from it, and comes back after a restart.

#include <algorithm>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "ChapterDescriptions.h"
#include "DemoAccount.h"
#include "FormDecoding.h"
#include "JsonReply.h"
#include "RequestLog.h"
#include "Routes.h"

namespace {

struct RoastComment {
  std::string itemId;
  std::string userId;
  std::string text;
  std::string x, y;
  int isFriend = 0;
};

// Documents of the state file: a list per image, and the id counter.
const std::string kRoastPrefix = "roast/";
const std::string kRoastCounterDocument = "roast_ids";

ServiceJson roastToJson(const RoastComment& c) {
  return ServiceJson{{"itemId", c.itemId}, {"userId", c.userId}, {"txtStr", c.text},
                     {"x", c.x},           {"y", c.y},           {"is_friend", c.isFriend}};
}

RoastComment roastFromJson(const ServiceJson& j) {
  RoastComment c;
  c.itemId = j.value("itemId", "");
  c.userId = j.value("userId", "");
  c.text = j.value("txtStr", "");
  c.x = j.value("x", "0");
  c.y = j.value("y", "0");
  c.isFriend = j.value("is_friend", 0);
  return c;
}

// Comments per image id: the samples on first use, then posts and deletes.
class RoastStore {
 public:
  std::vector<RoastComment> comments(ServiceContext& context, const std::string& imgId) {
    std::lock_guard lock(mutex_);
    return listFor(context, imgId);
  }
  std::string post(ServiceContext& context, const std::string& imgId, RoastComment comment) {
    std::lock_guard lock(mutex_);
    comment.itemId = std::to_string(++lastId_);
    listFor(context, imgId).push_back(comment);
    keep(context, imgId);
    context.store.keepDocument(kRoastCounterDocument, ServiceJson{{"last_id", lastId_}});
    return comment.itemId;
  }
  bool remove(ServiceContext& context, const std::string& itemId, const std::string& uid) {
    std::lock_guard lock(mutex_);
    restoreOnce(context);
    for (auto& [imgId, list] : byImage_) {
      const auto found = std::find_if(list.begin(), list.end(), [&](const RoastComment& c) { return c.itemId == itemId; });
      if (found == list.end()) continue;
      if (found->userId != uid) return false;
      list.erase(found);
      keep(context, imgId);
      return true;
    }
    return false;
  }
  void clear(ServiceContext& context) {
    std::lock_guard lock(mutex_);
    byImage_.clear();
    lastId_ = 900000;
    restored_ = true;
    context.store.forgetDocuments(kRoastPrefix);
    context.store.forgetDocuments(kRoastCounterDocument);
  }

 private:
  // Takes in what the state file kept, the first time the store is used.
  void restoreOnce(ServiceContext& context) {
    if (restored_) return;
    restored_ = true;
    for (const auto& [name, document] : context.store.keptDocuments(kRoastPrefix)) {
      if (!document.is_array()) continue;
      auto& list = byImage_[name.substr(kRoastPrefix.size())];
      for (const auto& comment : document) {
        if (comment.is_object()) list.push_back(roastFromJson(comment));
      }
    }
    for (const auto& [name, document] : context.store.keptDocuments(kRoastCounterDocument)) {
      if (document.is_object()) lastId_ = std::max(lastId_, document.value("last_id", lastId_));
    }
  }
  void keep(ServiceContext& context, const std::string& imgId) {
    ServiceJson list = ServiceJson::array();
    for (const auto& comment : byImage_[imgId]) list.push_back(roastToJson(comment));
    context.store.keepDocument(kRoastPrefix + imgId, list);
  }
  std::vector<RoastComment>& listFor(ServiceContext& context, const std::string& imgId) {
    restoreOnce(context);
    auto found = byImage_.find(imgId);
    if (found != byImage_.end()) return found->second;
    return byImage_[imgId] = samples(context, imgId);
  }
  std::vector<RoastComment> samples(ServiceContext& context, const std::string& imgId);

  std::mutex mutex_;
  std::map<std::string, std::vector<RoastComment>> byImage_;
  long long lastId_ = 900000;
  bool restored_ = false;
};

RoastStore& roastStore() {
  static RoastStore* store = new RoastStore();
  return *store;
}

RequestLog& roastLog() {
  static RequestLog* log = new RequestLog();
  return *log;
}

// The editor's view of a page image: its style, the chapter's coordinate
// style and the image's own size.
struct ImageGeometry {
  int displayStyle = 0;
  int style = 0;
  float width = 3200;
  float height = 4800;
};

// Finds the sample page an image id names (ids are chapter number mod
// 100000, times 1000, plus the page number from 1).
ImageGeometry geometryOf(ServiceContext& context, long long imgId) {
  ImageGeometry geometry;
  const long long chapterPart = imgId / 1000;
  const int page = static_cast<int>(imgId % 1000) - 1;
  for (const auto& comic : context.catalogue.comics()) {
    for (const auto& chapter : comic.chapters) {
      const long long number = std::atoll(chapter.id.c_str());
      if (number % 100000 != chapterPart || page < 0) continue;
      geometry.displayStyle = static_cast<int>(number % 2);
      geometry.style = page % 3;
      const PageImageSize size = samplePageImageSize(page % std::max(1, chapter.pageCount), chapter.pageCount);
      geometry.width = static_cast<float>(size.width * 2);
      geometry.height = static_cast<float>(size.height * 2);
      return geometry;
    }
  }
  return geometry;
}

// Fractions of the image to the editor's coordinates.
std::pair<int, int> editorPoint(const ImageGeometry& g, float fx, float fy) {
  if (g.displayStyle != 0 && (g.style == 0 || g.style == 1)) {
    const float W = g.style == 0 ? 800.0f : 1600.0f, H = g.style == 0 ? 1086.0f : 2172.0f;
    float k = 1;
    if (g.width > W || g.height > H) k = std::min(g.width / W, g.height / H);
    const float w = g.width * k, h = g.height * k;
    return {static_cast<int>(w * fx + (W - w) / 2 - W), static_cast<int>(h * fy + (H - h) / 2 - H / 2)};
  }
  return {static_cast<int>(g.width * fx - g.width / 2), static_cast<int>(g.height * fy - g.height / 2)};
}

const char* const kSampleTexts[] = {
    "这一格画得太燃了！", "哈哈哈哈笑死我了", "前方高能预警", "主角的表情好可爱", "这里是伏笔吧？",
    "作者快更新！", "背景好细致", "我也想去星河旅行", "这台词我给满分", "路过留名~",
};

std::vector<RoastComment> RoastStore::samples(ServiceContext& context, const std::string& imgId) {
  const long long id = std::atoll(imgId.c_str());
  const int page = static_cast<int>(id % 1000);
  int count = 5;
  if (page == 1) count = 25;
  if (page == 2) count = 3;
  if (page == 10 || id <= 0) count = 0;
  const ImageGeometry geometry = geometryOf(context, id);
  std::vector<RoastComment> list;
  for (int i = 0; i < count; ++i) {
    RoastComment comment;
    comment.itemId = std::to_string(id * 100 + i + 1);
    comment.text = kSampleTexts[i % 10];
    // Points spread over the image; every fifth one lies below it.
    const float fx = 0.15f + 0.7f * static_cast<float>((i * 37) % 10) / 9.0f;
    const float fy = (i % 5 == 4) ? 1.3f : 0.12f + 0.76f * static_cast<float>((i * 53) % 10) / 9.0f;
    const auto [x, y] = editorPoint(geometry, fx, fy);
    comment.x = std::to_string(x);
    comment.y = std::to_string(y);
    if (i % 3 == 0) {
      comment.userId = kDemoUid;
    } else {
      comment.userId = std::to_string(3001000000LL + i);
      comment.isFriend = i % 3 == 1 ? 1 : 0;
    }
    list.push_back(comment);
  }
  return list;
}

void sendText(httplib::Response& res, const std::string& text) { res.set_content(text, "text/plain"); }

void recordRoastRequest(const httplib::Request& req) {
  ServiceJson entry = RequestLog::entryOf(req);
  entry["referer"] = req.get_header_value("referer");
  roastLog().add(std::move(entry));
}

// Answers the failures a switch asks for; true when it answered.
bool answeredAsRoastFailure(const std::string& mode, httplib::Response& res) {
  if (mode == "fail") {
    sendText(res, "fail");
    return true;
  }
  if (mode == "error") {
    res.status = 500;
    setJsonBody(res, ServiceJson{{"itemId", "500"}});
    return true;
  }
  if (mode == "garbage") {
    res.set_content("<html><body>502 Bad Gateway</body></html>", "text/html");
    return true;
  }
  return false;
}

}  // namespace

void addRoastRoutes(RecordingServer& server, ServiceContext& context) {
  server.Post("/qz/get_tc", [&context](const httplib::Request& req, httplib::Response& res) {
    recordRoastRequest(req);
    if (answeredAsRoastFailure(context.store.switchValue("tc_get_mode"), res)) return;
    const std::string imgId = req.get_param_value("imgId");
    const auto list = roastStore().comments(context, imgId);
    if (list.empty()) return sendText(res, "noData");
    const int count = std::max(1, std::atoi(req.get_param_value("count").c_str()));
    const int group = std::max(0, std::atoi(req.get_param_value("group").c_str()));
    ServiceJson data = ServiceJson::array();
    for (std::size_t i = static_cast<std::size_t>(group) * count; i < list.size() && data.size() < static_cast<std::size_t>(count); ++i) {
      const RoastComment& c = list[i];
      data.push_back(ServiceJson{{"itemId", c.itemId},
                                 {"userId", c.userId},
                                 {"txtStr", c.text},
                                 {"imgId", imgId},
                                 {"x", c.x},
                                 {"y", c.y},
                                 {"is_friend", c.isFriend}});
    }
    setJsonBody(res, ServiceJson{{"total", list.size()}, {"data", data}});
  });
  server.Post("/qz/post_tc", [&context](const httplib::Request& req, httplib::Response& res) {
    recordRoastRequest(req);
    const std::string mode = context.store.switchValue("tc_post_mode");
    if (answeredAsRoastFailure(mode, res)) return;
    if (mode == "empty") return sendText(res, "");
    if (mode == "noid") return setJsonBody(res, ServiceJson::object());
    RoastComment comment;
    comment.userId = req.get_param_value("uid");
    comment.text = req.get_param_value("txtStr");
    // The editor keeps whole coordinates.
    comment.x = std::to_string(static_cast<long long>(std::atof(req.get_param_value("x").c_str())));
    comment.y = std::to_string(static_cast<long long>(std::atof(req.get_param_value("y").c_str())));
    const std::string id = roastStore().post(context, req.get_param_value("imgId"), comment);
    setJsonBody(res, ServiceJson{{"itemId", id}});
  });
  server.Post("/qz/delete_tc", [&context](const httplib::Request& req, httplib::Response& res) {
    recordRoastRequest(req);
    if (answeredAsRoastFailure(context.store.switchValue("tc_delete_mode"), res)) return;
    const bool removed = roastStore().remove(context, req.get_param_value("itemId"), req.get_param_value("uid"));
    sendText(res, removed ? "success" : "fail");
  });
  // The forward carries two pictures, past the library's cap on the forms it
  // parses itself: the body is read here and decoded by the service.
  server.Post("/qz/share_tc", [&context](const httplib::Request& req, httplib::Response& res,
                                         const httplib::ContentReader& content) {
    // Two page pictures fit well within this; a larger body is refused.
    constexpr std::size_t kMaxBody = 16 << 20;
    std::string body;
    const bool whole = content([&body](const char* data, std::size_t length) {
      if (body.size() + length > kMaxBody) return false;
      body.append(data, length);
      return true;
    });
    if (!whole) {
      res.status = 413;
      return;
    }
    ServiceJson entry = RequestLog::entryOf(req);
    entry["fields"] = FormDecoding::pairs(body);
    entry["referer"] = req.get_header_value("referer");
    roastLog().add(std::move(entry));
    if (answeredAsRoastFailure(context.store.switchValue("tc_share_mode"), res)) return;
    sendText(res, "success");
  });
  server.Get("/test/roast_requests", [](const httplib::Request&, httplib::Response& res) {
    setJsonBody(res, roastLog().entries());
  });
  server.Get("/test/roast_requests/clear", [&context](const httplib::Request&, httplib::Response& res) {
    roastLog().clear();
    roastStore().clear(context);
    setJsonBody(res, ServiceJson{{"ok", true}});
  });
}
