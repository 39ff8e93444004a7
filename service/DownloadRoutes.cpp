/*
 * Serves sample chapters for download and notes what arrives. On the web role a client fetches the
 * description from the address chapterDescriptionUrl builds, then the page images under the page
 * base given to that description; the statistics role takes the download notice. Handlers log a
 * request before looking anything up, so refused ones are listed too. The log is one per process,
 * shared by the servers set up here and guarded by its mutex.
 */
#include "DownloadRoutes.h"

#include "ChapterDescriptions.h"
#include "FormDecoding.h"
#include "JsonReply.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>

namespace {

// What the download routes received, for /test/downloads.
class DownloadLog {
 public:
  void add(const char* kind, ServiceJson entry) {
    std::lock_guard lock(mutex_);
    log_[kind].push_back(std::move(entry));
  }
  // Returns a copy made under the lock, so the caller can dump it while other requests go on
  // adding.
  ServiceJson snapshot() {
    std::lock_guard lock(mutex_);
    return log_;
  }

 private:
  std::mutex mutex_;
  // The three lists exist from the start, so a reader finds empty arrays rather than missing keys
  // before the first request.
  ServiceJson log_ = ServiceJson{{"descriptions", ServiceJson::array()},
                                 {"pages", ServiceJson::array()},
                                 {"statistics", ServiceJson::array()}};
};

DownloadLog& downloadLog() {
  static DownloadLog log;
  return log;
}

// Each header becomes a [name, value] pair instead of an object key, which keeps the order and
// repeated names.
ServiceJson wireHeaders() {
  ServiceJson headers = ServiceJson::array();
  for (const auto& [name, value] : RecordingServer::orderedHeaders()) headers.push_back({name, value});
  return headers;
}


// Text that is no number or overflows int gives the fallback; stoi stops at the first non-digit,
// so "12ab" counts as 12.
int intParam(const httplib::Request& req, const char* name, int fallback) {
  if (!req.has_param(name)) return fallback;
  try {
    return std::stoi(req.get_param_value(name));
  } catch (...) {
    return fallback;
  }
}

// The description of a sample chapter, in the format the reader parses.
void describeChapter(ServiceContext& context, const httplib::Request& req, httplib::Response& res) {
  const std::string comicId = req.matches[1];
  const std::string chapterId = req.matches[2];
  downloadLog().add("descriptions", ServiceJson{{"method", req.method},
                                                {"path", req.path},
                                                {"headers", wireHeaders()},
                                                {"fields", FormDecoding::pairs(req.body)}});
  const CatalogueChapter* chapter = context.catalogue.chapter(comicId, chapterId);
  if (!chapter || chapter->pageCount <= 0) {
    res.status = 404;
    res.set_content(R"({"code":0,"msg":"no such chapter"})", "application/json");
    return;
  }
  const std::string pageBase = context.baseUrlOf(ServiceRole::Web) + "/comic/page/" + comicId + "/" + chapterId + "/";
  // Checked after the chapter lookup, so an unknown chapter still gets 404; returning here means
  // "status" has no effect on this answer.
  if (req.has_param("notJson")) {
    res.set_content("<html><body>Service busy</body></html>", "text/html");
    return;
  }
  const ServiceJson description = describeSampleChapter(context, comicId, *chapter, pageBase, req.params);
  const int status = intParam(req, "status", 200);
  // The description is sent whatever the status: status=503 gives a 503 with the full JSON, while
  // 99 or 600 is ignored.
  if (status >= 100 && status <= 599) res.status = status;
  setJsonBody(res, description);  // through the tests' reply rewrite
}

void servePage(ServiceContext& context, const httplib::Request& req, httplib::Response& res) {
  const std::string comicId = req.matches[1];
  const std::string chapterId = req.matches[2];
  downloadLog().add("pages", ServiceJson{{"path", req.path}, {"headers", wireHeaders()}});
  const CatalogueChapter* chapter = context.catalogue.chapter(comicId, chapterId);
  // Stays -1 when the digits overflow int, which the range check below turns into a 404.
  int index = -1;
  try {
    index = std::stoi(req.matches[3]);
  } catch (...) {
  }
  // Pages of a repeated chapter cycle through the chapter's images.
  const int limit = chapter ? (req.has_param("of") ? 500 : chapter->pageCount) : 0;
  if (!chapter || index < 0 || index >= limit) {
    res.status = 404;
    res.set_content("no such page", "text/plain");
    return;
  }
  // With "of", index 45 of a 20-page chapter gives image 5, drawn at that image's size; without it
  // the index is already below pageCount.
  const int image = index % chapter->pageCount;
  const PageImageSize size = samplePageImageSize(image, chapter->pageCount);
  const auto path = context.images.pagePath(comicId, chapterId, image, size.width, size.height);
  if (!path) {
    res.status = 500;
    return;
  }
  std::ifstream file(*path, std::ios::binary);
  std::ostringstream bytes;
  bytes << file.rdbuf();
  res.set_content(bytes.str(), "image/jpeg");
}

}  // namespace

// The path has to fit descPattern below: a chapter id that is not all digits would give an address
// no route answers.
std::string chapterDescriptionUrl(const ServiceContext& context, const std::string& comicId,
                                  const std::string& chapterId) {
  return context.baseUrlOf(ServiceRole::Web) + "/comic/desc/" + comicId + "/" + chapterId + ".json";
}

void addDownloadRoutes(RecordingServer& server, ServiceContext& context, ServiceRole role) {
  // Registered ahead of the role checks, so each role answers it.
  server.Get("/test/downloads", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(downloadLog().snapshot().dump(), "application/json");
  });

  if (role == ServiceRole::Web) {
    const char* descPattern = R"(/comic/desc/([A-Za-z0-9_-]+)/([0-9]+)\.json)";
    // Holds the context by reference, so the context must outlive the server.
    auto describe = [&context](const httplib::Request& req, httplib::Response& res) {
      describeChapter(context, req, res);
    };
    server.Get(descPattern, describe);
    server.Post(descPattern, describe);
    server.Get(R"(/comic/page/([A-Za-z0-9_-]+)/([0-9]+)/([0-9]+)\.jpg)",
               [&context](const httplib::Request& req, httplib::Response& res) { servePage(context, req, res); });
  }

  if (role == ServiceRole::Statistics) {
    server.Post("/index.php/phclient/setDownload", [](const httplib::Request& req, httplib::Response& res) {
      downloadLog().add("statistics", ServiceJson{{"fields", FormDecoding::pairs(req.body)}, {"headers", wireHeaders()}});
      res.set_content(R"({"sta":1})", "application/json");
    });
  }
}
