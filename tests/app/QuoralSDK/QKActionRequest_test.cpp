// The in-house request layer against the demo service: which replies take
// the completion path and which the error path, busy requests cancelling
// each other, cancelled requests staying silent, the running list's hold on
// its requests, and where the blocks are released.

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "HttpQueueIdle.h"
#include "QKTestSupport.h"
#include "QuoralSDK/QKActionRequest.h"
#include "QuoralSDK/QKCommonJsonParser.h"
#include "QuoralSDK/QKConfig.h"

namespace {

// Each test gets its own running DemoService, whose Api base URL is stored as the "Domain"
// setting, so requests below can name a bare path such as "/test/echo". Replies come back through
// the main thread, so a test sees them only after turning the fixture's clock with runUntil, drain
// or advance.
class QKActionRequestTest : public QKWindowTest {
 protected:
  void SetUp() override {
    QKWindowTest::SetUp();
    auto started = DemoService::start();
    ASSERT_TRUE(started.ok()) << started.error().message;
    service = std::move(started.value());
    // Must follow the start of the service, since the base URL is known only then. A request that
    // should run without a domain clears it for itself through setDomain.
    ASSERT_TRUE(QKConfig::setValue(service->baseUrl(DemoRole::Api), "Domain"));
  }
  void TearDown() override {
    // Undoes SetUp in reverse: the service goes first, while the window fixture is still up.
    service.reset();
    QKWindowTest::TearDown();
  }

  // What a request reported.
  struct Reports {
    // Blocks and selectors are counted apart, so a test can tell which channel was called and
    // whether it was called twice.
    int completed = 0, failed = 0, selectorCompleted = 0, selectorFailed = 0;
    std::optional<Json> root;
    std::optional<Error> error;
    // True after the first report on any channel. The silence tests rely on it: a cancelled
    // request has to leave all four counters at zero.
    bool any() const { return completed + failed + selectorCompleted + selectorFailed > 0; }
  };

  // A JSON-parsing request whose blocks record into `reports`.
  static QKActionRequest::Ptr makeRequest(const std::string& reqParam, const std::shared_ptr<Reports>& reports,
                                          Data body = {}) {
    // Both blocks hold `reports` by value, so a reply that comes after the test has dropped its
    // own pointer still has somewhere to write. An empty body makes the request a GET, a filled
    // one a form POST.
    return QKActionRequest::createWithParams(
        reqParam, std::move(body), QKActionParser::classFactory<QKCommonJsonParser>(),
        [reports](const QKActionParser::Ptr& parser) {
          ++reports->completed;
          // The cast result is used unchecked, which holds only because the factory passed above
          // makes a QKCommonJsonParser. Change the two together.
          reports->root = std::dynamic_pointer_cast<QKCommonJsonParser>(parser)->root();
        },
        [reports](const Error& error) {
          ++reports->failed;
          reports->error = error;
        });
  }
  static bool listed(const QKActionRequest::Ptr& request) {
    // Compares pointers, so another request with the same path does not count as this one.
    for (const auto& r : QKActionRequest::executingRequests())
      if (r == request) return true;
    return false;
  }
  bool runUntil(const std::function<bool()>& done) { return clock.runUntil(done); }
  int held(const std::string& key) const {
    // Asks the service itself how many requests it is holding under the key. A failed query gives
    // -1, which matches neither the 0 nor the 1 that tests compare with.
    auto reply = service->get(DemoRole::Api, "/test/held?key=" + key);
    return reply.ok() ? std::stoi(reply->body) : -1;
  }
  void release(const std::string& key) const { (void)service->get(DemoRole::Api, "/test/release?key=" + key); }

  std::unique_ptr<DemoService> service;
};

TEST_F(QKActionRequestTest, RepliesTakeTheCompletionOrTheErrorPathByStatus) {
  struct Case {
    int status;
    bool completes;
  };
  // The split is not at the 2xx range: 400 completes just as 200 does, while 304 goes to the error
  // path along with 404 and 500.
  for (const Case c : {Case{200, true}, Case{400, true}, Case{304, false}, Case{500, false}, Case{404, false}}) {
    SCOPED_TRACE(c.status);
    auto reports = std::make_shared<Reports>();
    // Owned by this loop pass until the checks are done, so the selectors have a live sender when
    // the reply comes.
    auto sender = std::make_shared<int>(0);
    auto request = makeRequest("/test/status?code=" + std::to_string(c.status), reports);
    request->setSender(sender);
    request->setOnCompleteSelector([reports](const QKActionParser::Ptr&) { ++reports->selectorCompleted; });
    request->setOnErrorSelector([reports](const Error&) { ++reports->selectorFailed; });
    request->execute(false);
    // Waits for a block, then checks the selectors as well: one reply has to reach both channels
    // of the same path, once each.
    ASSERT_TRUE(runUntil([&] { return reports->any() && reports->completed + reports->failed > 0; }));
    EXPECT_EQ(reports->completed, c.completes ? 1 : 0);
    EXPECT_EQ(reports->selectorCompleted, c.completes ? 1 : 0);
    EXPECT_EQ(reports->failed, c.completes ? 0 : 1);
    EXPECT_EQ(reports->selectorFailed, c.completes ? 0 : 1);
    // A body that can't be parsed does not turn a completion into an error. The completion block
    // still runs and finds the parser without a root.
    if (c.completes) EXPECT_FALSE(reports->root.has_value());  // "status N" is no JSON
    else EXPECT_EQ(reports->error->code, static_cast<int>(HttpErrorCode::BadStatus));
  }
}

TEST_F(QKActionRequestTest, TheBodyDecidesBetweenGetAndAFormPost) {
  auto get = std::make_shared<Reports>();
  // Nobody keeps this request after the statement. The running list holds it until its reply is
  // in.
  makeRequest("/test/echo?page=2", get)->execute(false);
  auto post = std::make_shared<Reports>();
  // %E6%BC%AB is the UTF-8 form of 漫 in percent encoding. The text is sent as it stands, and the
  // service's decoded form shows the character again.
  const std::string form = "name=%E6%BC%AB&id=7";
  makeRequest("/test/echo", post, Data(form.begin(), form.end()))->execute(false);
  ASSERT_TRUE(runUntil([&] { return get->completed && post->completed; }));

  ASSERT_TRUE(get->root.has_value());
  EXPECT_EQ((*get->root)["method"], "GET");
  EXPECT_EQ((*get->root)["query"], Json::parse(R"([["page","2"]])"));
  ASSERT_TRUE(post->root.has_value());
  EXPECT_EQ((*post->root)["method"], "POST");
  EXPECT_EQ((*post->root)["form"], Json::parse(R"([["name","漫"],["id","7"]])"));
  // Both start false, so a header that is absent fails the test just as a wrong Content-Type does.
  bool contentType = false, macid = false;
  for (const auto& header : (*post->root)["headers"]) {
    if (header[0] == "Content-Type") contentType = header[1] == "application/x-www-form-urlencoded";
    if (header[0] == "MACID") macid = true;
  }
  EXPECT_TRUE(contentType);
  EXPECT_TRUE(macid);
}

TEST_F(QKActionRequestTest, ABusyRequestCancelsAndUnlistsOtherBusyOnesOnly) {
  auto first = std::make_shared<Reports>();
  auto busyFirst = makeRequest("/test/hold?key=busy", first);
  busyFirst->execute(true);
  auto quiet = std::make_shared<Reports>();
  auto nonBusy = makeRequest("/test/hold?key=quiet", quiet);
  nonBusy->execute(false);
  // Both requests have to be waiting inside the service before the next busy one starts. Otherwise
  // the cancel could hit a request that had not been sent yet.
  ASSERT_TRUE(runUntil([&] { return held("busy") == 1 && held("quiet") == 1; }));
  EXPECT_TRUE(busyFirst->isBusyHUDShown());
  EXPECT_EQ(busyFirst->hud()->superview(), window);  // on the main window
  EXPECT_FALSE(nonBusy->isBusyHUDShown());

  auto second = std::make_shared<Reports>();
  auto busySecond = makeRequest("/test/echo", second);
  // The cancel and the unlisting happen inside execute: the checks that follow run without a turn
  // of the clock.
  busySecond->execute(true);
  EXPECT_TRUE(busyFirst->isCancel());
  EXPECT_FALSE(listed(busyFirst));
  EXPECT_FALSE(nonBusy->isCancel());
  EXPECT_TRUE(listed(nonBusy));
  EXPECT_TRUE(listed(busySecond));

  // The cancelled request's hold is released too, so its silence below comes from the cancel and
  // not from a reply that was still held back.
  release("busy");
  release("quiet");
  ASSERT_TRUE(runUntil([&] { return second->completed && quiet->completed; }));
  // Unlisting is delayed after a reply; a tenth of a second is enough for it to come due.
  clock.advance(0.1);
  EXPECT_FALSE(first->any());  // cancelled: it never reports
  EXPECT_FALSE(listed(busySecond));  // a finished request leaves the list shortly after
  EXPECT_FALSE(listed(nonBusy));
  // The overlay leaves with an animation, so it counts as gone only once that has ended.
  UIDriver::finishAnimations();
  EXPECT_FALSE(busySecond->isBusyHUDShown());  // its overlay went with the reply
}

TEST_F(QKActionRequestTest, ACancelledRequestReportsNothingThoughItsReplyArrives) {
  auto reports = std::make_shared<Reports>();
  auto request = makeRequest("/test/echo", reports);
  request->execute(false);
  // The reply is in (the transfer is over) but not yet handed to the main thread.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // Spins without turning the clock, so the main thread can't deliver the reply in the meantime.
  // The deadline keeps a stuck transfer from hanging the run.
  while (!httpQueueIdle() &&
         std::chrono::steady_clock::now() < deadline)
    std::this_thread::yield();
  // Has to come before the drain, which would otherwise deliver the waiting reply and make the
  // request report.
  request->cancel();
  clock.drain();
  // Even a reply handed over directly after the cancel is not reported.
  request->actionString(R"({"late":true})");
  request->actionError(Error::make("test", 1, "late"));
  clock.advance(0.1);
  EXPECT_FALSE(reports->any());
  EXPECT_TRUE(request->isCancel());
  EXPECT_EQ(request->connection(), nullptr);
}

TEST_F(QKActionRequestTest, WithoutADomainNothingIsSentAndTheErrorPathSaysSo) {
  // Makes sure a domain is configured, so the failure below comes from clearing it on the request
  // and not from a missing setting.
  auto config = QKConfig::readValueWithKey("Domain");
  ASSERT_TRUE(config.has_value());
  auto reports = std::make_shared<Reports>();
  // A full URL as request string: were it sent without a domain, the service would hold it.
  auto request = makeRequest(service->url(DemoRole::Api, "/test/hold?key=nodomain"), reports);
  request->setDomain(std::nullopt);
  request->execute(true);
  EXPECT_FALSE(reports->any());  // reported from the run loop, not from inside execute
  clock.drain();
  EXPECT_EQ(reports->failed, 1);
  EXPECT_EQ(reports->error->code, static_cast<int>(HttpErrorCode::InvalidRequest));
  EXPECT_EQ(request->connection(), nullptr);
  EXPECT_FALSE(listed(request));
  // Asked of the service, as the request's own state could not prove that nothing went out.
  EXPECT_EQ(held("nodomain"), 0);
}

TEST_F(QKActionRequestTest, TheRunningListKeepsALetGoRequestUntilItEnds) {
  auto done = std::make_shared<Reports>();
  std::weak_ptr<QKActionRequest> completing;
  {
    auto request = makeRequest("/test/echo", done);
    completing = request;
    request->execute(false);
  }  // the creator lets go at once
  // Spares a request executed with false, despite the name: this one is still alive afterwards and
  // completes below.
  QKActionRequest::cancelAllExecutingRequests();
  ASSERT_FALSE(completing.expired());
  ASSERT_TRUE(runUntil([&] { return done->completed == 1; }));
  EXPECT_FALSE(completing.expired());  // listed a little longer
  // On the completion path the list lets go only after a delay, so the request expires after this
  // advance and not with its block.
  clock.advance(0.1);
  EXPECT_TRUE(completing.expired());

  // On the error path the request is still there while it reports, even
  // when its creator let go, and gone right after.
  auto failedAlive = std::make_shared<bool>(false);
  // Captured by reference in the block below, because it can be filled only once the request
  // exists. It has to outlive the run for that reason.
  std::weak_ptr<QKActionRequest> failing;
  {
    auto request = QKActionRequest::createWithParams(
        "/test/status?code=500", {}, QKActionParser::classFactory<QKCommonJsonParser>(), nullptr,
        [&failing, failedAlive](const Error&) { *failedAlive = !failing.expired() && failing.lock()->baseParse(); });
    failing = request;
    request->execute(false);
  }
  QKActionRequest::cancelAllExecutingRequests();
  // The flag turns true only if, inside the error block, the request was still alive and still had
  // its parser. No extra time is given afterwards: unlike a completed request, a failed one is
  // gone as soon as the wait returns.
  ASSERT_TRUE(runUntil([&] { return *failedAlive; }));
  EXPECT_TRUE(failing.expired());
}

TEST_F(QKActionRequestTest, ACancelledRequestLeavesTheListAndIsFreed) {
  auto reports = std::make_shared<Reports>();
  std::weak_ptr<QKActionRequest> weak;
  {
    auto request = makeRequest("/test/hold?key=cancelled", reports);
    weak = request;
    request->execute(false);
    // Cancelling only after the service holds the request makes this the case of a transfer under
    // way, not of one that never started.
    ASSERT_TRUE(runUntil([&] { return held("cancelled") == 1; }));
    request->cancel();
    EXPECT_FALSE(listed(request));
  }
  EXPECT_TRUE(weak.expired());  // nothing keeps a cancelled request any more
  // Lets the held reply go, so that the final check covers a reply whose request has already been
  // freed.
  release("cancelled");
  clock.advance(0.1);
  EXPECT_FALSE(reports->any());
}

TEST_F(QKActionRequestTest, ARequestRunAgainSoonAfterItsReplyKeepsItsSecondRun) {
  auto reports = std::make_shared<Reports>();
  std::weak_ptr<QKActionRequest> weak;
  {
    auto request = makeRequest("/test/echo", reports);
    weak = request;
    request->execute(false);
    ASSERT_TRUE(runUntil([&] { return reports->completed == 1; }));
    // Within the unlisting delay of the first run, the creator runs it again and lets go.
    request->setReqParam("/test/hold?key=again");
    request->execute(false);
  }
  ASSERT_TRUE(runUntil([&] { return held("again") == 1; }));
  // If that leftover unlisting removed the request, the list's hold would end, and with the
  // creator gone the second reply would find nobody.
  clock.advance(0.1);  // the first run's unlisting is due
  ASSERT_FALSE(weak.expired());
  EXPECT_TRUE(listed(weak.lock()));
  release("again");
  // The count goes on from the first run, so 2 means one report for each run.
  ASSERT_TRUE(runUntil([&] { return reports->completed == 2; }));  // the second reply is heard
  clock.advance(0.1);
  EXPECT_TRUE(weak.expired());
}

TEST_F(QKActionRequestTest, TheTransportPostsPartsInOrderAndTalksOnlyToALiveSender) {
  auto sender = std::make_shared<int>(0);
  auto wrapper = HttpRequestWrapper::create();
  std::optional<Json> json;
  std::string text;
  wrapper->setSender(sender);
  wrapper->setActionString([&](const std::string& t) { text = t; });
  wrapper->setActionJson([&](const std::optional<Json>& j) { json = j; });
  // The length is given because the bytes start with a NUL, where a plain literal would end. The
  // size of 3 checked below shows that the part was sent whole.
  const std::string caption = "第一话", bytes = std::string("\x00\x01\xFF", 3);
  wrapper->postDataDic({{"caption", Data(caption.begin(), caption.end())},
                        {"image", Data(bytes.begin(), bytes.end())},
                        {"thumb", Data{'t'}}},
                       service->url(DemoRole::Api, "/test/echo"));
  // A multipart post waits up to 60 seconds, while the wrapper created with a URL further down has
  // 20.
  EXPECT_EQ(wrapper->request()->timeOutSeconds(), 60);
  ASSERT_TRUE(runUntil([&] { return json.has_value(); }));
  EXPECT_FALSE(text.empty());
  const Json& parts = (*json)["multipart"];
  ASSERT_EQ(parts.size(), 3u);
  EXPECT_EQ(parts[0]["name"], "caption");
  EXPECT_EQ(parts[0]["value"], caption);
  EXPECT_EQ(parts[1]["name"], "image");
  EXPECT_EQ(parts[1]["size"], 3);
  EXPECT_EQ(parts[2]["name"], "thumb");

  // A sender that went away hears nothing, the error path included.
  auto gone = std::make_shared<int>(0);
  int heard = 0;
  auto orphan = HttpRequestWrapper::createWithURL(service->url(DemoRole::Api, "/test/status?code=500"));
  orphan->setSender(gone);
  orphan->setActionError([&](const Error&) { ++heard; });
  orphan->setActionString([&](const std::string&) { ++heard; });
  // The sender goes before anything is sent, so the wrapper must not be what keeps it alive.
  gone.reset();
  EXPECT_EQ(orphan->request()->timeOutSeconds(), 20);
  orphan->sendData({}, std::nullopt);
  // No callback will come to wait for, so the test watches the transport itself, then drains the
  // main thread in case a report was still queued there.
  ASSERT_TRUE(runUntil([&] { return orphan->request()->isFinished(); }));
  clock.drain();
  EXPECT_EQ(heard, 0);
}

// Records where the blocks holding it were released.
struct ReleaseProbe {
  explicit ReleaseProbe(std::shared_ptr<std::optional<std::thread::id>> where) : releasedOn(std::move(where)) {}
  // Not copyable, so the destructor runs once for each probe and records one release.
  ReleaseProbe(const ReleaseProbe&) = delete;
  ~ReleaseProbe() { *releasedOn = std::this_thread::get_id(); }
  std::shared_ptr<std::optional<std::thread::id>> releasedOn;
};

TEST_F(QKActionRequestTest, BlocksAreReleasedOnTheMainThread) {
  const auto mainThread = std::this_thread::get_id();
  auto makeProbed = [](const std::shared_ptr<std::optional<std::thread::id>>& releasedOn) {
    // Once this lambda returns, only the two blocks share the probe. It is destroyed when the
    // later of them goes, so one probe covers both.
    auto probe = std::make_shared<ReleaseProbe>(releasedOn);
    return QKActionRequest::createWithParams("/test/echo", {}, nullptr,
                                             [probe](const QKActionParser::Ptr&) { (void)probe; },
                                             [probe](const Error&) { (void)probe; });
  };

  auto onMain = std::make_shared<std::optional<std::thread::id>>();
  auto request = makeProbed(onMain);
  EXPECT_FALSE(onMain->has_value());
  request.reset();  // on the main thread: at once, with no wait on itself
  ASSERT_TRUE(onMain->has_value());
  EXPECT_EQ(**onMain, mainThread);

  auto elsewhere = std::make_shared<std::optional<std::thread::id>>();
  request = makeProbed(elsewhere);
  // The move hands the last reference to the new thread, so the request ends there. Joining first
  // means the next check sees the state after that thread is done.
  std::thread([r = std::move(request)]() mutable { r.reset(); }).join();
  EXPECT_FALSE(elsewhere->has_value());  // handed to the main thread
  // Runs what was handed over, and with it the release of the blocks.
  clock.drain();
  ASSERT_TRUE(elsewhere->has_value());
  EXPECT_EQ(**elsewhere, mainThread);
}

TEST(QKParsersTest, TheJsonParserKeepsItsRootOnAnEmptyText) {
  QKCommonJsonParser parser;
  struct Step {
    std::optional<std::string> text;
    bool result;
    std::optional<Json> root;
  };
  // The steps share one parser, so each expected root depends on the step before. Empty or absent
  // text returns false and leaves the root alone; text that is not JSON returns true but clears
  // it.
  const std::vector<Step> steps = {
      {R"({"a":1})", true, Json::parse(R"({"a":1})")},
      {"", false, Json::parse(R"({"a":1})")},            // kept
      {std::nullopt, false, Json::parse(R"({"a":1})")},  // kept
      {"not json", true, std::nullopt},
      {"[1,2]", true, Json::parse("[1,2]")},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.text.value_or("(none)"));
    EXPECT_EQ(parser.parse(step.text), step.result);
    EXPECT_EQ(parser.root(), step.root);
  }
  QKActionParser plain;
  // The plain parser accepts even absent text and only hands back the type it was given, here 3.
  plain.initParse(3);
  EXPECT_TRUE(plain.parse(std::nullopt));
  EXPECT_EQ(plain.parseType(), 3);
}

}  // namespace
