// The reader's chapter-end and comment-count endpoints:
//
//   POST /qz/lastpagealert (API)            "phone_mark", "uid", "source",
//        "chapterId", "comicId": whether a tip shows between chapters. Test
//        switch "lastpage_mode": "0" or "1" answer that "status", "missing"
//        answers without it, "garbage" not JSON, "error" a 500; unset: 0.
//   POST /phclient/chapterend (statistics)  "userid", "chapterid", "status",
//        "phone_mark": a chapter read to its end; answers "message" 1 and
//        "score" (switch "chapterend_score", default 5).
//   GET  /qz/comment_count/<comic>/<uid>/<device mark>/<source> (API): the
//        comic's comment count {"count": N} (switch "comment_count_mode":
//        "garbage" not JSON, "error" a 500; "missing" answers without count;
//        "fraction" a count of 2.5, "huge" a count of 1e30).
//   POST /qz/beginAndEnd (API)  "readerid", "comicid", "cat", "chapterid":
//        the end-of-chapter page's recommendations and counts (see
//        EndRecommendReply.cpp). Switch "end_mode": "garbage" not JSON,
//        "error" a 500, "empty" an empty object.
//   POST /index.php/phclient/index (statistics)  "userid", "chapterid",
//        "comicid", "read_num", "current_page", "status", "type",
//        "phone_mark", "source": a reading-progress report, recorded into the
//        account's history (as /qz/comic shows it). Test switch
//        "reading_report_status" answers with that HTTP status and keeps
//        nothing.
//
// Every request to these endpoints is recorded (method, decoded path, raw
// target, headers, "referer", form fields in wire order):
// /test/reader_requests lists them, /test/reader_requests/clear forgets them.

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "DownloadRoutes.h"
#include "FormDecoding.h"
#include "JsonReply.h"
#include "RequestLog.h"
#include "Routes.h"

namespace {

// One log for every role's server.
RequestLog& readerLog() {
  static RequestLog* log = new RequestLog();
  return *log;
}

void recordReaderRequest(const httplib::Request& req) {
  ServiceJson entry = RequestLog::entryOf(req);
  entry["referer"] = req.get_header_value("referer");
  readerLog().add(std::move(entry));
}

// Answers the failure modes shared by the switches; true when it answered.
bool answeredAsReaderFailure(const std::string& mode, httplib::Response& res) {
  if (mode == "garbage") {
    res.set_content("<html><body>502 Bad Gateway</body></html>", "text/html");
    return true;
  }
  if (mode == "error") {
    res.status = 500;
    res.set_content(R"({"error":"internal"})", "application/json");
    return true;
  }
  return false;
}

// The still-escaped path segments of `target` after `prefix`.
std::vector<std::string> readerSegments(const std::string& target, const std::string& prefix) {
  std::string path = target.substr(0, target.find('?'));
  if (path.rfind(prefix, 0) != 0) return {};
  path = path.substr(prefix.size());
  std::vector<std::string> out;
  std::size_t start = 0;
  while (true) {
    const std::size_t slash = path.find('/', start);
    out.push_back(path.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  return out;
}

}  // namespace

void addReaderRoutes(RecordingServer& server, ServiceContext& context, ServiceRole role) {
  if (role == ServiceRole::Api) {
    server.Post("/qz/lastpagealert", [&context](const httplib::Request& req, httplib::Response& res) {
      recordReaderRequest(req);
      const std::string mode = context.store.switchValue("lastpage_mode");
      if (answeredAsReaderFailure(mode, res)) return;
      if (mode == "missing") return setJsonBody(res, ServiceJson{{"message", "ok"}});
      setJsonBody(res, ServiceJson{{"status", mode.empty() ? 0 : std::atoi(mode.c_str())}});
    });
    server.Post("/qz/beginAndEnd", [&context](const httplib::Request& req, httplib::Response& res) {
      recordReaderRequest(req);
      const std::string mode = context.store.switchValue("end_mode");
      if (answeredAsReaderFailure(mode, res)) return;
      if (mode == "empty") return setJsonBody(res, ServiceJson::object());
      const ServiceJson fields = FormDecoding::pairs(req.body);
      std::string comicId;
      for (const auto& pair : fields) {
        if (pair[0] == "comicid") comicId = pair[1].get<std::string>();
      }
      setJsonBody(res, endRecommendReply(context, comicId));
    });
    // Segments are read from the raw target: an escaped "/" stays inside
    // its segment.
    server.Get(R"(/qz/comment_count/.*)", [&context](const httplib::Request& req, httplib::Response& res) {
      recordReaderRequest(req);
      const std::vector<std::string> segments = readerSegments(req.target, "/qz/comment_count/");
      if (segments.size() != 4) {
        res.status = 404;
        return;
      }
      const std::string mode = context.store.switchValue("comment_count_mode");
      if (answeredAsReaderFailure(mode, res)) return;
      if (mode == "missing") return setJsonBody(res, ServiceJson::object());
      if (mode == "fraction") return setJsonBody(res, ServiceJson{{"count", 2.5}});
      if (mode == "huge") return setJsonBody(res, ServiceJson{{"count", 1e30}});
      setJsonBody(res, ServiceJson{{"count", context.comments.count(FormDecoding::percentDecode(segments[0]))}});
    });
  }
  if (role == ServiceRole::Statistics) {
    server.Post("/phclient/chapterend", [&context](const httplib::Request& req, httplib::Response& res) {
      recordReaderRequest(req);
      const std::string score = context.store.switchValue("chapterend_score");
      setJsonBody(res, ServiceJson{{"message", 1}, {"score", score.empty() ? 5 : std::atoi(score.c_str())}});
    });
    server.Post("/index.php/phclient/index", [&context](const httplib::Request& req, httplib::Response& res) {
      recordReaderRequest(req);
      const std::string forced = context.store.switchValue("reading_report_status");
      if (!forced.empty()) {
        res.status = std::atoi(forced.c_str());
        return setJsonBody(res, ServiceJson{{"sta", 0}});
      }
      if (!recordReading(context, req.get_param_value("userid"), req.get_param_value("comicid"),
                         req.get_param_value("chapterid"), std::atoi(req.get_param_value("current_page").c_str()),
                         static_cast<long long>(std::time(nullptr)))) {
        res.status = 400;
        return setJsonBody(res, ServiceJson{{"sta", 0}});
      }
      setJsonBody(res, ServiceJson{{"sta", 1}});
    });
  }
  server.Get("/test/reader_requests", [](const httplib::Request&, httplib::Response& res) {
    setJsonBody(res, readerLog().entries());
  });
  server.Get("/test/reader_requests/clear", [](const httplib::Request&, httplib::Response& res) {
    readerLog().clear();
    setJsonBody(res, ServiceJson{{"ok", true}});
  });
}
