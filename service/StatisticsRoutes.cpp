// The statistics host (/index.php/phclient/, /phclient/). Reports are
// accepted and counted; endpoints that answer data are added with their
// client requests.

#include <optional>
#include <string>

#include "Routes.h"
#include "StoreRoutes.h"

namespace {

// A whole number of a report, when it holds one.
std::optional<long long> wholeNumber(const ServiceJson& report, const char* key) {
  auto found = report.find(key);
  if (found == report.end() || !found->is_number_integer()) return std::nullopt;
  return found->get<long long>();
}

std::string numberText(const ServiceJson& report, const char* key) {
  const auto number = wholeNumber(report, key);
  return number ? std::to_string(*number) : "";
}

}  // namespace

void addStatisticsRoutes(RecordingServer& server, ServiceContext& context) {
  addShellStatisticsRoutes(server, context);
  addStoreStatisticsRoutes(server, context);
  server.Get("/index.php/phclient/ping", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(R"({"sta":1})", "application/json");
  });

  // Reading reports kept while offline: the form field "read_datas" holds a
  // JSON array; each report of a catalogue chapter enters the history of its
  // "kolu_user_id" as read at its "create_time" (a later reading of the
  // comic stays). Test switch "offline_status" answers with that HTTP status
  // and keeps nothing.
  server.Post("/index.php/phclient/setOfflineData", [&context](const httplib::Request& req, httplib::Response& res) {
    const std::string forced = context.store.switchValue("offline_status");
    if (!forced.empty()) {
      res.status = std::atoi(forced.c_str());
      res.set_content(R"({"sta":0})", "application/json");
      return;
    }
    const ServiceJson reports = ServiceJson::parse(req.get_param_value("read_datas"), nullptr, false);
    if (!reports.is_array()) {
      res.status = 400;
      res.set_content(R"({"sta":0})", "application/json");
      return;
    }
    for (const auto& report : reports) {
      const std::string uid = report.is_object() ? numberText(report, "kolu_user_id") : "";
      if (uid.empty()) continue;
      recordReading(context, uid, numberText(report, "comic_id"),
                    numberText(report, "chapter_id"),
                    static_cast<int>(wholeNumber(report, "current_page").value_or(0)),
                    wholeNumber(report, "create_time").value_or(0));
    }
    context.store.recordOfflineData(ServiceJson{{"read_datas", reports},
                                                {"phone_mark", req.get_param_value("phone_mark")},
                                                {"source", req.get_param_value("source")}});
    res.set_content(R"({"sta":1})", "application/json");
  });
  // Every batch received so far (tests).
  server.Get("/test/offline_data", [&context](const httplib::Request&, httplib::Response& res) {
    res.set_content(context.store.offlineData().dump(), "application/json");
  });
}
