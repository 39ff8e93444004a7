// Synchronisation with the account's shelf at the demo service: the merge,
// the 600 s re-synchronisation, unusable answers, login and logout, and
// removal with the server's answer.

#include <gtest/gtest.h>

#include "DemoService.h"
#include "ShelfTestSupport.h"
#include "common/Utils.h"
#include "foundation/DelayedPerform.h"
#include "foundation/NSBundle.h"
#include "library/shelf/LocalBookManager.h"
#include "shell/AppContext.h"

namespace {

// Sets up shelves at the demo service by plain requests, lets the client synchronise or remove
// entries, and checks the resulting shelf, the notifications and the notices. The service side and
// the client side are changed separately: serverShelf and setUpdate touch only the service, and
// the client learns of it at the next sync. Time runs on the test's clock, so waiting means
// running that clock until a request has ended or a notification has arrived. The account comes
// from the login provider, which must therefore be set before the request or notification that
// uses it.
class ShelfSyncTest : public ShelfServiceTest {
 protected:
  void SetUp() override {
    ShelfServiceTest::SetUp();
    // The switches are kept at the service, so a value set by one test is cleared here before the
    // next one relies on ordinary answers.
    setSwitch("shelf_list_mode", "");
    setSwitch("shelf_remove_sta", "");
    // The counter lives as long as the process, so each set-up takes the next account, 81, 82 and
    // so on, and does not start with the comics of the test before.
    static int accounts = 0;
    uid = "8" + std::to_string(++accounts);
    logIn(uid);
  }

  void logIn(const std::string& account) {
    LoginState::setProvider(std::make_shared<FixedLoginState>(account, "token-" + account));
  }
  void serviceGet(const std::string& path) {
    auto reply = service_->get(DemoRole::Api, path);
    ASSERT_TRUE(reply.ok()) << path;
    ASSERT_EQ(reply->status, 200) << path << " " << reply->body;
  }
  void setSwitch(const std::string& name, const std::string& value) {
    serviceGet("/test/switch?name=" + name + "&value=" + value);
  }
  // Adds (action 0) or removes (action 1) a comic on an account's shelf at the service.
  void serverShelf(const std::string& account, const std::string& comicId, int action) {
    serviceGet("/qz/bookshelf_action/" + account + "/" + comicId + "/" + std::to_string(action) + "/appiphone/" +
               Utils::getIphoneUDID());
  }
  void setUpdate(const std::string& comicId, long long newTime, const std::string& newId) {
    serviceGet("/test/comic_update?comic_id=" + comicId + "&new_time=" + std::to_string(newTime) +
               "&new_id=" + newId);
  }
  void sync() {
    shelf()->requestRemoteData();
    // Without this check a request that never started would pass as one that had finished, since
    // the wait below ends as soon as nothing is running. A failed synchronisation ends the wait
    // too, so callers check the outcome themselves.
    ASSERT_TRUE(shelf()->isSyncing());
    ASSERT_TRUE(clock.runUntil([&] { return !shelf()->isSyncing(); }));
  }
  void addLocal(const std::string& relative) {
    auto context = shelf()->mainThreadMOC();
    ASSERT_TRUE(LocalBookManager::sharedManager().queryAndGenerateLocalBookWithOriginPath(
        relative, "cover.jpeg", "G/", 1, context, nullptr));
    ASSERT_TRUE(context->save().ok());
  }
  // The pending call is looked up by its target and method name, so it must be asked of the same
  // manager that scheduled it.
  bool resyncPending() { return DelayedPerform::hasPending(shelf().get(), "requestRemoteData"); }

  std::string uid;
};


TEST_F(ShelfSyncTest, MergeRenumbersOnlineByUpdateTimeAndKeepsLocalsOnTop) {
  setUpdate("1001", 100, "100103");
  setUpdate("1002", 300, "100202");
  setUpdate("1003", 200, "100301");
  for (const char* id : {"1001", "1002", "1003"}) serverShelf(uid, id, 0);
  sync();
  // The shelf of the example: online 1, 2, 3 and one local comic at 4.
  const char* online[] = {"1001", "1003", "1002"};  // oldest update first
  // The merge has numbered the entries already; they are set back to 1, 2 and 3 so that the rounds
  // below start from known numbers.
  for (int i = 0; i < 3; ++i) shelf()->queryItemByComicId(online[i]).setOrderIndex(i + 1);
  ASSERT_TRUE(shelf()->mainThreadMOC()->save().ok());
  addLocal("Tale.zip");
  ASSERT_EQ(orderOf("local_Tale.zip"), 4);

  struct Round {
    int first;
    int local;
  };
  // Online entries start one above the highest number in use: the import at 4 gives 5, 6 and 7,
  // with the import itself at 9. The next rounds start at 9 + 1 = 10 and 14 + 1 = 15. The fourth
  // starts at 1 again instead of 20, so the numbers do not simply keep growing.
  for (const Round round : {Round{5, 9}, Round{10, 14}, Round{15, 19}, Round{1, 5}}) {
    sync();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(orderOf(online[i]), round.first + i) << online[i];
    EXPECT_EQ(orderOf("local_Tale.zip"), round.local);
  }
  EXPECT_EQ(comicIds(), (std::vector<std::string>{"local_Tale.zip", "1002", "1003", "1001"}));
}

TEST_F(ShelfSyncTest, MergeAddsRemovesAndFlagsNewChapters) {
  setUpdate("1001", 100, "a1");
  setUpdate("1002", 200, "b1");
  serverShelf(uid, "1001", 0);
  serverShelf(uid, "1002", 0);
  NotificationLog log({BookshelfRequestingNotification, BookshelfRequestedNotification, BookshelfChangedNotification});
  sync();
  EXPECT_EQ(comicIds(), (std::vector<std::string>{"1002", "1001"}));
  auto added = shelf()->queryItemByComicId("1002");
  EXPECT_EQ(added.bookItem().name(), "茶馆物语");
  EXPECT_EQ(added.bookItem().inAuthorItem().koluNickName(), "周墨");
  // A comic that has just been added has no earlier chapter to compare with, so it is not flagged
  // as updated.
  EXPECT_FALSE(added.isNeedTipUpdate());
  ASSERT_NE(log.last(BookshelfRequestedNotification), nullptr);
  EXPECT_EQ(*log.last(BookshelfRequestedNotification)->objectAs<bool>(), true);
  EXPECT_EQ(log.count(BookshelfRequestingNotification), 1);
  // Two comics were added, yet the change is announced once for the whole merge.
  EXPECT_EQ(log.count(BookshelfChangedNotification), 1);

  serverShelf(uid, "1001", 1);
  serverShelf(uid, "1003", 0);
  setUpdate("1003", 300, "c1");
  // Comic 1002 is on the shelf already and its newest chapter goes from b1 to b2, which raises its
  // flag. Comic 1003 arrives in the same merge and stays unflagged, so the badge shows 1.
  setUpdate("1002", 400, "b2");
  sync();
  EXPECT_EQ(comicIds(), (std::vector<std::string>{"1002", "1003"}));
  EXPECT_TRUE(shelf()->queryItemByComicId("1002").isNeedTipUpdate());
  EXPECT_EQ(shelf()->queryItemByComicId("1002").bookItem().chapterNewId(), "b2");
  EXPECT_FALSE(shelf()->queryItemByComicId("1003").isNeedTipUpdate());
  EXPECT_EQ(badge->counts.back(), 1);
}

TEST_F(ShelfSyncTest, EmptyListRemovesOnlineEntriesAndKeepsImports) {
  serverShelf(uid, "1001", 0);
  sync();
  addLocal("Tale.zip");
  serverShelf(uid, "1001", 1);
  sync();
  EXPECT_EQ(comicIds(), (std::vector<std::string>{"local_Tale.zip"}));
}

TEST_F(ShelfSyncTest, UnusableAnswersFailTheSynchronisationAndKeepTheShelf) {
  serverShelf(uid, "1001", 0);
  sync();
  serverShelf(uid, "1001", 1);  // a usable answer would now empty the shelf
  for (const char* mode : {"garbage", "nolists", "error500"}) {
    setSwitch("shelf_list_mode", mode);
    // The log is created anew for each mode, so the last notification belongs to this answer and
    // not to the one before.
    NotificationLog log({BookshelfRequestedNotification});
    sync();
    EXPECT_EQ(comicIds(), (std::vector<std::string>{"1001"})) << mode;
    ASSERT_NE(log.last(BookshelfRequestedNotification), nullptr) << mode;
    EXPECT_EQ(*log.last(BookshelfRequestedNotification)->objectAs<bool>(), false) << mode;
    // A failure must still leave the next attempt scheduled, or the shelf would stay out of date
    // until something else asked for it.
    EXPECT_TRUE(resyncPending()) << mode;
  }
}

TEST_F(ShelfSyncTest, FailedRequestIsReportedAndRetriedLater) {
  // The override sends the client to a closed port, so the request fails without any answer,
  // unlike the unusable answers above.
  NSBundle::mainBundle().setSettingsOverrides(Json{{"KLApiHost", "127.0.0.1:" + std::to_string(closedLoopbackPort())}});
  NotificationLog log({BookshelfRequestedNotification});
  sync();
  EXPECT_EQ(*log.last(BookshelfRequestedNotification)->objectAs<bool>(), false);
  EXPECT_TRUE(resyncPending());
}

TEST_F(ShelfSyncTest, ResynchronisesEvery600SecondsUntilCancelled) {
  NotificationLog log({BookshelfRequestingNotification});
  sync();
  ASSERT_EQ(log.count(BookshelfRequestingNotification), 1);
  // The two steps pin the interval from both sides: nothing at 599 s, a new request at exactly 600
  // s.
  clock.advance(599);
  EXPECT_EQ(log.count(BookshelfRequestingNotification), 1);
  clock.advance(1);
  EXPECT_EQ(log.count(BookshelfRequestingNotification), 2);
  EXPECT_TRUE(shelf()->isSyncing());
  ASSERT_TRUE(clock.runUntil([&] { return !shelf()->isSyncing(); }));

  // Edit mode: the pending re-synchronisation goes.
  shelf()->cancelTimingSyncRequest();
  clock.advance(600);
  EXPECT_EQ(log.count(BookshelfRequestingNotification), 2);
  // Leaving edit mode arms it again.
  shelf()->startTimingSyncRequest();
  // The full interval counts from the moment of arming, so the request comes 600 s after the call
  // and not at once.
  clock.advance(600);
  EXPECT_EQ(log.count(BookshelfRequestingNotification), 3);
}

TEST_F(ShelfSyncTest, CancelledRequestEndsSilentlyWithNothingScheduled) {
  NotificationLog log({BookshelfRequestingNotification, BookshelfRequestedNotification});
  shelf()->requestRemoteData();
  shelf()->requestRemoteData();  // runs already: nothing, not even a notification
  EXPECT_EQ(log.count(BookshelfRequestingNotification), 1);
  shelf()->cancelCurrentSyncRequest();
  EXPECT_FALSE(shelf()->isSyncing());
  EXPECT_FALSE(shelf()->currentRequest());
  EXPECT_FALSE(resyncPending());
  sync();  // a later synchronisation's answer is the only one handled
  // The cancelled request posted nothing, so the single notification comes from the second one; a
  // late answer to the first would make it 2.
  EXPECT_EQ(log.count(BookshelfRequestedNotification), 1);
}

TEST_F(ShelfSyncTest, LoginCancelsTheRunningSynchronisationOfThePreviousAccount) {
  serverShelf(uid, "1001", 0);
  const std::string other = uid + "0";
  serverShelf(other, "1002", 0);
  NotificationLog log({BookshelfRequestedNotification});
  shelf()->requestRemoteData();  // for the first account, still on its way
  // The provider changes before the login is announced, because the handler starts the new request
  // straight away and needs the new account.
  logIn(other);
  NSNotificationCenter::defaultCenter().postNotificationName(UserLoginNotificationKey);
  ASSERT_TRUE(shelf()->isSyncing());
  ASSERT_TRUE(clock.runUntil([&] { return !shelf()->isSyncing(); }));
  EXPECT_EQ(comicIds(), (std::vector<std::string>{"1002"}));
  // One notification for two requests: the first account's was dropped without a report, and its
  // comic 1001 never reached the shelf.
  EXPECT_EQ(log.count(BookshelfRequestedNotification), 1);
}

TEST_F(ShelfSyncTest, LogoutWipesAndFetchesTheDeviceShelf) {
  serverShelf(uid, "1001", 0);
  sync();
  addLocal("Tale.zip");
  // Without a provider nobody is logged in, and the shelf fetched is the one the service keeps
  // under account 0.
  LoginState::setProvider(nullptr);
  serverShelf("0", "1003", 0);  // the device's own shelf
  NSNotificationCenter::defaultCenter().postNotificationName(UserLogoutNotificationKey);
  ASSERT_TRUE(clock.runUntil([&] { return !shelf()->isSyncing(); }));
  // The account's comic 1001 is gone, the import has survived the wipe and stays on top, and the
  // device's comic follows.
  EXPECT_EQ(comicIds(), (std::vector<std::string>{"local_Tale.zip", "1003"}));
  // Account 0 is not one of the ids handed out in the set-up, so its entry is removed here by
  // hand.
  serverShelf("0", "1003", 1);
}

TEST_F(ShelfSyncTest, RemovalOutcomesFollowTheServersSta) {
  struct Case {
    const char* name;
    bool onServerShelf;
    // An empty text forces nothing and lets the service answer from its own shelf, which gives 2
    // or 5 depending on whether the comic is there.
    const char* forcedSta;
    bool removed;
  };
  const Case cases[] = {
      {"sta 2: removed from the account", true, "", true},
      {"sta 5: was not on the account", false, "", true},
      {"sta 1: refused", true, "1", false},
      {"sta 0: refused", true, "0", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    serverShelf(uid, "1001", 0);
    sync();
    // The comic is taken off at the service after the sync, so the client still shows an entry
    // that the account no longer has.
    if (!c.onServerShelf) serverShelf(uid, "1001", 1);
    setSwitch("shelf_remove_sta", c.forcedSta);
    shelf()->queryItemByComicId("1001").setIsHidden(true);  // as the grid does
    notices->notices.clear();
    NotificationLog log({BookshelfRemoveBookNotificationKey, BookshelfChangedNotification,
                         NotifyDeleteSummaryCacheKey});
    shelf()->deleteItemAndNotifyServerByComicId("1001");
    // The entry's fate is settled by the server's answer, so the checks wait for the notification
    // that reports it.
    ASSERT_TRUE(clock.runUntil([&] { return log.count(BookshelfRemoveBookNotificationKey) == 1; }));

    const auto* answer = log.last(BookshelfRemoveBookNotificationKey);
    EXPECT_EQ(answer->userInfo["comicId"], "1001");
    EXPECT_EQ(answer->userInfo["isRemoveSuccessed"], c.removed);
    // The flag is set whether the removal worked or not.
    EXPECT_EQ(log.last(BookshelfChangedNotification)->userInfo[BookshelfChangedKeepBookStateKey], true);
    // The summary cache is dropped only when the entry really goes; after a refusal the comic
    // stays and so does its summary.
    EXPECT_EQ(log.count(NotifyDeleteSummaryCacheKey), c.removed ? 1 : 0);
    ASSERT_EQ(notices->notices.size(), 2u);
    EXPECT_EQ(notices->notices[0].kind, "progress");
    EXPECT_EQ(notices->notices[0].text, "正在从书架中移出...");
    EXPECT_EQ(notices->notices[1].kind, c.removed ? "success" : "error");
    EXPECT_EQ(notices->notices[1].text, NSLocalizedString(c.removed ? "BookDeleteSucessed" : "BookDeleteFailed"));
    // A refused removal leaves the entry in place and visible again, undoing the hiding done
    // before the request.
    auto item = shelf()->queryItemByComicId("1001");
    EXPECT_EQ(static_cast<bool>(item), !c.removed);
    if (item) {
      EXPECT_FALSE(item.isHidden());
    }
    // A refusal leaves the comic on both sides, so the switch, the service and the client are all
    // put back before the next case.
    setSwitch("shelf_remove_sta", "");
    serverShelf(uid, "1001", 1);
    shelf()->deleteItemByComicId("1001");
  }
}

TEST_F(ShelfSyncTest, RemovalThatCannotReachTheServerBringsTheEntryBack) {
  serverShelf(uid, "1001", 0);
  sync();
  shelf()->queryItemByComicId("1001").setIsHidden(true);
  // The host changes only after the sync, so the entry exists on the client and it is the removal
  // alone that fails.
  NSBundle::mainBundle().setSettingsOverrides(Json{{"KLApiHost", "127.0.0.1:" + std::to_string(closedLoopbackPort())}});
  NotificationLog log({BookshelfRemoveBookNotificationKey});
  shelf()->deleteItemAndNotifyServerByComicId("1001");
  ASSERT_TRUE(clock.runUntil([&] { return log.count(BookshelfRemoveBookNotificationKey) == 1; }));
  EXPECT_EQ(log.last(BookshelfRemoveBookNotificationKey)->userInfo["comicId"], "1001");
  EXPECT_FALSE(shelf()->queryItemByComicId("1001").isHidden());
}

TEST_F(ShelfSyncTest, RemovalOfAnEmptyComicIdSendsNothing) {
  NotificationLog log({BookshelfRemoveBookNotificationKey, BookshelfChangedNotification});
  shelf()->deleteItemAndNotifyServerByComicId("");
  // Work still waiting is run first, so that a late notification or notice would be seen by the
  // checks below.
  clock.drain();
  EXPECT_TRUE(log.received.empty());
  EXPECT_TRUE(notices->notices.empty());
}

}  // namespace
