#pragma once
// URLs as small values: parsing (RFC 3986 shape), components, file URLs,
// percent-escaping with a given reserved set, and query parsing.

#include <optional>
#include <string>
#include <utility>
#include <vector>

using QueryItems = std::vector<std::pair<std::string, std::string>>;

class NSURL {
 public:
  // Parses an absolute or relative URL. Nil (nullopt) for an empty text, a
  // character a URL never holds (space, control, non-ASCII, `"<>\^`{|}`),
  // a bad percent escape, a bad scheme or a non-numeric port.
  static std::optional<NSURL> URLWithString(const std::string& text);
  // "file://" and the absolute path with unsafe bytes escaped; nullopt for
  // an empty or relative path.
  static std::optional<NSURL> fileURLWithPath(const std::string& path);

  const std::string& absoluteString() const { return text_; }
  const std::string& scheme() const { return scheme_; }      // lower case, "" when relative
  const std::string& user() const { return user_; }
  const std::string& password() const { return password_; }
  const std::string& host() const { return host_; }          // as written, "" when none
  std::optional<int> port() const { return port_; }
  // The path as written (still escaped); percentUnescape for the plain form.
  const std::string& path() const { return path_; }
  // Text after "?" and before "#", without either; "" when none.
  const std::string& query() const { return query_; }
  const std::string& fragment() const { return fragment_; }
  bool hasQuery() const { return hasQuery_; }
  bool hasFragment() const { return hasFragment_; }
  bool isFileURL() const { return scheme_ == "file"; }

  // The path unescaped, for file URLs.
  std::string filePath() const;
  // The last path segment, unescaped ("" for "/" or no path).
  std::string lastPathComponent() const;
  // The query split into (key, value) pairs, unescaped.
  QueryItems queryItems() const { return parseQuery(query_); }

  // Escapes every byte outside printable ASCII, every character a URL never
  // holds (space, `"<>\^`{|}`) and every character of `reservedCharacters`,
  // as "%XX" with upper-case hex. "%" is escaped only when reserved (so
  // existing escapes survive by default), like the platform's function.
  static std::string percentEscape(const std::string& text, const std::string& reservedCharacters = "");
  // The reserved set of query values and path segments built from outside
  // text: "!*'();:@&=+$,/?%#[]".
  static const std::string& reservedForQueryValue();
  // Replaces each "%XX" by its byte; a "%" not followed by two hex digits is
  // kept as it stands. "+" is left alone.
  static std::string percentUnescape(const std::string& text);
  // Splits at "&" (and ";"), each piece at its first "=" (a piece without
  // "=" gives an empty value; empty pieces are skipped), unescaping keys and
  // values ("+" stays "+"). Order is kept, duplicates too.
  static QueryItems parseQuery(const std::string& query);
  // Joins pairs as "k=v&k2=v2", escaping both with reservedForQueryValue().
  static std::string buildQuery(const QueryItems& items);

  bool operator==(const NSURL& other) const { return text_ == other.text_; }

 private:
  std::string text_, scheme_, user_, password_, host_, path_, query_, fragment_;
  std::optional<int> port_;
  bool hasQuery_ = false, hasFragment_ = false;
};
