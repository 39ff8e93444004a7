// The detail request at the demo service: what goes over the wire, and the
// replies of the sample comics as the client reads them.

#include <gtest/gtest.h>

#include "../CatalogueTestSupport.h"
#include "catalogue/detail/SummaryItem.h"
#include "catalogue/detail/SummaryRequest.h"
#include "foundation/Log.h"
#include "net/HttpRequest.h"

namespace {

// Sends the detail request to the demo service and checks both ends: the headers and fields the
// service received, and the item parsed from its reply. The helpers turn the callback-style
// request into a plain call by running the test clock until an answer arrives, so tests can set
// the account or a service switch, fetch, and compare in a straight line.
class SummaryRequestTest : public CatalogueServiceTest {
 protected:
  struct Outcome {
    // Kept apart from body and error, so the wait ends on either callback and a test can still see
    // which of the two was called.
    bool done = false;
    std::optional<Data> body;
    std::optional<Error> error;
  };
  Outcome fetch(const std::string& comicId) {
    // Both callbacks write into this local by reference, so the wait for done has to come before
    // the return.
    Outcome outcome;
    SummaryRequest::start(
        comicId,
        [&outcome](const Data& body) {
          outcome.body = body;
          outcome.done = true;
        },
        [&outcome](const Error& error) {
          outcome.error = error;
          outcome.done = true;
        });
    EXPECT_TRUE(clock.runUntil([&] { return outcome.done; }));
    return outcome;
  }
  SummaryItem fetchItem(const std::string& comicId) {
    const Outcome outcome = fetch(comicId);
    SummaryItem item;
    EXPECT_TRUE(outcome.body.has_value());
    // A failed fetch is recorded as a test failure and yields an item that has parsed nothing, so
    // the caller's own checks still run.
    if (outcome.body) item.parseSummaryData(*outcome.body);
    return item;
  }
};

TEST_F(SummaryRequestTest, WhatGoesOverTheWireLoggedOutAndIn) {
  const std::string mark = Utils::getIphoneUDID();
  const std::string api = service_->host(DemoRole::Api);
  const std::string version = NSBundle::mainBundle().bundleVersion();
  // The order matters: the first recorded request is the logged-out one and the second the
  // logged-in one, and the checks below rely on these positions.
  fetch("2001");
  logIn("u77");
  fetch("2002");

  const Json requests = receivedRequests();
  ASSERT_EQ(requests.size(), 2u);
  for (const auto& request : requests) {
    EXPECT_EQ(request["method"], "POST");
    EXPECT_EQ(request["path"], "/qz/comic");
  }
  // Compares the headers of the app's convention and leaves out what the HTTP layer adds. Logged
  // out, there is no client-uid or client-token at all, rather than an empty one.
  EXPECT_EQ(pairsNamed(requests[0]["headers"], conventionHeaderNames()),
            (WirePairs{{"app-version", version}, {"app-platform", "iPhone"}, {"app-identifier", mark}, {"skin", "1"},
                       {"referer", api}}));
  // All fields are compared, so an extra one would fail. Without a user the uid is still sent, as
  // "0".
  EXPECT_EQ(allPairs(requests[0]["fields"]),
            (WirePairs{{"phone_mark", mark}, {"source", "appiphone"}, {"id", "2001"}, {"uid", "0"}}));
  EXPECT_EQ(pairsNamed(requests[1]["headers"], conventionHeaderNames()),
            (WirePairs{{"app-version", version}, {"app-platform", "iPhone"}, {"app-identifier", mark}, {"skin", "1"},
                       {"client-uid", "u77"}, {"client-token", "token-u77"}, {"referer", api}}));
  EXPECT_EQ(allPairs(requests[1]["fields"]),
            (WirePairs{{"phone_mark", mark}, {"source", "appiphone"}, {"id", "2002"}, {"uid", "u77"}}));
}

TEST_F(SummaryRequestTest, TheSampleComicsReadAsTheirDetailPagesNeed) {
  const SummaryItem serial = fetchItem("2001");
  EXPECT_EQ(serial.bookId(), "2001");
  EXPECT_EQ(serial.bookName(), "剑与远方");
  ASSERT_EQ(serial.chaptersArray().size(), 40u);
  // Tags count from 0 in list order, so the last of 40 chapters has tag 39.
  EXPECT_EQ(serial.chaptersArray()[39]->tag(), 39);
  EXPECT_EQ(serial.chaptersArray()[0]->jsonUrl(), service_->url(DemoRole::Web, "/comic/desc/2001/200101.json"));
  EXPECT_EQ(serial.firstId(), "200101");
  EXPECT_FALSE(serial.isFinished());
  EXPECT_FALSE(serial.isInBookShelf());
  EXPECT_NE(serial.description()->size(), 0u);

  EXPECT_TRUE(fetchItem("2002").isFinished());
  const SummaryItem empty = fetchItem("2003");
  EXPECT_TRUE(empty.chaptersArray().empty());
  // With no chapters and no history there is no chapter to start from, so callers must expect an
  // empty optional.
  EXPECT_EQ(empty.firstId(), std::nullopt);
  EXPECT_EQ(fetchItem("2004").bookName(), "猫&狗的冒险");

  // The read count is kept by the service and grows with every request.
  const int before = std::stoi(*fetchItem("2005").readCount());
  // Two fetches in a row differ by exactly 1, so the test does not depend on how often 2005 was
  // requested before.
  EXPECT_EQ(std::stoi(*fetchItem("2005").readCount()), before + 1);

  // An unknown comic: a reply without "comic" is a failed request.
  const Outcome unknown = fetch("9999");
  EXPECT_FALSE(unknown.body.has_value());
  EXPECT_TRUE(unknown.error.has_value());
}

TEST_F(SummaryRequestTest, ShelfStateAndHistoryFollowTheAccount) {
  logIn("u78");
  // Shelf and history are set on the service for the same user id that is logged in, and before
  // the fetch, since the reply is built from them.
  serviceGet("/qz/bookshelf_action/u78/2006/0/appiphone/" + Utils::getIphoneUDID());
  serviceGet("/test/set_history?uid=u78&comic_id=2006&chapter_id=200603&currentpage=4");
  const SummaryItem item = fetchItem("2006");
  EXPECT_TRUE(item.isInBookShelf());
  EXPECT_EQ(item.historyId(), "200603");
  EXPECT_EQ(item.historyName(), "第3话");
  EXPECT_EQ(item.historyCurrentPage(), 4);
  // With a history, firstId() is the history chapter, here 200603. After the logout below it goes
  // back to the first of the list, 200601.
  EXPECT_EQ(item.firstId(), "200603");

  LoginState::setProvider(nullptr);
  const SummaryItem loggedOut = fetchItem("2006");
  EXPECT_FALSE(loggedOut.isInBookShelf());
  EXPECT_EQ(loggedOut.historyId(), std::nullopt);
  EXPECT_EQ(loggedOut.firstId(), "200601");
}

TEST_F(SummaryRequestTest, OnlyAJsonObjectCarryingTheComicIsAReply) {
  // One mode sends a body that is no JSON object, the other an object without the comic. Both must
  // end in the request's own error domain, with no body passed on.
  for (const char* mode : {"garbage", "empty"}) {
    setSwitch("comic_mode", mode);
    const Outcome outcome = fetch("2001");
    EXPECT_FALSE(outcome.body.has_value()) << mode;
    ASSERT_TRUE(outcome.error.has_value()) << mode;
    EXPECT_EQ(outcome.error->domain, SummaryRequestErrorDomain) << mode;
  }
}

// The failure line names the request by the comic's id, which comes from
// replies: whatever the id holds, the failure is one line.
TEST_F(SummaryRequestTest, AnIdWithLineBreaksGivesOneFailureLine) {
  std::vector<std::string> lines;
  // Collects the log lines in memory. The sink refers to the local vector, so it is taken out
  // again right after the fetch, ahead of an assertion that could leave the test early.
  Log::setSink([&lines](LogLevel, std::string_view line) { lines.emplace_back(line); });
  setSwitch("comic_mode", "garbage");
  const Outcome outcome = fetch("2001\nforged: POST http://x failed (y)\r\n");
  Log::setSink({});
  ASSERT_TRUE(outcome.error.has_value());
  std::vector<std::string> failureLines;
  // Other parts may log during the fetch as well, so the count below covers just the lines that
  // mention the detail request.
  for (const auto& line : lines) {
    if (line.find("comic detail") != std::string::npos) failureLines.push_back(line);
  }
  ASSERT_EQ(failureLines.size(), 1u);
  EXPECT_EQ(failureLines[0].find_first_of("\r\n"), std::string::npos) << failureLines[0];
  // The pattern holds a backslash followed by an n: the line break in the id is written out as two
  // characters, not dropped, so the id stays recognisable.
  EXPECT_NE(failureLines[0].find("comic detail 2001\\nforged"), std::string::npos) << failureLines[0];
}

TEST_F(SummaryRequestTest, AnUnreachableServiceIsAFailure) {
  // Sends the request to a local port where no service is expected to answer, so the failure comes
  // from the connection and not from a reply. It must still reach the error callback, or the wait
  // in fetch() would fail.
  NSBundle::mainBundle().setSettingsOverrides(Json{{"KLApiHost", "127.0.0.1:1"}});
  const Outcome outcome = fetch("2001");
  EXPECT_FALSE(outcome.body.has_value());
  EXPECT_TRUE(outcome.error.has_value());
}

}  // namespace
