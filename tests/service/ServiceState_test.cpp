// The demo service's state file: what the client changed survives a restart
// of the service on the same file, and the account tokens are not kept in
// the clear.

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "DemoService.h"
#include "TestEnvironment.h"

namespace {

class ServiceStateTest : public KLTest {
 protected:
  void SetUp() override {
    KLTest::SetUp();
    folder_ = makeTempDir("kl-state");
    stateFile_ = (folder_ / "state.sqlite").string();
  }
  void TearDown() override {
    service_.reset();
    std::filesystem::remove_all(folder_);
    KLTest::TearDown();
  }
  // (Re)starts the service on the state file, on the ports of the last run.
  void start() {
    std::vector<std::string> arguments = {"--state", stateFile_};
    if (service_) {
      const auto ports = service_->portArguments();
      arguments.insert(arguments.end(), ports.begin(), ports.end());
      service_->stop();
    }
    auto started = DemoService::start(arguments);
    ASSERT_TRUE(started.ok()) << started.error().message;
    service_ = std::move(*started);
  }
  Json getJson(DemoRole role, const std::string& path, const DemoHeaders& headers = {}) {
    auto reply = service_->get(role, path, headers);
    if (!reply.ok()) return Json();
    return Json::parse(reply->body, nullptr, false);
  }
  // Signs the demo account in through the Dravo authorization; its token.
  std::string signIn() {
    const std::string redirect = "http://127.0.0.1:9/cb";
    (void)service_->get(DemoRole::Api, "/test/switch?name=dravo_authorize_mode&value=instant");  // no sign-in form
    auto authorize = service_->get(DemoRole::DravoOpenApi,
                                   "/2/oauth2/authorize?client_id=k&response_type=code&redirect_uri=" + redirect);
    if (!authorize.ok()) return "";
    const auto at = authorize->head.find("code=");
    if (at == std::string::npos) return "";
    const std::string code = authorize->head.substr(at + 5, authorize->head.find_first_of("&\r\n", at) - at - 5);
    auto token = service_->postForm(DemoRole::DravoOpenApi, "/2/oauth2/access_token",
                                    "client_id=k&client_secret=s&grant_type=authorization_code&redirect_uri=" +
                                        redirect + "&code=" + code);
    if (!token.ok()) return "";
    return Json::parse(token->body, nullptr, false).value("access_token", "");
  }

  std::filesystem::path folder_;
  std::string stateFile_;
  std::unique_ptr<DemoService> service_;
};

std::vector<std::string> comicIdsOf(const Json& reply) {
  std::vector<std::string> ids;
  if (!reply.is_object() || !reply.contains("lists")) return ids;
  for (const auto& entry : reply["lists"]) {
    const auto& id = entry["comic_id"];
    ids.push_back(id.is_string() ? id.get<std::string>() : id.dump());
  }
  return ids;
}

}  // namespace

TEST_F(ServiceStateTest, AShelfAHistoryAndAnAccountSurviveARestartOnTheSameFile) {
  start();
  const std::string uid = "2001000001";
  const std::string token = signIn();
  ASSERT_FALSE(token.empty());
  const DemoHeaders account = {{"client-uid", uid}, {"client-token", token}};
  ASSERT_EQ(service_->get(DemoRole::Api, "/qz/bookshelf_action/" + uid + "/1003/0/appiphone/M", account)->status, 200);
  ASSERT_EQ(service_->postForm(DemoRole::Statistics, "/index.php/phclient/index",
                               "userid=" + uid + "&comicid=1002&chapterid=100201&current_page=4")
                ->status,
            200);
  const auto reportedAt = static_cast<long long>(std::time(nullptr));

  start();
  const std::string shelfPath = "/qz/bookshelf/" + uid + "/M/appiphone";
  EXPECT_EQ(comicIdsOf(getJson(DemoRole::Api, shelfPath, account)), std::vector<std::string>{"1003"});
  // The kept account still wants its own token.
  EXPECT_EQ(getJson(DemoRole::Api, shelfPath, {{"client-uid", uid}, {"client-token", token + "x"}}).value("sta", -1), 0);

  const Json history = getJson(DemoRole::Api, "/data_api/my/history/" + uid + "/10/0/M/appiphone");
  const auto ids = comicIdsOf(history);
  ASSERT_FALSE(ids.empty());
  EXPECT_EQ(ids.front(), "1002") << "the report's entry, newest first";
  // The entry is dated when the report came, and the sample was not seeded
  // over the user's history again.
  const long long dated = history["lists"][0].value("history_time", 0LL);
  EXPECT_GE(dated, reportedAt - 5);
  EXPECT_LE(dated, reportedAt + 60);
  EXPECT_EQ(history["total"], history["lists"].size());
  const auto seeded = history["total"].get<std::size_t>();
  start();
  EXPECT_EQ(getJson(DemoRole::Api, "/data_api/my/history/" + uid + "/10/0/M/appiphone")["total"], seeded);

  // The file never holds the token itself.
  service_->stop();
  for (const auto& entry : std::filesystem::directory_iterator(folder_)) {
    std::ifstream in(entry.path(), std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    EXPECT_EQ(bytes.str().find(token), std::string::npos) << entry.path();
  }
}

TEST_F(ServiceStateTest, AFileThatIsNotAStateFileStopsTheStart) {
  { std::ofstream(stateFile_) << "this is no database, only some text that goes on for a while"; }
  auto started = DemoService::start({"--state", stateFile_});
  EXPECT_FALSE(started.ok());
}
