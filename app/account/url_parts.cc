/*
 * Cuts a URL's text into components and joins them again. Components stay as they were written;
 * escapes are decoded or made only where single query items and path segments are handled. Parsing
 * peels off the fragment, then the scheme, the query and the authority, and what remains is the
 * path. A component that is present but empty is kept apart from an absent one, so "a?" and "a"
 * each come back as they went in. The two methods that change a URL write straight into its
 * fields, without the checks that parsing makes.
 */
#include "app/account/url_parts.h"

#include <cstring>

namespace pelk::app::account {
namespace {

bool isAlpha(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The bytes no URL holds unescaped.
bool forbidden(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u <= 0x20 || u >= 0x7F || std::strchr("\"<>\\^`{|}", c) != nullptr;
}

int hexValue(char c) {
  if (isDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool allowedInQuery(char c) {
  return isAlpha(c) || isDigit(c) || std::strchr("-._~!$&'()*+,;=:@/?", c) != nullptr;
}

}  // namespace

std::optional<UrlParts> UrlParts::parse(std::string_view text) {
  for (char c : text) {
    if (forbidden(c) && c != '#') return std::nullopt;
  }
  UrlParts parts;
  std::string_view rest = text;
  // The fragment goes first, so that a ":", "?" or "/" inside it is not taken for a delimiter of
  // the URL. A second "#" makes the text no URL.
  if (const size_t hash = rest.find('#'); hash != std::string_view::npos) {
    parts.fragment = std::string(rest.substr(hash + 1));
    if (parts.fragment->find('#') != std::string::npos) return std::nullopt;
    rest = rest.substr(0, hash);
  }
  // A scheme is letters, digits, "+", "-" and "." before the first ":", starting with a letter,
  // and only when that ":" comes before any "/", "?".
  const size_t colon = rest.find(':');
  const size_t stop = rest.find_first_of("/?");
  // "a/b:c" is all path, because its "/" comes first, while "localhost:80" reads as scheme
  // "localhost" and path "80". A text that starts with ":" is refused for its empty scheme.
  if (colon != std::string_view::npos && (stop == std::string_view::npos || colon < stop)) {
    std::string_view scheme = rest.substr(0, colon);
    if (scheme.empty() || !isAlpha(scheme[0])) return std::nullopt;
    for (char c : scheme) {
      if (!isAlpha(c) && !isDigit(c) && c != '+' && c != '-' && c != '.') return std::nullopt;
    }
    parts.scheme = std::string(scheme);
    rest = rest.substr(colon + 1);
  }
  // The query is cut off before the authority is looked for: in "//gw.test?next=/home" the "/"
  // belongs to the query and must not end the authority.
  if (const size_t question = rest.find('?'); question != std::string_view::npos) {
    parts.query = std::string(rest.substr(question + 1));
    rest = rest.substr(0, question);
  }
  if (rest.starts_with("//")) {
    rest = rest.substr(2);
    const size_t slash = rest.find('/');
    parts.authority = std::string(rest.substr(0, slash));
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
  }
  parts.path = std::string(rest);
  return parts;
}

std::optional<std::string> UrlParts::host() const {
  if (!authority) return std::nullopt;
  std::string_view a = *authority;
  if (const size_t at = a.rfind('@'); at != std::string_view::npos) a = a.substr(at + 1);
  // An IPv6 address has colons of its own, so the port is cut after the bracket: "[::1]:8080"
  // gives "[::1]", brackets kept.
  if (a.starts_with('[')) {
    const size_t close = a.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    a = a.substr(0, close + 1);
  } else if (const size_t colon = a.find(':'); colon != std::string_view::npos) {
    a = a.substr(0, colon);
  }
  if (a.empty()) return std::nullopt;
  return std::string(a);
}

// Splits first and decodes afterwards, so an escaped "&" or "=" stays part of its item. Only the
// first "=" divides: "k=a=b" has the value "a=b", "k=" an empty value and "k" none. An empty query
// gives an empty list, and "a&&b" gives three items, the middle one with an empty name.
std::optional<std::vector<QueryItem>> UrlParts::queryItems() const {
  if (!query) return std::nullopt;
  std::vector<QueryItem> items;
  if (query->empty()) return items;
  std::string_view rest = *query;
  while (true) {
    const size_t amp = rest.find('&');
    std::string_view item = rest.substr(0, amp);
    const size_t equals = item.find('=');
    if (equals == std::string_view::npos) {
      items.push_back({percentDecoded(item), std::nullopt});
    } else {
      items.push_back({percentDecoded(item.substr(0, equals)), percentDecoded(item.substr(equals + 1))});
    }
    if (amp == std::string_view::npos) break;
    rest = rest.substr(amp + 1);
  }
  return items;
}

void UrlParts::setQueryItems(const std::vector<QueryItem>& items) {
  std::string q;
  for (const QueryItem& item : items) {
    if (!q.empty()) q += '&';
    // "+" is encoded too: a server that reads the query as a form would take it for a space.
    q += percentEncodedForQuery(item.name, "&=+");
    if (item.value) q += "=" + percentEncodedForQuery(*item.value, "&=+");
  }
  query = std::move(q);
}

// The component goes in unescaped, so a "/" in it starts another segment. An identifier has to
// pass through pathSegment first.
void UrlParts::appendPathComponent(std::string_view component) {
  if (!path.ends_with('/')) path += '/';
  path += component;
}

std::string UrlParts::text() const {
  std::string out;
  if (scheme) out += *scheme + ":";
  if (authority) out += "//" + *authority;
  out += path;
  if (query) out += "?" + *query;
  if (fragment) out += "#" + *fragment;
  return out;
}

// One pass, and decoded bytes are not read again: "%2541" becomes "%41", not "A".
std::string percentDecoded(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 && hexValue(text[i + 2]) >= 0) {
      out += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// An id of ".." becomes "%2E%2E", while the dot in "a.b" stays. An empty id gives an empty
// segment.
std::string pathSegment(std::string_view id) {
  static const char* digits = "0123456789ABCDEF";
  const bool dotsOnly = !id.empty() && id.find_first_not_of('.') == std::string_view::npos;
  std::string out;
  for (char c : id) {
    // Where char is signed, a byte from 0x80 up is negative and would index outside the digits; as
    // unsigned, 0xE9 gives 14 and 9, written "%E9".
    const auto u = static_cast<unsigned char>(c);
    const bool unreserved = isAlpha(c) || isDigit(c) || c == '-' || c == '_' || c == '~' || (c == '.' && !dotsOnly);
    if (unreserved) {
      out += c;
    } else {
      out += '%';
      out += digits[u >> 4];
      out += digits[u & 0xF];
    }
  }
  return out;
}

// "%" is itself encoded, so the text must not be escaped yet: "%41" would become "%2541".
std::string percentEncodedForQuery(std::string_view text, std::string_view also) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  for (char c : text) {
    if (allowedInQuery(c) && also.find(c) == std::string_view::npos) {
      out += c;
    } else {
      const auto u = static_cast<unsigned char>(c);
      out += '%';
      out += digits[u >> 4];
      out += digits[u & 15];
    }
  }
  return out;
}

}  // namespace pelk::app::account
