#pragma once
// Logging with a stream interface. Values wrapped in Secret never reach the
// output: they print as a fixed mask. Control characters in anything printed
// are escaped, so every line stays one line.
//
//   Log::warn() << "login failed for " << userId << " token " << Secret(token);

#include <functional>
#include <sstream>
#include <string>
#include <string_view>

class Secret {
 public:
  explicit Secret(std::string value) : value_(std::move(value)) {}
  const std::string& reveal() const { return value_; }

 private:
  std::string value_;
};

enum class LogLevel { Debug = 0, Info = 1, Warn = 2, Error = 3 };

class LogLine {
 public:
  explicit LogLine(LogLevel level) : level_(level) {}
  LogLine(const LogLine&) = delete;
  LogLine& operator=(const LogLine&) = delete;
  ~LogLine();

  template <typename T>
  LogLine& operator<<(const T& value) {
    stream_ << value;
    return *this;
  }
  LogLine& operator<<(const Secret&) {
    stream_ << "******";
    return *this;
  }

 private:
  LogLevel level_;
  std::ostringstream stream_;
};

namespace Log {
using Sink = std::function<void(LogLevel, std::string_view)>;

LogLine debug();
LogLine info();
LogLine warn();
LogLine error();

// Lines below this level are dropped. Default: Info (KOLULUMETA_LOG=debug lowers it).
void setLevel(LogLevel level);
// Replaces the output (stderr by default); an empty sink restores stderr.
void setSink(Sink sink);
// What a line prints: backslash, C0 and C1 controls, DEL and the Unicode
// line and paragraph separators written as escapes (\\, \n, \r, \t,
// \x1b, \u0085, \u2028), so text from outside never splits or forges a line.
std::string escapeControlCharacters(std::string_view text);
}  // namespace Log
