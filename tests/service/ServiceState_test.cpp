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

// A Dravo login with what it wrote everywhere: a post comment, a comic
// comment, a roast comment, a vote and a monthly ticket. After a restart on
// the same file the token still opens the post's comments and everything is
// still there.
TEST_F(ServiceStateTest, WhatALoggedInReaderWroteSurvivesARestart) {
  start();
  const std::string uid = "2001000001";
  const std::string token = signIn();
  ASSERT_FALSE(token.empty());
  const std::string post = "3551000000000000";  // a post without comments
  const std::string comic = "1002";             // a comic without comments
  const std::string image = "5010";             // a page image without roast comments
  auto postOk = [&](DemoRole role, const std::string& path, const std::string& form) {
    auto reply = service_->postForm(role, path, form);
    ASSERT_TRUE(reply.ok()) << path;
    EXPECT_EQ(reply->status, 200) << path << " " << reply->body;
  };
  auto detailExtra = [&] {
    auto reply = service_->postForm(DemoRole::Api, "/qz/comic", "id=" + comic + "&uid=0");
    return reply.ok() ? Json::parse(reply->body, nullptr, false)["extra"] : Json();
  };
  const Json before = detailExtra();
  postOk(DemoRole::DravoOpenApi, "/2/comments/create.json", "access_token=" + token + "&id=" + post + "&comment=post-note");
  postOk(DemoRole::Api, "/qz/sendComment",
         "chapter_id=100201&comic_id=" + comic + "&content=comic-note&uid=" + uid + "&send_dravo=0&at=&token=" + token);
  postOk(DemoRole::Api, "/qz/post_tc", "uid=" + uid + "&txtStr=roast-note&imgId=" + image + "&x=12&y=-30");
  postOk(DemoRole::Api, "/qz/setout", "uid=" + uid + "&id=" + comic + "&type=red");
  postOk(DemoRole::Api, "/qz/add_ticket", "uid=" + uid + "&comic_id=" + comic + "&types=1");

  start();
  const Json shown = getJson(DemoRole::DravoOpenApi, "/2/comments/show.json?access_token=" + token + "&id=" + post);
  ASSERT_TRUE(shown.contains("comments")) << shown.dump();
  EXPECT_EQ(shown["total_number"], 1);
  EXPECT_EQ(shown["comments"][0]["text"], "post-note");

  const Json comments =
      getJson(DemoRole::Api, "/qz/getComicCommentListHtml/" + uid + "/" + comic + "/1/10/create_time/1/M/appiphone");
  ASSERT_EQ(comments["comment"].size(), 1u) << comments.dump();
  EXPECT_EQ(comments["comment"][0]["content"], "comic-note");

  auto roast = service_->postForm(DemoRole::Api, "/qz/get_tc", "imgId=" + image + "&count=10&group=0&uid=" + uid);
  ASSERT_TRUE(roast.ok());
  const Json roasts = Json::parse(roast->body, nullptr, false);
  ASSERT_EQ(roasts.value("total", 0), 1) << roast->body;
  EXPECT_EQ(roasts["data"][0]["txtStr"], "roast-note");
  EXPECT_EQ(roasts["data"][0]["userId"], uid);

  const Json after = detailExtra();
  EXPECT_EQ(after["ticket_red_num"], before["ticket_red_num"].get<long long>() + 1);
  EXPECT_EQ(std::stoll(after["monthly_ticket"].get<std::string>()),
            std::stoll(before["monthly_ticket"].get<std::string>()) + 1);

  // A new comment after the restart does not take an id of the kept one.
  postOk(DemoRole::DravoOpenApi, "/2/comments/create.json", "access_token=" + token + "&id=" + post + "&comment=again");
  const Json both = getJson(DemoRole::DravoOpenApi, "/2/comments/show.json?access_token=" + token + "&id=" + post);
  ASSERT_EQ(both["comments"].size(), 2u);
  EXPECT_NE(both["comments"][0]["id"], both["comments"][1]["id"]);
}

// Token refusals of the Dravo role, before and after a restart: an unknown
// token, one past its expiry, and a granted one.
TEST_F(ServiceStateTest, DravoTokensKeepTheirExpiryAcrossARestart) {
  start();
  ASSERT_TRUE(service_->get(DemoRole::DravoOpenApi, "/test/dravo_grant?uid=7&token=old&expires_in=0").ok());
  ASSERT_TRUE(service_->get(DemoRole::DravoOpenApi, "/test/dravo_grant?uid=7&token=fresh").ok());
  struct Case {
    const char* token;
    int status;
    std::string error;
    int code;
  };
  const Case cases[] = {
      {"nobody", 401, "invalid_access_token", 21332},
      {"old", 401, "expired_token", 21327},
      {"fresh", 200, "", 0},
  };
  for (int run = 0; run < 2; ++run) {
    if (run == 1) start();
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.token) + (run ? " after the restart" : ""));
      auto reply = service_->get(DemoRole::DravoOpenApi,
                                 std::string("/2/comments/show.json?id=3551000000000002&access_token=") + c.token);
      ASSERT_TRUE(reply.ok());
      EXPECT_EQ(reply->status, c.status);
      const Json body = Json::parse(reply->body, nullptr, false);
      EXPECT_EQ(body.value("error", ""), c.error);
      EXPECT_EQ(body.value("error_code", 0), c.code);
    }
  }
}

TEST_F(ServiceStateTest, AFileThatIsNotAStateFileStopsTheStart) {
  { std::ofstream(stateFile_) << "this is no database, only some text that goes on for a while"; }
  auto started = DemoService::start({"--state", stateFile_});
  EXPECT_FALSE(started.ok());
}
