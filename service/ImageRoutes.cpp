// Covers and page images of the sample catalogue:
//   /images/cover/<comicId>.jpg
//   /images/page/<comicId>/<chapterId>/<index>.jpg
// Drawn on first request (or at start, in the background) and served from
// the image cache folder.

#include <fstream>
#include <sstream>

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
}  // namespace

void addImageRoutes(RecordingServer& server, ServiceContext& context) {
  server.Get(R"(/images/cover/([A-Za-z0-9_-]+)\.jpg)", [&context](const httplib::Request& req, httplib::Response& res) {
    if (!context.catalogue.comic(req.matches[1])) {
      res.status = 404;
      return;
    }
    sendFile(context.images.coverPath(req.matches[1]), res);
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
}
