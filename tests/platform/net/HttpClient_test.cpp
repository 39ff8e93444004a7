// The shared queue, cancelling, time-outs and refused schemes.

#include <gtest/gtest.h>

#include <vector>

#include "NetTestSupport.h"
#include "net/FormEncoding.h"
#include "net/HttpClient.h"

TEST_F(NetTest, AFifthRequestWaitsWhileFourRun) {
  std::vector<std::shared_ptr<HttpRequest>> requests;
  std::vector<std::shared_ptr<Outcome>> outcomes;
  for (int i = 0; i < 5; ++i) {
    requests.push_back(HttpRequest::requestWithURL(url("/test/hold?key=queue")));
    outcomes.push_back(start(requests.back()));
  }
  ASSERT_TRUE(clock.runUntil([&] { return held("queue") == 4; }));
  EXPECT_EQ(HttpClient::shared().runningCount(), 4u);
  EXPECT_EQ(HttpClient::shared().waitingCount(), 1u);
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
  release("cancel");

  // A request started afterwards finishes after the others had their chance.
  auto later = HttpRequest::requestWithURL(url("/test/echo"));
  auto laterOutcome = run(later);
  ASSERT_TRUE(laterOutcome->completed);
  ASSERT_TRUE(clock.runUntil([&] { return HttpClient::shared().runningCount() == 0; }));
  clock.drain();
  EXPECT_FALSE(waitingOutcome->done());
  EXPECT_FALSE(waiting->isExecuting());
}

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
  release("progress");
  ASSERT_TRUE(clock.runUntil([&] { return HttpClient::shared().runningCount() == 0; }));
  clock.drain();
  EXPECT_FALSE(outcome->done());
  EXPECT_FALSE(std::filesystem::exists(home() / "file.bin"));
  EXPECT_FALSE(std::filesystem::exists(home() / "file.bin.download"));
}

TEST_F(NetTest, ASilentServerTimesTheRequestOut) {
  auto request = HttpRequest::requestWithURL(url("/test/slow?seconds=20"));
  request->setTimeOutSeconds(0.3);
  auto outcome = run(request);
  ASSERT_TRUE(outcome->failed);
  ASSERT_TRUE(request->error().has_value());
  EXPECT_EQ(request->error()->code, static_cast<int>(HttpErrorCode::TimedOut));
}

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
