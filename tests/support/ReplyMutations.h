#pragma once
// Hostile replies made from a real one: for each JSON pointer of the reply's
// records, the key removed, its value swapped for another type, extreme
// numbers, long digit strings, far-future times; for a sample of them, values
// nested 10,000 deep, 512 KB and 10 MB strings, arrays repeated 5,000 times;
// and whole bodies that are no reply at all. Each mutation is what the demo
// service's /test/rewrite applies to the replies of one path.
//
//   auto cases = ReplyMutations::make(realReply, {.maxCases = 150});
//   for (const auto& m : cases) service->postForm(role, m.rewriteTarget(path), m.text);

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "foundation/NSURL.h"
#include "foundation/Types.h"

namespace ReplyMutations {

struct Mutation {
  std::string kind;     // "body", "value", "remove" or "repeat" (the service's kinds)
  std::string pointer;  // JSON pointer into the reply ("" for whole bodies)
  std::string text;     // the new body or the value's JSON text
  std::size_t count = 0;
  std::string label;  // what it is, for messages ("/data/0/id = int64 max")

  // The /test/rewrite target that sets this mutation for replies of `path`.
  std::string rewriteTarget(const std::string& path) const {
    const auto& reserved = NSURL::reservedForQueryValue();
    std::string target = "/test/rewrite?path=" + NSURL::percentEscape(path, reserved) + "&kind=" + kind;
    if (!pointer.empty()) target += "&pointer=" + NSURL::percentEscape(pointer, reserved);
    if (count) target += "&count=" + std::to_string(count);
    return target;
  }
  // The value's text is a number of at least `limit`, bare or as a string
  // of digits (times far ahead).
  bool isNumberAtLeast(double limit) const {
    if (kind != "value" || text.empty() || text.size() > 48) return false;
    std::string number = text;
    if (number.size() >= 2 && number.front() == '"' && number.back() == '"')
      number = number.substr(1, number.size() - 2);
    if (number.empty() || (number.front() != '-' && (number.front() < '0' || number.front() > '9'))) return false;
    try {
      return std::stod(number) >= limit;
    } catch (...) {
      return false;
    }
  }
  bool isLongString() const { return kind == "value" && text.size() >= (1u << 20) && text.front() == '"'; }
  bool isNotObject() const { return kind == "value" && !text.empty() && text.front() != '{'; }
  // The pointer's last token.
  std::string key() const {
    const auto slash = pointer.rfind('/');
    return slash == std::string::npos ? pointer : pointer.substr(slash + 1);
  }
};

struct Limits {
  std::size_t maxCases = 150;
  // Pointers that also get the heavy values (deep nesting, 1 and 10 MB
  // strings, arrays 5,000 long), sampled evenly.
  std::size_t heavyPointers = 4;
  // Keys whose pointers always keep their cheap values (records themselves,
  // array elements, always do).
  std::vector<std::string> keys = {};
};

inline std::string nested(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }
// One word with no place to break, `bytes` long, as a JSON string.
inline std::string longWord(std::size_t bytes) { return "\"" + std::string(bytes, 'W') + "\""; }

// Every pointer under `value`: arrays give their first and last element
// (records of one list are alike); object keys are kept in order.
inline void collectPointers(const Json& value, const std::string& at, std::vector<std::string>& out) {
  if (!at.empty()) out.push_back(at);
  if (value.is_object()) {
    for (auto it = value.begin(); it != value.end(); ++it) {
      std::string token = it.key();
      for (std::size_t i = 0; i < token.size(); ++i) {
        if (token[i] == '~')
          token.replace(i++, 1, "~0");
        else if (token[i] == '/')
          token.replace(i++, 1, "~1");
      }
      collectPointers(it.value(), at + "/" + token, out);
    }
  } else if (value.is_array() && !value.empty()) {
    collectPointers(value.front(), at + "/0", out);
    if (value.size() > 1) collectPointers(value.back(), at + "/" + std::to_string(value.size() - 1), out);
  }
}

// The pointers of every value whose key is `key`.
inline std::vector<std::string> pointersOf(const Json& reply, const std::string& key) {
  std::vector<std::string> all;
  std::vector<std::string> out;
  collectPointers(reply, "", all);
  for (const auto& p : all)
    if (p.size() > key.size() && p.compare(p.size() - key.size() - 1, std::string::npos, "/" + key) == 0)
      out.push_back(p);
  return out;
}

// `count` of `items`, spread evenly, in order.
template <class T>
std::vector<T> spread(const std::vector<T>& items, std::size_t count) {
  if (items.size() <= count) return items;
  std::vector<T> out;
  for (std::size_t i = 0; i < count; ++i) out.push_back(items[i * items.size() / count]);
  return out;
}

inline std::vector<Mutation> wholeBodies() {
  return {
      {"body", "", "", 0, "empty body"},
      {"body", "", "<html><body>502 Bad Gateway</body></html>", 0, "an HTML page"},
      {"body", "", "{\"data\":[{\"id\":", 0, "cut short"},
      {"body", "", "null", 0, "null"},
      {"body", "", "[]", 0, "an array"},
      {"body", "", "{}", 0, "an empty object"},
      {"body", "", "\"text\"", 0, "a string"},
      {"body", "", "1e999", 0, "a number past double"},
      {"body", "", std::string("\xff\xfe\x00\x01", 4) + "\x80garbage", 0, "binary garbage"},
      {"body", "", nested(10000), 0, "nested 10,000 deep"},
  };
}

// The cheap values for a pointer whose value is `original`.
inline std::vector<std::pair<std::string, std::string>> swaps(const Json& original) {
  std::vector<std::pair<std::string, std::string>> out;
  if (!original.is_string()) out.emplace_back("\"x\"", "a string");
  if (!original.is_number()) out.emplace_back("7", "a number");
  if (!original.is_boolean()) out.emplace_back("true", "a bool");
  if (!original.is_null()) out.emplace_back("null", "null");
  if (!original.is_array()) out.emplace_back("[1,\"x\",{}]", "an array");
  if (!original.is_object()) out.emplace_back("{\"k\":1}", "an object");
  if (original.is_object() || original.is_array()) return out;
  out.emplace_back("9223372036854775807", "int64 max");
  out.emplace_back("-9223372036854775808", "int64 min");
  out.emplace_back("18446744073709551615", "uint64 max");
  out.emplace_back("1e308", "1e308");
  out.emplace_back("-1", "negative");
  out.emplace_back("0.5", "a fraction");
  out.emplace_back("123456789012345678901234567890", "30 digits");
  out.emplace_back("\"123456789012345678901234567890123456789\"", "digits as a string");
  out.emplace_back("6000000000000000", "time 6e15");
  out.emplace_back("\"\"", "an empty string");
  return out;
}

// Adds `m` unless the table already tries that kind at that pointer.
inline void addOnce(std::vector<Mutation>& cases, Mutation m) {
  for (const auto& c : cases)
    if (c.kind == m.kind && c.pointer == m.pointer && c.count == m.count && c.text.size() == m.text.size()) return;
  cases.push_back(std::move(m));
}

inline std::vector<Mutation> make(const Json& reply, const Limits& limits = {}) {
  std::vector<Mutation> cases = wholeBodies();
  std::vector<std::string> pointers;
  collectPointers(reply, "", pointers);
  // Heavy values first on a sample of pointers, so that a cap keeps them.
  std::vector<std::string> heavy;
  for (const auto& p : pointers) {
    if (reply.at(Json::json_pointer(p)).is_string() || reply.at(Json::json_pointer(p)).is_array()) heavy.push_back(p);
  }
  for (const auto& p : spread(heavy, limits.heavyPointers)) {
    const Json& value = reply.at(Json::json_pointer(p));
    cases.push_back({"value", p, nested(10000), 0, p + " = nested 10,000 deep"});
    if (value.is_array()) {
      cases.push_back({"repeat", p, "", 5000, p + " = first element 5,000 times"});
    } else {
      cases.push_back({"value", p, longWord(512u << 10), 0, p + " = 512 KB word"});
      cases.push_back({"value", p, longWord(10u << 20), 0, p + " = 10 MB word"});
    }
  }
  // Cheap values on as many pointers as the cap leaves room for: records
  // (array elements) and the named keys first, the rest sampled evenly.
  std::vector<std::vector<Mutation>> first;
  std::vector<std::vector<Mutation>> rest;
  for (const auto& p : pointers) {
    std::vector<Mutation> own{{"remove", p, "", 0, p + " removed"}};
    for (const auto& [text, name] : swaps(reply.at(Json::json_pointer(p))))
      own.push_back({"value", p, text, 0, p + " = " + name});
    const std::string key = own.front().key();
    const bool element =
        !key.empty() && std::all_of(key.begin(), key.end(), [](char c) { return c >= '0' && c <= '9'; });
    const bool named = std::find(limits.keys.begin(), limits.keys.end(), key) != limits.keys.end();
    (element || named ? first : rest).push_back(std::move(own));
  }
  std::size_t room = limits.maxCases > cases.size() ? limits.maxCases - cases.size() : 0;
  for (auto* group : {&first, &rest}) {
    // Every pointer keeps its removal and swaps while room allows; past
    // that, pointers are sampled evenly.
    std::size_t keep = group->size();
    std::size_t size = 0;
    for (const auto& own : *group) size += own.size();
    while (keep > 0 && size > room) {
      keep = keep * 9 / 10;
      size = 0;
      for (const auto& own : spread(*group, keep)) size += own.size();
    }
    for (const auto& own : spread(*group, keep)) cases.insert(cases.end(), own.begin(), own.end());
    room -= size;
  }
  return cases;
}

}  // namespace ReplyMutations
