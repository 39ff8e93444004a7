/*
 * Pins down how NSURL splits, escapes and builds URLs, mainly by running tables of inputs against
 * expected results. Parsing is strict, so malformed text gives an empty optional, whereas
 * percentUnescape is lenient and leaves broken escapes in place. The path and query getters return
 * text still escaped, while lastPathComponent, parseQuery and filePath return it decoded. The
 * tests share no state.
 */
#include <gtest/gtest.h>

#include "foundation/NSURL.h"

namespace {
// A missing scheme, host, path, query or fragment is expected as an empty string. The port is an
// optional, and a colon with no digits after it also counts as no port.
struct ParseCase {
  const char* text;
  const char* scheme;
  const char* host;
  std::optional<int> port;
  const char* path;
  const char* query;
  const char* fragment;
};

TEST(NSURL, ParsesComponents) {
  const ParseCase cases[] = {
      {"http://api.example.com:8080/qz/comic?id=5&uid=#top", "http", "api.example.com", 8080, "/qz/comic", "id=5&uid=", "top"},
      {"HTTPS://Host.Example/", "https", "Host.Example", std::nullopt, "/", "", ""},
      {"kl-invoke://open?clickType=2&id=100", "kl-invoke", "open", std::nullopt, "", "clickType=2&id=100", ""},
      {"mailto:someone@example.com", "mailto", "", std::nullopt, "someone@example.com", "", ""},
      {"/relative/path?x=1", "", "", std::nullopt, "/relative/path", "x=1", ""},
      {"http://user:pw@h.example/p", "http", "h.example", std::nullopt, "/p", "", ""},
      {"http://[::1]:9000/x", "http", "[::1]", 9000, "/x", "", ""},
      {"http://h/a%20b/%E6%BC%AB", "http", "h", std::nullopt, "/a%20b/%E6%BC%AB", "", ""},
      {"wx0123456789abcdef://pay/?ret=0", "wx0123456789abcdef", "pay", std::nullopt, "/", "ret=0", ""},
      {"http://127.0.0.1:/x", "http", "127.0.0.1", std::nullopt, "/x", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto url = NSURL::URLWithString(c.text);
    ASSERT_TRUE(url.has_value());
    // The text comes back exactly as given: HTTPS stays in capitals here although scheme() lowers
    // it.
    EXPECT_EQ(url->absoluteString(), c.text);
    EXPECT_EQ(url->scheme(), c.scheme);
    EXPECT_EQ(url->host(), c.host);
    EXPECT_EQ(url->port(), c.port);
    EXPECT_EQ(url->path(), c.path);
    EXPECT_EQ(url->query(), c.query);
    EXPECT_EQ(url->fragment(), c.fragment);
  }
  auto withUser = NSURL::URLWithString("http://user:pw@h.example/p");
  EXPECT_EQ(withUser->user(), "user");
  EXPECT_EQ(withUser->password(), "pw");
  EXPECT_EQ(NSURL::URLWithString("http://h/a%20b/%E6%BC%AB.zip")->lastPathComponent(), "漫.zip");
}

TEST(NSURL, RefusesMalformedText) {
  // Rejected are raw spaces, control and non-ASCII characters, ports that are not numbers or
  // exceed 65535, a percent without two hex digits, a second '#', and an unclosed bracket.
  for (const char* text : {"", "http://h/a b", "http://h/漫画", "http://h:abc/", "http://h:99999/", "http://h/%zz",
                           "http://h/%4", "http://h/#a#b", "http://h/<x>", "http://h/\n", "http://[::1/"}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(NSURL::URLWithString(text).has_value());
  }
}

TEST(NSURL, PercentEscapingWithAReservedSet) {
  const std::string& query = NSURL::reservedForQueryValue();
  const struct {
    std::string text, reserved, escaped;
  } cases[] = {
      {"a b", "", "a%20b"},
      {"漫", "", "%E6%BC%AB"},
      {"\"<>\\^`{|}", "", "%22%3C%3E%5C%5E%60%7B%7C%7D"},
      {"a&b=c/d?e", "", "a&b=c/d?e"},
      {"a&b=c/d?e", query, "a%26b%3Dc%2Fd%3Fe"},
      {"!*'();:@&=+$,/?%#[]", query, "%21%2A%27%28%29%3B%3A%40%26%3D%2B%24%2C%2F%3F%25%23%5B%5D"},
      {"100%", "", "100%"},
      {"100%", query, "100%25"},
      {"-._~AZaz09", query, "-._~AZaz09"},
      {std::string("\x01\x7f", 2), "", "%01%7F"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(NSURL::percentEscape(c.text, c.reserved), c.escaped);
    // Only the query set reserves '%', which makes escaping reversible. With an empty set a
    // literal "%20" would pass through unchanged and then unescape to a space.
    if (c.reserved == query) {
      EXPECT_EQ(NSURL::percentUnescape(c.escaped), c.text);
    }
  }
}

TEST(NSURL, PercentUnescaping) {
  EXPECT_EQ(NSURL::percentUnescape("a%20b"), "a b");
  EXPECT_EQ(NSURL::percentUnescape("%e6%bc%ab"), "漫");
  EXPECT_EQ(NSURL::percentUnescape("100%"), "100%");
  EXPECT_EQ(NSURL::percentUnescape("%zz%4"), "%zz%4");
  EXPECT_EQ(NSURL::percentUnescape("a+b"), "a+b");
}

TEST(NSURL, QueryItemsKeepOrderAndDuplicates) {
  const QueryItems expected = {{"a", "1"}, {"b", ""}, {"c", ""}, {"d", "x=y"}, {"a", "2"}, {"漫", "画"}};
  // Splitting comes before decoding, so %3D ends up inside the value "x=y". A semicolon separates
  // like '&', the empty piece in "&&" is skipped, and a bare "c" gets an empty value.
  EXPECT_EQ(NSURL::parseQuery("a=1&b=&c&&d=x%3Dy;a=2&%E6%BC%AB=%E7%94%BB"), expected);
  EXPECT_TRUE(NSURL::parseQuery("").empty());
  EXPECT_EQ(NSURL::URLWithString("kl-invoke://open?clickType=2&id=100")->queryItems(),
            (QueryItems{{"clickType", "2"}, {"id", "100"}}));
  EXPECT_EQ(NSURL::buildQuery({{"q", "a&b"}, {"n", "漫"}}), "q=a%26b&n=%E6%BC%AB");
}

TEST(NSURL, FileURLs) {
  auto url = NSURL::fileURLWithPath("/tmp/a b/漫#1.zip");
  ASSERT_TRUE(url.has_value());
  EXPECT_TRUE(url->isFileURL());
  // The '#' has to become %23, or the rest of the name would parse as a fragment.
  EXPECT_EQ(url->absoluteString(), "file:///tmp/a%20b/%E6%BC%AB%231.zip");
  EXPECT_EQ(url->filePath(), "/tmp/a b/漫#1.zip");
  EXPECT_FALSE(NSURL::fileURLWithPath("relative/path").has_value());
  EXPECT_FALSE(NSURL::fileURLWithPath("").has_value());
}
}  // namespace
