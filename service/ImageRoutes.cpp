// Covers and page images of the sample catalogue:
//   /images/cover/<comicId>.jpg
//   /images/cover/empty/<comicId>.jpg    an empty body
//   /images/cover/broken/<comicId>.jpg   HTTP 500
//   /images/page/<comicId>/<chapterId>/<index>.jpg
// Drawn on first request (or at start, in the background) and served from
// the image cache folder.

#include <fstream>
#include <mutex>
#include <sstream>
#include <vector>

#include "JsonReply.h"
#include "Routes.h"

namespace {
void sendFile(const std::optional<std::string>& path, httplib::Response& res) {
  if (!path) {
    res.status = 404;
    return;
  }
  std::ifstream file(*path, std::ios::binary);
  std::ostringstream bytes;
  bytes << file.rdbuf();
  res.set_content(bytes.str(), "image/jpeg");
}

// Comic ids of the cover requests so far (tests read and clear them through
// /test/cover_requests and /test/cover_requests/clear).
struct CoverLog {
  std::mutex mutex;
  std::vector<std::string> ids;
};

CoverLog& coverLog() {
  static CoverLog log;
  return log;
}
}  // namespace

void addImageRoutes(RecordingServer& server, ServiceContext& context) {
  server.Get(R"(/images/cover/([A-Za-z0-9_-]+)\.jpg)", [&context](const httplib::Request& req, httplib::Response& res) {
    {
      std::lock_guard<std::mutex> lock(coverLog().mutex);
      coverLog().ids.push_back(std::string(req.matches[1]) + (req.has_param("v") ? "?v=" + req.get_param_value("v") : ""));
    }
    // The client asks for size variants ("<id>_s", "_m", "_b"); all are the one cover.
    std::string comicId = req.matches[1];
    if (comicId.size() > 2 && comicId[comicId.size() - 2] == '_' &&
        std::string("smb").find(comicId.back()) != std::string::npos) {
      comicId.resize(comicId.size() - 2);
    }
    if (!context.catalogue.comic(comicId)) {
      res.status = 404;
      return;
    }
    sendFile(context.images.coverPath(comicId), res);
  });
  // Covers that go wrong, named by the detail replies of marked comics: an
  // empty body, and an answer that fails.
  server.Get(R"(/images/cover/empty/([A-Za-z0-9_-]+)\.jpg)", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("", "image/jpeg");
  });
  server.Get(R"(/images/cover/broken/([A-Za-z0-9_-]+)\.jpg)", [](const httplib::Request&, httplib::Response& res) {
    res.status = 500;
  });
  server.Get(R"(/images/page/([A-Za-z0-9_-]+)/([A-Za-z0-9_-]+)/([0-9]+)\.jpg)",
             [&context](const httplib::Request& req, httplib::Response& res) {
               const auto* chapter = context.catalogue.chapter(req.matches[1], req.matches[2]);
               const int index = std::stoi(req.matches[3]);
               if (!chapter || index >= chapter->pageCount) {
                 res.status = 404;
                 return;
               }
               sendFile(context.images.pagePath(req.matches[1], req.matches[2], index), res);
             });
  server.Get("/test/cover_requests", [](const httplib::Request&, httplib::Response& res) {
    std::lock_guard<std::mutex> lock(coverLog().mutex);
    setJsonBody(res, ServiceJson(coverLog().ids));
  });
  server.Get("/test/cover_requests/clear", [](const httplib::Request&, httplib::Response& res) {
    std::lock_guard<std::mutex> lock(coverLog().mutex);
    coverLog().ids.clear();
    setJsonBody(res, ServiceJson{{"ok", true}});
  });
}
