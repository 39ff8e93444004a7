#pragma once
// Replies whose content goes to extremes all through, run through a screen
// of the transport table: nesting 100,000 deep, bytes that are no UTF-8 in
// every string, every key twice, every number (and string of digits) at
// the edges of what numbers hold, and 10,000 records in the screen's list
// (or as many as a data reply's limit lets through).
// In each case the main thread and memory stay within bounds, the screen
// shows what it must (a failure for a reply it cannot read, the records of
// one it can), and its next ask once the service answers normally shows
// the real reply.

#include <algorithm>
#include <string>
#include <vector>

#include "TransportBounds.h"

namespace ExtremeReplies {

using ReplyMutations::Mutation;

// What the screen must show after the reply.
enum class Shows { Failure, Reply, Either };

struct Case {
  Mutation mutation;
  Shows shows;
};

// The pointer of the longest array of records (objects) in `reply`; ""
// when it has none.
inline std::string recordsPointer(const Json& reply) {
  std::vector<std::string> pointers;
  ReplyMutations::collectPointers(reply, "", pointers);
  std::string best;
  std::size_t most = 0;
  for (const auto& p : pointers) {
    const Json& value = reply.at(Json::json_pointer(p));
    if (value.is_array() && value.size() > most && value.front().is_object()) {
      best = p;
      most = value.size();
    }
  }
  return best;
}

// The screen's reply as the service gives it.
inline Json realReply(DemoService& service, const TransportBounds::Screen& screen) {
  HostileReplies::setRewrite(service, screen.path, {"watch", "", "", 0, "watch"});
  screen.ask(20);
  const Json reply = Json::parse(HostileReplies::serviceGet(service, "/test/rewrite/original"), nullptr, false);
  TransportBounds::clearRewrite(service);
  return reply;
}

// How many copies of a record of `recordBytes` a list gets: 10,000, or as
// many as keep the reply within three quarters of a data reply's limit (a
// longer one fails at the limit, which the transport table covers).
inline std::size_t manyRecords(std::size_t recordBytes) {
  const auto room = static_cast<std::size_t>(HttpKindBounds::of(HttpRequestKind::Data).maxBodyBytes) * 3 / 4;
  return std::min<std::size_t>(10000, room / std::max<std::size_t>(recordBytes, 1));
}

// Values that go to extremes all through the reply.
inline std::vector<Case> contentCases() {
  std::vector<Case> out = {
      {{"body", "", ReplyMutations::nested(100000), 0, "nested 100,000 deep"}, Shows::Failure},
      {{"badUtf8", "", "", 0, "a byte that is no UTF-8 in every string"}, Shows::Failure},
      {{"duplicateKeys", "", "null", 0, "every key twice, null first"}, Shows::Reply},
      {{"duplicateKeys", "", "[[]]", 0, "every key twice, an array first"}, Shows::Reply},
  };
  for (const char* number : {"1e308", "-1e308", "-1", "0", "9223372036854775808", "18446744073709551616",
                             "\"NaN\"", "\"Infinity\"", "\"-1e999\"", "\"0x7fffffff\""}) {
    out.push_back({{"everyNumber", "", number, 0, std::string("every number ") + number}, Shows::Either});
  }
  return out;
}

// The screen's longest list of records, its first record repeated 10,000
// times or as many as fit (none when the reply has no such list).
inline std::vector<Case> manyRecordsCases(const Json& reply) {
  const std::string recordsAt = recordsPointer(reply);
  if (recordsAt.empty()) return {};
  const Json& first = reply.at(Json::json_pointer(recordsAt)).front();
  const std::size_t count = manyRecords(first.dump().size());
  return {{{"repeat", recordsAt, "", count, recordsAt + " = its first record " + std::to_string(count) + " times"},
           Shows::Reply}};
}

inline void runCase(DemoService& service, const TransportBounds::Screen& screen, const Case& c) {
  const std::string what = screen.name + ", " + c.mutation.label;
  SCOPED_TRACE(what);
  HostileReplies::setRewrite(service, screen.path, c.mutation);
  if (::testing::Test::HasFatalFailure()) return;
  NetworkFailedNotice::shared().resetForTesting();  // a notice seen now is this case's
  OutsideBounds::reset();
  screen.ask(20);
  EXPECT_GE(std::stoul("0" + HostileReplies::serviceGet(service, "/test/rewrite/applied")), 1u)
      << "the reply was not changed";
  if (c.shows == Shows::Failure) {
    EXPECT_TRUE(screen.showsFailure());
  } else if (c.shows == Shows::Reply) {
    EXPECT_TRUE(screen.showsReply());
  }
  TransportBounds::expectWithinBounds(what);
  TransportBounds::clearRewrite(service);
  screen.ask(20);
  EXPECT_TRUE(screen.showsReply()) << "the real reply afterwards";
}

enum class Table { Content, ManyRecords };

inline void runTable(DemoService& service, const TransportBounds::Screen& screen, Table table) {
  const auto cases = table == Table::Content ? contentCases() : manyRecordsCases(realReply(service, screen));
  EXPECT_FALSE(cases.empty()) << screen.name << ": no list of records in its reply";
  for (const auto& c : cases) {
    runCase(service, screen, c);
    if (::testing::Test::HasFatalFailure()) break;
  }
  if (screen.close) screen.close();
}

}  // namespace ExtremeReplies
