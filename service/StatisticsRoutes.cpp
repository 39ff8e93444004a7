// The statistics host (/index.php/phclient/, /phclient/). Reports are
// accepted and counted; endpoints that answer data are added with their
// client requests.

#include "Routes.h"
#include "StoreRoutes.h"

void addStatisticsRoutes(RecordingServer& server, ServiceContext& context) {
  addShellStatisticsRoutes(server, context);
  addStoreStatisticsRoutes(server, context);
  server.Get("/index.php/phclient/ping", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(R"({"sta":1})", "application/json");
  });

  // Reading reports kept while offline: the form field "read_datas" holds a
  // JSON array. Test switch "offline_status" answers with that HTTP status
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
