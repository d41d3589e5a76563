/*
 * Builds the application's links by appending each part to one string, with fixed keys written as
 * they are and caller text passed through putEncoded. A new text parameter has to go the same way,
 * or its characters could break up the query.
 */
#include "extensions/finder/core/online_only_question.h"

namespace pelk::finder {
namespace {

// Everything but the unreserved characters is escaped, so "&", "=", "+" and "#" in a name cannot
// end its value or start another.
void putEncoded(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  // Reading bytes as unsigned keeps c >> 4 between 0 and 15 for non-ASCII text. The byte 0xC3
  // becomes %C3.
  for (unsigned char c : text) {
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                       c == '.' || c == '_' || c == '~';
    if (plain) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0x0F];
    }
  }
}

}  // namespace

std::string confirmOnlineOnlyURL(std::string_view token, std::optional<uint64_t> bytes,
                                 const std::vector<std::string>& names) {
  std::string url = "pelkdrive://confirm-online-only?token=";
  putEncoded(url, token);
  // A count of 0 is still written as bytes=0; only an absent count leaves the parameter out.
  if (bytes) url += "&bytes=" + std::to_string(*bytes);
  for (const std::string& name : names) {
    url += "&name=";
    putEncoded(url, name);
  }
  return url;
}

std::string versionsURL(std::string_view token, std::string_view drive, std::string_view path) {
  std::string url = "pelkdrive://versions?token=";
  putEncoded(url, token);
  url += "&drive=";
  putEncoded(url, drive);
  url += "&path=";
  putEncoded(url, path);
  return url;
}

}  // namespace pelk::finder
