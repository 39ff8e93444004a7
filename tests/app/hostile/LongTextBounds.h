#pragma once
// Long texts in a screen's labels: a 512 KB or 10 MB word, or 100,000
// combining marks on one letter, as one value of the screen's reply. A reply
// holding the 10 MB word is past a data reply's body limit and fails as a
// request; the 512 KB word reaches the labels. The screen opens and is
// drawn as the host draws it, and then answers a tap: drawing it and
// answering never keep the main thread busy for longer than OutsideBounds
// allows, and memory stays under its limit.

#include <gtest/gtest.h>

#include <iostream>
#include <string>
#include <vector>

#include "HostileReplyTable.h"
#include "OutsideBounds.h"
#include "host/HostRenderer.h"

namespace LongTexts {

using ReplyMutations::Mutation;

// 100,000 combining acute accents on one letter, as a JSON string.
inline std::string piledMarks() {
  std::string text = "\"a";
  for (int i = 0; i < 100000; ++i) text += "\xCC\x81";
  return text + "\"";
}

// A 512 KB and a 10 MB word in the first value of each key, and the piled
// marks in the first key's value.
inline std::vector<Mutation> cases(const Json& reply, const std::vector<std::string>& keys) {
  std::vector<Mutation> out;
  for (const auto& key : keys) {
    const auto pointers = ReplyMutations::pointersOf(reply, key);
    EXPECT_FALSE(pointers.empty()) << "no " << key << " in the reply";
    if (pointers.empty()) continue;
    const std::string& at = pointers.front();
    const bool firstKey = out.empty();
    out.push_back({"value", at, ReplyMutations::longWord(512u << 10), 0, at + " = 512 KB word"});
    out.push_back({"value", at, ReplyMutations::longWord(10u << 20), 0, at + " = 10 MB word"});
    if (firstKey) out.push_back({"value", at, piledMarks(), 0, at + " = 100,000 marks on one letter"});
  }
  return out;
}

inline void runBounded(DemoService& service, const HostileReplies::Screen& screen, const Mutation& m) {
  SCOPED_TRACE(m.label);
  HostileReplies::setRewrite(service, screen.path, m);
  if (::testing::Test::HasFatalFailure()) return;
  OutsideBounds::reset();
  screen.open();
  EXPECT_GE(std::stoul("0" + HostileReplies::serviceGet(service, "/test/rewrite/applied")), 1u)
      << "the reply was not changed";
  std::cout << "[ bounds   ] " << m.label << ": opening stretch " << OutsideBounds::longestMainThreadStretch()
            << " s\n";
  EXPECT_LE(OutsideBounds::longestMainThreadStretch(), OutsideBounds::kMaxMainThreadStretchSeconds)
      << "opening the screen";
  MainThreadStretch::reset();
  const double start = OutsideBounds::threadProcessorSeconds();
  EXPECT_TRUE(HostRenderer::renderScreen());
  const double drawSeconds = OutsideBounds::threadProcessorSeconds() - start;
  EXPECT_LE(drawSeconds, OutsideBounds::kMaxMainThreadStretchSeconds) << "drawing the screen";
  // A tap that asks again gets the real reply.
  HostileReplies::serviceGet(service, "/test/rewrite/clear");
  screen.answersTap();
  EXPECT_LE(OutsideBounds::longestMainThreadStretch(), OutsideBounds::kMaxMainThreadStretchSeconds)
      << "answering the tap";
  EXPECT_LE(OutsideBounds::peakResidentBytes(), OutsideBounds::kMaxResidentBytes);
  screen.close();
}

inline void runBoundedTable(DemoService& service, const HostileReplies::Screen& screen, const std::vector<Mutation>& table) {
  EXPECT_FALSE(table.empty());
  for (const auto& m : table) {
    runBounded(service, screen, m);
    if (::testing::Test::HasFatalFailure()) break;
  }
}

}  // namespace LongTexts
