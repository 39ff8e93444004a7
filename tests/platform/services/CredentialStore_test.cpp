/*
 * Checks the credential store through its public calls and through the files behind them, whose
 * mode and location are inspected directly. The first test also collects log output in a string,
 * so it can show that the stored token never appeared there. Because that sink writes into a
 * test's local variable, the fixture removes it in TearDown.
 */
#include <sys/stat.h>

#include <string>

#include "TestEnvironment.h"
#include "foundation/Log.h"
#include "services/CredentialStore.h"

namespace {
class CredentialStoreTest : public KLTest {
 protected:
  void TearDown() override {
    Log::setSink(nullptr);
    KLTest::TearDown();
  }
};

TEST_F(CredentialStoreTest, ItemsAreOwnerOnlyFilesThatRoundTrip) {
  std::string logged;
  Log::setSink([&](LogLevel, std::string_view line) { logged += std::string(line) + "\n"; });
  auto& store = CredentialStore::sharedStore();
  const Json auth = {{"AccessTokenKey", "tok-SECRET-123"}, {"UserIDKey", "42"}, {"ExpirationDateKey", 1.9e9}};
  ASSERT_TRUE(store.setItem("KoluDravoAuthData", auth).ok());

  struct stat st {};
  ASSERT_EQ(::stat(CredentialStore::pathForKey("KoluDravoAuthData").c_str(), &st), 0);
  // The mask drops the file type bits and leaves the permissions; 0600 is read and write for the
  // owner alone.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(store.item("KoluDravoAuthData"), auth);

  ASSERT_TRUE(store.setItem("KoluDravoAuthData", Json{{"AccessTokenKey", "next"}}).ok());
  EXPECT_EQ(store.item("KoluDravoAuthData")->at("AccessTokenKey"), "next");
  ASSERT_TRUE(store.removeItem("KoluDravoAuthData").ok());
  EXPECT_FALSE(store.item("KoluDravoAuthData").has_value());
  // Removing an item that is already gone still succeeds.
  EXPECT_TRUE(store.removeItem("KoluDravoAuthData").ok());
  EXPECT_EQ(logged.find("SECRET"), std::string::npos);
}

TEST_F(CredentialStoreTest, KeysNeverNameAPathAndCorruptItemsReadAsMissing) {
  auto& store = CredentialStore::sharedStore();
  ASSERT_TRUE(store.setItem("../../escape", Json("x")).ok());
  // Searching backwards from position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(CredentialStore::pathForKey("../../escape").rfind(home().string(), 0), 0u);
  EXPECT_EQ(store.item("../../escape"), Json("x"));

  FILE* f = std::fopen(CredentialStore::pathForKey("broken").c_str(), "w");
  std::fputs("{not json", f);
  std::fclose(f);
  EXPECT_FALSE(store.item("broken").has_value());
}
}  // namespace
