#pragma once
// Replies that strain the transport, for the screens' hostile tests: the
// demo service's rewrite serves a path's reply as a gzip body that decodes
// to a gigabyte, or trickled a byte a second; its /test/bomb and
// /test/trickle serve pictures the same ways. Each case must keep the main
// thread answering (no stretch past OutsideBounds' limit) and memory under
// its limit, measured from OutsideBounds::reset().

#include <gtest/gtest.h>

#include <iostream>
#include <string>
#include <vector>

#include "DemoService.h"
#include "FailureLineCheck.h"
#include "HostileReplyTable.h"
#include "OutsideBounds.h"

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

}  // namespace TransportBounds
