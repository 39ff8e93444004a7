// The comic service's own web pages.

#include "Routes.h"
#include "StoreRoutes.h"
#include "WebPages.h"

// Puts the route groups of the web role on one server. main picks this function by its place in
// the setups array, which stands for ServiceRole::Web.
void addWebRoutes(RecordingServer& server, ServiceContext& context) {
  addShellWebRoutes(server, context);
  addStoreWebRoutes(server, context);
  addSettingsWebRoutes(server, context);
  addWebPageRoutes(server, context);
  server.Get("/", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("<html><head><title>KoluLumeta</title></head><body>KoluLumeta</body></html>", "text/html");
  });
}
