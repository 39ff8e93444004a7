// Query strings of the in-house request layer: values escaped and keys not,
// pairs in the dictionary's order, and the "?" rules of both builders.

#include <gtest/gtest.h>

#include "QuoralSDK/URLHelper.h"

namespace {

// Both builders get the same base and parameters, and each row holds the two results side by side.
// They differ only in escaping: for the value "a b&c=d/e?f", getURL writes a%20b%26c%3Dd%2Fe%3Ff,
// while getURLAddQueryParameters joins it as it stands.
TEST(URLHelperTest, QueriesFromDictionaries) {
  struct Case {
    std::string name, base;
    Json parameters;
    std::string query, added;  // getURL and getURLAddQueryParameters
  };
  const std::vector<Case> cases = {
      {"no parameters", "http://h/p", Json::object(), "http://h/p", "http://h/p"},
      {"not a dictionary", "http://h/p", Json(), "http://h/p", "http://h/p"},
      {"pairs in order", "http://h/p", Json::parse(R"({"b":"2","a":"1"})"), "http://h/p?b=2&a=1",
       "http://h/p?b=2&a=1"},
      {"values escaped, keys not", "http://h/p", Json::parse(R"({"k y":"a b&c=d/e?f"})"),
       "http://h/p?k y=a%20b%26c%3Dd%2Fe%3Ff", "http://h/p?k y=a b&c=d/e?f"},
      {"reserved set and non-ASCII", "", Json::parse(R"({"v":";:@$+{}<>,漫"})"),
       "?v=%3B%3A%40%24%2B%7B%7D%3C%3E%2C%E6%BC%AB", "?v=;:@$+{}<>,漫"},
      {"percent and hash arrive as given", "", Json::parse(R"({"v":"50%#top"})"), "?v=50%25%23top",
       "?v=50%#top"},
      {"numbers as text", "http://h/p", Json::parse(R"({"page":2,"ok":true})"), "http://h/p?page=2&ok=true",
       "http://h/p?page=2&ok=true"},
      {"a base with a query still gets a question mark", "http://h/p?x=1", Json::parse(R"({"y":"2"})"),
       "http://h/p?x=1?y=2", "http://h/p?x=1?y=2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(URLHelper::getURL(c.base, c.parameters), c.query);
    EXPECT_EQ(URLHelper::getURLAddQueryParameters(c.base, c.parameters), c.added);
  }
  // With false as the last argument no "?" is written, so the base "b" runs straight into the
  // first pair: "b" + "x=1" + "&y=2". The "&" between pairs stays.
  EXPECT_EQ(URLHelper::_queryStringWithBase("b", Json::parse(R"({"x":"1","y":"2"})"), false), "bx=1&y=2");
}

TEST(URLHelperTest, AddressesFromRepliesAreCappedBeforeTheyAreJoined) {
  const std::size_t limit = URLHelper::kReplyAddressLimit;
  const std::string base = "http://h/c";
  struct Case {
    std::string name;
    std::string tail;  // joined after base + "/"
    bool kept;
  };
  // The limit covers the whole address, base and slash included. The base is 10 bytes, so a tail
  // of limit - 11 gives 10 + 1 + (limit - 11) = limit and is kept, and one byte more is refused.
  const std::vector<Case> cases = {
      {"an ordinary address", "1001_m.jpg", true},
      {"empty name", "", true},
      {"exactly at the limit", std::string(limit - base.size() - 1, 'a'), true},
      {"one byte over", std::string(limit - base.size(), 'a'), false},
      {"megabytes", std::string(std::size_t{1} << 20, 'a'), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // An address over the limit becomes an empty string and is not cut short. The list of parts
    // and the single string below must agree on every row.
    EXPECT_EQ(URLHelper::addressFromReply({base, "/", c.tail}), c.kept ? base + "/" + c.tail : "");
    EXPECT_EQ(URLHelper::addressFromReply(base + "/" + c.tail), c.kept ? base + "/" + c.tail : "");
  }
}

}  // namespace
