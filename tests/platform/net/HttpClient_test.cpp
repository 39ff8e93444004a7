// The shared queue, cancelling, time-outs and refused schemes.

#include <gtest/gtest.h>

#include <vector>

#include "NetTestSupport.h"
#include "net/FormEncoding.h"
#include "net/HttpClient.h"

// Four requests are held at the service, so the fifth has no slot and stays in the queue. Once the
// key is released, all five must complete, which shows that a finished request hands its slot to a
// waiting one.
TEST_F(NetTest, AFifthRequestWaitsWhileFourRun) {
  std::vector<std::shared_ptr<HttpRequest>> requests;
  std::vector<std::shared_ptr<Outcome>> outcomes;
  for (int i = 0; i < 5; ++i) {
    requests.push_back(HttpRequest::requestWithURL(url("/test/hold?key=queue")));
    outcomes.push_back(start(requests.back()));
  }
  // The count comes from the service, so reaching 4 means that the requests have arrived there,
  // not merely that they were started.
  ASSERT_TRUE(clock.runUntil([&] { return held("queue") == 4; }));
  EXPECT_EQ(HttpClient::shared().runningCount(), 4u);
  EXPECT_EQ(HttpClient::shared().waitingCount(), 1u);
  // The last one started is the one left waiting.
  EXPECT_FALSE(requests[4]->isExecuting());
  EXPECT_TRUE(requests[0]->isExecuting());

  release("queue");
  ASSERT_TRUE(clock.runUntil([&] {
    for (auto& outcome : outcomes) {
      if (!outcome->completed) return false;
    }
    return true;
  }));
  EXPECT_EQ(HttpClient::shared().runningCount(), 0u);
}

TEST_F(NetTest, ACancelledRequestRunsNoHandler) {
  // One cancelled while it runs, one while it waits for a slot.
  std::vector<std::shared_ptr<HttpRequest>> blockers;
  // These fill the four slots, so the request started next can be cancelled while it is still
  // queued.
  for (int i = 0; i < 4; ++i) {
    blockers.push_back(HttpRequest::requestWithURL(url("/test/hold?key=cancel")));
    start(blockers.back());
  }
  auto waiting = HttpRequest::requestWithURL(url("/test/echo"));
  auto waitingOutcome = start(waiting);
  ASSERT_TRUE(clock.runUntil([&] { return held("cancel") == 4; }));

  blockers[0]->cancel();
  waiting->cancel();
  EXPECT_TRUE(blockers[0]->isCancelled());
  EXPECT_TRUE(waiting->isCancelled());
  // Released after the cancels, so the remaining blockers end and free their slots; a cancelled
  // request that was still queued would then get its turn.
  release("cancel");

  // A request started afterwards finishes after the others had their chance.
  auto later = HttpRequest::requestWithURL(url("/test/echo"));
  auto laterOutcome = run(later);
  ASSERT_TRUE(laterOutcome->completed);
  ASSERT_TRUE(clock.runUntil([&] { return HttpClient::shared().runningCount() == 0; }));
  // Runs what is still queued for the main thread, so a late handler would show up before the
  // checks.
  clock.drain();
  EXPECT_FALSE(waitingOutcome->done());
  EXPECT_FALSE(waiting->isExecuting());
}

// The reply pauses at 100000 of 400000 bytes, so the cancel surely falls in the middle of the
// transfer. It comes from within the request's own progress block, so the client must cope with a
// request that ends while its handler is running.
TEST_F(NetTest, CancelInsideProgressStopsEverything) {
  auto request = HttpRequest::requestWithURL(url("/test/file?size=400000&hold=progress&holdAfter=100000"));
  request->setDownloadDestinationPath((home() / "file.bin").string());
  bool progressed = false;
  request->setDownloadProgressBlock([&](const std::shared_ptr<HttpRequest>& self, const HttpProgress&) {
    progressed = true;
    self->cancel();
  });
  auto outcome = start(request);
  ASSERT_TRUE(clock.runUntil([&] { return progressed; }));
  // Let go only after the cancel, so any further bytes meet a request that is already cancelled.
  release("progress");
  ASSERT_TRUE(clock.runUntil([&] { return HttpClient::shared().runningCount() == 0; }));
  clock.drain();
  EXPECT_FALSE(outcome->done());
  EXPECT_FALSE(std::filesystem::exists(home() / "file.bin"));
  // With no temporary path set, the partial file would be the destination's name plus ".download".
  EXPECT_FALSE(std::filesystem::exists(home() / "file.bin.download"));
}

TEST_F(NetTest, ASilentServerTimesTheRequestOut) {
  auto request = HttpRequest::requestWithURL(url("/test/slow?seconds=20"));
  // Far below the 20 seconds the service is asked to wait, so the time-out must come first.
  request->setTimeOutSeconds(0.3);
  auto outcome = run(request);
  ASSERT_TRUE(outcome->failed);
  ASSERT_TRUE(request->error().has_value());
  EXPECT_EQ(request->error()->code, static_cast<int>(HttpErrorCode::TimedOut));
}

// The first two cases start with an allowed address and are refused at the redirect, so the scheme
// has to be checked at each hop and not just at the start. The last case shows that redirects as
// such still work.
TEST_F(NetTest, OnlyHttpAndHttpsAreFetchedOnRedirectsToo) {
  struct Case {
    std::string name;
    std::string url;
    bool succeeds;
  };
  const std::vector<Case> cases = {
      {"redirect to file", url("/test/redirect?to=file:///etc/hostname"), false},
      {"redirect to ftp", url("/test/redirect?to=ftp://127.0.0.1/x"), false},
      {"file URL", "file:///etc/hostname", false},
      {"redirect to http", url("/test/redirect?to=") + FormEncoding::escape(url("/test/status?code=201")), true},
  };
  for (const auto& item : cases) {
    SCOPED_TRACE(item.name);
    auto request = HttpRequest::requestWithURL(item.url);
    auto outcome = run(request);
    if (item.succeeds) {
      EXPECT_TRUE(outcome->completed);
      // The 201 comes from the redirect's target, so it proves that the redirect was followed.
      EXPECT_EQ(request->responseStatusCode(), 201);
    } else {
      ASSERT_TRUE(outcome->failed);
      EXPECT_EQ(request->error()->code, static_cast<int>(HttpErrorCode::UnsupportedScheme));
    }
  }
}

TEST_F(NetTest, AClosedPortFailsTheRequest) {
  auto request = HttpRequest::requestWithURL("http://127.0.0.1:" + std::to_string(closedLoopbackPort()) + "/nothing");
  auto outcome = run(request);
  ASSERT_TRUE(outcome->failed);
  EXPECT_EQ(request->error()->code, static_cast<int>(HttpErrorCode::ConnectionFailure));
}

// A follower queued with startAfter begins as soon as the first request ends, before the first
// one's completion block runs on the main thread. The block therefore records what it sees at that
// moment: the follower executing and one request running.
TEST_F(NetTest, AFollowerTakesOverTheSlotBeforeTheMainThreadHearsOfTheFirst) {
  auto first = HttpRequest::requestWithURL(url("/test/hold?key=chained"));
  auto firstOutcome = start(first);
  auto follower = HttpRequest::requestWithURL(url("/test/knock?key=follower"));
  bool followerRunningWhenFirstHandled = false;
  std::size_t runningWhenFirstHandled = 0;
  first->setCompletionBlock([&](const std::shared_ptr<HttpRequest>&) {
    followerRunningWhenFirstHandled = follower->isExecuting();
    runningWhenFirstHandled = HttpClient::shared().runningCount();
    // Set by hand because the wait below reads it and this block is the one that reports
    // completion.
    firstOutcome->completed = true;
  });
  bool followerDone = false;
  follower->setCompletionBlock([&](const std::shared_ptr<HttpRequest>&) { followerDone = true; });
  ASSERT_TRUE(HttpClient::shared().startAfter(follower, first));
  ASSERT_TRUE(clock.runUntil([&] { return held("chained") == 1; }));
  // Not before the first has ended.
  EXPECT_FALSE(follower->isExecuting());
  // A follower that is queued behind another request does not count as running.
  EXPECT_EQ(HttpClient::shared().runningCount(), 1u);

  release("chained");
  ASSERT_TRUE(clock.runUntil([&] { return firstOutcome->completed; }));
  EXPECT_TRUE(followerRunningWhenFirstHandled);
  EXPECT_EQ(runningWhenFirstHandled, 1u);  // the same slot, never freed in between
  ASSERT_TRUE(clock.runUntil([&] { return followerDone; }));
  // The service's own count shows that the follower went out exactly once.
  EXPECT_EQ(service->get(DemoRole::Api, "/test/knocks?key=follower")->body, "1");
  ASSERT_TRUE(clock.runUntil([&] { return HttpClient::shared().runningCount() == 0; }));
}

// A follower is dropped without running a handler when the first request fails, is cancelled, or
// delivers fewer bytes than required. When the first has already ended, startAfter refuses and
// returns false.
TEST_F(NetTest, AFollowerRunsOnlyBehindARunningRequestThatEndsComplete) {
  struct Case {
    std::string name;
    std::string firstPath;
    bool cancelFirst;
    bool firstEndsBeforeFollowing;
  };
  const std::vector<Case> cases = {
      {"after a failed download", "/test/status?code=404", false, false},
      {"after a download shorter than asked", "/test/file?size=1000", false, false},
      {"after a cancelled request", "/test/hold?key=cancelled-first", true, false},
      {"after one already ended", "/test/echo", false, true},
  };
  for (const auto& item : cases) {
    SCOPED_TRACE(item.name);
    // While four others run the first one waits, so it has surely not
    // ended when the follower is queued behind it.
    std::vector<std::shared_ptr<HttpRequest>> blockers;
    // The case's index in the vector makes each key unique, so held requests and knocks from one
    // case are not counted in another. This needs item to be a reference into cases, not a copy.
    const std::string blocker = "blocker-" + std::to_string(&item - cases.data());
    if (!item.firstEndsBeforeFollowing) {
      for (int i = 0; i < 4; ++i) {
        blockers.push_back(HttpRequest::requestWithURL(url("/test/hold?key=" + blocker)));
        start(blockers.back());
      }
      ASSERT_TRUE(clock.runUntil([&] { return held(blocker) == 4; }));
    }
    auto first = HttpRequest::requestWithURL(url(item.firstPath));
    first->setDownloadDestinationPath((home() / ("first-" + std::to_string(&item - cases.data()))).string());
    auto firstOutcome = start(first);
    if (item.firstEndsBeforeFollowing) {
      ASSERT_TRUE(clock.runUntil([&] { return firstOutcome->done(); }));
    }
    const std::string key = "follower-" + std::to_string(&item - cases.data());
    auto follower = HttpRequest::requestWithURL(url("/test/knock?key=" + key));
    bool followerHandled = false;
    follower->setCompletionBlock([&](const std::shared_ptr<HttpRequest>&) { followerHandled = true; });
    follower->setFailedBlock([&](const std::shared_ptr<HttpRequest>&) { followerHandled = true; });
    // Queued only behind a request that has not ended yet.
    EXPECT_EQ(HttpClient::shared().startAfter(follower, first, 1001), !item.firstEndsBeforeFollowing);
    if (item.cancelFirst) {
      // The first request is still queued behind the blockers. They must end before it can reach
      // the service and be cancelled while running.
      release(blocker);
      ASSERT_TRUE(clock.runUntil([&] { return held("cancelled-first") == 1; }));
      first->cancel();
      release("cancelled-first");
    }
    release(blocker);
    ASSERT_TRUE(clock.runUntil([&] {
      // A cancelled request runs no handler, so its outcome is never done and the cancelled flag
      // has to end the wait instead.
      return (firstOutcome->done() || first->isCancelled()) && HttpClient::shared().runningCount() == 0;
    }));
    clock.drain();
    EXPECT_FALSE(followerHandled);
    // Silent handlers alone would not show that nothing was sent; the service's count does.
    EXPECT_EQ(service->get(DemoRole::Api, "/test/knocks?key=" + key)->body, "0");
    // The handlers refer to a local of this loop pass, so the follower is cancelled before that
    // goes out of scope.
    follower->cancel();
  }
}
