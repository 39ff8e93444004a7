#pragma once
// Runs a table of hostile replies through one screen: the demo service
// changes the replies of the screen's path (/test/rewrite), the screen is
// opened through the client's real HTTP path and waits for its answer, and
// then it must still answer a tap through the touch path and the run loop
// must still turn. A crash ends the program; a hang is caught by the test's
// time limit.

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "DemoService.h"
#include "ReplyMutations.h"
#include "foundation/Dispatch.h"
#include "foundation/NSRunLoop.h"

namespace HostileReplies {

using ReplyMutations::Mutation;

struct Screen {
  std::string path;                  // the replies changed (a "/"-ended path covers what is under it)
  std::function<void()> open;        // opens the screen and waits for its reply
  std::function<void()> answersTap;  // taps through the UI driver and expects the tap's effect
  std::function<void()> close;       // leaves no screen behind
};


inline std::string serviceGet(DemoService& service, const std::string& target) {
  auto reply = service.get(DemoRole::Api, target);
  EXPECT_TRUE(reply.ok() && reply->status == 200) << target;
  return reply.ok() ? reply->body : "";
}

inline void setRewrite(DemoService& service, const std::string& path, const Mutation& m) {
  auto reply = service.post(DemoRole::Api, m.rewriteTarget(path), m.text);
  ASSERT_TRUE(reply.ok() && reply->status == 200)
      << m.label << ": " << (reply.ok() ? reply->head + reply->body : reply.error().message);
}

// The reply the screen gets from the service as it stands.
inline Json realReply(DemoService& service, const Screen& screen) {
  setRewrite(service, screen.path, {"watch", "", "", 0, "watch"});
  screen.open();
  screen.close();
  const Json reply = Json::parse(serviceGet(service, "/test/rewrite/original"), nullptr, false);
  serviceGet(service, "/test/rewrite/clear");
  EXPECT_TRUE(reply.is_object() || reply.is_array()) << "no reply reached " << screen.path;
  return reply;
}

// Work posted to the main queue runs: the run loop still turns.
inline bool runLoopTurns() {
  bool ran = false;
  Dispatch::asyncMain([&ran] { ran = true; });
  NSRunLoop::main().drain();
  return ran;
}

inline void runCase(DemoService& service, const Screen& screen, const Mutation& m) {
  SCOPED_TRACE(m.label);
  if (std::getenv("KL_HOSTILE_TRACE")) std::cerr << "case " << m.label << "\n";
  setRewrite(service, screen.path, m);
  if (::testing::Test::HasFatalFailure()) return;
  screen.open();
  EXPECT_GE(std::stoul("0" + serviceGet(service, "/test/rewrite/applied")), 1u) << "the reply was not changed";
  EXPECT_TRUE(runLoopTurns());
  screen.answersTap();
  screen.close();
  serviceGet(service, "/test/rewrite/clear");
}

// Runs every case; returns how many ran.
inline std::size_t runTable(DemoService& service, const Screen& screen, const std::vector<Mutation>& cases) {
  std::size_t ran = 0;
  for (const auto& m : cases) {
    runCase(service, screen, m);
    ++ran;
    if (::testing::Test::HasFatalFailure()) break;
  }
  std::cout << "[ hostile  ] " << screen.path << ": " << ran << " cases\n";
  return ran;
}

}  // namespace HostileReplies
