// A URL taken apart into its components without resolving it against a base, and put back
// together: what the sign-in builds its page address from and reads the browser's answer with.
// Only ASCII URLs are accepted: a text holding a space, a control character, a non-ASCII byte or
// one of `"<>\^`{|}` is no URL, nor is a scheme that does not start with a letter.
// Thread-safety: values; pure functions.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pelk::app::account {

// One query item: a name and a value, both percent-decoded; an item written without "=" has no
// value.
struct QueryItem {
  std::string name;
  std::optional<std::string> value;
  bool operator==(const QueryItem&) const = default;
};

struct UrlParts {
  std::optional<std::string> scheme;     // as written (case kept)
  std::optional<std::string> authority;  // the text after "//" up to the path, as written
  std::string path;                      // percent-encoded, as written
  std::optional<std::string> query;      // percent-encoded, without its "?"
  std::optional<std::string> fragment;   // without its "#"

  // The URL's components; nothing when the text is not a URL.
  static std::optional<UrlParts> parse(std::string_view text);

  // The host of the authority (user information and port taken off), as written; nothing when
  // there is no authority or it names no host.
  std::optional<std::string> host() const;
  // The query's items in order; nothing when the URL has no query.
  std::optional<std::vector<QueryItem>> queryItems() const;
  // Replaces the query by these items, each name and value percent-encoded for a query item.
  void setQueryItems(const std::vector<QueryItem>& items);
  // The path with one more component: "auth/return" after "/base" gives "/base/auth/return".
  void appendPathComponent(std::string_view component);

  // The URL's text.
  std::string text() const;
};

// Percent-decoding of a component ("%41" to "A"; a "%" not followed by two hexadecimal digits is
// kept as it is; "+" stays "+").
std::string percentDecoded(std::string_view text);
// Every byte that is not an unreserved character, a sub-delimiter, ":", "@", "/" or "?" written
// as "%XX"; the bytes of `also` are encoded too.
std::string percentEncodedForQuery(std::string_view text, std::string_view also);
// An identifier as one path segment: every byte but letters, digits, "-", "_", "." and "~" written
// as "%XX", and a segment of dots only ("." or "..") written out in full, so no id can leave its
// segment, start a query or climb to another route.
std::string pathSegment(std::string_view id);

}  // namespace pelk::app::account
