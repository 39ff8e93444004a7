/*
 * Changes JSON replies on their way out according to one rule that is set at run time and shared
 * by all requests. setJsonBody calls rewriteJsonReply after filling the body; if the request's
 * path matches, the rule is copied and the body is replaced, swapped for a transport reply, or
 * only watched. The original body and a count of changes are kept for later reading. Each access
 * to that shared state takes its mutex, but the changed body is built outside it.
 */
#include "JsonReplyRewrite.h"

#include <mutex>

#include "Catalogue.h"
#include "HostileTransport.h"
#include "RecordingServer.h"

namespace {

struct RewriteState {
  std::mutex mutex;
  bool set = false;
  ReplyRewrite rewrite;
  std::size_t applied = 0;
  std::string lastOriginal;
};

RewriteState& rewriteState() {
  static RewriteState state;
  return state;
}

// The query is ignored. A wanted path ending in "/" matches all paths below it, so "/a/" takes
// "/a/b?x=1"; otherwise the match is exact, and "/a" takes "/a?x=1" but not "/a/b".
bool rewritePathMatches(const std::string& wanted, const std::string& target) {
  const std::string path = target.substr(0, target.find('?'));
  if (!wanted.empty() && wanted.back() == '/') return path.rfind(wanted, 0) == 0;
  return path == wanted;
}

// A string no reply holds, put where the new value goes and then replaced by
// its text, so the value may be any bytes (10,000 levels deep, 10 MB long)
// without being parsed here.
constexpr char kRewriteMark[] = "\x01kolulumeta-rewrite\x01";
constexpr char kRewriteMarkDumped[] = "\"\\u0001kolulumeta-rewrite\\u0001\"";

// Numbers sent as strings count as numbers for EveryNumber: "123" does, while "", "-1" and "1.5"
// do not.
bool isDigitString(const ServiceJson& value) {
  if (!value.is_string()) return false;
  const auto& text = value.get_ref<const std::string&>();
  return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

std::string dumpedValue(const ServiceJson& value) {
  return value.dump(-1, ' ', false, ServiceJson::error_handler_t::replace);
}

// Writes `value` as JSON text with a change made all through it (the
// kinds that need no pointer). Replies are shallow, so recursion is fine.
void writeChanged(const ServiceJson& value, const ReplyRewrite& rewrite, std::string& out) {
  using Kind = ReplyRewrite::Kind;
  if (rewrite.kind == Kind::EveryNumber && (value.is_number() || isDigitString(value))) {
    out += rewrite.text;
  } else if (rewrite.kind == Kind::BadUtf8 && value.is_string()) {
    std::string text = dumpedValue(value);
    // Puts the byte just before the closing quote, after dumping, because dumpedValue would have
    // replaced it with U+FFFD. Object keys are left alone.
    text.insert(text.size() - 1, "\xff");
    out += text;
  } else if (value.is_object()) {
    out += '{';
    bool first = true;
    for (auto it = value.begin(); it != value.end(); ++it) {
      const std::string key = dumpedValue(ServiceJson(it.key()));
      if (!first) out += ',';
      first = false;
      // The changed member goes before the real one: {"a":1} with the text 0 becomes
      // {"a":0,"a":1}, so a reader that keeps the last duplicate still sees the real value.
      if (rewrite.kind == Kind::DuplicateKeys) out += key + ':' + rewrite.text + ',';
      out += key + ':';
      writeChanged(it.value(), rewrite, out);
    }
    out += '}';
  } else if (value.is_array()) {
    out += '[';
    for (std::size_t i = 0; i < value.size(); ++i) {
      if (i) out += ',';
      writeChanged(value[i], rewrite, out);
    }
    out += ']';
  } else {
    out += dumpedValue(value);
  }
}

// The changed body, or nothing when the pointer is not in the reply.
std::optional<std::string> rewrittenBody(const ReplyRewrite& rewrite, const std::string& body) {
  // Comes before parsing, so it also works on a body that is not JSON.
  if (rewrite.kind == ReplyRewrite::Kind::Body) return rewrite.text;
  ServiceJson reply = ServiceJson::parse(body, nullptr, false);
  if (reply.is_discarded()) return std::nullopt;
  if (rewrite.kind == ReplyRewrite::Kind::EveryNumber || rewrite.kind == ReplyRewrite::Kind::DuplicateKeys ||
      rewrite.kind == ReplyRewrite::Kind::BadUtf8) {
    std::string text;
    writeChanged(reply, rewrite, text);
    return text;
  }
  ServiceJson::json_pointer pointer;
  try {
    pointer = ServiceJson::json_pointer(rewrite.pointer);
  } catch (const ServiceJson::exception&) {
    return std::nullopt;
  }
  // The empty pointer means the whole document, which has no parent or last token for Remove to
  // use, so it is refused for all the pointer kinds.
  if (pointer.empty() || !reply.contains(pointer)) return std::nullopt;
  switch (rewrite.kind) {
    case ReplyRewrite::Kind::Value: {
      reply[pointer] = kRewriteMark;
      std::string text = reply.dump(-1, ' ', false, ServiceJson::error_handler_t::replace);
      const auto at = text.find(kRewriteMarkDumped);
      if (at == std::string::npos) return std::nullopt;
      // The text goes in unparsed, so the result need not be valid JSON: {"a":1} with pointer /a
      // and text [[ becomes {"a":[[}. The -1 leaves out the terminating zero.
      text.replace(at, sizeof kRewriteMarkDumped - 1, rewrite.text);
      return text;
    }
    case ReplyRewrite::Kind::Remove: {
      auto& parent = reply[pointer.parent_pointer()];
      const std::string last = pointer.back();
      if (parent.is_object()) {
        parent.erase(last);
      } else if (parent.is_array()) {
        // The pointer was found in the reply, so its last token is a valid index here. Later
        // elements move down by one.
        parent.erase(static_cast<std::size_t>(std::stoul(last)));
      }
      return reply.dump(-1, ' ', false, ServiceJson::error_handler_t::replace);
    }
    case ReplyRewrite::Kind::Repeat: {
      auto& array = reply[pointer];
      if (!array.is_array() || array.empty()) return std::nullopt;
      // Copied, since the next line destroys the elements. [1,2] with a count of 3 becomes
      // [1,1,1], and a count of 0 leaves an empty array.
      const ServiceJson first = array.front();
      array = ServiceJson::array();
      for (std::size_t i = 0; i < rewrite.count; ++i) array.push_back(first);
      return reply.dump(-1, ' ', false, ServiceJson::error_handler_t::replace);
    }
    default:
      return std::nullopt;
  }
}

}  // namespace

// Replaces any earlier rule and restarts the count and the kept original, so that what is read
// afterwards starts afresh with this rule.
void setReplyRewrite(ReplyRewrite rewrite) {
  auto& state = rewriteState();
  std::lock_guard lock(state.mutex);
  state.set = true;
  state.rewrite = std::move(rewrite);
  state.applied = 0;
  state.lastOriginal.clear();
}

void clearReplyRewrite() {
  auto& state = rewriteState();
  std::lock_guard lock(state.mutex);
  state.set = false;
  state.rewrite = {};
  state.applied = 0;
  state.lastOriginal.clear();
}

std::size_t replyRewritesApplied() {
  auto& state = rewriteState();
  std::lock_guard lock(state.mutex);
  return state.applied;
}

std::string lastRewrittenOriginal() {
  auto& state = rewriteState();
  std::lock_guard lock(state.mutex);
  return state.lastOriginal;
}

void rewriteJsonReply(httplib::Response& res) {
  auto& state = rewriteState();
  ReplyRewrite rewrite;
  {
    std::lock_guard lock(state.mutex);
    if (!state.set || !rewritePathMatches(state.rewrite.path, RecordingServer::requestTarget())) return;
    // Works on a copy, so that building a large body does not hold up other replies at the lock.
    rewrite = state.rewrite;
  }
  // Saved first, because each kind except Watch may overwrite or clear the body.
  std::string original = res.body;
  std::optional<std::string> body;
  if (rewrite.kind == ReplyRewrite::Kind::Gzip) {
    // A type the server leaves uncompressed, so the bomb goes out as made.
    HostileTransport::sendGzipBomb(res, "application/json; charset=utf-8");
    // Only marks the reply as changed for the count below; the body itself is already set.
    body = "";
  } else if (rewrite.kind == ReplyRewrite::Kind::Trickle) {
    HostileTransport::sendTrickle(res, original, "application/json; charset=utf-8",
                                  rewrite.count ? static_cast<double>(rewrite.count) : 1.0);
    body = "";
  } else if (rewrite.kind != ReplyRewrite::Kind::Watch) {
    body = rewrittenBody(rewrite, res.body);
    // The optional still holds a value after the move, so the check at the end still counts this
    // reply.
    if (body) res.body = std::move(*body);
  }
  // The original and the count change together once the reply is made, so a
  // test that sees the original also sees the count.
  std::lock_guard lock(state.mutex);
  state.lastOriginal = std::move(original);
  // Watch, and a rule that could not be applied, leave this empty: the original is recorded but
  // not counted.
  if (body) ++state.applied;
}
