/*
 * Collects one message per LogLine and writes it when the line object is destroyed, which for a
 * chained call is the end of the statement. The destructor drops messages under the level, escapes
 * the rest and passes them to the sink, or to stderr when no sink is set. Level and sink sit in
 * one shared state behind one mutex, so lines from several threads come out one at a time.
 */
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
  // Never deleted, so code that logs while static objects are being destroyed still finds a usable
  // state.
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

namespace Log {
std::string escapeControlCharacters(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    switch (c) {
      // The backslash itself is doubled, so a literal \n in the text stays distinct from an
      // escaped line break.
      case '\\': out += "\\\\"; continue;
      case '\n': out += "\\n"; continue;
      case '\r': out += "\\r"; continue;
      case '\t': out += "\\t"; continue;
      default: break;
    }
    if (c < 0x20 || c == 0x7F) {
      out += "\\x";
      // High digit first: 0x1B gives 1 and b, printed as \x1b.
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
      continue;
    }
    // C1 controls (U+0080..U+009F, next line among them) and the line and
    // paragraph separators, which some viewers also take for line breaks.
    if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
        static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
      const auto code = static_cast<unsigned char>(text[i + 1]);
      out += "\\u00";
      out += kHex[code >> 4];
      out += kHex[code & 0xF];
      ++i;
      continue;
    }
    if (c == 0xE2 && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x80 &&
        (static_cast<unsigned char>(text[i + 2]) == 0xA8 || static_cast<unsigned char>(text[i + 2]) == 0xA9)) {
      out += static_cast<unsigned char>(text[i + 2]) == 0xA8 ? "\\u2028" : "\\u2029";
      i += 2;
      continue;
    }
    out += static_cast<char>(c);
  }
  return out;
}
}  // namespace Log

LogLine::~LogLine() {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  if (level_ < s.level) return;
  // Values from outside (entry names, URLs, server messages) may hold line
  // breaks or terminal controls: one call is always one line.
  const std::string text = Log::escapeControlCharacters(stream_.str());
  if (s.sink) {
    // The sink runs with the lock held, so it must not log or set the level or sink itself: that
    // would lock the same std::mutex twice on one thread.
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
