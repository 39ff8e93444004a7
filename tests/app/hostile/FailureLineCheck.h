#pragma once
// The warning lines a failed request leaves: captured while a case runs,
// then checked. A failure must leave exactly one line naming the request
// ("<name>: METHOD address failed (why)"), saying why, with no query in the
// address, and no line may hold a secret (the device token, the login
// token).

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>
#include <vector>

#include "common/Utils.h"
#include "foundation/Log.h"
#include "foundation/NSUserDefaults.h"
#include "shell/AppContext.h"
#include "shell/KoluDravo.h"

namespace FailureLineCheck {

// A device token the common headers carry to the service's hosts.
inline constexpr char kDeviceToken[] = "devtok-5e3cf1a9c0ffee";
inline void setDeviceToken() {
  NSUserDefaults::standardUserDefaults().setString(kDeviceToken, AppDeviceTokenDefaultsKey);
}
inline void clearDeviceToken() { NSUserDefaults::standardUserDefaults().removeObjectForKey(AppDeviceTokenDefaultsKey); }

// The login's token (the service's "client-token" and Dravo's access token).
inline std::string loginToken() { return AppContext::sharedContext()->koludravo()->accessToken().value_or(""); }

// Why the request failed: a garbage body, or no answer at all.
enum class Why { NotJsonObject, NoConnection };

struct Case {
  const char* what;
  Why why;
};
inline const Case kCases[] = {{"garbage reply", Why::NotJsonObject}, {"service stopped", Why::NoConnection}};

inline bool containsNoCase(std::string text, std::string part) {
  auto lower = [](std::string& s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  };
  lower(text);
  lower(part);
  return text.find(part) != std::string::npos;
}

// Captures every line logged while it lives.
class Capture {
 public:
  Capture() {
    Log::setSink([this](LogLevel, std::string_view line) { lines.emplace_back(line); });
  }
  ~Capture() { Log::setSink({}); }
  Capture(const Capture&) = delete;
  Capture& operator=(const Capture&) = delete;

  void expectOneLine(const std::string& name, Why why, const std::vector<std::string>& secrets) const {
    std::vector<std::string> named;
    for (const auto& line : lines) {
      if (line.rfind(name + ": ", 0) == 0) named.push_back(line);
    }
    std::string all;
    for (const auto& line : lines) all += "\n  " + line;
    ASSERT_EQ(named.size(), 1u) << "lines:" << all;
    const std::string& line = named.front();
    EXPECT_NE(line.find(" failed ("), std::string::npos) << line;
    EXPECT_EQ(line.find('?'), std::string::npos) << "no query: " << line;
    if (why == Why::NotJsonObject) {
      EXPECT_TRUE(containsNoCase(line, "not a JSON object") || containsNoCase(line, "not JSON")) << line;
    } else {
      EXPECT_TRUE(containsNoCase(line, "connect")) << line;
    }
    for (const auto& secret : secrets) {
      if (secret.empty()) continue;
      for (const auto& any : lines) EXPECT_EQ(any.find(secret), std::string::npos) << secret << " in " << any;
    }
  }

  std::vector<std::string> lines;
};

}  // namespace FailureLineCheck
