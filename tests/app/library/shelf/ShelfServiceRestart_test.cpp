// The account's shelf survives a restart of the demo service on its state
// file: the client's next synchronisation after the restart keeps it.

#include <gtest/gtest.h>

#include <filesystem>

#include "DemoService.h"
#include "ShelfTestSupport.h"
#include "common/Utils.h"

namespace {

// Puts two comics on an account's shelf directly at the service, synchronises, restarts the
// service, synchronises again and expects the same ids in the same order. Each start passes the
// same state file under folder_, which is what can carry the shelf across. The client's own shelf
// is not reset in between, so a service that came back empty would show as a merge that drops both
// entries.
class ShelfServiceRestartTest : public ShelfTest {
 protected:
  void SetUp() override {
    ShelfTest::SetUp();
    folder_ = makeTempDir("kl-shelf-state");
    startService({});
    LoginState::setProvider(std::make_shared<FixedLoginState>("95", "token-95"));
  }
  void TearDown() override {
    // The service goes before the folder, because the folder holds its state file.
    service_.reset();
    std::filesystem::remove_all(folder_);
    ShelfTest::TearDown();
  }
  void startService(std::vector<std::string> arguments) {
    arguments.insert(arguments.end(), {"--state", (folder_ / "state.sqlite").string()});
    auto started = DemoService::start(arguments);
    ASSERT_TRUE(started.ok()) << started.error().message;
    service_ = std::move(*started);
    service_->applySettings();
  }
  void restartService() {
    // The ports are read before the stop and handed to the new instance, which therefore starts
    // with the same port arguments.
    const auto ports = service_->portArguments();
    service_->stop();
    startService(ports);
  }
  void addOnService(const std::string& comicId) {
    auto reply = service_->get(DemoRole::Api, "/qz/bookshelf_action/95/" + comicId + "/0/appiphone/" +
                                                  Utils::getIphoneUDID());
    ASSERT_TRUE(reply.ok());
    ASSERT_EQ(reply->status, 200);
  }
  void sync() {
    shelf()->requestRemoteData();
    ASSERT_TRUE(shelf()->isSyncing());
    ASSERT_TRUE(clock.runUntil([&] { return !shelf()->isSyncing(); }));
  }

  std::filesystem::path folder_;
  std::unique_ptr<DemoService> service_;
};

TEST_F(ShelfServiceRestartTest, TheNextSynchronisationAfterARestartKeepsTheShelf) {
  addOnService("1001");
  addOnService("1003");
  sync();
  const auto before = comicIds();
  ASSERT_EQ(before.size(), 2u);

  restartService();
  sync();
  EXPECT_EQ(comicIds(), before);
}

}  // namespace
