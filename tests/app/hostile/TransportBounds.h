#pragma once
// Replies that strain the transport, for the screens' hostile tests: the
// demo service's rewrite serves a path's reply as a gzip body that decodes
// to a gigabyte, or trickled a byte a second; its /test/bomb and
// /test/trickle serve pictures the same ways. Each case must keep the main
// thread answering (no stretch past OutsideBounds' limit) and memory under
// its limit, measured from OutsideBounds::reset().

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "DemoService.h"
#include "FailureLineCheck.h"
#include "HostileReplyTable.h"
#include "OutsideBounds.h"
#include "TestEnvironment.h"
#include "common/NetworkFailedNotice.h"
#include "net/HttpRequestKind.h"

namespace TransportBounds {

// The reply of `path` (a "/"-ended path covers what is under it) becomes a
// gzip bomb, or trickles at a byte a second.
inline void bombReplies(DemoService& service, const std::string& path) {
  HostileReplies::setRewrite(service, path, {"gzip", "", "", 0, path + " as a gzip bomb"});
}
inline void trickleReplies(DemoService& service, const std::string& path) {
  HostileReplies::setRewrite(service, path, {"trickle", "", "", 1, path + " a byte a second"});
}
inline void clearRewrite(DemoService& service) { HostileReplies::serviceGet(service, "/test/rewrite/clear"); }

// Picture URLs on the web role: a gzip bomb, and a picture that trickles
// (`tag` keeps URLs apart, as the image loader joins equal ones).
inline std::string bombPictureUrl(DemoService& service, const std::string& tag = "") {
  return service.url(DemoRole::Web, "/test/bomb?type=image/jpeg&tag=" + tag);
}
inline std::string tricklePictureUrl(DemoService& service, const std::string& tag) {
  return service.url(DemoRole::Web, "/test/trickle?bytes=100000&rate=1&tag=" + tag);
}

// What the case cost since OutsideBounds::reset().
inline void expectWithinBounds(const std::string& what) {
  const double stretch = OutsideBounds::longestMainThreadStretch();
  const std::size_t peak = OutsideBounds::peakResidentBytes();
  EXPECT_LE(stretch, OutsideBounds::kMaxMainThreadStretchSeconds) << what;
  EXPECT_LT(peak, OutsideBounds::kMaxResidentBytes) << what;
  std::cout << "[ bounds   ] " << what << ": longest main-thread stretch " << stretch << " s, peak resident "
            << (peak >> 20) << " MB\n";
}

// The failure lines of the requests named `name`; each must say `why`.
inline std::vector<std::string> failureLines(const FailureLineCheck::Capture& capture, const std::string& name,
                                             const std::string& why) {
  std::vector<std::string> named;
  for (const auto& line : capture.lines) {
    if (line.rfind(name + ": ", 0) != 0) continue;
    named.push_back(line);
    EXPECT_NE(line.find(" failed ("), std::string::npos) << line;
    EXPECT_NE(line.find(why), std::string::npos) << line;
  }
  return named;
}

// ---- One table for every screen that asks the service ----

enum class Strain { GzipBomb, Trickle };

inline const char* strainName(Strain strain) { return strain == Strain::GzipBomb ? "GzipBomb" : "Trickle"; }
inline void PrintTo(Strain strain, std::ostream* out) { *out << strainName(strain); }

// A screen's request as the transport cases drive it.
struct Screen {
  std::string name;         // for messages
  std::string path;         // the reply strained (a "/"-ended path covers what is under it)
  std::string requestName;  // the name its failure line starts with
  // Makes the screen ask (opens it, pulls, sends) and runs the loop until
  // its answer has been taken, for at most the given seconds.
  std::function<void(double seconds)> ask;
  std::function<bool()> showsFailure;  // the screen says the request failed
  std::function<bool()> showsReply;    // the screen shows what the service answered
  std::function<void()> close = {};    // leaves no screen behind
  HttpRequestKind kind = HttpRequestKind::Data;
  // For a screen that asks an address it is given (a web page): points it
  // at a strained address, or back at a normal one (nullopt), in place of
  // rewriting the replies of `path`.
  std::function<void(std::optional<Strain>)> strainAddress = {};
};

// The failure notice most screens raise: it slides in shortly after the
// failure, on the virtual clock.
inline bool failureNoticeShown(VirtualClockDriver& clock) {
  clock.advance(NetworkFailedNotice::kShowDelay + 0.1);
  return NetworkFailedNotice::shared().isShowing();
}

// Strains the screen's reply: the request must fail within its deadline
// with one failure line saying why, the screen must say so, the main
// thread and memory stay within bounds, and once the service answers
// normally the screen's next ask shows the real reply.
inline void runStrained(DemoService& service, const Screen& screen, Strain strain) {
  const std::string what = screen.name + (strain == Strain::GzipBomb ? ", a gzip bomb" : ", a byte a second");
  SCOPED_TRACE(what);
  const double deadline = HttpKindBounds::of(screen.kind).deadlineSeconds;
  if (screen.strainAddress) {
    screen.strainAddress(strain);
  } else if (strain == Strain::GzipBomb) {
    bombReplies(service, screen.path);
  } else {
    trickleReplies(service, screen.path);
  }
  if (::testing::Test::HasFatalFailure()) return;

  NetworkFailedNotice::shared().resetForTesting();  // a notice seen now is this case's
  OutsideBounds::reset();
  std::optional<FailureLineCheck::Capture> capture(std::in_place);
  const auto started = std::chrono::steady_clock::now();
  screen.ask(deadline + 15);
  const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  const auto lines =
      failureLines(*capture, screen.requestName, strain == Strain::GzipBomb ? "longer than the limit" : "timed out");
  std::string all;
  for (const auto& line : capture->lines) all += "\n  " + line;
  capture.reset();
  EXPECT_EQ(lines.size(), 1u) << "lines:" << all;
  if (!screen.strainAddress) {
    EXPECT_GE(std::stoul("0" + HostileReplies::serviceGet(service, "/test/rewrite/applied")), 1u)
        << "the reply was not strained";
  }
  EXPECT_LE(took, deadline + 2);
  EXPECT_TRUE(screen.showsFailure());
  expectWithinBounds(what);

  if (screen.strainAddress) {
    screen.strainAddress(std::nullopt);
  } else {
    clearRewrite(service);
  }
  capture.emplace();
  screen.ask(deadline);
  EXPECT_TRUE(screen.showsReply()) << "a retry once the service answers normally";
  for (const auto& line : capture->lines) EXPECT_NE(line.rfind(screen.requestName + ": ", 0), 0u) << line;
  capture.reset();
  if (screen.close) screen.close();
}

}  // namespace TransportBounds
