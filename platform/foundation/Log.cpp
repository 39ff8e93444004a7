#include "Log.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {
struct LogState {
  std::mutex mutex;
  Log::Sink sink;
  LogLevel level = LogLevel::Info;
  LogState() {
    const char* env = std::getenv("KOLULUMETA_LOG");
    if (env && std::strcmp(env, "debug") == 0) level = LogLevel::Debug;
  }
};

LogState& state() {
  static auto* s = new LogState();
  return *s;
}

const char* levelName(LogLevel level) {
  switch (level) {
    case LogLevel::Debug: return "debug";
    case LogLevel::Info: return "info";
    case LogLevel::Warn: return "warn";
    case LogLevel::Error: return "error";
  }
  return "?";
}
}  // namespace

LogLine::~LogLine() {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  if (level_ < s.level) return;
  const std::string text = stream_.str();
  if (s.sink) {
    s.sink(level_, text);
  } else {
    std::fprintf(stderr, "[%s] %s\n", levelName(level_), text.c_str());
  }
}

namespace Log {
LogLine debug() { return LogLine(LogLevel::Debug); }
LogLine info() { return LogLine(LogLevel::Info); }
LogLine warn() { return LogLine(LogLevel::Warn); }
LogLine error() { return LogLine(LogLevel::Error); }

void setLevel(LogLevel level) {
  std::lock_guard lock(state().mutex);
  state().level = level;
}

void setSink(Sink sink) {
  std::lock_guard lock(state().mutex);
  state().sink = std::move(sink);
}
}  // namespace Log
